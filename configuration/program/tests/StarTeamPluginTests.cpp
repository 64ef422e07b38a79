// The StarTeam plug-in over fixture-filled stores of the StarTeam client: the session typed in
// the window (project chosen from the server's list) saved as the endpoint the converter reads,
// the view tree (kinds by flags, views sharing names), the folder tree (deep, shared into
// itself), log-on failures and a cancelled log-on, and the settings' own checks.
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/shared/FolderTree.h"
#include "configuration/program/shared/ViewTree.h"
#include "configuration/program/starteam/StarTeamConnectionPage.h"
#include "configuration/program/starteam/StarTeamRepositoryBrowser.h"
#include "configuration/program/starteam/StarTeamSessionSettings.h"
#include "platform/core/Secrets.h"
#include "platform/starteam/tests/TestServer.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include "PluginTestSupport.h"
#include "platform/core/Files.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::ModalDriver;
using configuration::testing::OpenNewSession;
using configuration::testing::PickWhenListed;
using configuration::testing::Screenshot;
using setwright::StarTeamConnectionPage;
using setwright::StarTeamRepositoryBrowser;
using starteam::ViewSpec;
using starteam::ViewType;
using starteam::testing::TestServer;

using configuration::testing::Shown;
using core::ReadFile;

namespace {

// A connection page filled for the test server and a browser over it.
struct BrowserRig {
    // The browser is given the page's address, so the page is declared first: it is constructed
    // before the browser and destroyed after the rig's own reference to it is released. The
    // default arguments are the ones the test server lets in; a test passes another password to
    // have the log-on refused.
    explicit BrowserRig(const std::string& project = "Proj", const std::string& password = "secret") {
        Page.ServerBox()->setText(TestServer::Address);
        Page.PortBox()->setText(QString::number(TestServer::Port));
        Page.UserBox()->setText("admin");
        Page.PasswordBox()->setText(QString::fromStdString(password));
        Page.ProjectBox()->setText(QString::fromStdString(project));
        Browser = std::make_shared<StarTeamRepositoryBrowser>(&Page);
        Page.SetBrowser(Browser);
    }
    StarTeamConnectionPage Page;
    std::shared_ptr<StarTeamRepositoryBrowser> Browser;
};

// Each item of a tree as "name/kind" lines, breadth first, indented by depth.
QStringList Lines(const RepositoryItemPtr& root) {
    // An explicit stack gives a depth-first, parent-before-children order. Children are pushed in
    // reverse so that the first is popped next: Root with a (holding b) and c gives "Root/0", "
    // a/0", "    b/0", "  c/0".
    QStringList lines;
    std::vector<std::pair<RepositoryItem*, int>> stack = {{root.get(), 0}};
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        lines << QString(depth * 2, ' ') + QString::fromStdString(item->Name) + "/" +
                     QString::number(item->Kind);
        for (auto it = item->Children.rbegin(); it != item->Children.rend(); ++it) {
            stack.emplace_back(it->get(), depth + 1);
        }
    }
    return lines;
}

// The parent is a view id as AddProject or AddView returned it, so nested views are built by
// passing one call's result to the next.
ViewSpec Child(int parent, const std::string& name, ViewType type = ViewType::BranchAll) {
    ViewSpec view;
    view.ParentViewId = parent;
    view.Name = name;
    view.Type = type;
    return view;
}

// A folder of a synthetic client: its id, name and sub-folders (shared ones by id).
struct FakeFolder {
    // The struct holds no children itself. The tests hand BuildFolderTree a function that returns
    // them by id, which lets a folder turn up beneath its own descendant without objects that own
    // each other in a ring.
    int Id;
    std::string Name;
};

} // namespace

// Qt Test runs each private slot as a test, after initTestCase, and calls a slot ending in _data
// first to supply the rows for its namesake. A renamed slot must therefore take its _data partner
// along.
class StarTeamPluginTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void SessionTypedInTheWindowIsTheConvertersEndpoint();
    void ViewTreeKindsFollowTheFlags();
    void ViewsSharingNamesEachAppearOnce();
    void ViewTreeWithoutRootIsNone();
    void FolderTreeIsWholeAndEndsOnDeepAndSharedTrees();
    void ViewFolderTreeOverTheStore();
    void RenamedRootFolderGivesEachHistoryName();
    void LogOnFailuresAreShownAndTheNextLogOnIsFresh_data();
    void LogOnFailuresAreShownAndTheNextLogOnIsFresh();
    void CancelledLogOnEndsAndTheNextOneLogsOnAnew();
    void ConnectRefusesMissingFields_data();
    void ConnectRefusesMissingFields();
    void ValidateSettingsChecksBothFiles();
    void StoredPasswords_data();
    void StoredPasswords();

private:
    // Lives as long as the test object, so the directory stays in place for every test and is
    // removed at the end.
    QTemporaryDir m_home;
};

void StarTeamPluginTests::initTestCase() {
    // Set before any test or _data slot runs, so that whatever looks up the user's configuration
    // directory through this variable finds an empty temporary one rather than the real one of
    // whoever runs the tests.
    setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1);
}

void StarTeamPluginTests::SessionTypedInTheWindowIsTheConvertersEndpoint() {
    TestServer server;
    server.Build().AddProject("Proj");
    server.Build().AddProject("Other");
    QTemporaryDir folder;
    ModalDriver driver;
    ConfigurationMainForm window;
    // The id "st" given here is the one FindSession looks up in the saved file below.
    QVERIFY(OpenNewSession(window, driver, "StarTeam", "st"));
    auto* page = Shown<StarTeamConnectionPage>(window);
    QVERIFY(page);
    QCOMPARE(page->PortBox()->text(), QString(StarTeamConnectionPage::DefaultPort));
    // The blanks around the address are deliberate: the saved Server value is compared with the
    // bare address further down, so they have to be gone by then.
    QTest::keyClicks(page->ServerBox(), QString(" ") + TestServer::Address + " ");
    // A letter and a leading zero are refused by the port box.
    page->PortBox()->clear();
    // Of "0x49201" the leading 0 and the x are dropped key by key, leaving 49201. Typed keys
    // matter here, since setText would bypass the box's input check.
    QTest::keyClicks(page->PortBox(), "0x49201");
    QCOMPARE(page->PortBox()->text(), QString("49201"));
    QTest::keyClicks(page->UserBox(), "admin");
    QTest::keyClicks(page->PasswordBox(), "secret");
    QTest::keyClicks(page->WorkingDirectoryBox(), folder.path() + "/work");
    QCOMPARE(page->PasswordBox()->echoMode(), QLineEdit::Password);

    // The project chooser logs on in its worker and lists the server's projects.
    QStringList listed;
    // Queued before the click, because the click is what opens the dialog this step has to answer.
    driver.Then(
        PickWhenListed({.Name = "Proj", .Listed = &listed, .ScreenshotName = "starteam-project-chooser"}));
    QTest::mouseClick(page->ChooseProjectButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(10000));
    // The server was filled with Proj first and Other second, so this also shows that the chooser
    // sorts the names.
    QCOMPARE(listed, (QStringList{"Other", "Proj"}));
    QCOMPARE(page->ProjectBox()->text(), QString("Proj"));
    Screenshot(&window, "starteam-source");
    Shown<SessionSettingsPage>(window);
    Screenshot(&window, "starteam-settings");
    auto* mappings = Shown<FolderMappingsPage>(window);
    QVERIFY(mappings);
    // The mapping is put straight into the page's list instead of being typed, hence the
    // RebuildRows call to bring the visible rows in line with it.
    FolderMapping mapping;
    mapping.Branch = "Proj";
    mapping.Source = "Proj";
    mapping.Destination = "$/T/main";
    mappings->Mappings.push_back(mapping);
    mappings->RebuildRows();
    Screenshot(&window, "starteam-mappings");

    const std::string path = folder.path().toStdString() + "/st.xml";
    // The answer to the file dialog has to be waiting before SaveConfiguration asks for a path.
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
    QVERIFY(toolkit::MigrationConfiguration::Parse(path) != nullptr);
    const std::string text = ReadFile(path);
    // Searches the whole file and not just the Password element, so a clear-text copy written
    // anywhere else would fail the test too.
    QVERIFY(text.find("secret") == std::string::npos);
    pugi::xml_document document;
    QVERIFY(document.load_string(text.c_str()));
    const pugi::xml_node session = ConverterConfiguration::FindSession(document, "st");
    const pugi::xml_node endpoint = session.child("Source");
    // Names are gathered in document order and compared as a list, so an added, missing or
    // reordered element fails the test.
    QStringList children;
    for (const pugi::xml_node child : endpoint.children()) {
        children << child.name();
    }
    QCOMPARE(children, (QStringList{"Server", "Port", "Project", "WorkingDirectory", "DownloadCacheDirectory",
                                    "User", "Password"}));
    QCOMPARE(QString(endpoint.child_value("Server")), QString(TestServer::Address));
    QCOMPARE(QString(endpoint.child_value("Port")), QString("49201"));
    QCOMPARE(QString(endpoint.child_value("User")), QString("admin"));
    // Two checks: the stored value is in protected form, and it turns back into the password that
    // was typed.
    QVERIFY(core::IsProtectedSecret(endpoint.child_value("Password")));
    QCOMPARE(core::UnprotectSecret(endpoint.child_value("Password")), std::string("secret"));
    // The mapping's branch is the view, before the source path.
    QCOMPARE(QString(session.child("Mappings").child("Mapping").attribute("Source").value()),
             QString("Proj:Proj"));
    // The enumerations are stored by member name.
    bool sawLabelMode = false;
    // The flag makes a missing setting fail; without it the loop would pass silently when no key
    // matches.
    for (const pugi::xml_node setting : session.child("Settings").children("Setting")) {
        if (std::string(setting.attribute("Key").value()) == "LabelDiscoveryMode") {
            sawLabelMode = true;
            QCOMPARE(QString(setting.attribute("Value").value()), QString("LabelViewBased"));
        }
    }
    QVERIFY(sawLabelMode);
}

void StarTeamPluginTests::ViewTreeKindsFollowTheFlags() {
    TestServer server;
    const int root = server.Build().AddProject("Proj");
    server.Build().AddView(Child(root, "All", ViewType::BranchAll));
    server.Build().AddView(Child(root, "OnShare", ViewType::BranchOnShare));
    server.Build().AddView(Child(root, "Reference", ViewType::Reference));
    server.Build().AddView(Child(root, "Blank", ViewType::Blank));
    BrowserRig rig;
    // Loading logs on with the page's fields. A failure comes back as a null item with the reason
    // in ErrorMessage, which is why that text is printed when the check fails.
    const RepositoryItemPtr tree = rig.Browser->LoadRootItem();
    QVERIFY2(tree, rig.Browser->ErrorMessage().c_str());
    // Branching views and a blank one (branch-none and non-derived) are kind 1; a reference
    // view's edits go to its parent, kind 2.
    QCOMPARE(Lines(tree), (QStringList{"Proj/1", "  All/1", "  Blank/1", "  OnShare/1", "  Reference/2"}));
    QVERIFY(rig.Browser->IsRootView("Proj"));
    QVERIFY(!rig.Browser->IsRootView("All"));
    // Names are matched by exact case: "Reference" is found and "reference" is not.
    QVERIFY(rig.Browser->SecondLevelExists("Reference"));
    QVERIFY(!rig.Browser->SecondLevelExists("reference"));
    QVERIFY(rig.Browser->TopLevelExists("Proj"));
    QVERIFY(!rig.Browser->TopLevelExists("Nope"));
    // Children are sorted by name, not by the order they were added: All, Blank, OnShare,
    // Reference. Index 2 is therefore OnShare, although it was added second.
    QCOMPARE(rig.Browser->GetItemPath(*tree->Children[2]), std::string("Proj\\OnShare"));
}

void StarTeamPluginTests::ViewsSharingNamesEachAppearOnce() {
    // A view named like its parent, and two views of one name under different parents: a tree
    // keyed by name would never end, or lose one of them.
    TestServer server;
    // The tree built here is Proj with children Proj and B, each of which has a child A. Parents
    // are linked by id, so the repeated names cannot be confused.
    const int root = server.Build().AddProject("Proj");
    const int same = server.Build().AddView(Child(root, "Proj"));
    const int b = server.Build().AddView(Child(root, "B"));
    server.Build().AddView(Child(same, "A"));
    server.Build().AddView(Child(b, "A"));
    BrowserRig rig;
    const RepositoryItemPtr tree = rig.Browser->LoadRootItem();
    QVERIFY2(tree, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(Lines(tree), (QStringList{"Proj/1", "  B/1", "    A/1", "  Proj/1", "    A/1"}));
    // Lists each name carried by more than one view, once and sorted. A and Proj each occur twice;
    // B occurs once and is left out.
    QCOMPARE(rig.Browser->SharedViewNames(), (std::vector<std::string>{"A", "Proj"}));

    // The same over records whose parents loop: every view once, and the walk ends.
    const std::vector<setwright::ViewRecord> looping = {
        {1, "R", std::nullopt, true, 1}, {2, "X", 3, false, 1}, {3, "Y", 2, false, 2}, {4, "Z", 1, false, 2}};
    // X (id 2) and Y (id 3) name each other as parent, so neither can be reached from the root R
    // and both are absent. Z hangs from id 1 and is kept, which leaves two lines out of four
    // records.
    QCOMPARE(Lines(setwright::BuildViewTree(looping)), (QStringList{"R/1", "  Z/2"}));
}

void StarTeamPluginTests::ViewTreeWithoutRootIsNone() {
    // The record has no parent, but its root flag is false. The flag decides what the root is, so
    // the result is null.
    QVERIFY(!setwright::BuildViewTree({{1, "A", std::nullopt, false, 1}}));
    // Several roots: the last one seen.
    const auto tree =
        setwright::BuildViewTree({{1, "A", std::nullopt, true, 1}, {2, "B", std::nullopt, true, 1}});
    QCOMPARE(QString::fromStdString(tree->Name), QString("B"));
}

void StarTeamPluginTests::FolderTreeIsWholeAndEndsOnDeepAndSharedTrees() {
    // 5,000 levels: a recursive walk would overflow the loader thread's stack.
    constexpr int depth = 5000;
    // Folder n has the single child n + 1 until n reaches 5000, which has none. That makes one
    // chain of 5,001 folders, counting the root with id 0.
    auto sub = [](const FakeFolder& folder) {
        return folder.Id < depth
                   ? std::vector<FakeFolder>{{folder.Id + 1, "f" + std::to_string(folder.Id + 1)}}
                   : std::vector<FakeFolder>{};
    };
    auto id = [](const FakeFolder& folder) { return folder.Id; };
    auto name = [](const FakeFolder& folder) { return folder.Name; };
    std::vector<RepositoryItemPtr> levels;
    // Built on a thread of its own so that the walk has a thread's stack to live within, as it
    // does in the loader.
    std::thread walker([&] {
        const auto tree = setwright::BuildFolderTree(FakeFolder{0, "Root"}, sub, id, name);
        for (RepositoryItemPtr at = tree; at; at = at->Children.empty() ? nullptr : at->Children.front()) {
            // Each item gets a second owner here. The tree variable goes away when the thread
            // ends, and the teardown below depends on these references: clearing an item's
            // children then never releases the last owner of the level beneath it.
            levels.push_back(at);
        }
    });
    walker.join();
    QCOMPARE(int(levels.size()), depth + 1);
    // Index equals depth, so levels[2] is the second folder below the root, and its path joins the
    // names from the root down with backslashes.
    QCOMPARE(QString::fromStdString(levels[2]->FullPath), QString("Root\\f1\\f2"));
    QVERIFY(levels.back()->ChildrenLoaded);
    // The parent link is a plain pointer to the item one level up, so it is valid only while
    // something else keeps that item alive.
    QCOMPARE(levels.back()->Parent, levels[depth - 1].get());
    // Tear the chain down level by level: the items' own destructors recurse.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        (*it)->Children.clear();
    }

    // Folder 2 holds a share of folder 1 (its own ancestor): shown once, not walked again.
    auto shared = [](const FakeFolder& folder) {
        // Folder 0 leads to 1 and 3, and 1 leads to 2, which leads back to 1. Since 1 has already
        // been visited, it is not added under b, and the walk goes on to c and ends.
        switch (folder.Id) {
        case 0:
            return std::vector<FakeFolder>{{1, "a"}, {3, "c"}};
        case 1:
            return std::vector<FakeFolder>{{2, "b"}};
        case 2:
            return std::vector<FakeFolder>{{1, "a"}};
        default:
            return std::vector<FakeFolder>{};
        }
    };
    const auto tree = setwright::BuildFolderTree(FakeFolder{0, "Root"}, shared, id, name);
    QCOMPARE(Lines(tree), (QStringList{"Root/0", "  a/0", "    b/0", "  c/0"}));
    QCOMPARE(QString::fromStdString(tree->Children[0]->Children[0]->FullPath), QString("Root\\a\\b"));
}

void StarTeamPluginTests::ViewFolderTreeOverTheStore() {
    TestServer server;
    const int root = server.Build().AddProject("Proj");
    server.Build().Mkdir(root, "src");
    server.Build().Mkdir(root, "src/lib");
    server.Build().Mkdir(root, "doc");
    // A file among the folders: it must not appear in the expected lines, because the tree holds
    // folders alone.
    server.Build().Add(root, "src/main.c", "int main;");
    BrowserRig rig;
    // An empty path asks for the view's whole folder tree, starting at its root folder.
    const RepositoryItemPtr tree = rig.Browser->FindItem("Proj", "");
    QVERIFY2(tree, rig.Browser->ErrorMessage().c_str());
    // In the client's order.
    QCOMPARE(Lines(tree), (QStringList{"Proj/0", "  src/0", "    lib/0", "  doc/0"}));
    // Paths of a view's folders begin with a backslash, unlike those BuildFolderTree gave for the
    // plain "Root" name in the test above.
    QCOMPARE(QString::fromStdString(tree->Children[0]->Children[0]->FullPath), QString("\\Proj\\src\\lib"));
    // An unknown view gives null here, not an exception.
    QVERIFY(!rig.Browser->FindItem("NoSuchView", ""));
}

void StarTeamPluginTests::RenamedRootFolderGivesEachHistoryName() {
    TestServer server;
    const int root = server.Build().AddProject("Proj");
    // The empty path means the root folder itself. Its name changes while the view is still called
    // Proj, so both names belong to the view's history.
    server.Build().Rename(root, "", "Renamed");
    server.Build().Mkdir(root, "src");
    BrowserRig rig;
    auto names = rig.Browser->GetRootFolderHistoryNames("Proj");
    // Sorted because the test makes no promise about the order in which the history names come
    // back.
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<std::string>{"Proj", "Renamed"}));
    QVERIFY(rig.Browser->GetRootFolderHistoryNames("Nope").empty());
}

// Each row breaks one thing: the first has a reachable server and a bad password, the second a
// good password and a server that refuses connections.
void StarTeamPluginTests::LogOnFailuresAreShownAndTheNextLogOnIsFresh_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "wrong" << false << StarTeamRepositoryBrowser::LogonRefusedMessage;
    QTest::newRow("no server") << "secret" << true << StarTeamRepositoryBrowser::UnreachableMessage;
}

void StarTeamPluginTests::LogOnFailuresAreShownAndTheNextLogOnIsFresh() {
    QFETCH(QString, password);
    QFETCH(bool, unreachable);
    QFETCH(QString, message);
    TestServer server;
    server.Build().AddProject("Proj");
    if (unreachable) {
        server.Register(starteam::Unreachable::Refused);
    }
    BrowserRig rig("Proj", password.toStdString());
    // This call reports failure by throwing, whereas LoadRootItem returns null. The message is
    // kept in ErrorMessage as well, where the next line reads it.
    QVERIFY_THROWS_EXCEPTION(std::exception, rig.Browser->LoadTopLevelNames());
    QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()), message);
    QVERIFY(!rig.Browser->IsConnected());
    // Reads the names already held without loading them, so a failed load must leave this empty.
    QVERIFY(!rig.Browser->TopLevelNames());
    // Nothing of the failure is kept: mended, the same browser logs on.
    server.Register();
    // Both causes are mended whichever row is running: Register with no arguments makes the server
    // reachable again, and the password is set to the right one.
    rig.Page.PasswordBox()->setText("secret");
    const auto names = rig.Browser->LoadTopLevelNames();
    QVERIFY(names);
    QCOMPARE(*names, std::vector<std::string>{"Proj"});
    QVERIFY(rig.Browser->IsConnected());
}

void StarTeamPluginTests::CancelledLogOnEndsAndTheNextOneLogsOnAnew() {
    TestServer server;
    server.Build().AddProject("Proj");
    // A log-on that waits a minute unless the disconnect ends it.
    server.Register(starteam::Unreachable::No, 60000);
    BrowserRig rig;
    // Both flags are written by the loader thread and read by the test's thread, hence atomic.
    std::atomic<bool> failed{false};
    std::atomic<bool> done{false};
    std::thread loader([&] {
        try {
            // The exception has to be caught inside the thread, since one that escapes a
            // std::thread ends the whole program. The failure is passed on through the flag, set
            // before done.
            rig.Browser->LoadTopLevelNames();
        } catch (const std::exception&) {
            failed = true;
        }
        done = true;
    });
    // The second condition stops the wait early if the load ends before the busy state has been
    // observed.
    QVERIFY(QTest::qWaitFor([&] { return rig.Browser->IsBusy() || done; }, 5000));
    // A cancel that comes before the client's log-on has begun waiting is not lost either: the
    // browser checks the flag when the log-on returns. Pressed until the load ends, the test
    // cannot wait for the minute.
    rig.Browser->Cancel();
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!done) {
                rig.Browser->Cancel();
            }
            return done.load();
        },
        10000));
    // Joined before the browser's state is read, so the loader can no longer be changing the
    // message or the connection.
    loader.join();
    QVERIFY(failed);
    QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()),
             QString(StarTeamRepositoryBrowser::CancelledMessage));
    QVERIFY(!rig.Browser->IsConnected());
    QVERIFY(!rig.Browser->IsBusy());
    // Takes the one-minute delay away again. The load that follows also shows that the earlier
    // cancel does not carry over to a new log-on.
    server.Register();
    const auto names = rig.Browser->LoadTopLevelNames();
    QVERIFY2(names, rig.Browser->ErrorMessage().c_str());
    QCOMPARE(*names, std::vector<std::string>{"Proj"});
}

// Each row leaves out one field and fills the other three, so the expected message can come from
// that field alone. The user row holds a blank instead of nothing: a name of spaces counts as
// missing.
void StarTeamPluginTests::ConnectRefusesMissingFields_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("message");
    QTest::newRow("no server") << ""
                               << "49201"
                               << "u"
                               << "P" << StarTeamRepositoryBrowser::NoServerMessage;
    QTest::newRow("no port") << "s"
                             << ""
                             << "u"
                             << "P" << StarTeamRepositoryBrowser::NoPortMessage;
    QTest::newRow("no user") << "s"
                             << "49201"
                             << " "
                             << "P" << StarTeamRepositoryBrowser::NoUserMessage;
    QTest::newRow("no project") << "s"
                                << "49201"
                                << "u"
                                << "" << StarTeamRepositoryBrowser::NoProjectMessage;
}

void StarTeamPluginTests::ConnectRefusesMissingFields() {
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(QString, project);
    QFETCH(QString, message);
    // No TestServer is created in this test, so the refusal has to come from the page's fields
    // before any log-on. The rig's valid values are then overwritten with the row's.
    BrowserRig rig;
    rig.Page.ServerBox()->setText(server);
    rig.Page.PortBox()->setText(port);
    rig.Page.UserBox()->setText(user);
    rig.Page.ProjectBox()->setText(project);
    QVERIFY(!rig.Browser->LoadRootItem());
    QCOMPARE(QString::fromStdString(rig.Browser->ErrorMessage()), message);
}

void StarTeamPluginTests::ValidateSettingsChecksBothFiles() {
    ModalDriver driver;
    setwright::StarTeamSessionSettings settings;
    // The two paths are wrong in different ways: the first is relative, the second is absolute but
    // contains a parent step.
    settings.SetDeletedItemExternalScanFile(std::string("relative/scan.txt"));
    settings.SetStarTeamSDKCommunicationLogFile(std::string("/tmp/../log.txt"));
    // Two presses are queued because each bad path brings up its own message: the check goes on to
    // the second file after the first has failed.
    driver.Then(ModalDriver::Press(QMessageBox::Ok)).Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(!settings.ValidateSettings());
    QVERIFY(driver.WaitUntilDone());
    const QString messages = driver.Messages().join("\n");
    QVERIFY2(messages.contains(setwright::StarTeamSessionSettings::ExternalScanFileLabel),
             qPrintable(messages));
    QVERIFY2(messages.contains(setwright::StarTeamSessionSettings::CommunicationLogLabel),
             qPrintable(messages));
    // Valid paths pass, normalised in place.
    settings.SetDeletedItemExternalScanFile(std::string(" \"/tmp/scan.txt\" "));
    settings.SetStarTeamSDKCommunicationLogFile(std::string());
    QVERIFY(settings.ValidateSettings());
    QCOMPARE(*settings.DeletedItemExternalScanFile(), std::string("/tmp/scan.txt"));
}

void StarTeamPluginTests::StoredPasswords_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed"); // typed into the box after loading; "" none
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("saved"); // the password the saved value reads as; "" the stored value itself
    QTest::newRow("protected") << QString::fromStdString(core::ProtectSecret("mine")) << ""
                               << "mine" << false << "mine";
    QTemporaryDir other;
    // Protected with a key file in another directory, so the default key used by the page cannot
    // read it. This stands for a configuration saved under a different key.
    const QString theirs =
        QString::fromStdString(core::ProtectSecret("theirs", other.path().toStdString() + "/key"));
    QTest::newRow("another key's, kept as stored") << theirs << ""
                                                   << "" << true << "";
    QTest::newRow("another key's, then a new one typed") << theirs << "new"
                                                         << "" << true << "new";
}

void StarTeamPluginTests::StoredPasswords() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, warned);
    QFETCH(QString, saved);
    pugi::xml_document document;
    // The stored value is pasted into the XML as it is, without escaping, so a row's text must not
    // contain markup characters.
    QVERIFY(document.load_string(
        ("<Migration><VC><Sessions><Session Id=\"st\"><Settings/><Source Server=\"h\">"
         "<Password>" +
         stored.toStdString() + "</Password></Source></Session></Sessions></VC></Migration>")
            .c_str()));
    ModalDriver driver;
    // Queued for every row, though only the warned ones show a box to press.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    StarTeamConnectionPage page;
    page.LoadPage(document, "st");
    // The result is ignored on purpose: in rows without a warning the queued press is never used
    // up and the wait simply runs out. Those rows wait 200 ms, enough to give an unwanted box a
    // chance to appear; warned rows get up to 5 seconds.
    driver.WaitUntilDone(warned ? 5000 : 200);
    QCOMPARE(page.PasswordBox()->text(), shown);
    QCOMPARE(driver.Messages().join("").contains("stored password of session st cannot be read"), warned);
    // An empty string types nothing, which leaves the box exactly as loading left it.
    QTest::keyClicks(page.PasswordBox(), typed);
    page.SavePage(document, "st");
    const std::string written = document.select_node("//Source/Password").node().child_value();
    // With nothing typed, an unreadable password must come back character for character. Saving
    // the empty box instead would destroy a value that its own key can still read.
    if (saved.isEmpty()) {
        QCOMPARE(QString::fromStdString(written), stored);
    } else {
        // Compared after unprotecting, because what matters is the password the value reads as and
        // not its protected text.
        QVERIFY(core::IsProtectedSecret(written));
        QCOMPARE(QString::fromStdString(core::UnprotectSecret(written)), saved);
    }
}

// Supplies main with the application object that widgets need. The moc file is included beneath it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(StarTeamPluginTests)
#include "StarTeamPluginTests.moc"
