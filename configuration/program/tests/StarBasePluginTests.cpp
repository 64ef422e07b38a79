// The StarBase plug-in over an in-memory client: the session typed in the window (project
// chosen from the server's list, views mapped by the view dialog) saved as the endpoint and
// settings the StarBase converter reads; projects and views found ignoring letter case; the
// view tree of odd projects (several parentless views, shared names, a view named like its
// parent, a parent loop); the folder tree; log-on failures and a cancelled log-on; the view
// dialog's checks and a failure while generating; and the program's own client, which is not
// installed.
#include "MappingDialogSteps.h"
#include "ModalDriver.h"
#include "StarBaseFake.h"
#include "TestConverters.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/ConverterRegistration.h"
#include "configuration/program/shared/TopLevelChooser.h"
#include "configuration/program/starbase/SettingDescriptions.h"
#include "configuration/program/starbase/StarBaseConnectionPage.h"
#include "configuration/program/starbase/StarBaseConverterConfiguration.h"
#include "configuration/program/starbase/StarBaseProductClient.h"
#include "configuration/program/starbase/StarBaseRepositoryBrowser.h"
#include "configuration/program/starbase/StarBaseSessionSettings.h"
#include "configuration/program/starbase/StarBaseViewMappingPage.h"
#include "platform/core/Files.h"
#include "platform/core/Secrets.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "runner/DependencyChecker.h"

#include "PluginTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::GenerateThenOk;
using configuration::testing::ModalDriver;
using configuration::testing::NewSessionOf;
using configuration::testing::PickWhenListed;
using configuration::testing::Screenshot;
using configuration::testing::Shown;
using setwright::StarBaseConnectionPage;
using setwright::StarBaseConverterConfiguration;
using setwright::StarBaseRepositoryBrowser;
using setwright::StarBaseViewMappingPage;
using setwright::starbase::testing::FakeStarBase;

namespace {

// Each item of a tree as "name" lines, depth first, indented by depth.
QStringList Lines(const RepositoryItemPtr& root) {
    QStringList lines;
    // Depth first with a stack of its own. Children are pushed last to first, so the first child
    // is popped next and the lines keep the tree's order. The root must not be null; the tests
    // check that before they call this.
    std::vector<std::pair<RepositoryItem*, int>> stack = {{root.get(), 0}};
    while (!stack.empty()) {
        // Copies the pair, since a reference into the stack would dangle after pop_back.
        auto [item, depth] = stack.back();
        stack.pop_back();
        // An item of kind 2 gets the ending "/2", so an expected line without it also states that
        // the item is of another kind.
        lines << QString(depth * 2, ' ') + QString::fromStdString(item->Name) +
                     (item->Kind == 2 ? QString("/2") : QString());
        for (auto it = item->Children.rbegin(); it != item->Children.rend(); ++it) {
            stack.emplace_back(it->get(), depth + 1);
        }
    }
    return lines;
}

QStringList Describe(const std::vector<FolderMapping>& mappings) {
    QStringList lines;
    for (const FolderMapping& mapping : mappings) {
        // Lines keep the order of the mappings, so a comparison checks the order as well as the
        // content.
        lines << QString::fromStdString(mapping.Branch + ":" + mapping.Source + " -> " + mapping.Destination);
    }
    return lines;
}

// Proj: root view "Main" with "Dev" below it and "Fix" below "Dev"; Other: one view.
std::shared_ptr<FakeStarBase> ThreeViews() {
    auto fake = std::make_shared<FakeStarBase>();
    fake->AddProject("Proj");
    // The view ids are given so that tests can name a view by number: FailPopulate(3) means "Fix".
    // The folder ids come from the counter: the root folders of the three views get 2, 4 and 6,
    // then src 7, lib 8 and doc 9.
    const int main = fake->AddView("Main", std::nullopt, 1);
    const int dev = fake->AddView("Dev", main, 2);
    fake->AddView("Fix", dev, 3);
    const int src = fake->AddFolder(fake->RootFolderOf(main), "src");
    fake->AddFolder(src, "lib");
    fake->AddFolder(fake->RootFolderOf(main), "doc");
    fake->AddProject("Other");
    // The only view of the second project. Proj has no view of this name, which lets a test show
    // that views are looked up in the chosen project alone.
    fake->AddView("Other", std::nullopt);
    return fake;
}

// A connection page filled for the fake server and a browser over it.
struct BrowserRig {
    explicit BrowserRig(std::shared_ptr<setwright::starbase::StServerFactory> factory,
                        const std::string& project = "Proj") {
        // The fields are filled here but can be changed later: the browser takes them from the
        // page at its next operation, so a test can break and mend a session on one rig.
        Page.ServerBox()->setText(FakeStarBase::Address);
        Page.PortBox()->setText(QString::number(FakeStarBase::Port));
        Page.UserBox()->setText(FakeStarBase::User);
        Page.PasswordBox()->setText(FakeStarBase::Password);
        Page.ProjectBox()->setText(QString::fromStdString(project));
        Browser = std::make_shared<StarBaseRepositoryBrowser>(&Page, std::move(factory));
        Page.SetBrowser(Browser);
    }
    StarBaseConnectionPage Page;
    std::shared_ptr<StarBaseRepositoryBrowser> Browser;
};

// A session's pages built by the plug-in (client present) outside the window.
struct PluginRig {
    // Plugin is built from the member Fake, not from the parameter, which has been moved from by
    // then. This relies on Fake being declared before Plugin.
    explicit PluginRig(std::shared_ptr<FakeStarBase> fake) : Fake(std::move(fake)), Plugin(Fake) {
        // Set by hand because no dependency checker runs here, and before CreateSession, which
        // builds the pages: a session without the client gets no browser.
        Plugin.DependenciesAvailable = true;
        document.load_string("<Migration><Providers/><VC><Sessions/></VC></Migration>");
        Plugin.CreateSession(document, "sb", &Tabs);
        StarBaseConnectionPage* page = Plugin.SourcePage();
        // The port is left alone. The page starts with its default, 49201, which is also the port
        // the fake answers at.
        page->ServerBox()->setText(FakeStarBase::Address);
        page->UserBox()->setText(FakeStarBase::User);
        page->PasswordBox()->setText(FakeStarBase::Password);
        page->ProjectBox()->setText("Proj");
        // The dialog is found as a child of the mappings page; findChild gives null if the plug-in
        // made none.
        Dialog = Plugin.MappingsPage()->findChild<StarBaseViewMappingPage*>();
    }
    // Members are destroyed last to first, so the plug-in's pages go while the tab widget still
    // exists. In the other order QTabWidget would delete its child pages first and the plug-in
    // would be left with dangling ones.
    QTabWidget Tabs; // before the plug-in, which owns the tab pages
    std::shared_ptr<FakeStarBase> Fake;
    StarBaseConverterConfiguration Plugin;
    pugi::xml_document document;
    StarBaseViewMappingPage* Dialog = nullptr;
};

// qWaitFor keeps the event loop running, so what the worker posts to the window's thread is
// handled meanwhile. It gives false if the worker is still busy after ten seconds.
bool WaitForWorker(StarBaseViewMappingPage* dialog) {
    return QTest::qWaitFor([&] { return !dialog->Worker()->IsBusy(); }, 10000);
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order of their declaration. The tests
// build their own fake and pages, so none needs another to have run before it; m_home is the one
// thing they share.
class StarBasePluginTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void SessionTypedInTheWindowIsTheConvertersEndpoint();
    void ProjectsAndViewsAreFoundIgnoringCase();
    void ViewTreeShowsEachViewOnceAndEnds();
    void FolderTreeIsPopulatedOnceAndEndsOnSharedFolders();
    void LogOnFailuresAreShownAndTheNextLogOnIsFresh();
    void CancelledLogOnEndsAndTheNextOneLogsOnAnew();
    void ViewDialogRefusesEmptyAndOverlappingFolders();
    void FailureWhileGeneratingIsShownAndOkAsks();
    void CancelStopsGeneratingAndDiscardsTheList();
    void StoredSessionIsShownAndSavedBack();
    void ProductClientIsNotInstalled();
    void SettingsAreTheConvertersKeys();

private:
    QTemporaryDir m_home;
};

void StarBasePluginTests::initTestCase() {
    // Done before any window exists, so that configuration written under the XDG folder lands in
    // the temporary one and a user's own settings neither change nor influence the run.
    setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1);
}

void StarBasePluginTests::SessionTypedInTheWindowIsTheConvertersEndpoint() {
    // Installed: a converter file that exports the StarBase id and the client's file on the
    // checker's PATH pass the window's real check, so the session gets its browser over the fake.
    QTemporaryDir bin;
    const std::string client = bin.path().toStdString() + "/starbase-sdk";
    // The script does nothing: the file has to exist and be executable for the check, while the
    // client in use is the fake handed to the plug-in below.
    core::WriteFileAtomically(client, "#!/bin/sh\nexit 0\n", 0755);
    runner::DependencyChecker::Environment environment;
    environment.SearchPath = bin.path().toStdString();
    environment.LibraryFolders = {VANTREL_BINARY_DIR "/lib"};
    auto fake = ThreeViews();
    QTemporaryDir folder;
    ModalDriver driver;
    ConfigurationMainForm window(std::make_shared<runner::DependencyChecker>(environment));
    window.RegisterConverter(std::make_unique<StarBaseConverterConfiguration>(
        fake, std::vector<std::string>{STARBASE_STANDIN_DIR}));
    window.show();
    // The step is queued before the action is triggered, because a modal dialog keeps trigger()
    // from returning until something answers it. The other dialogs in these tests are prepared in
    // the same order.
    driver.Then(NewSessionOf("StarBase", "sb"));
    window.NewAction()->trigger();
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Messages().isEmpty(), qPrintable(driver.Messages().join("\n")));
    // One tab more than the five of a session whose client is not installed; the run page makes
    // the difference.
    QCOMPARE(window.Tabs()->count(), 6);
    auto* page = Shown<StarBaseConnectionPage>(window);
    QVERIFY(page);
    QVERIFY(page->ChooseProjectButton()->isEnabled());
    QCOMPARE(page->PortBox()->text(), QString(StarBaseConnectionPage::DefaultPort));
    // The blanks are typed on purpose. The log-on below has to work without them, and the saved
    // file is checked for where they are kept and where they are dropped.
    QTest::keyClicks(page->ServerBox(), QString(" ") + FakeStarBase::Address + " ");
    // A letter, a leading zero and a port above 65535 are refused by the port box.
    page->PortBox()->clear();
    // Typed key by key, since the box judges each one: 0 and x are dropped, 4, 9, 2, 0 and 1 build
    // 49201, and the final 3 would make 492013, so it is dropped too.
    QTest::keyClicks(page->PortBox(), "0x492013");
    QCOMPARE(page->PortBox()->text(), QString("49201"));
    QTest::keyClicks(page->UserBox(), FakeStarBase::User);
    QTest::keyClicks(page->PasswordBox(), FakeStarBase::Password);
    QTest::keyClicks(page->WorkingDirectoryBox(), folder.path() + "/work");
    QCOMPARE(page->PasswordBox()->echoMode(), QLineEdit::Password);

    QStringList listed;
    // Listed receives the names the chooser offered. They come sorted, "Other" before "Proj",
    // although the fake returns Proj first.
    driver.Then(
        PickWhenListed({.Name = "Proj", .Listed = &listed, .ScreenshotName = "starbase-project-chooser"}));
    QTest::mouseClick(page->ChooseProjectButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(10000));
    QCOMPARE(listed, (QStringList{"Other", "Proj"}));
    QCOMPARE(page->ProjectBox()->text(), QString("Proj"));
    Screenshot(&window, "starbase-source");
    // Called for the change of tab alone, so that the screenshot shows the settings; the result is
    // not needed.
    Shown<SessionSettingsPage>(window);
    Screenshot(&window, "starbase-settings");

    // The mappings page offers the view dialog; it generates one mapping per view and OK merges
    // them, keeping a mapping the user made.
    auto* mappings = Shown<FolderMappingsPage>(window);
    QVERIFY(mappings);
    QVERIFY(mappings->ExtraButton()->isVisible());
    FolderMapping own;
    // "Dev" gets a mapping before the dialog runs, so the one generated for it, to $/T/views/Dev,
    // has to give way when OK merges the lists.
    own.Branch = "Dev";
    own.Source = "\\Proj";
    own.Destination = "$/T/dev-by-hand";
    mappings->Mappings.push_back(own);
    // Mappings was changed directly, so the rows have to be built again to show it.
    mappings->RebuildRows();
    // Proves that the step below really ran; without it a dialog that never opened could pass this
    // part unnoticed.
    bool generated = false;
    driver.Then(GenerateThenOk<StarBaseViewMappingPage>("$/T/main", "$/T/views", [&](auto* dialog) {
        generated = true;
        Screenshot(dialog, "starbase-view-mapping");
    }));
    mappings->ExtraButton()->click();
    QVERIFY(driver.WaitUntilDone(10000));
    QVERIFY(generated);
    // The root view goes to the first folder as it stands and the others to the second folder plus
    // their name. The merged list is sorted by view, while the dialog generates Main, Dev, Fix.
    QCOMPARE(Describe(mappings->Mappings),
             (QStringList{"Dev:\\Proj -> $/T/dev-by-hand", "Fix:\\Proj -> $/T/views/Fix",
                          "Main:\\Proj -> $/T/main"}));
    Screenshot(&window, "starbase-mappings");

    const std::string path = folder.path().toStdString() + "/sb.xml";
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
    // The password is stored as typed, so the file is its owner's only.
    struct stat status {};
    QCOMPARE(::stat(path.c_str(), &status), 0);
    // The mask removes the file type bits that st_mode also holds and leaves the permissions.
    QCOMPARE(int(status.st_mode & 0777), 0600);

    // The file is read back with the toolkit's own parser, so the checks below cover what a reader
    // of the configuration gets and not just what the window wrote.
    const auto parsed = toolkit::MigrationConfiguration::Parse(path);
    QVERIFY(parsed && parsed->VC());
    const auto* session = parsed->VC()->Find("sb");
    QVERIFY(session);
    QCOMPARE(QString::fromStdString(session->ProviderId), QString("StarBaseProvider"));
    QCOMPARE(QString::fromStdString(parsed->FindProvider("StarBaseProvider")->ProviderType),
             QString("vantrel_converter_starbase:StarBaseProviderFactory"));
    pugi::xml_document source;
    QVERIFY(source.load_string(session->SourceXml.c_str()));
    const pugi::xml_node endpoint = source.first_child();
    // The attribute keeps the address as it was typed, blanks included, while the Server element
    // checked below holds it trimmed.
    QCOMPARE(QString(endpoint.attribute("Server").value()), QString(" ") + FakeStarBase::Address + " ");
    QStringList children;
    for (const pugi::xml_node child : endpoint.children()) {
        children << QString(child.name()) + "=" + child.child_value();
    }
    // The order of the elements is checked too. DownloadCacheDirectory was never filled in and is
    // still written, as an empty element.
    QCOMPARE(children, (QStringList{QString("Server=") + FakeStarBase::Address, "Port=49201", "Project=Proj",
                                    "WorkingDirectory=" + folder.path() + "/work", "DownloadCacheDirectory=",
                                    "User=admin", QString("Password=") + FakeStarBase::Password}));
    // Nothing on the settings page was changed, so these are the values a new session starts with.
    QCOMPARE(QString::fromStdString(session->Settings.GetValue("LabelDiscoveryMode")),
             QString("LabelViewBased"));
    QCOMPARE(QString::fromStdString(session->Settings.GetValue("StandaloneBranchMode")),
             QString("AllRevisions"));
    QCOMPARE(QString::fromStdString(session->Settings.GetValue("AutomaticErrorPromptAction")),
             QString("None"));
    QCOMPARE(QString::fromStdString(session->Settings.GetValue("SearchOnlyMappedFolders")), QString("false"));
    QStringList read;
    for (const auto& mapping : session->Mappings) {
        // In the parsed form view and folder are one string: the view "Dev" and the folder \Proj
        // are read as Dev:\Proj.
        read << QString::fromStdString(mapping.Source + " -> " + mapping.Target);
    }
    QCOMPARE(read, (QStringList{"Dev:\\Proj -> $/T/dev-by-hand", "Fix:\\Proj -> $/T/views/Fix",
                                "Main:\\Proj -> $/T/main"}));
}

void StarBasePluginTests::ProjectsAndViewsAreFoundIgnoringCase() {
    auto fake = ThreeViews();
    // The project is typed in the wrong case, so the look-ups of views below depend on the project
    // being found ignoring case as well.
    BrowserRig rig(fake, "pROJ");
    QVERIFY(rig.Browser->TopLevelExists("proj"));
    QVERIFY(rig.Browser->TopLevelExists("OTHER"));
    // A name has to match as a whole; the beginning of "Proj" is not enough.
    QVERIFY(!rig.Browser->TopLevelExists("Pro"));
    QVERIFY(rig.Browser->SecondLevelExists("dev"));
    QVERIFY(rig.Browser->SecondLevelExists("FIX"));
    QVERIFY(!rig.Browser->SecondLevelExists("Other"));
    // A root view is not told apart here.
    QVERIFY(!rig.Browser->IsRootView("Main"));
    const RepositoryItemPtr tree = rig.Browser->LoadRootItem();
    QVERIFY2(tree, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(Lines(tree), (QStringList{"Main", "  Dev", "    Fix"}));
    // The path of a view joins the names from the root view down with backslashes.
    QCOMPARE(rig.Browser->GetItemPath(*tree->Children[0]->Children[0]), std::string("Main\\Dev\\Fix"));
    // An empty path asks for the view's root folder. Its full path is a backslash and the folder's
    // name, which the fake takes from the project.
    const RepositoryItemPtr folders = rig.Browser->FindItem("mAIN", "");
    QVERIFY2(folders, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(QString::fromStdString(folders->FullPath), QString("\\Proj"));

    // The look-ups themselves: the first of equal names, letter case ignored only when asked.
    const auto server = fake->Create(FakeStarBase::Address, FakeStarBase::Port);
    // This server is used without the browser, so the test must log on itself: Projects throws
    // before that.
    server->LogOn(FakeStarBase::User, FakeStarBase::Password);
    const auto projects = server->Projects();
    // The last argument says whether letter case is ignored. With false "proj" does not find
    // "Proj"; an empty name finds nothing even with true.
    QVERIFY(!StarBaseRepositoryBrowser::FindProject(projects, "proj", false));
    QCOMPARE(StarBaseRepositoryBrowser::FindProject(projects, "proj", true)->Name(), std::string("Proj"));
    QVERIFY(!StarBaseRepositoryBrowser::FindProject(projects, "", true));
    const auto views = projects.front()->Views();
    // The fake returns views in the order they were added, so index 2 is "Fix".
    QCOMPARE(StarBaseRepositoryBrowser::FindView(views, "fix", true)->ViewID(), views[2]->ViewID());
    QVERIFY(!StarBaseRepositoryBrowser::FindView(views, "fix", false));

    // An unknown project or view is named in the message.
    rig.Page.ProjectBox()->setText("Nope");
    QVERIFY(!rig.Browser->LoadRootItem());
    QVERIFY2(rig.Browser->ErrorMessage().find("\"Nope\"") != std::string::npos,
             rig.Browser->ErrorMessage().c_str());
    rig.Page.ProjectBox()->setText("proj");
    QVERIFY(!rig.Browser->FindItem("Gone", ""));
    QVERIFY2(rig.Browser->ErrorMessage().find("\"Gone\"") != std::string::npos,
             rig.Browser->ErrorMessage().c_str());
}

void StarBasePluginTests::ViewTreeShowsEachViewOnceAndEnds() {
    struct Case {
        const char* Name;
        // Fills the one project of a fresh fake. An empty Tree means that LoadRootItem has to fail
        // with the message for a missing root view.
        std::function<void(FakeStarBase&)> Build;
        QStringList Tree;
        std::vector<std::string> SharedNames;
    };
    const std::vector<Case> cases = {
        {"several parentless views: the last one seen is the root",
         [](FakeStarBase& fake) {
             // "First" and the view below it do not appear at all: the tree holds what can be
             // reached from the chosen root and nothing else.
             const int first = fake.AddView("First", std::nullopt);
             fake.AddView("UnderFirst", first);
             const int last = fake.AddView("Last", std::nullopt);
             fake.AddView("UnderLast", last);
         },
         {"Last", "  UnderLast"},
         {}},
        {"a view named like its parent, and two views sharing a name",
         [](FakeStarBase& fake) {
             // Both names appear twice in the tree, so views have to be told apart by id, not by
             // name. Siblings are sorted, which puts "B" before the inner "Proj" though it was
             // added later. Each shared name is reported once, also sorted.
             const int root = fake.AddView("Proj", std::nullopt);
             const int same = fake.AddView("Proj", root);
             const int b = fake.AddView("B", root);
             fake.AddView("A", same);
             fake.AddView("A", b);
         },
         {"Proj", "  B", "    A", "  Proj", "    A"},
         {"A", "Proj"}},
        {"parents that loop",
         [](FakeStarBase& fake) {
             // X (id 2) and Y (id 3) are each other's parent, so no path from R leads to them and
             // they are left out. The ids are given because X must name its parent before Y
             // exists.
             const int root = fake.AddView("R", std::nullopt, 1);
             fake.AddView("X", 3, 2);
             fake.AddView("Y", 2, 3);
             fake.AddView("Z", root, 4);
         },
         {"R", "  Z"},
         {}},
        {"no parentless view (two views each the other's parent)",
         [](FakeStarBase& fake) {
             // Neither view lacks a parent, so there is no root to start from, and the search for
             // one has to end all the same.
             fake.AddView("X", 7, 6);
             fake.AddView("Y", 6, 7);
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeStarBase>();
        fake->AddProject("Proj");
        c.Build(*fake);
        BrowserRig rig(fake);
        const RepositoryItemPtr tree = rig.Browser->LoadRootItem();
        if (c.Tree.isEmpty()) {
            QVERIFY2(!tree, c.Name);
            // The failure has to be this message and not, say, a failed log-on, which would also
            // give a null tree.
            QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()),
                     QString(StarBaseRepositoryBrowser::NoRootViewMessage));
            continue;
        }
        QVERIFY2(tree, rig.Browser->ErrorMessage().c_str());
        QVERIFY2(Lines(tree) == c.Tree, qPrintable(QString(c.Name) + ": " + Lines(tree).join(" | ")));
        QCOMPARE(rig.Browser->SharedViewNames(), c.SharedNames);
    }
}

void StarBasePluginTests::FolderTreeIsPopulatedOnceAndEndsOnSharedFolders() {
    auto fake = std::make_shared<FakeStarBase>();
    fake->AddProject("Proj");
    const int view = fake->AddView("Main", std::nullopt);
    const int root = fake->RootFolderOf(view);
    // The counter gives the view 1, its root folder 2, src 3, lib 4 and doc 5; after the share the
    // children of lib are {3}.
    const int src = fake->AddFolder(root, "src");
    const int lib = fake->AddFolder(src, "lib");
    fake->AddFolder(root, "doc");
    // lib holds a share of src, its own parent: shown once, not walked again.
    fake->ShareFolder(lib, src);
    BrowserRig rig(fake);
    const RepositoryItemPtr tree = rig.Browser->FindItem("Main", "");
    QVERIFY2(tree, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(Lines(tree), (QStringList{"Proj", "  src", "    lib", "  doc"}));
    QCOMPARE(QString::fromStdString(tree->Children[0]->Children[0]->FullPath), QString("\\Proj\\src\\lib"));
    // One populate of the root folder: files, every level, with the file type's primary and first
    // secondary descriptors, then the folder type's primary one.
    const auto populates = fake->Populates();
    // The tree has four folders, yet the server is asked once, for the root; the levels below are
    // covered by the depth of that call.
    QCOMPARE(int(populates.size()), 1);
    QCOMPARE(QString::fromStdString(populates[0].TypeName), QString("File"));
    QCOMPARE(populates[0].Depth, -1);
    // "Name" and "Description" come from the file type and the second "Name" from the folder type;
    // equal names are not merged. "Size" and "Comment" are not asked for.
    QCOMPARE(populates[0].Properties, (std::vector<std::string>{"Name", "Description", "Name"}));
}

void StarBasePluginTests::LogOnFailuresAreShownAndTheNextLogOnIsFresh() {
    struct Case {
        const char* Name;
        std::string Password;
        std::string Address;
        // Words the client used when it refused, which have to reach the user inside the browser's
        // message.
        std::string Words;
    };
    const std::vector<Case> cases = {
        {"wrong password", "wrong", FakeStarBase::Address, "the user name or the password is not valid"},
        {"no server", FakeStarBase::Password, "elsewhere.test",
         "no StarBase server answers at elsewhere.test"},
    };
    for (const Case& c : cases) {
        auto fake = ThreeViews();
        BrowserRig rig(fake);
        rig.Page.PasswordBox()->setText(QString::fromStdString(c.Password));
        rig.Page.ServerBox()->setText(QString::fromStdString(c.Address));
        // LoadTopLevelNames reports a failure by throwing and also leaves the text in
        // ErrorMessage; LoadRootItem and FindItem return null instead.
        QVERIFY_THROWS_EXCEPTION(std::exception, rig.Browser->LoadTopLevelNames());
        const std::string message = rig.Browser->ErrorMessage();
        QVERIFY2(message.starts_with(StarBaseRepositoryBrowser::LogonFailedText), c.Name);
        QVERIFY2(message.find(c.Words) != std::string::npos, message.c_str());
        // In the "no server" case the real password is in the box, so this shows that the message
        // does not quote it.
        QVERIFY2(message.find(FakeStarBase::Password) == std::string::npos, c.Name);
        QVERIFY(!rig.Browser->IsConnected());
        QVERIFY(!rig.Browser->TopLevelNames());
        // Nothing of the failure is kept: mended, the same browser makes a new server and logs on.
        const int creates = fake->Creates();
        rig.Page.PasswordBox()->setText(FakeStarBase::Password);
        rig.Page.ServerBox()->setText(FakeStarBase::Address);
        const auto names = rig.Browser->LoadTopLevelNames();
        QVERIFY2(names, rig.Browser->ErrorMessage().c_str());
        QCOMPARE(*names, (std::vector<std::string>{"Other", "Proj"}));
        QCOMPARE(fake->Creates(), creates + 1);
        QVERIFY(rig.Browser->IsConnected());
    }

    // Missing fields stop before any server is made.
    auto fake = ThreeViews();
    BrowserRig rig(fake);
    const std::vector<std::pair<QLineEdit*, const char*>> fields = {
        {rig.Page.ServerBox(), StarBaseRepositoryBrowser::NoServerMessage},
        {rig.Page.PortBox(), StarBaseRepositoryBrowser::NoPortMessage},
        {rig.Page.UserBox(), StarBaseRepositoryBrowser::NoUserMessage},
        {rig.Page.ProjectBox(), StarBaseRepositoryBrowser::NoProjectMessage}};
    for (const auto& [box, text] : fields) {
        // The value is put back at the end of the round, so that exactly one field is missing each
        // time and the message can be tied to it.
        const QString kept = box->text();
        // Blanks count as empty; the port box takes no blank at all.
        box->setText(box == rig.Page.PortBox() ? "" : " ");
        QVERIFY(!rig.Browser->LoadRootItem());
        QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()), QString(text));
        box->setText(kept);
    }
    // Four attempts and no call of Create: the fields are checked first.
    QCOMPARE(fake->Creates(), 0);
}

void StarBasePluginTests::CancelledLogOnEndsAndTheNextOneLogsOnAnew() {
    auto fake = ThreeViews();
    fake->HoldLogOn(true);
    BrowserRig rig(fake);
    // Atomic because the loader thread writes them while this one polls.
    std::atomic<bool> failed{false};
    std::atomic<bool> done{false};
    // Loading blocks in the held log-on, so it runs on a thread of its own and leaves this one
    // free to cancel. The exception is caught inside, since one that leaves a thread function ends
    // the program.
    std::thread loader([&] {
        try {
            rig.Browser->LoadTopLevelNames();
        } catch (const std::exception&) {
            failed = true;
        }
        done = true;
    });
    // The log-on waits until the browser disconnects its server object.
    QVERIFY(QTest::qWaitFor([&] { return fake->LogOnWaiting(); }, 5000));
    rig.Browser->Cancel();
    QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 5000));
    loader.join();
    QVERIFY(failed);
    // Cancelling makes the log-on fail with the client's own words about a closed connection; the
    // user is to see that it was cancelled instead.
    QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()),
             QString(StarBaseRepositoryBrowser::CancelledMessage));
    QVERIFY(!rig.Browser->IsConnected());
    QVERIFY(!rig.Browser->IsBusy());
    fake->HoldLogOn(false);
    const auto names = rig.Browser->LoadTopLevelNames();
    QVERIFY2(names, rig.Browser->ErrorMessage().c_str());
    // Two servers for two log-ons: the one that was disconnected is not used again. The held
    // attempt counts among the log-ons because the fake counts on entry.
    QCOMPARE(fake->Creates(), 2);
    QCOMPARE(fake->LogOns(), 2);
}

void StarBasePluginTests::ViewDialogRefusesEmptyAndOverlappingFolders() {
    PluginRig rig(ThreeViews());
    StarBaseViewMappingPage* dialog = rig.Dialog;
    QVERIFY(dialog);
    dialog->show();
    struct Case {
        const char* Root;
        const char* Parent;
        const char* Message;
    };
    // Blanks count as an empty folder. The overlap check ignores letter case, as $/t/MAIN shows,
    // and also refuses a views folder below the root view's folder.
    const std::vector<Case> cases = {
        {"", "", StarBaseViewMappingPage::MissingFoldersMessage},
        {"$/T/main", "", StarBaseViewMappingPage::MissingFoldersMessage},
        {"", "$/T/views", StarBaseViewMappingPage::MissingFoldersMessage},
        {" ", "$/T/views", StarBaseViewMappingPage::MissingFoldersMessage},
        {"$/T/main", "$/t/MAIN", StarBaseViewMappingPage::OverlapMessage},
        {"$/T/main", "$/T/main/views", StarBaseViewMappingPage::OverlapMessage},
    };
    for (const Case& c : cases) {
        dialog->RootViewFolderBox()->setText(c.Root);
        dialog->ViewsFolderBox()->setText(c.Parent);
        // A new driver for each case, so that its list of messages holds just this case's one.
        ModalDriver driver;
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(dialog->GenerateButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        QCOMPARE(driver.Messages(), QStringList{c.Message});
        QVERIFY(!dialog->Worker()->IsBusy());
        QVERIFY(dialog->GeneratedMappings().empty());
    }
    // Nothing was asked of the server.
    QCOMPARE(rig.Fake->Creates(), 0);
    Screenshot(dialog, "starbase-view-mapping-empty");

    // Views sharing a name are mapped once per name, and the user is told.
    auto shared = std::make_shared<FakeStarBase>();
    shared->AddProject("Proj");
    const int root = shared->AddView("Main", std::nullopt);
    const int a = shared->AddView("A", root);
    // This "A" lies below the other "A", so the two have the same name but different parents.
    shared->AddView("A", a);
    PluginRig twins(shared);
    twins.Dialog->show();
    twins.Dialog->RootViewFolderBox()->setText("$/T/main");
    // The slash at the end must not be doubled: the mapping expected below is $/T/views/A.
    twins.Dialog->ViewsFolderBox()->setText("$/T/views/");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(twins.Dialog->GenerateButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(10000));
    QVERIFY(WaitForWorker(twins.Dialog));
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY2(driver.Messages().front().contains("A"), qPrintable(driver.Messages().front()));
    // A shared name is a notice, not a failure, so OK takes the list over without asking.
    QVERIFY(!twins.Dialog->Partial());
    QTest::mouseClick(twins.Dialog->OkButton(), Qt::LeftButton);
    QCOMPARE(Describe(twins.Plugin.MappingsPage()->Mappings),
             (QStringList{"A:\\Proj -> $/T/views/A", "Main:\\Proj -> $/T/main"}));
}

void StarBasePluginTests::FailureWhileGeneratingIsShownAndOkAsks() {
    auto fake = ThreeViews();
    // The views come root first, then breadth first: Main, Dev, Fix. Fix fails.
    fake->FailPopulate(3);
    PluginRig rig(fake);
    StarBaseViewMappingPage* dialog = rig.Dialog;
    dialog->show();
    dialog->RootViewFolderBox()->setText("$/T/main");
    dialog->ViewsFolderBox()->setText("$/T/views");
    ModalDriver driver;
    // The one message comes when the worker has ended, so the step is queued before Generate
    // starts it.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(dialog->GenerateButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(10000));
    QVERIFY(WaitForWorker(dialog));
    // Shown when the worker ends, naming the view and the client's words.
    QCOMPARE(driver.Messages().size(), 1);
    const QString shown = driver.Messages().front();
    QVERIFY2(shown.startsWith(StarBaseViewMappingPage::GenerateFailedText) && shown.contains("view Fix") &&
                 shown.contains("dropped the connection"),
             qPrintable(shown));
    QVERIFY(dialog->Partial());
    // Main and Dev were done before Fix failed, and their mappings are kept in the order they were
    // generated. After the merge below the page shows them sorted by view.
    QCOMPARE(Describe(dialog->GeneratedMappings()),
             (QStringList{"Main:\\Proj -> $/T/main", "Dev:\\Proj -> $/T/views/Dev"}));
    QVERIFY(dialog->OkButton()->isEnabled());
    QVERIFY(dialog->StatusLabel()->text().contains("before the failure"));
    Screenshot(dialog, "starbase-view-mapping-failed");

    // OK asks first; No leaves the page's mappings as they were and the dialog open.
    driver.Then(ModalDriver::Press(QMessageBox::No));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    // The driver goes on collecting, and the failure message is still first in its list, so the
    // latest one is taken.
    QCOMPARE(driver.Messages().back(), QString(StarBaseViewMappingPage::PartialQuestion));
    QVERIFY(dialog->isVisible());
    QVERIFY(rig.Plugin.MappingsPage()->Mappings.empty());
    driver.Then(ModalDriver::Press(QMessageBox::Yes));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(Describe(rig.Plugin.MappingsPage()->Mappings),
             (QStringList{"Dev:\\Proj -> $/T/views/Dev", "Main:\\Proj -> $/T/main"}));
    QVERIFY(driver.Unexpected().isEmpty());
}

void StarBasePluginTests::CancelStopsGeneratingAndDiscardsTheList() {
    auto fake = ThreeViews();
    // Holding the log-on stops the worker at a known point, so the second Generate and the cancel
    // surely meet a running one.
    fake->HoldLogOn(true);
    PluginRig rig(fake);
    StarBaseViewMappingPage* dialog = rig.Dialog;
    dialog->show();
    dialog->RootViewFolderBox()->setText("$/T/main");
    dialog->ViewsFolderBox()->setText("$/T/views");
    QTest::mouseClick(dialog->GenerateButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return fake->LogOnWaiting(); }, 5000));
    // A second request while the first runs is refused.
    {
        ModalDriver driver;
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(dialog->GenerateButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        QCOMPARE(driver.Messages(), QStringList{StarBaseViewMappingPage::BrowserBusyMessage});
    }
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    // Cancel closes the dialog at once, while the worker and the browser may need a moment longer
    // to end; that is why both are waited for before the lists are checked.
    QVERIFY(!dialog->isVisible());
    QVERIFY(WaitForWorker(dialog));
    QVERIFY(QTest::qWaitFor([&] { return !rig.Plugin.SourcePage()->Browser()->IsBusy(); }, 5000));
    QVERIFY(dialog->GeneratedMappings().empty());
    QVERIFY(rig.Plugin.MappingsPage()->Mappings.empty());
    // The next Generate logs on anew and runs to its end.
    fake->HoldLogOn(false);
    dialog->show();
    // Nothing is generated at this point, so there is nothing for OK to take over. The folders
    // typed before are still in their boxes and Generate uses them again.
    QVERIFY(!dialog->OkButton()->isEnabled());
    QTest::mouseClick(dialog->GenerateButton(), Qt::LeftButton);
    QVERIFY(WaitForWorker(dialog));
    QVERIFY(!dialog->Partial());
    // One mapping for each of the three views, and nothing left over from the cancelled run.
    QCOMPARE(int(dialog->GeneratedMappings().size()), 3);
}

void StarBasePluginTests::StoredSessionIsShownAndSavedBack() {
    // A protected password (as another plug-in of this system might have left) is shown as the
    // password and saved as typed; any other value stands as it is. No port: the default.
    for (const std::string& stored : {core::ProtectSecret("typed pass"), std::string("plain pass")}) {
        // The stored source has no Port, so the default has to fill in, and it has an element the
        // page does not know, Extra, which must survive the saving.
        const std::string xml =
            "<Migration><Providers/><VC><Sessions><Session Id=\"sb\" "
            "Provider=\"StarBaseProvider\"><Settings/><Mappings/>"
            "<Source Server=\"host\"><Server>host</Server><Project>Proj</Project>"
            "<User>u</User><Password>" +
            stored + "</Password><Extra>kept</Extra></Source></Session></Sessions></VC></Migration>";
        pugi::xml_document document;
        QVERIFY(document.load_string(xml.c_str()));
        // Declared before the plug-in so that it outlives the plug-in's pages, as in PluginRig.
        QTabWidget tabs;
        StarBaseConverterConfiguration plugin(std::make_shared<FakeStarBase>());
        plugin.LoadSession(document, "sb", &tabs);
        StarBaseConnectionPage* page = plugin.SourcePage();
        QCOMPARE(page->PortBox()->text(), QString(StarBaseConnectionPage::DefaultPort));
        // The prefix marks a protected value, so the first round expects the readable password and
        // the second the stored text unchanged.
        const std::string shown = stored.starts_with("vp1:") ? "typed pass" : stored;
        QCOMPARE(page->Password(), shown);
        // Saves into the document the session was loaded from, so what the page leaves alone can
        // be compared with what was there before.
        page->SavePage(document, "sb");
        const pugi::xml_node source = ConverterConfiguration::FindSession(document, "sb").child("Source");
        QCOMPARE(std::string(source.child_value("Password")), shown);
        QCOMPARE(std::string(source.child_value("Port")), std::string("49201"));
        QCOMPARE(std::string(source.child_value("Extra")), std::string("kept"));
        QCOMPARE(std::string(source.attribute("Server").value()), std::string("host"));
    }
}

void StarBasePluginTests::ProductClientIsNotInstalled() {
    // The program's plug-in, listed with the switch only: no converter file and no client, so the
    // window says "not installed", the session has no browser, chooser or run page.
    ModalDriver driver;
    ConfigurationMainForm window;
    // The folder given for converter files is the test's temporary home, which holds none for
    // StarBase.
    setwright::RegisterConverters(window, {"--ALL-converters"}, {m_home.path().toStdString()});
    window.show();
    // Two steps for one action: the new-session dialog first, then the message that the converter
    // is not installed.
    driver.Then(NewSessionOf("StarBase", "sb"));
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    window.NewAction()->trigger();
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY2(driver.Messages().front().contains("not installed") &&
                 driver.Messages().front().contains("libvantrel_converter_starbase.so"),
             qPrintable(driver.Messages().front()));
    QCOMPARE(window.Tabs()->count(), 5);
    auto* page = Shown<StarBaseConnectionPage>(window);
    QVERIFY(page);
    QVERIFY(!page->Browser());
    QVERIFY(!page->ChooseProjectButton()->isEnabled());
    QVERIFY(!Shown<FolderMappingsPage>(window)->ExtraButton()->isVisible());
    Shown<StarBaseConnectionPage>(window);
    Screenshot(&window, "starbase-not-installed");
    // Without the switch it is not offered at all.
    ConfigurationMainForm plain;
    setwright::RegisterConverters(plain, {}, {m_home.path().toStdString()});
    for (const auto& plugin : plain.Converters()) {
        QVERIFY(plugin->DisplayName() != "StarBase");
    }

    // A browser over the program's client: every operation that needs the server says so.
    BrowserRig rig(std::make_shared<setwright::starbase::StarBaseProductServerFactory>());
    const std::string notInstalled = std::string(StarBaseRepositoryBrowser::LogonFailedText) +
                                     setwright::starbase::StarBaseProductServerFactory::NotInstalledMessage;
    // Loading the names throws, while the other four calls return false or null; the text is the
    // same for all of them.
    QVERIFY_THROWS_EXCEPTION(std::exception, rig.Browser->LoadTopLevelNames());
    QCOMPARE(rig.Browser->ErrorMessage(), notInstalled);
    QVERIFY(!rig.Browser->TopLevelExists("Proj"));
    QCOMPARE(rig.Browser->ErrorMessage(), notInstalled);
    QVERIFY(!rig.Browser->SecondLevelExists("Main"));
    QCOMPARE(rig.Browser->ErrorMessage(), notInstalled);
    QVERIFY(!rig.Browser->LoadRootItem());
    QCOMPARE(rig.Browser->ErrorMessage(), notInstalled);
    QVERIFY(!rig.Browser->FindItem("Main", ""));
    QCOMPARE(rig.Browser->ErrorMessage(), notInstalled);
    QVERIFY(notInstalled.find("not installed") != std::string::npos);
    // The chooser shows it (its list dialog closes by itself).
    driver.PassOver([](QWidget* widget) { return qobject_cast<ListChoiceDialog*>(widget) != nullptr; });
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    rig.Page.Chooser()->Choose();
    QVERIFY(driver.WaitUntilDone(10000));
    QVERIFY2(driver.Messages().back().contains("not installed"), qPrintable(driver.Messages().back()));
    QVERIFY(!rig.Browser->IsBusy());
}

void StarBasePluginTests::SettingsAreTheConvertersKeys() {
    setwright::StarBaseSessionSettings settings;
    QStringList own;
    const auto properties = settings.Properties();
    for (std::size_t i = 0; i < properties.size(); ++i) {
        own << QString::fromStdString(properties[i].Name);
        // The first seven properties are the StarBase ones and must have a description under the
        // prefix plus their name, as in VCSessionSettingLabelDiscoveryMode. Those after them are
        // not checked here.
        if (i < 7) {
            QCOMPARE(properties[i].DescriptionKey, "VCSessionSetting" + properties[i].Name);
            QVERIFY2(properties[i].Description, properties[i].Name.c_str());
        }
    }
    // Checks names and order. With fewer than seven properties mid returns a shorter list and the
    // comparison fails.
    QCOMPARE(own.mid(0, 7),
             (QStringList{"LabelDiscoveryMode", "BlackListItems", "StarBaseSDKCommunicationLogFile",
                          "SearchOnlyMappedFolders", "StandaloneBranchMode", "AutomaticErrorPromptAction",
                          "LabelUserMapping"}));
    // These keys have a description although none of them belongs to the seven settings above, so
    // the table is asked directly.
    for (const char* key :
         {"VCSessionSettingBranchedFileScanMode", "VCSessionSettingDeletedItemDiscoveryMode",
          "VCSessionSettingDeletedItemExternalScanFile", "VCSessionSettingDisableOptimizations",
          "VCSessionSettingForceItemRevisionDisabled",
          "VCSessionSettingItemDiscoveryConnectionRecycleInterval",
          "VCSessionSettingLabelDiscoveryConnectionRecycleInterval", "VCSessionSettingTimeResolutionRename",
          "VCSessionSettingTimeResolutionView"}) {
        QVERIFY2(setwright::sbplugin::SettingDescriptions::Lookup(key), key);
    }
    // A key without a description gives null instead of some fallback text.
    QVERIFY(!setwright::sbplugin::SettingDescriptions::Lookup("VCSessionSettingScanAllViews"));
}

// Makes the QApplication that widgets need and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(StarBasePluginTests)
#include "StarBasePluginTests.moc"
