// A Subversion session made in the window end to end: a repository with a trunk, a branch that is
// renamed, and tags, served by svnserve with a password; the session typed in, its branches and
// tags found by the branch page, saved, migrated by vantrel-run into a fresh collection and
// compared with the source at every revision.
#include "MappingDialogSteps.h"
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/subversion/SVNBranchMappingPage.h"
#include "configuration/program/subversion/SVNConnectionPage.h"
#include "configuration/program/subversion/SVNSessionSettings.h"
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include "PluginTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::AddTargetServer;
using configuration::testing::ModalDriver;
using configuration::testing::OpenNewSession;
using configuration::testing::ScanThenOk;
using configuration::testing::Screenshot;
using converters::subversion::test::SvnMigration;
using converters::subversion::test::SvnSessionOptions;
using svn::test::DumpWriter;

using configuration::testing::Shown;

namespace {

void Rev(DumpWriter& dump, int number, const std::string& log) {
    dump.Revision(number, number % 2 ? "alice" : "bob", DumpWriter::DateOf(number), log);
}

// Trunk work, a branch made, worked on and renamed, and tags of the trunk and of the branch.
std::string History(const QTemporaryDir& folder) {
    DumpWriter dump;
    Rev(dump, 1, "Layout");
    dump.AddDir("trunk");
    dump.AddDir("trunk/d");
    dump.AddDir("branches");
    dump.AddDir("tags");
    dump.AddFile("trunk/a.txt", "one\n");
    dump.AddFile("trunk/d/b.txt", "bee\n");
    Rev(dump, 2, "Edit a");
    dump.Change("trunk/a.txt", "one\ntwo\n");
    Rev(dump, 3, "Branch b1");
    dump.Copy("branches/b1", "trunk", 2);
    Rev(dump, 4, "Work on both");
    dump.Change("branches/b1/a.txt", "one\ntwo\nbranch\n");
    dump.AddFile("trunk/c.txt", "see\n");
    Rev(dump, 5, "Tag v1");
    dump.Copy("tags/v1", "trunk", 4);
    Rev(dump, 6, "Rename b1 to b2");
    dump.Copy("branches/b2", "branches/b1", 5);
    dump.Delete("branches/b1");
    Rev(dump, 7, "Work on b2 and trunk");
    dump.Change("branches/b2/d/b.txt", "bee\nbranch\n");
    dump.Change("trunk/a.txt", "one\ntwo\nthree\n");
    Rev(dump, 8, "Tag the branch");
    dump.Copy("tags/v2", "branches/b2", 7);
    const std::string path = folder.path().toStdString() + "/history.dump";
    core::WriteFileAtomically(path, dump.Text());
    return path;
}

std::string ReadFile(const std::string& path) {
    return core::ReadFile(path);
}

} // namespace

class SubversionEndToEndTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void SessionMadeInTheWindowMigratesThroughTheRunner();

private:
    QTemporaryDir m_home;
};

void SubversionEndToEndTests::initTestCase() {
    // The per-user key of the protected password lives below the test's own folder; vantrel-run
    // inherits it and so can read the password back.
    setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1);
}

void SubversionEndToEndTests::SessionMadeInTheWindowMigratesThroughTheRunner() {
    QTemporaryDir dumps;
    SvnMigration migration(History(dumps));
    migration.Repository().WriteServerConfiguration("alice = s3cret\n", "[/]\nalice = r\n");
    svn::test::SvnServer server(migration.Repository());

    ModalDriver driver;
    ConfigurationMainForm window;
    QVERIFY(OpenNewSession(window, driver, "Subversion", "svn"));

    // The source, typed below the root: the browser puts the root in its place.
    auto* source = Shown<setwright::SVNConnectionPage>(window);
    QVERIFY(source);
    QTest::keyClicks(source->RepositoryBox(), QString::fromStdString(server.Url() + "/trunk/"));
    QTest::keyClicks(source->UserBox(), "alice");
    QTest::keyClicks(source->PasswordBox(), "s3cret");
    QTest::keyClicks(source->WorkingDirectoryBox(), QString::fromStdString(migration.Path() + "/work"));
    QTest::keyClicks(source->DownloadCacheBox(), QString::fromStdString(migration.Path() + "/cache"));

    AddTargetServer(window, driver, migration.TargetFolder(), "svn-ws", migration.Path() + "/ws");

    auto* settingsPage = Shown<SessionSettingsPage>(window);
    auto settings = std::dynamic_pointer_cast<setwright::SVNSessionSettings>(settingsPage->Settings());
    QVERIFY(settings);
    settings->SetBackDateTimestamps(true);
    settings->SetSessionContinuationWarning(false);

    // The branch page finds the trunk, both names of the branch and the tags folder.
    auto* mappings = Shown<FolderMappingsPage>(window);
    QVERIFY(mappings->ExtraButton()->isEnabled());
    bool scanned = false;
    driver.Then(ScanThenOk<setwright::SVNBranchMappingPage>(
        {"/trunk", "/branches", "/tags", "$/Sample/trunk", "$/Sample/branches"}, [&](auto* page) {
            scanned = true;
            Screenshot(page, "setwright-subversion-branches-scanned");
        }));
    QTest::mouseClick(mappings->ExtraButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(20000));
    QTRY_VERIFY_WITH_TIMEOUT(scanned, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(mappings->Mappings.size(), std::size_t(3), 10000);
    QCOMPARE(source->RepositoryBox()->text(), QString::fromStdString(server.Url()));
    QCOMPARE(settings->TagFolders().value_or(""), std::string("/tags"));
    window.grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) +
                       "/setwright-subversion-mappings.png");

    // vantrel-run runs without a terminal: no user-mapping review.
    ConverterConfiguration::SetKeyedElement(
        ConverterConfiguration::FindSession(window.Document(), "svn").child("Settings"), "Setting",
        "UnattendedMode", "true");
    const std::string path = migration.Path() + "/setwright.xml";
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
    QVERIFY2(driver.Messages().isEmpty(), qPrintable(driver.Messages().join("\n")));
    QVERIFY(toolkit::MigrationConfiguration::Parse(path) != nullptr);
    const std::string text = ReadFile(path);
    QVERIFY(text.find("s3cret") == std::string::npos);

    // A second save writes the same bytes.
    QVERIFY(window.SaveConfiguration());
    QCOMPARE(ReadFile(path), text);

    SvnSessionOptions options;
    options.Mappings.clear();
    for (const auto& mapping : mappings->Mappings) {
        options.Mappings.emplace_back(mapping.Source, mapping.Destination);
    }
    QCOMPARE(options.Mappings,
             (std::vector<std::pair<std::string, std::string>>{{"/branches/b1", "$/Sample/branches/b1"},
                                                               {"/branches/b2", "$/Sample/branches/b2"},
                                                               {"/trunk", "$/Sample/trunk"}}));
    const int status = migration.Run(path);
    QVERIFY2(status == 0, (migration.RunLog() + migration.Problems()).c_str());
    const auto differences = migration.Compare(options);
    QVERIFY2(differences.empty(),
             (converters::subversion::test::Describe(differences) + migration.Actions()).c_str());
    // Every revision with a change of the trunk or a branch became a changeset (the tags, labels).
    const auto migrated = migration.MigratedRevisions();
    for (int revision : {1, 2, 3, 4, 6, 7}) {
        QVERIFY2(migrated.count(revision), qPrintable(QString::number(revision)));
    }
}

QTEST_MAIN(SubversionEndToEndTests)
#include "SubversionEndToEndTests.moc"
