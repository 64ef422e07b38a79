// The repository browser base, its tree dialog and the TFS browser: caching and grafting, the
// loader's busy, cancel, failure and closing paths, over an in-memory browser with a gate and over
// the sample collection.
#include "FixedTreeBrowser.h"
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/TfsRepositoryBrowser.h"

#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::configuration::testing;

// Checks a repository browser alone and behind its tree dialog, using an in-memory folder tree
// whose fetch can be held, made to fail or made to throw. The dialog tests share one order: queue
// an answer on the fixture's driver, then call SelectPath, which blocks until the dialog is
// closed. The fetch runs on another thread, so the tests wait with qWaitFor, which keeps the event
// loop turning, and read the browser's atomic counters and flags. Where a load must still be
// running, the gate is closed before SelectPath and opened at the point under test.
class BrowsingTests : public QObject {
    Q_OBJECT
private slots:
    void FindItemServesGraftsAndCaches_data();
    void FindItemServesGraftsAndCaches();
    void BuildTreeAndFindChild();
    void TfsFoldersThroughTheTreeDialog();
    void TfsBrowserNamesAMissingServer();
    void BusyBrowserRefusesASecondDialog();
    void CancelDisconnectsOnlyWhenTheLoadEnds();
    void FailingFirstLoadClosesTheDialog();
    void FailingEntryLetsTheLoopGoOn();
    void ClosingWhileALoadIsHeldDropsTheLateResult();
};

namespace {

// A folder tree in memory: "/top" with "a" (a1, a2 (a2x)), "b" and "bad" (whose load throws). Each
// fetch returns the asked folder's chain, loaded one level below it. A gate can hold the next
// fetch; a flag makes the first fetch fail.
class MemoryBrowser : public FixedTreeBrowser {
public:
    MemoryBrowser() : FixedTreeBrowser("/top") {}

    // "/top/bad" has no entry because its fetch throws before the map is read. Leaves do have one,
    // with an empty list, and load as folders without children.
    std::map<std::string, std::vector<std::string>> Folders = {
        {"/top", {"a", "b", "bad"}}, {"/top/a", {"a1", "a2"}}, {"/top/a/a2", {"a2x"}}, {"/top/b", {}},
        {"/top/a/a1", {}},           {"/top/a/a2/a2x", {}}};
    // Counts every fetch that gets past the gate, including one that then fails or throws. It is
    // atomic because the loader's thread writes it while the test's thread reads it.
    std::atomic<int> Fetches{0};
    std::atomic<int> Disconnects{0};
    std::atomic<bool> DisconnectedWhileBusy{false};
    std::atomic<bool> InFetch{false};
    std::atomic<bool> FailFirst{false};
    std::mutex GateLock;
    std::condition_variable GateOpened;
    // A plain bool, so it is read and written only under GateLock.
    bool Held = false;
    // True only while a fetch is stopped at the gate. Tests poll it without the lock to know that
    // the load has begun and cannot finish yet.
    std::atomic<bool> Waiting{false};

    void Hold() {
        std::lock_guard guard(GateLock);
        Held = true;
    }
    // The flag is cleared under the lock the fetch checks it with, so the wake-up cannot fall
    // between that check and the sleep and be lost.
    void Release() {
        std::lock_guard guard(GateLock);
        Held = false;
        GateOpened.notify_all();
    }

    void Disconnect() override {
        ++Disconnects;
        if (InFetch) {
            DisconnectedWhileBusy = true;
        }
    }

    // Test access to the protected helpers.
    using RepositoryBrowser::AncestorChain;
    using RepositoryBrowser::BuildTree;

protected:
    // The answer is a whole tree from "/top" down, not only the asked folder. For "/top/a/a2" it
    // holds top, a, a2 and a2x; a1 is missing, since "/top/a" itself was not loaded. There are
    // three ways out: a tree, a null with an error message set, and an exception.
    RepositoryItemPtr OnGetFolders(const std::string&, const std::string& path,
                                   const std::optional<std::string>&) override {
        InFetch = true;
        // Clears the flag on each way out, the null return and the exception included; a plain
        // assignment at the end would miss those two.
        struct Out {
            std::atomic<bool>& Flag;
            ~Out() { Flag = false; }
        } out{InFetch};
        {
            std::unique_lock guard(GateLock);
            // Copies Held, so it stays false when the gate is open. The wait below gives up the
            // lock while it sleeps, which lets Release take it, and its predicate sends a spurious
            // wake-up back to sleep.
            Waiting = Held;
            GateOpened.wait(guard, [&] { return !Held; });
            Waiting = false;
        }
        // The increment is the left operand, so it runs whether or not FailFirst is set. Only the
        // fetch that finds 0 can fail here; the next one succeeds with the flag still on.
        if (Fetches++ == 0 && FailFirst) {
            SetErrorMessage("the memory is gone");
            return nullptr;
        }
        const std::string asked = path.empty() ? "/top" : path;
        if (asked == "/top/bad") {
            throw std::runtime_error("bad folder");
        }
        auto top = std::make_shared<RepositoryItem>("top");
        top->FullPath = "/top";
        if (asked != "/top") {
            // Puts the asked folder in place first, so that FindChild below reaches it even when
            // it has no children. For a missing path FindChild gives the nearest ancestor, and the
            // wrong item would be marked as loaded.
            BuildTree(*top, {asked}, true);
        }
        std::vector<std::string> children;
        for (const auto& name : Folders[asked]) {
            children.push_back(asked + "/" + name);
        }
        BuildTree(*top, children, false);
        // A folder without children, such as "/top/b", gets no child from the call above, so its
        // loaded mark is set here by hand.
        FindChild(top, asked)->ChildrenLoaded = true;
        return top;
    }
};

QTreeWidgetItem* NodeNamed(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Waits inside the dialog until a node of that name is shown.
bool WaitForNode(QTreeWidget* tree, const QString& text) {
    return QTest::qWaitFor([&] { return NodeNamed(tree, text) != nullptr; }, 5000);
}

std::vector<std::string> Names(const RepositoryItemPtr& item) {
    std::vector<std::string> names;
    for (const auto& child : item->Children) {
        names.push_back(child->Name);
    }
    return names;
}

class FixedName : public ITfsServerNameSource {
public:
    explicit FixedName(std::string name) : m_name(std::move(name)) {}
    std::string ServerName() const override { return m_name; }

private:
    std::string m_name;
};

} // namespace

void BrowsingTests::FindItemServesGraftsAndCaches_data() {
    QTest::addColumn<QString>("first");  // loaded before ("-" = nothing)
    QTest::addColumn<QString>("path");   // asked for
    QTest::addColumn<int>("fetches");    // fetches of the second request
    QTest::addColumn<bool>("subtree");   // the answer has a parent
    QTest::addColumn<QString>("cached"); // children of /top/a in the cache afterwards
    // A "first" of "-" makes no earlier request at all, while an empty one loads the top.
    QTest::newRow("no cached tree: the loaded one becomes the cache") << "-"
                                                                      << "/top/a" << 1 << true << "a1,a2";
    QTest::newRow("whole tree from the top") << "-"
                                             << "" << 1 << false << "";
    // Nothing is fetched the second time, and the answer then has no parent, where a fetch of the
    // same folder in the first row gives one that has.
    QTest::newRow("served from the cache") << "/top/a"
                                           << "/top/a" << 0 << false << "a1,a2";
    QTest::newRow("unloaded folder is grafted at its own item") << ""
                                                                << "/top/a" << 1 << true << "a1,a2";
    // Only "a2" is expected under "/top/a": the earlier load of the top knew a but not its
    // children, and this fetch brings just the chain down to a2 and its own child. The sibling a1
    // stays unknown until "/top/a" is loaded.
    QTest::newRow("graft two levels down builds the ancestors") << ""
                                                                << "/top/a/a2" << 1 << true << "a2";
}

void BrowsingTests::FindItemServesGraftsAndCaches() {
    QFETCH(QString, first);
    QFETCH(QString, path);
    QFETCH(int, fetches);
    QFETCH(bool, subtree);
    QFETCH(QString, cached);
    MemoryBrowser browser;
    if (first != "-") {
        QVERIFY(browser.FindItem("", first.toStdString()));
    }
    const int before = browser.Fetches;
    const RepositoryItemPtr answer = browser.FindItem("", path.toStdString());
    QVERIFY(answer);
    QCOMPARE(browser.Fetches - before, fetches);
    QCOMPARE(answer->Parent != nullptr, subtree);
    QCOMPARE(browser.IsBusy(), false);
    const RepositoryItemPtr tree = browser.ItemTree();
    QVERIFY(tree);
    QCOMPARE(QString::fromStdString(tree->FullPath), QString("/top"));
    const RepositoryItemPtr a = browser.FindChild(tree, "/top/a");
    QCOMPARE(QString::fromStdString(a->FullPath), QString("/top/a"));
    std::string names;
    for (const auto& name : Names(a)) {
        names += (names.empty() ? "" : ",") + name;
    }
    QCOMPARE(QString::fromStdString(names), cached);
    if (path == "/top/a/a2") {
        const RepositoryItemPtr a2 = browser.FindChild(tree, "/top/a/a2");
        QCOMPARE(Names(a2), std::vector<std::string>{"a2x"});
        // The parent must be the "/top/a" of the cache, not the one in the tree that a2 was
        // fetched with.
        QCOMPARE(a2->Parent, a.get());
        QVERIFY(a2->ChildrenLoaded);
        // Only one "a" under the top: the graft found it instead of adding a second one.
        QCOMPARE(std::count_if(tree->Children.begin(), tree->Children.end(),
                               [](const auto& c) { return c->Name == "a"; }),
                 1L);
    }
}

void BrowsingTests::BuildTreeAndFindChild() {
    MemoryBrowser plain;
    auto root = std::make_shared<RepositoryItem>("top");
    // The first and third paths share "x" and "y", and the second has no leading slash; all three
    // must meet in a single "x".
    plain.BuildTree(*root, {"/x/y", "x/z", "/x/y/w"}, false);
    QVERIFY(root->ChildrenLoaded);
    QCOMPARE(Names(root), std::vector<std::string>{"x"});
    QCOMPARE(QString::fromStdString(root->Children[0]->Children[0]->FullPath), QString("/x/y"));
    QCOMPARE(QString::fromStdString(root->Children[0]->Children[1]->FullPath), QString("x/z"));
    QCOMPARE(plain.FindChild(root, "top"), root);
    QCOMPARE(plain.FindChild(root, "TOP/X/Y")->Name, std::string("y"));
    // A path with an unknown part gives the deepest item that matched, here the root, and not
    // null. A null root, on the next line, gives null.
    QCOMPARE(plain.FindChild(root, "top/nothing"), root);
    QCOMPARE(plain.FindChild(nullptr, "top/x"), RepositoryItemPtr());
    const auto chain = MemoryBrowser::AncestorChain(*plain.FindChild(root, "top/x/y/w"));
    QCOMPARE(chain.size(), std::size_t(4));
    QCOMPARE(chain.front(), root.get());

    TfsRepositoryBrowser tfs(nullptr, nullptr);
    auto tfsRoot = std::make_shared<RepositoryItem>("$");
    struct Access : TfsRepositoryBrowser {
        using TfsRepositoryBrowser::BuildTree;
    };
    static_cast<Access&>(tfs).BuildTree(*tfsRoot, {"$/P/main", "/other"}, true);
    // The leading "$" names the root itself, so P sits directly below it and main below P, with no
    // second "$" in between.
    QCOMPARE(QString::fromStdString(tfsRoot->Children[0]->Children[0]->FullPath), QString("$/P/main"));
    QCOMPARE(QString::fromStdString(tfsRoot->Children[1]->FullPath), QString("/other"));
}

void BrowsingTests::TfsFoldersThroughTheTreeDialog() {
    WindowFixture fixture(nullptr, true);
    auto collection = tfs::TfsTeamProjectCollection::Create(fixture.PathIn("sample"));
    tfs::FixtureScript(*collection)
        .ApplyFile(std::string(VANTREL_SOURCE_DIR) + "/runner/demo/fixtures/source.tfs");
    pugi::xml_document document;
    // The server's name here equals the one FixedName gives, which lets the browser get from the
    // name to the collection's URI.
    document.load_string(("<Migration><TfsServers><Server Name=\"sample\"><Uri>" + collection->Uri() +
                          "</Uri></Server></TfsServers></Migration>")
                             .c_str());
    auto list = std::make_shared<TfsServerList>();
    list->Load(document, "");
    auto browser = std::make_shared<TfsRepositoryBrowser>(list, std::make_shared<FixedName>("sample"));
    RepositoryTreeDialog dialog(fixture.Window.get());
    dialog.SetBrowser(browser);

    // A failing QVERIFY inside the answer returns from the lambda alone and not from the test, so
    // this flag shows that the answer ran to its end.
    bool picked = false;
    fixture.Driver.Then([&](QWidget*) {
        QTreeWidget* tree = dialog.Tree();
        QVERIFY(WaitForNode(tree, "Sample"));
        // The start path's nearest loaded folder is selected.
        QCOMPARE(tree->currentItem()->text(0), QString("Sample"));
        // Expanding starts the load of the children, which arrive later, so the test waits for one
        // of them and then expects the other to be there too.
        NodeNamed(tree, "Sample")->setExpanded(true);
        QVERIFY(WaitForNode(tree, "release"));
        QVERIFY(NodeNamed(tree, "main"));
        tree->setCurrentItem(NodeNamed(tree, "release"));
        QVERIFY(dialog.OkButton()->isEnabled());
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        picked = true;
    });
    std::string path;
    QVERIFY(dialog.SelectPath("$/Sample/main/src", path));
    QVERIFY(picked);
    QCOMPARE(QString::fromStdString(path), QString("$/Sample/release"));
    // The cache kept the grafted folders: the next showing starts from it.
    QCOMPARE(Names(browser->FindChild(browser->ItemTree(), "$/Sample")),
             (std::vector<std::string>{"main", "release"}));
    QVERIFY(fixture.Driver.Unexpected().isEmpty());
}

void BrowsingTests::TfsBrowserNamesAMissingServer() {
    WindowFixture fixture(nullptr, true);
    auto list = std::make_shared<TfsServerList>();
    pugi::xml_document document;
    document.load_string("<Migration><TfsServers/></Migration>");
    list->Load(document, "");
    // With no servers in the list neither name resolves, but the messages differ: an empty name
    // points to the destination page, an unlisted one is quoted back.
    for (const auto& [name, expected] : {std::pair{std::string(), std::string("destination page")},
                                         std::pair{std::string("gone"), std::string("\"gone\"")}}) {
        auto browser = std::make_shared<TfsRepositoryBrowser>(list, std::make_shared<FixedName>(name));
        RepositoryTreeDialog dialog(fixture.Window.get());
        dialog.SetBrowser(browser);
        fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
        std::string path;
        QVERIFY(!dialog.SelectPath("", path));
        QVERIFY(fixture.Driver.WaitUntilDone());
        QVERIFY2(fixture.Driver.Messages().last().contains(QString::fromStdString(expected)),
                 qPrintable(fixture.Driver.Messages().last()));
    }
}

void BrowsingTests::BusyBrowserRefusesASecondDialog() {
    WindowFixture fixture(nullptr, true);
    auto browser = std::make_shared<MemoryBrowser>();
    RepositoryTreeDialog first(fixture.Window.get());
    first.SetBrowser(browser);
    RepositoryTreeDialog second(fixture.Window.get());
    second.SetBrowser(browser);
    browser->Hold();
    fixture.Driver
        .Then([&](QWidget*) {
            // The second dialog may ask only once the first one's load is surely running, and the
            // gate opens only after it was refused; otherwise the browser might not be busy.
            QVERIFY(QTest::qWaitFor([&] { return browser->Waiting.load(); }, 5000));
            std::string other;
            QVERIFY(!second.SelectPath("", other)); // the busy message, answered below
            browser->Release();
            QVERIFY(WaitForNode(first.Tree(), "a"));
            QTest::mouseClick(first.CancelButton(), Qt::LeftButton);
        })
        .Then(ModalDriver::Press(QMessageBox::Ok));
    std::string path;
    QVERIFY(!first.SelectPath("", path));
    QVERIFY(fixture.Driver.WaitUntilDone());
    QVERIFY(fixture.Driver.Messages().join("").contains("busy"));
}

void BrowsingTests::CancelDisconnectsOnlyWhenTheLoadEnds() {
    WindowFixture fixture(nullptr, true);
    auto browser = std::make_shared<MemoryBrowser>();
    RepositoryTreeDialog dialog(fixture.Window.get());
    dialog.SetBrowser(browser);
    browser->Hold();
    fixture.Driver.Then([&](QWidget*) {
        QVERIFY(QTest::qWaitFor([&] { return browser->Waiting.load(); }, 5000));
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    std::string path;
    QVERIFY(!dialog.SelectPath("", path));
    // SelectPath has returned while the fetch is still held at the gate: the cancel is recorded,
    // but the disconnect must wait until that fetch is over.
    QVERIFY(browser->CancelRequested());
    QCOMPARE(browser->Disconnects.load(), 0);
    browser->Release();
    QVERIFY(QTest::qWaitFor(
        [&] { return browser->Disconnects.load() == 1 && !browser->IsBusy() && !dialog.IsProcessing(); },
        5000));
    QVERIFY(!browser->DisconnectedWhileBusy);
    // The browser serves the next showing (the driver answers the same dialog again).
    dialog.setProperty("vantrelModalSeen", false);
    fixture.Driver.Then([&](QWidget*) {
        QVERIFY(WaitForNode(dialog.Tree(), "b"));
        dialog.Tree()->setCurrentItem(NodeNamed(dialog.Tree(), "b"));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    // The gate has been open since Release, so this second load runs straight through and shows
    // that a cancel leaves the browser usable.
    QVERIFY(dialog.SelectPath("", path));
    QCOMPARE(QString::fromStdString(path), QString("/top/b"));
}

void BrowsingTests::FailingFirstLoadClosesTheDialog() {
    WindowFixture fixture(nullptr, true);
    auto browser = std::make_shared<MemoryBrowser>();
    browser->FailFirst = true;
    RepositoryTreeDialog dialog(fixture.Window.get());
    dialog.SetBrowser(browser);
    // The error may come up before the dialog is seen in front: answer whichever comes.
    const auto pressIfMessage = [](QWidget* shown) {
        if (qobject_cast<QMessageBox*>(shown)) {
            ModalDriver::Press(QMessageBox::Ok)(shown);
        }
    };
    // Two answers are queued because two windows can appear. The dialog itself is left alone,
    // since it has to close by itself when the load fails.
    fixture.Driver.Then(pressIfMessage).Then(pressIfMessage);
    std::string path;
    QVERIFY(!dialog.SelectPath("", path));
    // The outcome is ignored: if the message comes up first, one answer may never be used.
    fixture.Driver.WaitUntilDone(300);
    QCOMPARE(fixture.Driver.Messages().last(), QString("the memory is gone"));
    QVERIFY(!dialog.isVisible());
}

void BrowsingTests::FailingEntryLetsTheLoopGoOn() {
    WindowFixture fixture(nullptr, true);
    auto browser = std::make_shared<MemoryBrowser>();
    RepositoryTreeDialog dialog(fixture.Window.get());
    dialog.SetBrowser(browser);
    fixture.Driver
        .Then([&](QWidget*) {
            QVERIFY(WaitForNode(dialog.Tree(), "bad"));
            // This load throws, where the failing first load returns null, so it covers the other
            // kind of failure. The next line asks for a second folder straight away, and its
            // children must still arrive.
            NodeNamed(dialog.Tree(), "bad")->setExpanded(true); // its message is answered below
            NodeNamed(dialog.Tree(), "a")->setExpanded(true);
            QVERIFY(WaitForNode(dialog.Tree(), "a2"));
            dialog.Tree()->setCurrentItem(NodeNamed(dialog.Tree(), "a2"));
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        })
        .Then(ModalDriver::Press(QMessageBox::Ok));
    std::string path;
    QVERIFY(dialog.SelectPath("", path));
    QCOMPARE(QString::fromStdString(path), QString("/top/a/a2"));
    QVERIFY(fixture.Driver.Messages().join("").contains("bad folder"));
}

void BrowsingTests::ClosingWhileALoadIsHeldDropsTheLateResult() {
    WindowFixture fixture(nullptr, true);
    auto browser = std::make_shared<MemoryBrowser>();
    // Held by unique_ptr so that it can be destroyed in mid-load; the test keeps its own
    // shared_ptr to the browser, which therefore outlives the dialog.
    auto dialog = std::make_unique<RepositoryTreeDialog>(fixture.Window.get());
    dialog->SetBrowser(browser);
    browser->Hold();
    fixture.Driver.Then([&](QWidget* shown) {
        QVERIFY(QTest::qWaitFor([&] { return browser->Waiting.load(); }, 5000));
        static_cast<QDialog*>(shown)->reject();
    });
    std::string path;
    QVERIFY(!dialog->SelectPath("", path));
    dialog.reset(); // gone while its loader still waits
    browser->Release();
    // A count of 1 shows that the held fetch ran on after the dialog was gone and that no other
    // got through.
    QVERIFY(QTest::qWaitFor([&] { return !browser->IsBusy() && browser->Fetches.load() == 1; }, 5000));
    QTest::qWait(50); // the late result's queued call runs and finds no dialog
    QVERIFY(fixture.Driver.Unexpected().isEmpty());
}

QTEST_MAIN(BrowsingTests)
#include "BrowsingTests.moc"
