// The CVS plug-in in the window: a session typed in over a served module (the module chosen from
// the server's listing, logged in with the password written into the root), saved without that
// password, read back by the converter, and migrated by vantrel-run, which logs in with what the
// window's log-in kept; the target then matches `cvs checkout -D` at every changeset. Also the
// server attribute, stored roots with passwords, the settings' keys and the plug-in's columns.
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/DatabasePage.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/MappingDialogs.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/cvs/CVSConnectionPage.h"
#include "configuration/program/cvs/CVSConverterConfiguration.h"
#include "configuration/program/cvs/CVSRepositoryBrowser.h"
#include "configuration/program/cvs/CVSSessionSettings.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/ResourceStrings.h"
#include "platform/core/Files.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/PluginLoader.h"
#pragma push_macro("slots")
#undef slots
#include "CheckoutSeconds.h"
#include "CvsMigrationTestSupport.h"
#include "EngineModule.h"
#include "converters/cvs/CVSMigrationEngine.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#pragma pop_macro("slots")

#include "PluginTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::AddTargetServer;
using configuration::testing::ModalDriver;
using configuration::testing::OpenNewSession;
using configuration::testing::PickWhenListed;
using configuration::testing::Screenshot;
using vantrel::converters::cvs::test::CvsMigration;
using vantrel::converters::cvs::test::EngineModule;

using configuration::testing::Shown;
using configuration::testing::TypeIntoNumberRow;
using core::ReadFile;

namespace {

// The source text is pasted in unescaped after an empty Settings element, so it must be
// well-formed XML. An empty string gives a session with no Source element, which makes a page's
// save create one. The id is fixed to "cvs", the same id the tests pass when they load or save.
std::string SessionXml(const std::string& source) {
    return "<Migration><VC><Sessions><Session Id=\"cvs\"><Settings/>" + source +
           "</Session></Sessions></VC></Migration>";
}

// Sends real key events, so the box reacts as it does to a user, which setText would not cause.
// The old text is cleared first because keyClicks adds to what is there. No Return is sent: a
// caller that needs the edit finished sends it itself, as the root box below does.
void Type(QLineEdit* box, const std::string& text) {
    box->clear();
    QTest::keyClicks(box, QString::fromStdString(text));
}

} // namespace

// Qt Test runs each private slot as a test of its own, and each builds its own window or pages, so
// none depends on what another left in them. The class lives in a .cpp file, so its moc output has
// to be included at the end.
class CvsPluginTests : public QObject {
    Q_OBJECT
private slots:
    void SessionTypedInTheWindowMigratesThroughTheRunner();
    // Paired by name with the test below: Qt Test calls the slot ending in _data first and then
    // runs the test once for each row. Renaming one without the other breaks the pair.
    void ServerAttributeOfANewEndpoint_data();
    void ServerAttributeOfANewEndpoint();
    void StoredRootWithAPasswordIsShownAndSavedWithout();
    void SettingsAreTheConvertersKeys();
    void FetchAheadRevisionsIsEditedOnTheSettingsPage();
    void DownloadTimeoutAndRetriesTakeNothingBelowZero();
    void WithoutTheClientSoftwareThereIsNoBrowsingAndNoRunPage();
};

// One long path whose steps depend on each other: the pages are filled in, the window saves the
// file, the runner migrates from that file, and the target is compared with checkouts. A failed
// check ends the test at once, so the first failure reported is the one to look at.
void CvsPluginTests::SessionTypedInTheWindowMigratesThroughTheRunner() {
    EngineModule& module = EngineModule::Get();
    CvsMigration migration;
    // Everything the session writes goes below this folder: the password file, working directory,
    // cache, workspace, user mapping and the saved configuration.
    const std::string folder = migration.Path();
    // Answers to dialogs are queued with Then before the click or save that opens them, because
    // that call may not return while a modal dialog is up. WaitUntilDone then confirms that the
    // queued answers were used.
    ModalDriver driver;
    ConfigurationMainForm window;
    QVERIFY(OpenNewSession(window, driver, "CVS", "cvs"));
    // The run page too: cvs is installed and so is the converter.
    QCOMPARE(window.Tabs()->count(), 6);

    auto* page = Shown<setwright::CVSConnectionPage>(window);
    QVERIFY(page);
    QVERIFY(page->ChooseModuleButton()->isEnabled());
    // The page hands out its browser by a more general type. The concrete one is needed to
    // redirect the password file and replace the prompt, and both must happen before the module
    // chooser logs in.
    auto browser = std::dynamic_pointer_cast<setwright::CVSRepositoryBrowser>(page->Browser());
    QVERIFY(browser);
    // The log-in keeps its password where vantrel-run will look (the run's configuration folder);
    // nothing may be asked: the password comes from the root.
    browser->SetPasswordFile(folder + "/config/vantrel/cvs/passfile");
    // No answers are scripted. A question asked during the log-in would show up in Asked(), which
    // is checked to be empty once the module is chosen.
    auto prompt = std::make_shared<core::ScriptedUserPrompt>();
    browser->SetPrompt(prompt);
    std::string root = module.Server->RootFor(EngineModule::User);
    // Puts the password in front of the first '@': a root of the form :pserver:ann@host:/repo
    // becomes :pserver:ann:PASSWORD@host:/repo. The root must contain an '@', since substr throws
    // when given the npos of a failed find.
    const std::string withPassword =
        root.substr(0, root.find('@')) + ":" + EngineModule::Password + root.substr(root.find('@'));
    Type(page->RootBox(), withPassword);
    // Once typed, the password leaves the box; the log-in still gets it.
    QTest::keyClick(page->RootBox(), Qt::Key_Return);
    QCOMPARE(page->RootBox()->text(), QString::fromStdString(root));
    Type(page->WorkingDirectoryBox(), folder + "/work");
    Type(page->DownloadCacheBox(), folder + "/cache");
    // The listing comes from the server, so the dialog may open before the module is in it. The
    // pick therefore waits for the entry, for up to 60 seconds, and the wait after the click
    // allows the same time.
    driver.Then(PickWhenListed(
        {.Name = EngineModule::Module, .ScreenshotName = "cvs-module-chooser", .WaitMs = 60000}));
    QTest::mouseClick(page->ChooseModuleButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(60000));
    QCOMPARE(page->ModuleBox()->text(), QString(EngineModule::Module));
    QVERIFY(prompt->Asked().empty());
    Screenshot(&window, "cvs-source");

    AddTargetServer(window, driver, migration.TargetFolder(), "cvs-ws", folder + "/ws");
    auto* database = Shown<DatabasePage>(window);
    Type(database->NameBox(), "migration");

    auto* settingsPage = Shown<SessionSettingsPage>(window);
    Screenshot(&window, "cvs-settings");
    // These are the settings behind the page, so changing them here stands in for editing the
    // grid, which has tests of its own further down.
    auto settings = std::dynamic_pointer_cast<setwright::CVSSessionSettings>(settingsPage->Settings());
    QVERIFY(settings);
    settings->SetBackDateTimestamps(true);
    settings->SetSessionContinuationWarning(false);
    const std::string users = folder + "/users.xml";
    core::WriteFileAtomically(users,
                              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserMappings>\n"
                              "  <User Name=\"root\" MappedName=\"CORP\\root\" OldMappedName=\"\" "
                              "Validate=\"True\" Changed=\"False\" />\n"
                              "  <User Name=\"bob\" MappedName=\"CORP\\bob\" OldMappedName=\"\" "
                              "Validate=\"True\" Changed=\"False\" />\n"
                              "  <User Name=\"alice\" MappedName=\"CORP\\alice\" OldMappedName=\"\" "
                              "Validate=\"True\" Changed=\"False\" />\n"
                              "</UserMappings>\n",
                              0600);
    settings->SetUserMappingFile(users);

    auto* mappings = Shown<FolderMappingsPage>(window);
    // A failed QVERIFY in here returns from the lambda only. The test is marked as failed, but the
    // code after the click still runs.
    driver.Then([](QWidget* widget) {
        auto* dialog = qobject_cast<FolderMappingDialog*>(widget);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->SourceBox(), "/");
        QTest::keyClicks(dialog->DestinationBox(), "$/Sample/trunk");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(mappings->AddButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(mappings->Mappings.size(), std::size_t(1));
    Screenshot(&window, "cvs-mappings");

    // What the pages do not show, as a user writes it by hand: no terminal for the review, and
    // the converter's log reading of this module.
    const pugi::xml_node settingsNode =
        ConverterConfiguration::FindSession(window.Document(), "cvs").child("Settings");
    // Only the first entry spells out std::pair: the element type of the list is deduced from it,
    // and the other braces convert to that type. The keys go straight into the window's document,
    // so this has to come before the save.
    for (const auto& [key, value] : {std::pair{"UnattendedMode", "true"},
                                     {"UseCommitIdForConsolidation", "true"},
                                     {"LogFileEncoding", "ISO-8859-1"},
                                     {"ClientOutputEncoding", "CP28591"}}) {
        ConverterConfiguration::SetKeyedElement(settingsNode, "Setting", key, value);
    }
    const std::string path = folder + "/migration.xml";
    // The save raises two dialogs in this order: the file name, then a message to confirm. The
    // messages must mention that the root held a password without repeating it.
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)))
        .Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
    QVERIFY(driver.Messages().join("").contains("held a password"));
    QVERIFY(!driver.Messages().join("").contains(EngineModule::Password));

    // The file: the converter's children in order, the root without its password.
    QVERIFY(toolkit::MigrationConfiguration::Parse(path) != nullptr);
    // Kept for the second save further down, which must reproduce it byte for byte.
    const std::string text = ReadFile(path);
    // Looks for the password between ':' and '@', the form it has inside a root, so the same
    // letters elsewhere in the file do not fail the test.
    QVERIFY(text.find(":" + std::string(EngineModule::Password) + "@") == std::string::npos);
    pugi::xml_document document;
    QVERIFY(document.load_string(text.c_str()));
    const pugi::xml_node session = ConverterConfiguration::FindSession(document, "cvs");
    const pugi::xml_node endpoint = session.child("Source");
    QStringList children;
    // The names are gathered in document order and the list comparison is sensitive to order, so a
    // swapped pair fails as surely as a missing element. Server is an attribute and does not
    // appear in the list.
    for (const pugi::xml_node child : endpoint.children()) {
        children << child.name();
    }
    QCOMPARE(children, (QStringList{"CVSROOT", "Module", "WorkingDirectory", "DownloadCacheDirectory"}));
    QCOMPARE(QString(endpoint.attribute("Server").value()), QString("127.0.0.1"));
    QCOMPARE(QString(endpoint.child_value("CVSROOT")), QString::fromStdString(root));
    QCOMPARE(page->RootBox()->text(), QString::fromStdString(root));
    // Nothing above sets this key, so finding it shows that the save also writes settings left at
    // their defaults.
    QCOMPARE(QString(session.child("Settings")
                         .find_child_by_attribute("Setting", "Key", "CaseDifferenceHandler")
                         .attribute("Value")
                         .value()),
             QString("Ignore"));
    QCOMPARE(QString(document.select_node("//Provider[@Id='CvsProvider']/Type").node().child_value()),
             QString("vantrel_converter_cvs:CVSProviderFactory"));

    // The converter builds its endpoint from the element.
    std::ostringstream xml;
    // Prints the Source element alone, since the provider is built from its own element and not
    // from the whole configuration.
    endpoint.print(xml);
    auto& factory = toolkit::PluginLoader::LoadFactory(
        "CvsProvider", toolkit::ProviderTypeReference::Parse("vantrel_converter_cvs:CVSProviderFactory"));
    auto object = factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint, xml.str());
    // The object keeps ownership; the provider pointer is only a view of it and is valid as long
    // as the object lives.
    auto* provider = dynamic_cast<converters::cvs::CVSProvider*>(object.get());
    QVERIFY(provider);
    QCOMPARE(QString::fromStdString(provider->DisplayRoot()), QString::fromStdString(root));

    // A second save writes the same bytes, and warns no more.
    QVERIFY(window.SaveConfiguration());
    // No dialog answer is queued for this save, so a repeated password warning would count as
    // unexpected in the next check.
    QCOMPARE(ReadFile(path), text);
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));

    // vantrel-run logs in with the password file the window's log-in wrote and migrates.
    QCOMPARE(migration.Run(path), 0);
    const auto groups = migration.Groups();
    // The loop below would pass without comparing anything if the run had produced no groups. This
    // lower bound rules that out and prints the run's problems when it fails.
    QVERIFY2(groups.size() > 15, migration.Problems().c_str());
    // cvs dates have seconds: a changeset is compared where a checkout at its second shows it.
    const auto comparable = converters::cvs::test::ComparableAtTheirSecond(
        groups,
        converters::cvs::test::ReadRevisionDates(module.Repository.Root(), EngineModule::Module, folder));
    auto collection = tfs::TfsTeamProjectCollection::Open(
        tfs::TfsTeamProjectCollection::FolderToUri(migration.TargetFolder()));
    auto& target = collection->GetVersionControlServer();
    // Differences are collected and reported together after the loop, so one bad changeset does
    // not hide the later ones.
    QStringList differences;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& group = groups[i];
        // With a start position of 0, rfind is a plain prefix test: "Tag1" matches and "MyTag"
        // does not. Such groups skip the owner and comment check as well as the tree comparison.
        if (group.Name.rfind("Tag", 0) == 0) {
            continue;
        }
        const tfs::Changeset changeset = target.GetChangeset(group.Changeset, false);
        // Both parts are derived: the owner goes through the user mapping written above, and the
        // comment is the original with the default modifier appended, since this test leaves that
        // setting alone.
        if (changeset.Owner != "CORP\\" + group.Owner ||
            changeset.Comment != group.Comment + setwright::CVSSessionSettings::DefaultCommentModifier) {
            differences << QString::fromStdString("C" + std::to_string(group.Changeset) + ": " +
                                                  changeset.Owner + " '" + changeset.Comment + "'");
        }
        // Owner and comment have already been checked at this point, so a changeset without a
        // usable second loses only the tree comparison.
        if (!comparable[i]) {
            continue;
        }
        // The expected tree comes from cvs itself, checked out at the group's UTC time, and not
        // from anything the converter recorded. It is compared with the target folder that the
        // root of the module was mapped to.
        const auto expected = converters::cvs::test::Checkout(
            module.Repository.Root(), EngineModule::Module,
            {"-D", converters::cvs::test::CvsDate(group.ChangeTimeUtc)}, folder);
        const auto actual = migration.TargetTree("$/Sample/trunk", group.Changeset);
        if (expected != actual) {
            differences << QString::fromStdString("C" + std::to_string(group.Changeset) + ": the trunk is\n" +
                                                  converters::cvs::test::Describe(actual) + "expected\n" +
                                                  converters::cvs::test::Describe(expected));
        }
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
}

void CvsPluginTests::ServerAttributeOfANewEndpoint_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("server");
    QTest::newRow("host then path") << ":pserver:ann@host:/repo"
                                    << "host";
    QTest::newRow("host and port") << ":pserver:ann@cvs.example:2401/repo"
                                   << "cvs.example";
    QTest::newRow("no at sign") << ":local:/srv/cvs" << setwright::CVSConnectionPage::DefaultServer;
    QTest::newRow("ends with the host") << ":ext:ann@host"
                                        << "host";
    QTest::newRow("password removed first") << ":pserver:ann:pa55@host:/repo"
                                            << "host";
}

void CvsPluginTests::ServerAttributeOfANewEndpoint() {
    QFETCH(QString, root);
    QFETCH(QString, server);
    ModalDriver driver;
    pugi::xml_document document;
    // The session starts without a Source element, so the first save has to create it, and that is
    // when the Server attribute is set.
    QVERIFY(document.load_string(SessionXml("").c_str()));
    setwright::CVSConnectionPage page;
    page.RootBox()->setText(root);
    // The root was set without typing, so the password is still there when the page is saved, and
    // the save raises a message. Only that row queues an answer; for the others a queued answer
    // would never be used.
    if (root.contains("pa55")) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    page.SavePage(document, "cvs");
    QVERIFY(driver.WaitUntilDone());
    const pugi::xml_node endpoint = document.select_node("//Source").node();
    QCOMPARE(QString(endpoint.attribute("Server").value()), server);
    QVERIFY(!QString(endpoint.child_value("CVSROOT")).contains("pa55"));
    // Written when the element is created only.
    page.RootBox()->setText(":pserver:ann@other:/repo");
    // The element exists now, so this save leaves Server at the row's host although the root names
    // another one.
    page.SavePage(document, "cvs");
    QCOMPARE(QString(document.select_node("//Source").node().attribute("Server").value()), server);
}

// Covers a password that was already in the file, not one typed in. No ModalDriver is present, so
// a message box would have nobody to close it: loading and saving here must raise none.
void CvsPluginTests::StoredRootWithAPasswordIsShownAndSavedWithout() {
    pugi::xml_document document;
    QVERIFY(document.load_string(
        SessionXml("<Source Server=\"h\"><CVSROOT>:pserver:ann:hunter2@h:/repo</CVSROOT><Module>m</Module>"
                   "<Other>kept</Other></Source>")
            .c_str()));
    setwright::CVSConnectionPage page;
    page.LoadPage(document, "cvs");
    QCOMPARE(page.RootBox()->text(), QString(":pserver:ann@h:/repo"));
    QCOMPARE(QString::fromStdString(page.CVSROOT()), QString(":pserver:ann@h:/repo"));
    QCOMPARE(page.ModuleBox()->text(), QString("m"));
    page.SavePage(document, "cvs");
    // The whole document is searched, not just CVSROOT, so the password may not survive in any
    // other place either.
    std::ostringstream saved;
    document.save(saved);
    QVERIFY(saved.str().find("hunter2") == std::string::npos);
    // An element the page does not know must come through the save untouched.
    QCOMPARE(QString(document.select_node("//Source/Other").node().child_value()), QString("kept"));
}

void CvsPluginTests::SettingsAreTheConvertersKeys() {
    setwright::CVSSessionSettings settings;
    // The window and the converter each have their own default text. They must agree, or the
    // comments shown in the settings would differ from those the converter writes.
    QCOMPARE(QString::fromStdString(*settings.MigrationChangeCommentModifier()),
             QString::fromStdString(converters::cvs::ResourceStrings::DefaultMigrationCommentModifier()));
    const auto properties = settings.Properties();
    QStringList names;
    QStringList categories;
    // The first ten properties are the ones listed below, in this order, and SkipAnalysis follows
    // at index 10. Adding one among them means changing this bound, the list of names, the
    // category counts and that index together.
    for (std::size_t i = 0; i < 10; ++i) {
        names << QString::fromStdString(properties[i].Name);
        categories << QString::fromStdString(properties[i].Category);
        QVERIFY2(properties[i].Description.has_value(), properties[i].Name.c_str());
        // The key is the property's name behind a fixed prefix, for example
        // VCSessionSettingFetchAheadRevisions.
        QCOMPARE(QString::fromStdString(properties[i].DescriptionKey), "VCSessionSetting" + names.back());
    }
    QCOMPARE(names, (QStringList{"SaveParsedChangeLog", "SkipCVSInitialize", "CachedChangeLog",
                                 "SkipChangeLogErrors", "CaseDifferenceHandler", "IgnoreDefaultVendorBranch",
                                 "LineEndingBinaryOverrides", "FetchAheadRevisions", "FileDownloadTimeout",
                                 "LabelUserMapping"}));
    // Four and six make up the ten, so none of these properties can be in a third category.
    QCOMPARE(categories.count("Debugging"), 4);
    QCOMPARE(categories.count("Migration Content"), 6);
    QCOMPARE(settings.FileDownloadTimeout(), 600);
    // Ties the window's default to the engine's constant. The settings page test below expects to
    // see it as 32, so changing the constant means changing that text too.
    QCOMPARE(settings.FetchAheadRevisions(), converters::cvs::CVSMigrationEngine::DefaultFetchAhead);
    QCOMPARE(QString(converters::cvs::CVSMigrationEngine::FetchAheadSettingKey),
             QString("FetchAheadRevisions"));
    QVERIFY(settings.IgnoreDefaultVendorBranch());
    QCOMPARE(QString::fromStdString(properties[10].Name), QString("SkipAnalysis"));

    // The plug-in's columns: branch and line endings.
    setwright::CVSConverterConfiguration plugin;
    // This is the part before the colon in the provider type that the first test finds in the
    // saved file.
    QCOMPARE(QString::fromStdString(plugin.ProviderModuleName()), QString("vantrel_converter_cvs"));
}

// The converter refuses a negative count: the editor takes none, and one written by hand is
// named when the page is saved. Zero (nothing fetched ahead) is a value of its own.
void CvsPluginTests::FetchAheadRevisionsIsEditedOnTheSettingsPage() {
    ModalDriver driver;
    // The page is never placed in this window, yet an edit in the page must mark the window as
    // modified. The window therefore has to exist before anything is typed.
    ConfigurationMainForm window;
    // Shared with the page, so reading a value here after typing shows that the grid passed the
    // edit on and did not merely display it.
    auto settings = std::make_shared<setwright::CVSSessionSettings>();
    SessionSettingsPage page(settings);
    page.resize(700, 560);
    page.show();
    // Keyboard focus needs an active window; without this wait the focus change and the typed keys
    // below could be lost.
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    PropertyGrid* grid = page.Grid();
    QCOMPARE(grid->ValueText("FetchAheadRevisions"), QString("32"));
    grid->setFocus();
    // Making the row current is what fills the description box, so this comes before the text is
    // read.
    grid->setCurrentIndex(grid->ValueIndex("FetchAheadRevisions").siblingAtColumn(0));
    QVERIFY2(page.DescriptionBox()->toPlainText().contains("0 fetches nothing ahead"),
             qPrintable(page.DescriptionBox()->toPlainText()));
    Screenshot(&page, "cvs-settings-fetch-ahead");

    QVERIFY(TypeIntoNumberRow(grid, "FetchAheadRevisions", "-5")); // the minus sign is refused
    QCOMPARE(grid->ValueText("FetchAheadRevisions"), QString("5"));
    QVERIFY(TypeIntoNumberRow(grid, "FetchAheadRevisions", "0"));
    QCOMPARE(settings->FetchAheadRevisions(), 0);
    QVERIFY(window.IsModified());

    pugi::xml_document document;
    QVERIFY(document.load_string(SessionXml("").c_str()));
    page.SavePage(document, "cvs");
    QCOMPARE(
        QString(document.select_node("//Setting[@Key='FetchAheadRevisions']/@Value").attribute().value()),
        QString("0"));
    // The save with 0 raised no message, which also means that the single message counted at the
    // end belongs to the negative value.
    QVERIFY(driver.Messages().isEmpty());

    // Written by hand, a negative count is loaded as it stands and named on saving.
    document.select_node("//Setting[@Key='FetchAheadRevisions']").node().attribute("Value").set_value("-3");
    // Loading does not go through the editor that refuses the minus sign, so -3 reaches the grid
    // and is caught only on saving.
    page.LoadPage(document, "cvs");
    QCOMPARE(grid->ValueText("FetchAheadRevisions"), QString("-3"));
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    page.SavePage(document, "cvs");
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY2(driver.Messages().front().contains("FetchAheadRevisions must be 0 or more") &&
                 driver.Messages().front().contains("-3"),
             qPrintable(driver.Messages().front()));
}

// A negative timeout sets no deadline, as 0 does, and fewer than no retries are none: the
// editors take nothing below 0, and 0 stays a value of its own.
void CvsPluginTests::DownloadTimeoutAndRetriesTakeNothingBelowZero() {
    ConfigurationMainForm window;
    auto settings = std::make_shared<setwright::CVSSessionSettings>();
    SessionSettingsPage page(settings);
    page.resize(700, 560);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    PropertyGrid* grid = page.Grid();
    // Keys are typed one by one: the '-' of "-7" is refused and the 7 is accepted, leaving 7. The
    // 0 typed next must then replace it and be kept as a value.
    for (const char* key : {"FileDownloadTimeout", "FileDownloadRetryCount"}) {
        QVERIFY2(TypeIntoNumberRow(grid, key, "-7"), key);
        QCOMPARE(grid->ValueText(key), QString("7"));
        QVERIFY2(TypeIntoNumberRow(grid, key, "0"), key);
        QCOMPARE(grid->ValueText(key), QString("0"));
    }
    // The timeout starts at 600, so reading 0 here proves that the typed value reached the
    // settings.
    QCOMPARE(settings->FileDownloadTimeout(), 0);
    QCOMPARE(settings->FileDownloadRetryCount(), 0);
    QVERIFY(window.IsModified());
}

void CvsPluginTests::WithoutTheClientSoftwareThereIsNoBrowsingAndNoRunPage() {
    pugi::xml_document document;
    QVERIFY(document.load_string(
        SessionXml("<Source Server=\"h\"><CVSROOT>/srv/cvs</CVSROOT></Source>").c_str()));
    // The same stored session is loaded with and without the client software. A new plug-in each
    // time keeps the pages of the first pass out of the second.
    for (const bool available : {false, true}) {
        setwright::CVSConverterConfiguration plugin;
        // Must be set before LoadSession, which decides from it whether to add the run page and
        // give the source page a browser.
        plugin.DependenciesAvailable = available;
        QTabWidget tabs;
        plugin.LoadSession(document, "cvs", &tabs);
        // The one page of difference is the run page; the first test counts the same six tabs in
        // the full window.
        QCOMPARE(plugin.TabPages.size(), std::size_t(available ? 6 : 5));
        QCOMPARE(plugin.RunPage() != nullptr, available);
        QCOMPARE(plugin.SourcePage()->ChooseModuleButton()->isEnabled(), available);
        QCOMPARE(plugin.SourcePage()->Browser() != nullptr, available);
        // The stored root is shown in both cases: without the client software the session can
        // still be opened, and only browsing and running are unavailable.
        QCOMPARE(plugin.SourcePage()->RootBox()->text(), QString("/srv/cvs"));
        QVERIFY(plugin.MappingsPage());
    }
}

QTEST_MAIN(CvsPluginTests)
#include "CvsPluginTests.moc"
