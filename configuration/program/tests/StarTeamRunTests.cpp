// StarTeam sessions made in the window over fixture stores (the project chosen from the server's
// list; the mapping's source from the browser's folder tree, or every view's mappings from the
// view dialog), saved, migrated by vantrel-run into a fresh collection and compared with the
// source at every changeset.
#include "MappingDialogSteps.h"
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/DatabasePage.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/starteam/StarTeamConnectionPage.h"
#include "configuration/program/starteam/StarTeamSessionSettings.h"
#include "configuration/program/starteam/StarTeamViewMappingPage.h"
#include "platform/core/Files.h"
// The harness finds its fixture scripts in the converter's test folder.
#undef VANTREL_TEST_DIR
#define VANTREL_TEST_DIR STARTEAM_TEST_DIR
#pragma push_macro("slots")
#undef slots
#include "converters/starteam/tests/StarTeamMigrationTestSupport.h"
#pragma pop_macro("slots")

#include "PluginTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::AddTargetServer;
using configuration::testing::GenerateThenOk;
using configuration::testing::ModalDriver;
using configuration::testing::OpenNewSession;
using configuration::testing::PickWhenListed;
using converters::starteam::testing::StarTeamMigration;

using configuration::testing::Shown;

namespace {

// Runs the configuration to the end with vantrel-run; empty, or what it said when it failed.
QByteArray RunToTheEnd(const std::string& path) {
    QProcess run;
    run.start(VANTREL_RUN_PROGRAM, {"--quiet", QString::fromStdString(path)});
    if (!run.waitForFinished(120000)) {
        return "vantrel-run did not end";
    }
    const QByteArray output = run.readAllStandardOutput() + run.readAllStandardError();
    return run.exitCode() == 0 ? QByteArray()
                               : output + " (exit code " + QByteArray::number(run.exitCode()) + ")";
}

// A StarTeam session typed into the window over the migration's store (the project chosen from
// the server's list), its target the migration's collection; `Save` writes it for vantrel-run.
struct WindowSession {
    explicit WindowSession(StarTeamMigration& migration) : Migration(migration) {}

    void Make() {
        QVERIFY(OpenNewSession(Window, Driver, "StarTeam", "st"));

        Source = Shown<setwright::StarTeamConnectionPage>(Window);
        QVERIFY(Source);
        QTest::keyClicks(Source->ServerBox(), converters::starteam::testing::StarTeamTestStore::Address);
        QTest::keyClicks(Source->UserBox(), "ann");
        QTest::keyClicks(Source->PasswordBox(), "ann-pw");
        QTest::keyClicks(Source->WorkingDirectoryBox(), QString::fromStdString(Migration.Path() + "/work"));
        QTest::keyClicks(Source->DownloadCacheBox(), QString::fromStdString(Migration.Path() + "/cache"));
        Driver.Then(PickWhenListed({.Name = "Proj"}));
        QTest::mouseClick(Source->ChooseProjectButton(), Qt::LeftButton);
        QVERIFY(Driver.WaitUntilDone(10000));
        QCOMPARE(Source->ProjectBox()->text(), QString("Proj"));

        AddTargetServer(Window, Driver, Migration.TargetFolder(), "st-ws", Migration.Path() + "/ws");
        auto* database = Shown<DatabasePage>(Window);
        database->NameBox()->setText("migration");

        auto* settingsPage = Shown<SessionSettingsPage>(Window);
        Settings = std::dynamic_pointer_cast<setwright::StarTeamSessionSettings>(settingsPage->Settings());
        QVERIFY(Settings);
        Settings->SetSessionContinuationWarning(false);
        Settings->SetDeletedItemDiscoveryMode(
            setwright::StarTeamSessionSettings::DeletedItemDiscoveryModeType::None);
        Mappings = Shown<FolderMappingsPage>(Window);
        QVERIFY(Mappings);
    }

    // Saved with vantrel-run's unattended mode (no terminal: no user-mapping review).
    void Save(const std::string& path) {
        ConverterConfiguration::SetKeyedElement(
            ConverterConfiguration::FindSession(Window.Document(), "st").child("Settings"), "Setting",
            "UnattendedMode", "true");
        Driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
        QVERIFY(Window.SaveConfiguration());
        QVERIFY(Driver.WaitUntilDone());
        QVERIFY2(Driver.Unexpected().isEmpty(), qPrintable(Driver.Unexpected().join("\n")));
    }

    // Saves the session beside the migration, runs it to the end through vantrel-run and compares
    // the target with the source at every changeset.
    void SaveRunAndCompare() {
        const std::string path = Migration.Path() + "/st.xml";
        Save(path);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QByteArray failure = RunToTheEnd(path);
        QVERIFY2(failure.isEmpty(), failure.constData());
        QVERIFY(Migration.MigratedChanges().size() >= 5);
        const std::string differences = Migration.CompareAtEveryChangeset();
        QVERIFY2(differences.empty(), differences.c_str());
    }

    StarTeamMigration& Migration;
    ModalDriver Driver;
    ConfigurationMainForm Window;
    setwright::StarTeamConnectionPage* Source = nullptr;
    std::shared_ptr<setwright::StarTeamSessionSettings> Settings;
    FolderMappingsPage* Mappings = nullptr;
};

} // namespace

class StarTeamRunTests : public QObject {
    Q_OBJECT
private slots:
    void SessionMadeInTheWindowMigratesThroughTheRunner();
    void ViewMappingsGeneratedInTheWindowMigrateEveryView();
};

void StarTeamRunTests::SessionMadeInTheWindowMigratesThroughTheRunner() {
    StarTeamMigration migration("harness.st");
    // The comparison's own view of the session (its mappings); the file itself is not run.
    converters::starteam::testing::MigrationOptions options;
    options.Mappings = {{"Proj:\\Proj", "$/T/main"}};
    migration.WriteConfiguration(options, "reference.xml");

    WindowSession session(migration);
    session.Make();
    if (QTest::currentTestFailed()) {
        return;
    }
    // The mapping's source is the root folder as the browser names it.
    const auto tree = session.Source->Browser()->FindItem("Proj", "");
    QVERIFY2(tree, session.Source->Browser()->ErrorMessage().c_str());
    FolderMapping mapping;
    mapping.Branch = "Proj";
    mapping.Source = tree->FullPath;
    mapping.Destination = "$/T/main";
    session.Mappings->Mappings.push_back(mapping);
    session.Mappings->RebuildRows();
    session.SaveRunAndCompare();
}

void StarTeamRunTests::ViewMappingsGeneratedInTheWindowMigrateEveryView() {
    // A branching child with edits of its own, a pinned child and a reference view: the view
    // dialog maps each, and every migrated view is found in the target at every changeset.
    StarTeamMigration migration("hard-cases.st");
    WindowSession session(migration);
    session.Make();
    if (QTest::currentTestFailed()) {
        return;
    }
    bool generated = false;
    session.Driver.Then(GenerateThenOk<setwright::StarTeamViewMappingPage>(
        "$/T/main", "$/T/views", [&](auto* dialog) { generated = !dialog->Partial(); }));
    session.Mappings->ExtraButton()->click();
    QVERIFY(session.Driver.WaitUntilDone(10000));
    QVERIFY(generated);
    QStringList described;
    for (const FolderMapping& mapping : session.Mappings->Mappings) {
        described << QString::fromStdString(mapping.StoredSource() + " -> " + mapping.Destination);
    }
    QCOMPARE(described, (QStringList{"Dev:\\Proj -> $/T/views/Dev", "Floating:\\Proj -> $/T/views/Floating",
                                     "Pinned:\\Proj -> $/T/views/Pinned", "Proj:\\Proj -> $/T/main"}));
    converters::starteam::testing::MigrationOptions options;
    options.Mappings.clear();
    for (const FolderMapping& mapping : session.Mappings->Mappings) {
        options.Mappings.emplace_back(mapping.StoredSource(), mapping.Destination);
    }
    migration.WriteConfiguration(options, "reference.xml");
    // The store's display names are not the collection's identities.
    converters::starteam::testing::MapUsers(migration);
    session.SaveRunAndCompare();
}

QTEST_MAIN(StarTeamRunTests)
#include "StarTeamRunTests.moc"
