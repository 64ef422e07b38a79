// A StarTeam session made in the window over a fixture store (the project chosen from the
// server's list, the mapping's source from the browser's folder tree), saved, migrated by
// vantrel-run into a fresh collection and compared with the source at every changeset.
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/DatabasePage.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/common/TfsServerPage.h"
#include "configuration/program/ConverterRegistration.h"
#include "configuration/program/starteam/StarTeamConnectionPage.h"
#include "configuration/program/starteam/StarTeamSessionSettings.h"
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
using configuration::testing::ModalDriver;
using converters::starteam::testing::StarTeamMigration;

using configuration::testing::Shown;

class StarTeamRunTests : public QObject {
    Q_OBJECT
private slots:
    void SessionMadeInTheWindowMigratesThroughTheRunner();
};

void StarTeamRunTests::SessionMadeInTheWindowMigratesThroughTheRunner() {
    StarTeamMigration migration("harness.st");
    // The comparison's own view of the session (its mappings); the file itself is not run.
    converters::starteam::testing::MigrationOptions options;
    options.Mappings = {{"Proj:\\Proj", "$/T/main"}};
    migration.WriteConfiguration(options, "reference.xml");

    ModalDriver driver;
    ConfigurationMainForm window;
    setwright::RegisterConverters(window, {}, {VANTREL_BINARY_DIR "/lib"});
    window.show();
    driver.Then([](QWidget* widget) {
        auto* dialog = qobject_cast<NewSessionDialog*>(widget);
        QVERIFY(dialog);
        dialog->List()->setCurrentItem(dialog->List()->findItems("StarTeam", Qt::MatchExactly).value(0));
        QTest::keyClicks(dialog->IdBox(), "st");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    window.NewAction()->trigger();
    QVERIFY(driver.WaitUntilDone());

    auto* source = Shown<setwright::StarTeamConnectionPage>(window);
    QVERIFY(source);
    QTest::keyClicks(source->ServerBox(), converters::starteam::testing::StarTeamTestStore::Address);
    QTest::keyClicks(source->UserBox(), "ann");
    QTest::keyClicks(source->PasswordBox(), "ann-pw");
    QTest::keyClicks(source->WorkingDirectoryBox(), QString::fromStdString(migration.Path() + "/work"));
    QTest::keyClicks(source->DownloadCacheBox(), QString::fromStdString(migration.Path() + "/cache"));
    driver.Then([](QWidget* widget) {
        auto* dialog = qobject_cast<ListChoiceDialog*>(widget);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitFor([&] { return dialog->List()->count() > 0; }, 10000));
        dialog->List()->setCurrentItem(dialog->List()->findItems("Proj", Qt::MatchExactly).value(0));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(source->ChooseProjectButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(10000));
    QCOMPARE(source->ProjectBox()->text(), QString("Proj"));

    auto* server = Shown<TfsServerPage>(window);
    driver.Then([&](QWidget* widget) {
        auto* picker = qobject_cast<CollectionPickerDialog*>(widget);
        QVERIFY(picker);
        QTest::keyClicks(picker->LocationBox(), QString::fromStdString(migration.TargetFolder()));
        QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(server->AddServerButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QTest::keyClicks(server->WorkspaceNameBox(), "st-ws");
    QTest::keyClicks(server->WorkspaceRootBox(), QString::fromStdString(migration.Path() + "/ws"));
    auto* database = Shown<DatabasePage>(window);
    database->NameBox()->setText("migration");

    auto* settingsPage = Shown<SessionSettingsPage>(window);
    auto settings = std::dynamic_pointer_cast<setwright::StarTeamSessionSettings>(settingsPage->Settings());
    QVERIFY(settings);
    settings->SetSessionContinuationWarning(false);
    settings->SetDeletedItemDiscoveryMode(
        setwright::StarTeamSessionSettings::DeletedItemDiscoveryModeType::None);

    // The mapping's source is the root folder as the browser names it.
    auto* mappings = Shown<FolderMappingsPage>(window);
    const auto tree = source->Browser()->FindItem("Proj", "");
    QVERIFY2(tree, source->Browser()->ErrorMessage().c_str());
    FolderMapping mapping;
    mapping.Branch = "Proj";
    mapping.Source = tree->FullPath;
    mapping.Destination = "$/T/main";
    mappings->Mappings.push_back(mapping);
    mappings->RebuildRows();

    // vantrel-run runs without a terminal: no user-mapping review.
    ConverterConfiguration::SetKeyedElement(
        ConverterConfiguration::FindSession(window.Document(), "st").child("Settings"), "Setting",
        "UnattendedMode", "true");
    const std::string path = migration.Path() + "/st.xml";
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));

    QProcess run;
    run.start(VANTREL_RUN_PROGRAM, {"--quiet", QString::fromStdString(path)});
    QVERIFY(run.waitForFinished(120000));
    const QByteArray output = run.readAllStandardOutput() + run.readAllStandardError();
    QVERIFY2(run.exitCode() == 0, output.constData());
    QVERIFY2(migration.MigratedChanges().size() >= 5, output.constData());
    const std::string differences = migration.CompareAtEveryChangeset();
    QVERIFY2(differences.empty(), differences.c_str());
}

QTEST_MAIN(StarTeamRunTests)
#include "StarTeamRunTests.moc"
