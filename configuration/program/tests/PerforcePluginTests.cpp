// The Perforce plug-in over a fake server: the session typed in the window (depot chosen from the
// server's list, a folder from its tree) saved as the endpoint the Perforce converter reads and
// read back; ports, missing fields, a refused log-on; a depot change logging on again; typed
// paths escaped on their way to the server; and, with the program's own factory, no client:
// every browser operation says "not installed".
#include "FakePerforce.h"
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/MappingDialogs.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/ConverterRegistration.h"
#include "configuration/program/perforce/PerforceConnectionPage.h"
#include "configuration/program/perforce/PerforceConverterConfiguration.h"
#include "configuration/program/perforce/PerforceProductFactory.h"
#include "configuration/program/perforce/PerforceRepositoryBrowser.h"
#include "configuration/program/perforce/PerforceSessionSettings.h"
#include "configuration/program/shared/TopLevelChooser.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include "PluginTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::ModalDriver;
using configuration::testing::NewSessionOf;
using configuration::testing::PickWhenListed;
using configuration::testing::Screenshot;
using configuration::testing::Shown;
using setwright::PerforceConnectionPage;
using setwright::PerforceRepositoryBrowser;
using setwright::testing::FakePerforceFactory;
using setwright::testing::FakePerforceServer;

namespace {

std::shared_ptr<FakePerforceServer> SampleServer() {
    auto server = std::make_shared<FakePerforceServer>();
    server->Folders = {"//depot/src",   "//depot/src/lib", "//depot/src/lib/net", "//depot/a@b",
                       "//depot/a@b/c", "//depot/100%",    "//depot/rel#1",       "//depot/star*",
                       "//depot/doc",   "//archive/old"};
    return server;
}

// A connection page filled for the fake server and a browser over it.
struct BrowserRig {
    explicit BrowserRig(std::shared_ptr<FakePerforceServer> fake = SampleServer()) : Server(std::move(fake)) {
        Page.ServerBox()->setText("p4.example");
        Page.PortBox()->setText("1666");
        Page.UserBox()->setText("ann");
        Page.PasswordBox()->setText(QString::fromStdString(Server->Password));
        Page.ClientBox()->setText("ann-ws");
        Page.DepotBox()->setText("depot");
        Browser =
            std::make_shared<PerforceRepositoryBrowser>(&Page, std::make_shared<FakePerforceFactory>(Server));
        Page.SetBrowser(Browser);
    }
    // The last dirs command's path argument.
    QString LastDirsPath() const {
        const auto calls = Server->Calls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->Command == "dirs") {
                return QString::fromStdString(it->Arguments.back());
            }
        }
        return {};
    }
    std::shared_ptr<FakePerforceServer> Server;
    PerforceConnectionPage Page;
    std::shared_ptr<PerforceRepositoryBrowser> Browser;
};

QStringList Children(const RepositoryItemPtr& item) {
    QStringList names;
    for (const auto& child : item->Children) {
        names << QString::fromStdString(child->Name) + (child->ChildrenLoaded ? "+" : "");
    }
    return names;
}

QTreeWidgetItem* NodeNamed(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace

class PerforcePluginTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void SessionTypedInTheWindowIsTheConvertersEndpoint();
    void StoredSessionIsShownAndSavedBack();
    void ProductFactoryHasNoClient();
    void PortsOutsideTheRangeAreRefused_data();
    void PortsOutsideTheRangeAreRefused();
    void ConnectNamesTheMissingField_data();
    void ConnectNamesTheMissingField();
    void RefusedLogOnIsShownAndGivesNoDepotList();
    void CancelledChoiceLeavesTheDepotAndTheBrowserFree();
    void FailingListingsReachTheCallerAndNothingIsCached();
    void AConnectionTheServerDroppedIsReplacedAtTheNextLoad();
    void StartPathIsSelectedInTheTree_data();
    void StartPathIsSelectedInTheTree();
    void ChangedDepotOrPasswordLogsOnAgain();
    void TypedPathsReachTheServerEscaped_data();
    void TypedPathsReachTheServerEscaped();
    void TreeWalksDownToTheTarget();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_bin;
};

void PerforcePluginTests::initTestCase() {
    setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1);
    // A client file on PATH, as the dependency check looks for one; never run.
    const std::string client = m_bin.path().toStdString() + "/p4";
    std::ofstream(client) << "#!/bin/sh\nexit 1\n";
    QCOMPARE(::chmod(client.c_str(), 0755), 0);
    const std::string path = m_bin.path().toStdString() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
}

void PerforcePluginTests::SessionTypedInTheWindowIsTheConvertersEndpoint() {
    // The stand-in converter file and the client on PATH: the window's real check passes, and the
    // plug-in browses over the fake it was given.
    auto fake = SampleServer();
    QTemporaryDir folder;
    ModalDriver driver;
    ConfigurationMainForm window;
    window.RegisterConverter(std::make_unique<setwright::PerforceConverterConfiguration>(
        std::vector<std::string>{PERFORCE_STANDIN_DIR}, std::make_shared<FakePerforceFactory>(fake)));
    window.show();
    driver.Then(NewSessionOf("Perforce", "p4"));
    window.NewAction()->trigger();
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Messages().isEmpty(), qPrintable(driver.Messages().join("\n")));
    QCOMPARE(window.Tabs()->count(), 6);
    auto* page = Shown<PerforceConnectionPage>(window);
    QVERIFY(page);
    QCOMPARE(page->PortBox()->text(), QString(PerforceConnectionPage::DefaultPort));
    QVERIFY(page->ChooseDepotButton()->isEnabled());
    QTest::keyClicks(page->ServerBox(), " p4.example ");
    // A letter and a leading zero are refused by the port box.
    page->PortBox()->clear();
    QTest::keyClicks(page->PortBox(), "0x1666");
    QCOMPARE(page->PortBox()->text(), QString("1666"));
    QTest::keyClicks(page->UserBox(), "ann");
    QTest::keyClicks(page->PasswordBox(), QString::fromStdString(fake->Password));
    QCOMPARE(page->PasswordBox()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(page->ClientBox(), "ann-ws");
    QTest::keyClicks(page->WorkingDirectoryBox(), folder.path() + "/work");

    // The depot chooser logs on in its worker and lists the server's depots.
    QStringList listed;
    driver.Then(
        PickWhenListed({.Name = "depot", .Listed = &listed, .ScreenshotName = "perforce-depot-chooser"}));
    QTest::mouseClick(page->ChooseDepotButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(10000));
    QCOMPARE(listed, (QStringList{"archive", "depot"}));
    QCOMPARE(page->DepotBox()->text(), QString("depot"));
    QCOMPARE(fake->LogOns(), 1);
    Screenshot(&window, "perforce-source");

    auto* settingsPage = Shown<SessionSettingsPage>(window);
    Screenshot(&window, "perforce-settings");
    auto settings = std::dynamic_pointer_cast<setwright::PerforceSessionSettings>(settingsPage->Settings());
    QVERIFY(settings);
    // The converter's three settings before the common ones, each described.
    const auto properties = settings->Properties();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QString::fromStdString(properties[i].Name),
                 (QStringList{"StartingChangelist", "EndingChangelist", "TruncateCommentEndLineFeed"}[i]));
        QCOMPARE(QString::fromStdString(properties[i].Category), QString("Migration Content"));
        QVERIFY(properties[i].Description && !properties[i].Description->empty());
    }
    settings->SetStartingChangelist(12);
    settings->SetTruncateCommentEndLineFeed(true);

    // A mapping whose source is picked in the depot's tree, from a start typed without the root.
    auto* mappings = Shown<FolderMappingsPage>(window);
    QVERIFY(mappings);
    driver.Then([&](QWidget* widget) {
        auto* pair = qobject_cast<PathPairDialog*>(widget);
        QVERIFY(pair);
        QTest::keyClicks(pair->SourceBox(), "src/lib");
        driver.Then([&](QWidget* tree) {
            auto* dialog = qobject_cast<RepositoryTreeDialog*>(tree);
            QVERIFY(dialog);
            QVERIFY(QTest::qWaitFor([&] { return NodeNamed(dialog->Tree(), "lib") != nullptr; }, 10000));
            // The walk went down to the typed folder, each level listed once.
            QVERIFY(NodeNamed(dialog->Tree(), "//depot"));
            QVERIFY(NodeNamed(dialog->Tree(), "doc"));
            NodeNamed(dialog->Tree(), "src")->setExpanded(true);
            Screenshot(dialog, "perforce-folders");
            QTreeWidgetItem* node = NodeNamed(dialog->Tree(), "a@b");
            QVERIFY(node);
            dialog->Tree()->setCurrentItem(node);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(pair->BrowseSourceButton(), Qt::LeftButton);
        QCOMPARE(pair->SourceBox()->text(), QString("//depot/a@b"));
        QTest::keyClicks(pair->DestinationBox(), "$/T/ab");
        QTest::mouseClick(pair->OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(mappings->AddButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(20000));
    QCOMPARE(mappings->Mappings.size(), std::size_t(1));
    Screenshot(&window, "perforce-mappings");

    const std::string path = folder.path().toStdString() + "/p4.xml";
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Messages().isEmpty(), qPrintable(driver.Messages().join("\n")));
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));

    // Read back as the framework reads it: the endpoint in the converter's order, the password as
    // typed in a file only its owner reads, the settings by key, the mapping's source whole.
    struct stat status {};
    QCOMPARE(::stat(path.c_str(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), 0600);
    const auto configuration = toolkit::MigrationConfiguration::Parse(path);
    QVERIFY(configuration);
    const auto* session = configuration->VC() ? configuration->VC()->Find("p4") : nullptr;
    QVERIFY(session);
    QCOMPARE(QString::fromStdString(configuration->FindProvider(session->ProviderId)->ProviderType),
             QString("vantrel_converter_perforce:PerforceProviderFactory"));
    QCOMPARE(QString::fromStdString(session->SourceServer), QString(" p4.example "));
    pugi::xml_document endpoint;
    QVERIFY(endpoint.load_string(session->SourceXml.c_str()));
    QStringList children;
    for (const pugi::xml_node child : endpoint.document_element().children()) {
        children << QString(child.name()) + "=" + child.text().get();
    }
    QCOMPARE(children, (QStringList{"Server=p4.example", "Port=1666", "Client=ann-ws", "Depot=depot",
                                    "WorkingDirectory=" + folder.path() + "/work", "DownloadCacheDirectory=",
                                    "User=ann", "Password=" + QString::fromStdString(fake->Password)}));
    QCOMPARE(QString::fromStdString(session->Settings.GetValue("StartingChangelist", "")), QString("12"));
    QCOMPARE(QString::fromStdString(session->Settings.GetValue("EndingChangelist", "")), QString("0"));
    QCOMPARE(QString::fromStdString(session->Settings.GetValue("TruncateCommentEndLineFeed", "")),
             QString("true"));
    QCOMPARE(session->Mappings.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(session->Mappings.front().Source), QString("//depot/a@b"));

    // No Perforce converter is delivered: vantrel-run stops at once, naming the module it lacks,
    // and says nothing of the password.
    core::ProcessOptions options;
    options.Arguments = {VANTREL_RUN_PROGRAM, path};
    const auto run = core::RunProcess(options);
    QVERIFY2(run.ExitCode != 0, run.Combined.c_str());
    QVERIFY2(run.Combined.find("module 'vantrel_converter_perforce'") != std::string::npos,
             run.Combined.c_str());
    QVERIFY2(run.Combined.find("was not found") != std::string::npos, run.Combined.c_str());
    QVERIFY(run.Combined.find(fake->Password) == std::string::npos);
}

void PerforcePluginTests::StoredSessionIsShownAndSavedBack() {
    // Written by hand: no port, a child this page does not edit, a password with blanks.
    const char* stored = R"(<Migration><VC><Sessions><Session Id="p4" Provider="P"><Settings/>
      <Mappings><Mapping Source="//depot/src" Target="$/T/src"/></Mappings>
      <Source Server="old name"><Server>p4.example</Server><Charset>utf8</Charset><Client>ann-ws</Client>
      <Depot>depot</Depot><User>ann</User><Password> two words </Password></Source>
    </Session></Sessions></VC></Migration>)";
    ModalDriver driver;
    for (const bool available : {false, true}) {
        pugi::xml_document document;
        QVERIFY(document.load_string(stored));
        setwright::PerforceConverterConfiguration plugin(
            {}, std::make_shared<FakePerforceFactory>(SampleServer()));
        plugin.DependenciesAvailable = available;
        QTabWidget tabs;
        plugin.LoadSession(document, "p4", &tabs);
        QCOMPARE(plugin.TabPages.size(), std::size_t(available ? 6 : 5));
        PerforceConnectionPage* page = plugin.SourcePage();
        QVERIFY(page);
        QCOMPARE(page->ChooseDepotButton()->isEnabled(), available);
        QCOMPARE(page->PortBox()->text(), QString(PerforceConnectionPage::DefaultPort));
        QCOMPARE(page->PasswordBox()->text(), QString(" two words "));
        QCOMPARE(page->DepotBox()->text(), QString("depot"));
        plugin.SaveSession(document, "p4");
        const pugi::xml_node endpoint = ConverterConfiguration::FindSession(document, "p4").child("Source");
        QCOMPARE(QString(endpoint.attribute("Server").value()), QString("old name"));
        QCOMPARE(QString(endpoint.child_value("Port")), QString("1666"));
        QCOMPARE(QString(endpoint.child_value("Charset")), QString("utf8"));
        QCOMPARE(QString(endpoint.child_value("Password")), QString(" two words "));
    }
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
}

void PerforcePluginTests::ProductFactoryHasNoClient() {
    // The program's registration: no converter file and no client, so five pages, the chooser
    // off and the window saying what is missing.
    {
        ModalDriver driver;
        ConfigurationMainForm window;
        setwright::RegisterConverters(window, {"--all-converters"});
        window.show();
        driver.Then(NewSessionOf("Perforce", "p4"));
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        window.NewAction()->trigger();
        QVERIFY(driver.WaitUntilDone());
        const QString messages = driver.Messages().join("\n");
        QVERIFY2(messages.contains("libvantrel_converter_perforce.so") && messages.contains("not installed"),
                 qPrintable(messages));
        QCOMPARE(window.Tabs()->count(), 5);
        auto* page = Shown<PerforceConnectionPage>(window);
        QVERIFY(page);
        QVERIFY(!page->ChooseDepotButton()->isEnabled());
        QVERIFY(!page->Browser());
    }

    // Should the converter and a client file be there, the browser over the program's factory
    // still has no client: each operation says so, and nothing is cached.
    PerforceConnectionPage page;
    page.ServerBox()->setText("p4.example");
    page.UserBox()->setText("ann");
    page.ClientBox()->setText("ann-ws");
    page.DepotBox()->setText("depot");
    auto browser = std::make_shared<PerforceRepositoryBrowser>(
        &page, std::make_shared<setwright::PerforceProductFactory>());
    page.SetBrowser(browser);
    const QString notInstalled = setwright::PerforceProductFactory::NotInstalledMessage;
    QVERIFY(notInstalled.contains("not installed"));
    QVERIFY(!browser->Connect());
    QCOMPARE(QString::fromStdString(browser->ErrorMessage()), notInstalled);
    QVERIFY(!browser->LoadTopLevelNames());
    QCOMPARE(QString::fromStdString(browser->ErrorMessage()), notInstalled);
    QVERIFY(!browser->FindItem("depot", "//depot/src"));
    QCOMPARE(QString::fromStdString(browser->ErrorMessage()), notInstalled);
    QVERIFY(!browser->TopLevelExists("depot"));
    QCOMPARE(QString::fromStdString(browser->ErrorMessage()), notInstalled);
    QVERIFY(!browser->IsBusy());

    // And the chooser shows it.
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(page.ChooseDepotButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages().value(0), notInstalled);
}

void PerforcePluginTests::PortsOutsideTheRangeAreRefused_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("pastedLeaves");
    QTest::newRow("zero") << "0"
                          << "1666";
    QTest::newRow("above the range") << "70000"
                                     << "1666";
    QTest::newRow("letters") << "p4d"
                             << "1666";
    QTest::newRow("empty") << ""
                           << "";
}

void PerforcePluginTests::PortsOutsideTheRangeAreRefused() {
    QFETCH(QString, port);
    QFETCH(QString, pastedLeaves);
    BrowserRig rig;
    // Pasted, the box keeps the last port it accepted (an empty box is accepted).
    rig.Page.PortBox()->setText(port);
    QCOMPARE(rig.Page.PortBox()->text(), pastedLeaves);
    // Read from a file written by hand, the text stands, and the browser refuses it.
    pugi::xml_document document;
    QVERIFY(document.load_string(("<Migration><VC><Sessions><Session Id=\"p4\"><Source Server=\"s\">"
                                  "<Server>p4.example</Server><Port>" +
                                  port.toStdString() +
                                  "</Port><Client>ann-ws</Client><User>ann</User></Source></Session>"
                                  "</Sessions></VC></Migration>")
                                     .c_str()));
    rig.Page.LoadPage(document, "p4");
    QCOMPARE(rig.Page.PortBox()->text(), port);
    QCOMPARE(int(rig.Page.Port()), 0);
    QVERIFY(!rig.Browser->Connect());
    QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()),
             QString(PerforceRepositoryBrowser::NoPortMessage));
    QCOMPARE(rig.Server->LogOns(), 0);
}

void PerforcePluginTests::ConnectNamesTheMissingField_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("message");
    QTest::newRow("no server") << " "
                               << "ann"
                               << "ann-ws" << PerforceRepositoryBrowser::NoServerMessage;
    QTest::newRow("no user") << "p4.example"
                             << ""
                             << "ann-ws" << PerforceRepositoryBrowser::NoUserMessage;
    QTest::newRow("no client") << "p4.example"
                               << "ann"
                               << "" << PerforceRepositoryBrowser::NoClientMessage;
}

void PerforcePluginTests::ConnectNamesTheMissingField() {
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, client);
    QFETCH(QString, message);
    BrowserRig rig;
    rig.Page.ServerBox()->setText(server);
    rig.Page.UserBox()->setText(user);
    rig.Page.ClientBox()->setText(client);
    QVERIFY(!rig.Browser->FindItem("depot", ""));
    QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()), message);
    QVERIFY(!rig.Browser->LoadTopLevelNames());
    QCOMPARE(rig.Server->LogOns(), 0);
    QVERIFY(rig.Server->Calls().empty());
}

void PerforcePluginTests::RefusedLogOnIsShownAndGivesNoDepotList() {
    BrowserRig rig;
    rig.Page.PasswordBox()->setText("wrong");
    ModalDriver driver;
    rig.Page.show();
    // The chooser shows the log-on's own words, not an empty choice.
    rig.Server->LogOnHeld = true;
    driver
        .Then([&](QWidget* widget) {
            QVERIFY(qobject_cast<ListChoiceDialog*>(widget));
            rig.Server->LogOnHeld = false;
        })
        .Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(rig.Page.ChooseDepotButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(10000));
    const QString expected =
        QString(PerforceRepositoryBrowser::LogonFailedText) + "user ann or its password is not valid";
    QVERIFY2(driver.Messages().contains(expected), qPrintable(driver.Messages().join("\n")));
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !rig.Page.Chooser()->Worker()->IsBusy(); }, 5000));
    QVERIFY(!rig.Page.Chooser()->Dialog()->isVisible());
    QVERIFY(!rig.Browser->TopLevelNames());
    QVERIFY(!rig.Browser->IsConnected());
    QVERIFY(!rig.Browser->IsBusy());
    QVERIFY(rig.Server->Calls().empty());
    // The tree says the same, and runs no command.
    QVERIFY(!rig.Browser->FindItem("depot", ""));
    QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()), expected);
    QVERIFY(rig.Server->Calls().empty());

    // Nothing of the failure was kept: mended, the same browser logs on and lists.
    rig.Page.PasswordBox()->setText(QString::fromStdString(rig.Server->Password));
    const auto names = rig.Browser->LoadTopLevelNames();
    QVERIFY2(names, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(*names, (std::vector<std::string>{"archive", "depot"}));
    QVERIFY(rig.Browser->IsConnected());
}

void PerforcePluginTests::CancelledChoiceLeavesTheDepotAndTheBrowserFree() {
    BrowserRig rig;
    rig.Page.show();
    rig.Server->LogOnHeld = true;
    ModalDriver driver;
    driver.Then([&](QWidget* widget) {
        auto* dialog = qobject_cast<ListChoiceDialog*>(widget);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(rig.Page.ChooseDepotButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    // The listing ends after the dialog closed: its result is dropped, nothing is asked.
    rig.Server->LogOnHeld = false;
    QVERIFY(QTest::qWaitFor([&] { return !rig.Page.Chooser()->Worker()->IsBusy(); }, 10000));
    QVERIFY(!rig.Browser->IsBusy());
    QCOMPARE(rig.Page.DepotBox()->text(), QString("depot"));
    QVERIFY(driver.Messages().isEmpty());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
}

void PerforcePluginTests::FailingListingsReachTheCallerAndNothingIsCached() {
    BrowserRig rig;
    rig.Server->RunFailure = "the depot table is locked";
    // The chooser and the tree dialog show the failure; a load that failed leaves nothing behind.
    QVERIFY_THROWS_EXCEPTION(std::exception, rig.Browser->LoadTopLevelNames());
    QVERIFY(!rig.Browser->TopLevelNames());
    QVERIFY(!rig.Browser->IsBusy());
    QVERIFY_THROWS_EXCEPTION(std::exception, rig.Browser->FindItem("depot", "//depot/src"));
    QVERIFY(!rig.Browser->ItemTree());
    QVERIFY(!rig.Browser->IsBusy());
    QVERIFY(!rig.Browser->TopLevelExists("depot"));
    QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()), QString("the depot table is locked"));
    // Once the server answers again, the browser lists; each load after a failed command logged
    // on anew, and the last connection serves both loads.
    rig.Server->RunFailure.reset();
    QVERIFY(rig.Browser->LoadTopLevelNames());
    QVERIFY2(rig.Browser->FindItem("depot", "//depot/src"), rig.Browser->ErrorMessage().c_str());
    QCOMPARE(rig.Server->LogOns(), 4);
    QCOMPARE(rig.Server->OpenConnections(), 1);
}

void PerforcePluginTests::AConnectionTheServerDroppedIsReplacedAtTheNextLoad() {
    BrowserRig rig;
    const RepositoryItemPtr root = rig.Browser->FindItem("depot", "");
    QVERIFY2(root, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(rig.Server->LogOns(), 1);

    // A restarted server fails every command of the connection it had: the listing fails, and
    // the browser lets that connection go rather than keep failing on it.
    rig.Server->Restart();
    QVERIFY_THROWS_EXCEPTION(std::exception, rig.Browser->FindItem("depot", "//depot/src"));
    QCOMPARE(rig.Server->OpenConnections(), 0);
    QVERIFY(!rig.Browser->IsBusy());
    // What was listed before stays; the next load logs on again and lists.
    QVERIFY(rig.Browser->ItemTree());
    const RepositoryItemPtr src = rig.Browser->FindItem("depot", "//depot/src");
    QVERIFY2(src, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(Children(src), QStringList{"lib"});
    QCOMPARE(rig.Server->LogOns(), 2);

    // The depot list the same way.
    rig.Server->Restart();
    QVERIFY(!rig.Browser->TopLevelExists("depot"));
    QVERIFY(QString::fromStdString(rig.Browser->ErrorMessage()).contains("closed by the server"));
    QVERIFY(rig.Browser->TopLevelExists("depot"));
    QCOMPARE(rig.Server->LogOns(), 3);
    QCOMPARE(rig.Server->OpenConnections(), 1);
}

void PerforcePluginTests::StartPathIsSelectedInTheTree_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("selected");
    QTest::newRow("depot path") << "//depot/src/lib"
                                << "//depot/src/lib";
    QTest::newRow("inside the depot") << "src/lib"
                                      << "//depot/src/lib";
    QTest::newRow("leading separator") << "/src/lib"
                                       << "//depot/src/lib";
    QTest::newRow("trailing separator") << "src/lib/"
                                        << "//depot/src/lib";
    QTest::newRow("missing below a folder") << "src/nothing"
                                            << "//depot/src";
    QTest::newRow("another depot") << "//archive/old"
                                   << "//depot";
}

void PerforcePluginTests::StartPathIsSelectedInTheTree() {
    // The mapping dialog starts the tree at the path in its box, which users often type without
    // the depot's root: the tree shows that folder selected.
    QFETCH(QString, start);
    QFETCH(QString, selected);
    BrowserRig rig;
    RepositoryTreeDialog dialog;
    dialog.SetBrowser(rig.Browser);
    ModalDriver driver;
    QString current = "(not shown)";
    driver.Then([&](QWidget* widget) {
        QCOMPARE(widget, static_cast<QWidget*>(&dialog));
        QVERIFY(QTest::qWaitFor([&] { return NodeNamed(dialog.Tree(), "//depot") != nullptr; }, 10000));
        const RepositoryItemPtr item = dialog.ItemOf(dialog.Tree()->currentItem());
        current = item ? QString::fromStdString(item->FullPath) : QString();
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    std::string path;
    QVERIFY(!dialog.SelectPath(start.toStdString(), path));
    QVERIFY(driver.WaitUntilDone(10000));
    // The root has no start path to select: the tree may make it current or leave none so.
    if (selected == "//depot" && current.isEmpty()) {
        current = selected;
    }
    QCOMPARE(current, selected);
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
    // A load of the shown folder may still run: it ends before the page it reads goes.
    QVERIFY(QTest::qWaitFor([&] { return !dialog.IsProcessing() && !rig.Browser->IsBusy(); }, 10000));
}

void PerforcePluginTests::ChangedDepotOrPasswordLogsOnAgain() {
    BrowserRig rig;
    const RepositoryItemPtr first = rig.Browser->FindItem("depot", "");
    QVERIFY2(first, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(QString::fromStdString(first->Name), QString("//depot"));
    QCOMPARE(rig.Server->LogOns(), 1);
    QVERIFY(rig.Browser->LoadTopLevelNames());
    // Served from the cache and the same connection.
    QVERIFY(rig.Browser->FindItem("depot", ""));
    QCOMPARE(rig.Server->LogOns(), 1);
    QCOMPARE(rig.Server->Calls().size(), std::size_t(2));

    // Only the depot changes: a new log-on and a new tree; the cached depot list went too.
    rig.Page.DepotBox()->setText("archive");
    const RepositoryItemPtr second = rig.Browser->FindItem("archive", "");
    QVERIFY2(second, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(QString::fromStdString(second->Name), QString("//archive"));
    QCOMPARE(Children(second), QStringList{"old"});
    QCOMPARE(rig.Server->LogOns(), 2);
    QVERIFY(!rig.Browser->TopLevelNames());

    // So does a changed password, which the browser uses as typed (surrounding blanks included).
    rig.Server->Password = " padded ";
    rig.Page.PasswordBox()->setText(" padded ");
    QCOMPARE(rig.Page.Password(), std::string(" padded "));
    QVERIFY2(rig.Browser->FindItem("archive", ""), rig.Browser->ErrorMessage().c_str());
    QCOMPARE(rig.Server->LogOns(), 3);
}

void PerforcePluginTests::TypedPathsReachTheServerEscaped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("argument"); // empty: refused
    QTest::addColumn<QStringList>("children");
    QTest::newRow("at sign") << "//depot/a@b"
                             << "//depot/a%40b/*" << QStringList{"c"};
    QTest::newRow("hash") << "//depot/rel#1"
                          << "//depot/rel%231/*" << QStringList{};
    QTest::newRow("percent") << "//depot/100%"
                             << "//depot/100%25/*" << QStringList{};
    QTest::newRow("asterisk") << "//depot/star*"
                              << "//depot/star%2A/*" << QStringList{};
    QTest::newRow("without the root text") << "src"
                                           << "//depot/src/*" << QStringList{"lib"};
    QTest::newRow("trailing separator") << "//depot/src/"
                                        << "//depot/src/*" << QStringList{"lib"};
    QTest::newRow("everything below") << "//depot/..."
                                      << "" << QStringList{};
    QTest::newRow("dots inside a name") << "//depot/src/x...y"
                                        << "" << QStringList{};
}

void PerforcePluginTests::TypedPathsReachTheServerEscaped() {
    QFETCH(QString, typed);
    QFETCH(QString, argument);
    QFETCH(QStringList, children);
    BrowserRig rig;
    const RepositoryItemPtr item = rig.Browser->FindItem("depot", typed.toStdString());
    if (argument.isEmpty()) {
        // Refused before the log-on: nothing reaches the server.
        QVERIFY(!item);
        QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()),
                 PerforceRepositoryBrowser::RecursiveWildcardMessage + typed);
        QCOMPARE(rig.Server->LogOns(), 0);
        QVERIFY(rig.Server->Calls().empty());
        return;
    }
    QVERIFY2(item, rig.Browser->ErrorMessage().c_str());
    const auto calls = rig.Server->Calls();
    QCOMPARE(calls.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(calls[0].Command), QString("dirs"));
    QCOMPARE(calls[0].Arguments, (std::vector<std::string>{"-D", argument.toStdString()}));
    // What the server returns escaped is shown and addressed as written.
    QCOMPARE(Children(item), children);
    for (const auto& child : item->Children) {
        QCOMPARE(rig.Browser->GetItemPath(*child), child->FullPath);
        QVERIFY(
            QString::fromStdString(child->FullPath).startsWith(QString::fromStdString(item->FullPath) + "/"));
    }
    QVERIFY(!QString::fromStdString(item->FullPath).contains('%') || typed.contains('%'));
}

void PerforcePluginTests::TreeWalksDownToTheTarget() {
    BrowserRig rig;
    // The first showing goes down to the start path, one listing per level; the target itself
    // is found, not listed.
    const RepositoryItemPtr root = rig.Browser->FindItem("depot", "", std::string("//depot/src/lib/net"));
    QVERIFY2(root, rig.Browser->ErrorMessage().c_str());
    QStringList listed;
    for (const auto& call : rig.Server->Calls()) {
        listed << QString::fromStdString(call.Arguments.back());
    }
    QCOMPARE(listed, (QStringList{"//depot/*", "//depot/src/*", "//depot/src/lib/*"}));
    QCOMPARE(Children(root), (QStringList{"100%", "a@b", "doc", "rel#1", "src+", "star*"}));
    const RepositoryItemPtr net = rig.Browser->FindChild(root, "//depot/src/lib/net");
    QCOMPARE(rig.Browser->GetItemPath(*net), std::string("//depot/src/lib/net"));
    QVERIFY(!net->ChildrenLoaded);
    QCOMPARE(rig.Browser->GetItemPath(*root), std::string("//depot"));
    // Looked up without the root text, the same item; a path of another depot finds the root.
    QCOMPARE(rig.Browser->FindChild(root, "src/lib/net"), net);
    QCOMPARE(rig.Browser->FindChild(root, "//archive/old"), root);

    // A missing target ends the walk at its deepest folder.
    rig.Server->Forget();
    rig.Page.DepotBox()->setText("depot ");
    QVERIFY(rig.Browser->FindItem("depot", "", std::string("src/nothing/here")));
    QCOMPARE(rig.Server->Calls().size(), std::size_t(2));

    // The depot list is asked for anew each time a depot's existence is.
    rig.Server->Forget();
    QVERIFY(rig.Browser->TopLevelExists("archive"));
    QVERIFY(!rig.Browser->TopLevelExists("Archive"));
    QCOMPARE(rig.Server->Calls().size(), std::size_t(2));
}

QTEST_MAIN(PerforcePluginTests)
#include "PerforcePluginTests.moc"
