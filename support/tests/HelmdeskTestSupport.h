#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace vantrel::support::testing {

// The sample migration the tools work on: the demo's source collection migrated by the built
// vantrel-run in two sessions that share one database, "full" migrated in full and "analysed"
// analysed only (SkipMigration), each into a folder of its own in one target collection.
class SampleMigration {
public:
    // `database` names the database file inside the folder (two samples may share a folder).
    explicit SampleMigration(const QString& database = "migration.db");

    QString Folder() const { return m_folder.path(); }
    QString ConfigurationPath() const { return m_configuration; }
    QString DatabasePath() const { return m_database; }
    // Writes a configuration over the same collections and database with other text in place
    // of the sessions part (for bad-input cases).
    QString WriteConfiguration(const QString& fileName, const QString& sessions) const;

private:
    QTemporaryDir m_folder;
    QString m_configuration;
    QString m_database;
};

// Each table's rows as text, sorted; rows that `skip` accepts (table, row) are left out.
using DatabaseDump = std::map<std::string, std::vector<std::string>>;
DatabaseDump DumpDatabase(const QString& path, const std::string& leaveOutSession = {});

// Runs a statement of plain SQL on the database file (fixtures and injected faults).
void ExecuteSql(const QString& path, const std::string& sql);
// The first column of the first row as text ("" without a row).
std::string QueryText(const QString& path, const std::string& sql);

// Renders the widget to build/screenshots/<name>.png for review.
void SaveScreenshot(QWidget* widget, const QString& name);

} // namespace vantrel::support::testing
