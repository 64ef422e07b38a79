// The TFS-to-TFS plug-in: a session configured in the window over fixture collections (servers
// picked, mappings browsed, settings), saved, migrated by vantrel-run and compared with the source
// at every changeset; the source server attribute in either spelling; the mapping check.
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/MappingDialogs.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/common/TfsServerPage.h"
#include "configuration/program/ConverterRegistration.h"
#include "configuration/program/tfs/TFSConverterConfiguration.h"
#include "configuration/program/tfs/TFSSessionSettings.h"
#include "configuration/program/tfs/TFSSourceConnectionPage.h"
#include "converters/tfs/ResourceStrings.h"
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationConfiguration.h"
#pragma push_macro("slots")
#undef slots
#include "converters/tfs/tests/TfsMigrationTestSupport.h"
#pragma pop_macro("slots")

#include "PluginTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::ChooseInTree;
using configuration::testing::ModalDriver;
using configuration::testing::NewSessionOf;
using configuration::testing::PickCollection;

using configuration::testing::Shown;
using core::ReadFile;

namespace {

// The path is fixed at build time through VANTREL_SOURCE_DIR, so the source tree has to be present
// when the test runs.
std::string TfsFixture(const std::string& name) {
    return std::string(VANTREL_SOURCE_DIR) + "/converters/tfs/tests/fixtures/" + name;
}

// A window with the six plug-ins over the built converters, a source collection from a fixture
// script and a target collection.
struct TfsWindow {
    // The members already exist when this body runs. The plug-ins and both collections are set up
    // before the converters are registered and the window is shown.
    TfsWindow() {
        converters::tfs::testing::UseBuiltPlugins();
        tfs::FixtureScript(*tfs::TfsTeamProjectCollection::Create(Path("source")))
            .ApplyFile(TfsFixture("basic.tfs"));
        tfs::FixtureScript(*tfs::TfsTeamProjectCollection::Create(Path("target")))
            .ApplyFile(TfsFixture("target.tfs"));
        setwright::RegisterConverters(Window, {}, {VANTREL_BINARY_DIR "/lib"});
        Window.show();
    }
    std::string Path(const std::string& name) const { return Folder.path().toStdString() + "/" + name; }

    // A new session "tfs" through the new-session dialog.
    void NewSession() {
        // The answer is queued before the action is triggered, because the new-session dialog is
        // modal and the trigger would otherwise wait with nobody to answer it.
        Driver.Then(NewSessionOf("TFS", "tfs"));
        Window.NewAction()->trigger();
        QVERIFY(Driver.WaitUntilDone());
    }

    // Declared first and so destroyed last: the window and the driver are gone before the folder
    // with the collections and the saved file is deleted.
    QTemporaryDir Folder;
    ModalDriver Driver;
    ConfigurationMainForm Window;
};

} // namespace

class TfsPluginTests : public QObject {
    Q_OBJECT
private slots:
    void SessionMadeInTheWindowMigratesThroughTheRunner();
    void ServerAttributeKeepsItsSpelling_data();
    void ServerAttributeKeepsItsSpelling();
    void MappingCheck_data();
    void MappingCheck();
    void SettingsPresetTheConvertersDefaults();
};

void TfsPluginTests::SessionMadeInTheWindowMigratesThroughTheRunner() {
    TfsWindow fixture;
    ConfigurationMainForm& window = fixture.Window;
    fixture.NewSession();
    // The new session opens its full set of six tabs; the pages are then reached by type and not
    // by tab position.
    QCOMPARE(window.Tabs()->count(), 6);

    auto* source = Shown<setwright::TFSSourceConnectionPage>(window);
    QVERIFY(source);
    // As with the other dialogs here, the pick is queued before the click that opens the dialog.
    fixture.Driver.Then(PickCollection(fixture.Path("source")));
    QTest::mouseClick(source->AddServerButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    // The server just added becomes the selected one without a further step.
    QCOMPARE(source->ServerChooser()->currentIndex(), 0);
    QTest::keyClicks(source->WorkingDirectoryBox(), QString::fromStdString(fixture.Path("work")));
    window.grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) +
                       "/tfs-source.png");

    auto* server = Shown<TfsServerPage>(window);
    fixture.Driver.Then(PickCollection(fixture.Path("target")));
    QTest::mouseClick(server->AddServerButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    // Both pages choose from the one list.
    QCOMPARE(server->ServerChooser()->count(), 2);
    QCOMPARE(source->ServerChooser()->count(), 2);
    QTest::keyClicks(server->WorkspaceNameBox(), "tfs-migration");
    QTest::keyClicks(server->WorkspaceRootBox(), QString::fromStdString(fixture.Path("workspace")));

    auto* settingsPage = Shown<SessionSettingsPage>(window);
    window.grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) +
                       "/tfs-settings.png");
    // The page hands out its settings through a general type, so the cast also checks that this
    // session really got the TFS settings.
    auto settings = std::dynamic_pointer_cast<setwright::TFSSessionSettings>(settingsPage->Settings());
    QVERIFY(settings);
    // The date comparison at the end of the test relies on this: the target changesets have to
    // carry the source's times and not the time of the run.
    settings->SetBackDateTimestamps(true);
    settings->SetSessionContinuationWarning(false);
    // Differs from the preset of 5000, so finding 64 in the saved file proves that the value came
    // from here.
    settings->SetChangesetCacheSize(64);

    // The mapping, browsed on both sides.
    auto* mappings = Shown<FolderMappingsPage>(window);
    // The first answer makes all three clicks itself. Each Browse click opens a tree dialog, and
    // the next queued answer deals with it inside that click, so OK is reached only after both
    // sides are filled. The two "Sample" answers are therefore used up source first, then
    // destination.
    fixture.Driver
        .Then([](QWidget* widget) {
            auto* dialog = qobject_cast<PathPairDialog*>(widget);
            QVERIFY(dialog);
            QTest::mouseClick(dialog->BrowseSourceButton(), Qt::LeftButton);
            QTest::mouseClick(dialog->BrowseDestinationButton(), Qt::LeftButton);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        })
        .Then(ChooseInTree("Sample"))
        .Then(ChooseInTree("Sample"));
    QTest::mouseClick(mappings->AddButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone(10000));
    QCOMPARE(mappings->Mappings.size(), std::size_t(1));
    // The tree is answered with the plain name "Sample", but the mapping stores the full server
    // path, "$/Sample".
    QCOMPARE(QString::fromStdString(mappings->Mappings[0].Source), QString("$/Sample"));
    QCOMPARE(QString::fromStdString(mappings->Mappings[0].Destination), QString("$/Sample"));
    window.grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) +
                       "/tfs-mappings.png");

    // vantrel-run runs without a terminal here: the user-mapping review is not asked (a setting
    // the pages do not show, kept by the save like any other).
    ConverterConfiguration::SetKeyedElement(
        ConverterConfiguration::FindSession(window.Document(), "tfs").child("Settings"), "Setting",
        "UnattendedMode", "true");
    const std::string path = fixture.Path("tfs.xml");
    // Only the first save asks for a file name. The second save further down queues no answer,
    // because the path is known by then.
    fixture.Driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(fixture.Driver.WaitUntilDone());
    QVERIFY2(fixture.Driver.Unexpected().isEmpty(), qPrintable(fixture.Driver.Unexpected().join("\n")));

    // What the converter reads.
    QVERIFY(toolkit::MigrationConfiguration::Parse(path) != nullptr);
    // Kept as the reference for the second save, which has to reproduce it byte for byte.
    const std::string text = ReadFile(path);
    pugi::xml_document document;
    QVERIFY(document.load_string(text.c_str()));
    const pugi::xml_node session = ConverterConfiguration::FindSession(document, "tfs");
    const pugi::xml_node endpoint = session.child("Source");
    // The endpoint stores the name of the collection and not its path. XML names are
    // case-sensitive, so the next check makes sure that the lower-case spelling was not written as
    // well.
    QCOMPARE(QString(endpoint.attribute("Server").value()), QString("source"));
    QVERIFY(!endpoint.attribute("server"));
    QCOMPARE(QString(endpoint.child_value("WorkingDirectory")), QString::fromStdString(fixture.Path("work")));
    QCOMPARE(QString(session.child("Settings")
                         .find_child_by_attribute("Setting", "Key", "ChangesetCacheSize")
                         .attribute("Value")
                         .value()),
             QString("64"));
    // The provider entry names the library and the factory inside it, separated by a colon.
    QCOMPARE(QString(document.select_node("//Provider[@Id='TfsProvider']/Type").node().child_value()),
             QString("vantrel_tfs_converter:TFSProviderFactory"));

    // A second save writes the same bytes; reopened, the pages show the same values.
    QVERIFY(window.SaveConfiguration());
    QCOMPARE(ReadFile(path), text);
    QVERIFY(window.OpenConfiguration(path));
    // The page is looked up again after reopening, and the earlier pointer is not used past this
    // point.
    source = Shown<setwright::TFSSourceConnectionPage>(window);
    QCOMPARE(QString::fromStdString(source->SelectedServerName()), QString("source"));
    QCOMPARE(source->ServerChooser()->currentIndex(), 0);
    QCOMPARE(source->WorkingDirectoryBox()->text(), QString::fromStdString(fixture.Path("work")));

    // vantrel-run migrates the saved file; the target matches the source at every changeset.
    const int targetBefore = converters::tfs::testing::OpenCollection(fixture.Path("target"))
                                 ->GetVersionControlServer()
                                 .GetLatestChangesetId();
    // The target's latest changeset id is read above, before the run starts, because afterwards it
    // would already count the migrated changesets.
    QProcess run;
    run.start(VANTREL_RUN_PROGRAM, {"--quiet", QString::fromStdString(path)});
    // Allows two minutes; a run that takes longer fails here, before its exit code is looked at.
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardOutput() + run.readAllStandardError());
    // Both collections are opened after the process has ended, so they show what the run left on
    // disk.
    auto sourceCollection = converters::tfs::testing::OpenCollection(fixture.Path("source"));
    auto targetCollection = converters::tfs::testing::OpenCollection(fixture.Path("target"));
    const auto expected =
        converters::tfs::testing::Changesets(sourceCollection->GetVersionControlServer(), "$/Sample", 2);
    // The lower bound is the id noted before the run, which keeps the target's own earlier
    // changesets out of the comparison.
    const auto actual = converters::tfs::testing::Changesets(targetCollection->GetVersionControlServer(),
                                                             "$/Sample", targetBefore);
    // Guards the loop below, which would pass without checking anything if both lists were empty.
    QVERIFY(expected.size() >= 4);
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(actual[i].Owner, expected[i].Owner);
        // The migration appends its modifier to the source comment. The preset was not changed in
        // the window, so the default text is expected.
        QCOMPARE(actual[i].Comment,
                 expected[i].Comment + setwright::TFSSessionSettings::DefaultCommentModifier);
        // Only the first 19 characters count, the length of a YYYY-MM-DDThh:mm:ss stamp; whatever
        // follows them may differ.
        QCOMPARE(actual[i].Date.substr(0, 19), expected[i].Date.substr(0, 19));
        QCOMPARE(actual[i].Changes, expected[i].Changes);
        // Changes compares what each changeset did, Tree what the folder looked like after it, so
        // an error that leaves later states wrong is caught at the changeset where it starts.
        QCOMPARE(actual[i].Tree, expected[i].Tree);
    }
}

void TfsPluginTests::ServerAttributeKeepsItsSpelling_data() {
    // "stored" is the attribute name in the loaded document, "written" the name expected after
    // saving. They are equal in both rows, because saving must not switch the spelling.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");
    QTest::newRow("lower case") << "server"
                                << "server";
    QTest::newRow("capitalised") << "Server"
                                 << "Server";
}

void TfsPluginTests::ServerAttributeKeepsItsSpelling() {
    QFETCH(QString, stored);
    QFETCH(QString, written);
    // The Other element stands for content the page does not know; it must survive the save.
    const std::string xml =
        "<Migration><VC><Sessions><Session Id=\"s\"><Source " + stored.toStdString() +
        "=\"unlisted\"><Other>kept</Other></Source></Session></Sessions></VC></Migration>";
    pugi::xml_document document;
    QVERIFY(document.load_string(xml.c_str()));
    // The server list starts empty, so the name "unlisted" cannot be found in it.
    setwright::TFSSourceConnectionPage page(std::make_shared<TfsServerList>());
    page.LoadPage(document, "s");
    // A name the list lacks shows no selection and is saved back unchanged.
    QCOMPARE(page.ServerChooser()->currentIndex(), -1);
    QCOMPARE(QString::fromStdString(page.SelectedServerName()), QString("unlisted"));
    // Adding a collection also selects it, so the save writes "Picked" in place of the name that
    // was loaded.
    page.AddCollection("file:///tmp/picked", "Picked");
    page.SavePage(document, "s");
    const pugi::xml_node endpoint = document.select_node("//Source").node();
    QCOMPARE(QString(endpoint.attribute(written.toUtf8().constData()).value()), QString("Picked"));
    // Exactly one attribute may remain. Two would mean that the other spelling was added beside
    // the stored one.
    QCOMPARE(std::distance(endpoint.attributes_begin(), endpoint.attributes_end()), 1L);
    QCOMPARE(QString(endpoint.child_value("Other")), QString("kept"));
}

void TfsPluginTests::MappingCheck_data() {
    // "warnings" holds a piece of each expected message, in order; an empty list means that the
    // check must stay silent.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("warnings");
    // Two folders and the project's own root all belong to project A, so there is nothing to warn
    // about.
    QTest::newRow("one team project") << QStringList{"$/A/main", "$/A/dev", "$/A"} << QStringList{};
    // Three sources in projects A, B and A give one warning for the whole set, and A is named once
    // although it occurs twice.
    QTest::newRow("two team projects")
        << QStringList{"$/A/main", "$/B/x", "$/A/y"} << QStringList{"several team projects (A, B)"};
    // The server root gets its own warning in both forms, quoted as it was entered.
    QTest::newRow("server root and short") << QStringList{"$/", "$"} << QStringList{"'$/' to", "'$' to"};
    // A path without the leading "$" gets a different message from the root, and the messages
    // follow the order of the sources.
    QTest::newRow("not a server path")
        << QStringList{"/A/main", "$/"} << QStringList{"'/A/main' is not", "'$/' to"};
}

void TfsPluginTests::MappingCheck() {
    QFETCH(QStringList, sources);
    QFETCH(QStringList, warnings);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const QString& source : sources) {
        // The destination is the same for every pair, because only the source side is being
        // checked.
        pairs.emplace_back(source.toStdString(), "$/T");
    }
    const auto shown = setwright::TFSConverterConfiguration::CheckMappingSources(pairs);
    // The count is compared first, so the loop below cannot read past the end of the returned
    // list.
    QCOMPARE(static_cast<int>(shown.size()), warnings.size());
    for (int i = 0; i < warnings.size(); ++i) {
        QVERIFY2(QString::fromStdString(shown[i]).contains(warnings[i]), shown[i].c_str());
    }
}

void TfsPluginTests::SettingsPresetTheConvertersDefaults() {
    setwright::TFSSessionSettings settings;
    // Compared with the converter's own constant, so a change to the default on one side only
    // makes this test fail.
    QCOMPARE(QString::fromStdString(*settings.MigrationChangeCommentModifier()),
             QString::fromStdString(converters::tfs::ResourceStrings::DefaultMigrationCommentModifier));
    QCOMPARE(settings.ChangesetCacheSize(), 5000);
    const auto properties = settings.Properties();
    // Properties are looked up by position: index 1 must be the ending changeset and index 2 must
    // belong to Performance. Inserting or moving a property ahead of them means adjusting these
    // indexes.
    QCOMPARE(QString::fromStdString(properties[1].Name), QString("EndingChangeset"));
    QCOMPARE(QString::fromStdString(properties[1].Category), QString("Migration Content"));
    // The description is optional, so its presence is tested before it is read.
    QVERIFY(properties[1].Description && properties[1].Description->find("last") != std::string::npos);
    QCOMPARE(QString::fromStdString(properties[2].Category), QString("Performance"));
}

QTEST_MAIN(TfsPluginTests)
#include "TfsPluginTests.moc"
