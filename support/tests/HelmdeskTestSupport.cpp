/*
 * Builds real migrations for the tests by running the built programs as child processes, and
 * reads, changes and compares the databases they leave. A SampleMigration creates both
 * collections, writes a configuration that names them and its database, and runs the migration,
 * all inside one temporary folder. Each step goes through Run, which throws on failure, so a test
 * does not go on with a half-made sample.
 */
#include "HelmdeskTestSupport.h"

#include "configuration/common/QtUserPrompt.h"
#include "platform/core/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace vantrel::support::testing {

namespace {

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Error output joins normal output, so the exception text below holds both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to four minutes; false also covers a program that did not start.
    const bool ended = process.waitForFinished(240000);
    const QString output = QString::fromUtf8(process.readAll());
    // The exit code means something only after a normal exit, so a crash is tested separately.
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error(QString("%1 %2 failed (%3): %4")
                                     .arg(program, arguments.join(' '))
                                     .arg(process.exitCode())
                                     .arg(output)
                                     .toStdString());
    }
    return output;
}

QString Bin(const char* name) {
    return QString(VANTREL_BINARY_DIR) + "/bin/" + name;
}

// The id also names the working, cache and workspace folders, so two sessions under one root stay
// apart: id "full" gives cache-full and workspace-full.
QString Session(const QString& id, const QString& folder, bool skipMigration, const QString& root,
                const std::vector<std::pair<QString, QString>>& settings = {}) {
    QString extra;
    for (const auto& [key, value] : settings) {
        // The template already writes this key, so the setting replaces the parameter instead of
        // adding a second element. The value "true" gives true and other text gives false.
        if (key == "SkipMigration") {
            skipMigration = value == "true";
            continue;
        }
        extra += QString("          <Setting Key=\"%1\" Value=\"%2\" />\n").arg(key, value);
    }
    return QString(R"(      <Session Id="%1" Provider="TfsProvider">
        <Settings>
          <Setting Key="SessionContinuationWarning" Value="false" />
          <Setting Key="UnattendedMode" Value="true" />
          <Setting Key="SkipMigration" Value="%3" />
%5        </Settings>
        <Mappings>
          <Mapping Source="$/Sample" Target="$/Sample/%2" />
        </Mappings>
        <Source server="source">
          <WorkingDirectory>%4/work-%1</WorkingDirectory>
          <DownloadCacheDirectory>%4/cache-%1</DownloadCacheDirectory>
        </Source>
        <Target Server="target">
          <Workspace>helmdesk-%1</Workspace>
          <WorkspaceRoot>%4/workspace-%1</WorkspaceRoot>
        </Target>
      </Session>
)")
        .arg(id, folder, skipMigration ? "true" : "false", root, extra);
}

} // namespace

SampleMigration::SampleMigration(const QString& database) : SampleMigration(SampleOptions{database}) {}

// The order matters: collections are created, filled, optionally labelled, and only then migrated.
SampleMigration::SampleMigration(const SampleOptions& options) : m_analysedSession(options.AnalysedSession) {
    const QString root = m_folder.path();
    const QString fixtures = QString(VANTREL_SOURCE_DIR) + "/runner/demo/fixtures";
    for (const char* name : {"source", "target"}) {
        Run(Bin("tfsstore"), {"create", root + "/" + name});
        Run(Bin("tfsstore"), {"apply", root + "/" + name, fixtures + "/" + name + ".tfs"});
    }
    if (options.Labels) {
        Run(Bin("tfsstore"),
            {"apply", root + "/source", QString(VANTREL_SOURCE_DIR) + "/support/tests/fixtures/labels.tfs"});
    }
    // Set before RunAgain, because WriteConfiguration puts this path into the connection string.
    m_database = root + "/" + options.Database;
    RunAgain(options.FullSettings);
}

QString SampleMigration::Sessions(const std::vector<std::pair<QString, QString>>& fullSettings) const {
    const QString root = m_folder.path();
    // "full" comes first, so it is the first session whether or not "analysed" follows.
    return Session("full", "Full", false, root, fullSettings) +
           (m_analysedSession ? Session("analysed", "Analysed", true, root) : QString());
}

void SampleMigration::RunAgain(const std::vector<std::pair<QString, QString>>& fullSettings) {
    // The same file name and database are used each time, so a second run works on what the first
    // one recorded.
    m_configuration = WriteConfiguration("migration.xml", Sessions(fullSettings));
    Run(Bin("vantrel-run"), {"--quiet", "--unattended", m_configuration});
}

QString SampleMigration::Store(const QStringList& arguments) const {
    return Run(Bin("tfsstore"), arguments);
}

// Leaves m_configuration alone, so a test can write a broken file beside the one the sample uses.
QString SampleMigration::WriteConfiguration(const QString& fileName, const QString& sessions) const {
    const QString root = m_folder.path();
    const QString text = QString(R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Providers>
    <Provider Id="TfsProvider">
      <Type>vantrel_tfs_converter:TFSProviderFactory</Type>
    </Provider>
  </Providers>
  <TfsServers>
    <Server Name="source"><Uri>file://%1/source</Uri></Server>
    <Server Name="target"><Uri>file://%1/target</Uri></Server>
  </TfsServers>
  <Database Provider="sqlite">
    <ConnectionString>File=%2</ConnectionString>
  </Database>
  <VC>
    <Sessions>
%3    </Sessions>
  </VC>
</Migration>
)")
                             .arg(root, m_database, sessions);
    const QString path = root + "/" + fileName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    return path;
}

QString RunProgram(const QString& program, const QStringList& arguments) {
    // "tfsstore" becomes the program of that name in the bin folder, while a name with a slash is
    // run as given.
    return Run(program.contains('/') ? program : Bin(program.toUtf8().constData()), arguments);
}

DatabaseDump DumpDatabase(const QString& path, const std::string& leaveOutSession) {
    core::SqliteDatabase db(path.toStdString(), false);
    std::vector<std::string> tables;
    // Leaves out SQLite's internal tables, such as sqlite_sequence.
    auto list =
        db.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (list.Step()) {
        tables.push_back(list.ColumnText(0));
    }
    DatabaseDump dump;
    for (const auto& table : tables) {
        std::string where;
        if (!leaveOutSession.empty()) {
            // Asks SQLite whether the table has a SessionId column, since naming a missing column
            // would make the query below fail.
            auto columns = db.Prepare("SELECT COUNT(*) FROM pragma_table_info('" + table +
                                      "') WHERE name = 'SessionId'");
            columns.Step();
            // IS NOT keeps rows whose SessionId is null, which <> would drop. MigrationActions has
            // its session only through ChangeGroups, hence the subquery.
            if (columns.ColumnInt(0) > 0) {
                where = " WHERE SessionId IS NOT '" + leaveOutSession + "'";
            } else if (table == "MigrationActions") {
                where = " WHERE ChangeGroupId NOT IN (SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId "
                        "= '" +
                        leaveOutSession + "')";
            }
        }
        auto rows = db.Prepare("SELECT * FROM \"" + table + "\"" + where);
        // Makes an entry even for a table without rows, so an empty table and a missing one give
        // different dumps.
        auto& lines = dump[table];
        while (rows.Step()) {
            std::string line;
            for (int i = 0; i < rows.ColumnCount(); ++i) {
                // Null gets a mark of its own, so it does not compare equal to empty text.
                line += (rows.ColumnIsNull(i) ? std::string("<null>") : rows.ColumnText(i)) + "\t";
            }
            lines.push_back(line);
        }
        // Sorted because a SELECT without ORDER BY promises no order; two dumps then differ only
        // in content.
        std::sort(lines.begin(), lines.end());
    }
    return dump;
}

void ExecuteSql(const QString& path, const std::string& sql) {
    core::SqliteDatabase db(path.toStdString(), false);
    db.Execute(sql);
}

std::string QueryText(const QString& path, const std::string& sql) {
    core::SqliteDatabase db(path.toStdString(), false);
    auto query = db.Prepare(sql);
    // No row and a null value both come back as empty text.
    return query.Step() && !query.ColumnIsNull(0) ? query.ColumnText(0) : std::string();
}

InstalledPrompt::InstalledPrompt() : m_prompt(std::make_shared<configuration::QtUserPrompt>()) {
    // The host is shown and attached before the prompt is installed, so a message box has a parent
    // from the start.
    m_host.show();
    m_prompt->Attach(&m_host);
    core::UserPrompt::Install(m_prompt);
}

InstalledPrompt::~InstalledPrompt() {
    // Runs before the members are destroyed, so the prompt drops the host window while it still
    // exists.
    m_prompt->Detach();
    core::UserPrompt::Install(nullptr);
}

void CopyDatabase(const QString& from, const QString& to) {
    // In write-ahead mode recent changes may still be in the -wal file, so it travels with the
    // database.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        // QFile::copy does not overwrite, and an old journal must not be paired with the new
        // database file.
        QFile::remove(to + suffix);
        if (QFile::exists(from + suffix)) {
            QVERIFY(QFile::copy(from + suffix, to + suffix));
        }
    }
}

void SaveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = QString(VANTREL_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

} // namespace vantrel::support::testing
