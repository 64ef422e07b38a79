#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::configuration {
class QtUserPrompt;
}

namespace vantrel::support::testing {

// The program's prompt, installed as under Main, so every message box of the tools goes through
// it: attached to a shown host window while this lives; detached (safe answers) and uninstalled
// when it goes.
class InstalledPrompt {
public:
    InstalledPrompt();
    ~InstalledPrompt();
    InstalledPrompt(const InstalledPrompt&) = delete;
    InstalledPrompt& operator=(const InstalledPrompt&) = delete;

private:
    QWidget m_host;
    std::shared_ptr<configuration::QtUserPrompt> m_prompt;
};

// The sample migration the tools work on: the demo's source collection migrated by the built
// vantrel-run in two sessions that share one database, "full" migrated in full and "analysed"
// analysed only (SkipMigration), each into a folder of its own in one target collection.
struct SampleOptions {
    // The database file inside the folder.
    QString Database = "migration.db";
    // Labels on the source (fixtures/labels.tfs), so a full run ends with label groups.
    bool Labels = false;
    // Whether the configuration also holds the "analysed" session.
    bool AnalysedSession = true;
    // Extra settings of the "full" session for the first run (Key, Value).
    std::vector<std::pair<QString, QString>> FullSettings;
};

class SampleMigration {
public:
    // `database` names the database file inside the folder (two samples may share a folder).
    explicit SampleMigration(const QString& database = "migration.db");
    explicit SampleMigration(const SampleOptions& options);

    // Rewrites the configuration with these settings for the "full" session and runs it again.
    void RunAgain(const std::vector<std::pair<QString, QString>>& fullSettings);
    // The output of the built tfsstore (its collections are Folder()/source and Folder()/target).
    QString Store(const QStringList& arguments) const;

    QString Folder() const { return m_folder.path(); }
    QString ConfigurationPath() const { return m_configuration; }
    QString DatabasePath() const { return m_database; }
    // Writes a configuration over the same collections and database with other text in place
    // of the sessions part (for bad-input cases).
    QString WriteConfiguration(const QString& fileName, const QString& sessions) const;

private:
    QString Sessions(const std::vector<std::pair<QString, QString>>& fullSettings) const;

    QTemporaryDir m_folder;
    bool m_analysedSession = true;
    QString m_configuration;
    QString m_database;
};

// Each table's rows as text, sorted; rows that `skip` accepts (table, row) are left out.
using DatabaseDump = std::map<std::string, std::vector<std::string>>;
DatabaseDump DumpDatabase(const QString& path, const std::string& leaveOutSession = {});

// Runs a built program of build/bin (or, with a '/', that program) and returns its output; throws
// with the output when it fails.
QString RunProgram(const QString& program, const QStringList& arguments);

// Copies a database file with its journal files over another, removing the target's journal
// files the source has not.
void CopyDatabase(const QString& from, const QString& to);

// Runs a statement of plain SQL on the database file (fixtures and injected faults).
void ExecuteSql(const QString& path, const std::string& sql);
// The first column of the first row as text ("" without a row).
std::string QueryText(const QString& path, const std::string& sql);

// Renders the widget to build/screenshots/<name>.png for review.
void SaveScreenshot(QWidget* widget, const QString& name);

} // namespace vantrel::support::testing
