// The CVS plug-in's browser over the real cvs program: the module chooser over a pserver (the
// log-in asked once, a refused or cancelled log-in shown once), the folder tree of a local and a
// served module, a server that refuses -R, Cancel of a hanging cvs with its children, bad roots
// and modules stopped before anything runs; and the listing texts: captured real output, the
// other server family's form written from its rules, banners, top-level listings.
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/program/cvs/CVSConnectionPage.h"
#include "configuration/program/cvs/CVSListingParser.h"
#include "configuration/program/cvs/CVSRepositoryBrowser.h"
#include "configuration/program/shared/TopLevelChooser.h"
#include "cvsclient/CVSClient.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/core/Text.h"
#pragma push_macro("slots")
#undef slots
#include "cvsclient/testing/CvsFixture.h"
#pragma pop_macro("slots")

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <thread>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::setwright;
using configuration::RepositoryItem;
using configuration::RepositoryItemPtr;
using configuration::testing::ModalDriver;
namespace cvstest = vantrel::cvs::testing;

// QTest keeps the cells of its data tables as QVariants, so a column of CVSListingFormat needs the
// type declared to Qt's meta-type system. The macro specialises a Qt template and therefore has to
// stand outside any namespace.
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(vantrel::setwright::CVSListingFormat)

namespace {

// A module four folders deep, a module that sorts before CVSROOT, and one more.
void FillRepository(cvstest::TestRepository& repository) {
    // Folder c holds no file of its own, just d, so it shows that a folder without files is
    // listed. The depth matters too: d lies one level below the three that a listing without -R
    // covers in one pass.
    repository.Import("mod", {{"top.txt", "top\n"},
                              {"a/a.txt", "a\n"},
                              {"a/b/b.txt", "b\n"},
                              {"a/b/c/d/deep.txt", "deep\n"},
                              {"e/e.txt", "e\n"}});
    repository.Import("Aardvark", {{"x.txt", "x\n"}});
    repository.Import("other", {{"o.txt", "o\n"}});
}

// Flattens the tree into sorted full paths, so that a test can compare it with a plain list
// whatever order the children came in. The root itself is left out, a null tree gives an empty
// list, and a folder whose children were not fetched is marked with " (not loaded)".
std::vector<std::string> Paths(const RepositoryItemPtr& tree) {
    std::vector<std::string> paths;
    // A std::function rather than a plain lambda, because the walk has to call itself by name.
    std::function<void(const RepositoryItem&)> walk = [&](const RepositoryItem& item) {
        for (const auto& child : item.Children) {
            paths.push_back(child->FullPath + (child->ChildrenLoaded ? "" : " (not loaded)"));
            walk(*child);
        }
    };
    if (tree) {
        walk(*tree);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Qt string lists let QCOMPARE print the differing entries when a comparison fails.
QStringList Shown(const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) {
        list << QString::fromStdString(item);
    }
    return list;
}

// A page and its browser over a root and module, the password file and working folder private.
struct Browsing {
    // Without a client the browser is built by its one-argument constructor, which finds cvs
    // itself; tests that need a scripted cvs pass their own client. The fields are filled before
    // the browser exists, and the browser is handed to the page last, fully set up.
    explicit Browsing(const std::string& root, std::unique_ptr<cvs::CVSClient> client = nullptr,
                      const std::string& module = "mod") {
        Page.RootBox()->setText(QString::fromStdString(root));
        Page.ModuleBox()->setText(QString::fromStdString(module));
        Browser = client ? std::make_shared<CVSRepositoryBrowser>(&Page, std::move(client))
                         : std::make_shared<CVSRepositoryBrowser>(&Page);
        Browser->SetPasswordFile(Folder.Path() + "/passfile");
        // Log-in questions go to the scripted prompt, so a test decides the answers and can count
        // how often it was asked.
        Browser->SetPrompt(Prompt);
        Page.SetBrowser(Browser);
    }
    // The order of the members matters: they are destroyed from the last to the first, so this
    // object's hold on Browser, which was given a pointer to Page, ends before Page does, and the
    // folder with the password file goes last.
    core::TemporaryFolder Folder;
    CVSConnectionPage Page;
    std::shared_ptr<core::ScriptedUserPrompt> Prompt = std::make_shared<core::ScriptedUserPrompt>();
    std::shared_ptr<CVSRepositoryBrowser> Browser;
};

// A cvs that writes each command line to a file, then runs the real one; with `refuseRecursion`
// it refuses -R as an older server would.
std::string RecordingCvs(cvstest::ScriptFolder& scripts, const std::string& log, bool refuseRecursion) {
    // The command line is logged before anything else happens, so refused calls are recorded too.
    // The log file comes into being with the first call, which lets a test prove that nothing ran
    // by its absence.
    std::string body = "#!/bin/sh\necho \"$*\" >> '" + log + "'\n";
    if (refuseRecursion) {
        // Each argument is compared as a whole with -R, so a path that merely contains those
        // letters passes.
        body += "for a in \"$@\"; do [ \"$a\" = \"-R\" ] && { echo \"cvs rls: invalid option -- 'R'\" >&2; "
                "exit 1; }; "
                "done\n";
    }
    // exec replaces the shell with the real cvs, so its exit code and output reach the browser
    // directly, and "$@" keeps arguments with spaces in one piece.
    body += "exec '" + cvstest::CvsProgram() + "' \"$@\"\n";
    return scripts.Add("cvs", body);
}

// What cvs 1.12.13 wrote for `rls -e -R -- mod` of FillRepository's module, both streams in order
// (captured once from the real program; dates shortened).
const char* CapturedRecursive = "cvs rls: Listing module: `mod'\n"
                                "mod:\n"
                                "/top.txt/1.1.1.1/Thu Dec 31 20:18:41 2026//\n"
                                "D/a////\n"
                                "D/e////\n"
                                "\n"
                                "mod/a:\n"
                                "/a.txt/1.1.1.1/Thu Dec 31 20:18:42 2026//\n"
                                "D/b////\n"
                                "\n"
                                "mod/a/b:\n"
                                "/b.txt/1.1.1.1/Thu Dec 31 20:18:42 2026//\n"
                                "D/c////\n"
                                "\n"
                                "mod/a/b/c:\n"
                                "D/d////\n"
                                "\n"
                                "mod/a/b/c/d:\n"
                                "/deep.txt/1.1.1.1/Thu Dec 31 20:18:42 2026//\n"
                                "\n"
                                "mod/e:\n"
                                "/e.txt/1.1.1.1/Thu Dec 31 20:18:41 2026//\n";

} // namespace

// QTest runs the private slots in the order they are declared, initTestCase before all others. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class CvsBrowserTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void LocalTreeNamesAndLookUps();
    void TreeDialogShowsTheModulesFolders();
    void ChooserLogsInOnceOverAPserver();
    void RefusedAndCancelledLogInsAreShownOnce_data();
    void RefusedAndCancelledLogInsAreShownOnce();
    void ServerRefusingRecursionIsListedLevelByLevel();
    void CancelEndsAHangingCvsAndItsChildren();
    void BadRootsAndModulesRunNothing_data();
    void BadRootsAndModulesRunNothing();
    void MissingCvsIsNamed();
    void EmptyWorkingDirectoryUsesAPrivateFolder();
    void Banners_data();
    void Banners();
    void TopLevelListings_data();
    void TopLevelListings();
    void FolderListings_data();
    void FolderListings();

private:
    QTemporaryDir m_home;
};

void CvsBrowserTests::initTestCase() {
    // Set before the first test, so that whatever looks up the user's configuration folder finds a
    // temporary one that is removed with the test object.
    setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1);
}

// Runs against a repository on disk, without server or log-in, and follows one browser through
// names, tree, look-ups and a change of module.
void CvsBrowserTests::LocalTreeNamesAndLookUps() {
    cvstest::TestRepository repository;
    FillRepository(repository);
    Browsing browsing(repository.Root());
    CVSRepositoryBrowser& browser = *browsing.Browser;

    // A module that sorts before CVSROOT is listed too; CVSROOT is not.
    const auto names = browser.LoadTopLevelNames();
    QVERIFY2(names, browser.ErrorMessage().c_str());
    QCOMPARE(Shown(*names), (QStringList{"Aardvark", "mod", "other"}));
    QCOMPARE(browser.ListingFormat(), CVSListingFormat::FirstFormat);
    QVERIFY(browser.TopLevelExists("mod"));
    // Module names are matched with their case, unlike the folder look-up further down.
    QVERIFY(!browser.TopLevelExists("MOD"));
    QVERIFY(!browser.IsBusy());

    // The whole tree in one listing, each folder loaded.
    const RepositoryItemPtr tree = browser.FindItem("", "", std::nullopt);
    QVERIFY2(tree, browser.ErrorMessage().c_str());
    QCOMPARE(Shown(Paths(tree)), (QStringList{"/a", "/a/b", "/a/b/c", "/a/b/c/d", "/e"}));
    // Folder paths are found whatever their case, and the item carries the spelling of the
    // repository: "/A/B/c/D" leads to "/a/b/c/d".
    const RepositoryItemPtr deep = browser.FindChild(tree, "/A/B/c/D");
    QCOMPARE(QString::fromStdString(browser.GetItemPath(*deep)), QString("/a/b/c/d"));
    QCOMPARE(QString::fromStdString(browser.GetItemPath(*tree)), QString("/"));
    // For a path that does not exist the look-up returns the deepest folder that does, here /a.
    // Callers who need an exact hit must compare the paths.
    QCOMPARE(browser.FindChild(tree, "/a/missing"), browser.FindChild(tree, "/a"));
    // Served from the cache.
    QCOMPARE(browser.FindItem("", "/a/b", std::nullopt), tree);

    // Another module drops the trees, not the log-in.
    browsing.Page.ModuleBox()->setText("other");
    QVERIFY(browser.SelectScope());
    QVERIFY(!browser.ItemTree());
    QVERIFY(browser.IsConnected());
    QVERIFY(browser.TopLevelNames());
}

// Drives the real dialog: it is opened at /a, the test picks b in the tree, and the result must be
// the full path /a/b.
void CvsBrowserTests::TreeDialogShowsTheModulesFolders() {
    cvstest::TestRepository repository;
    FillRepository(repository);
    Browsing browsing(repository.Root());
    configuration::RepositoryTreeDialog dialog;
    dialog.SetBrowser(browsing.Browser);
    ModalDriver driver;
    // The step is queued before SelectPath is called, because that call blocks in the dialog's own
    // event loop until the dialog closes.
    driver.Then([&](QWidget* widget) {
        auto* tree = qobject_cast<configuration::RepositoryTreeDialog*>(widget);
        QVERIFY(tree);
        // Three levels below the module, and the fourth, all from the one listing.
        QVERIFY(QTest::qWaitFor(
            [&] { return !tree->Tree()->findItems("d", Qt::MatchExactly | Qt::MatchRecursive).isEmpty(); },
            10000));
        tree->Tree()->expandAll();
        tree->resize(400, 420);
        tree->grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) +
                          "/cvs-folders.png");
        // The names in the tree are single folder names, so the search for "b" goes through all
        // levels.
        tree->Tree()->setCurrentItem(
            tree->Tree()->findItems("b", Qt::MatchExactly | Qt::MatchRecursive).front());
        QTest::mouseClick(tree->OkButton(), Qt::LeftButton);
    });
    std::string path;
    QVERIFY(dialog.SelectPath("/a", path));
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(QString::fromStdString(path), QString("/a/b"));
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
}

// Goes through the module chooser as a user would, against a password server, and then reads the
// tree with the same browser to show that the log-in is kept.
void CvsBrowserTests::ChooserLogsInOnceOverAPserver() {
    cvstest::TestRepository repository;
    FillRepository(repository);
    cvstest::PserverListener server(repository, "ann", "open sesame");
    Browsing browsing(server.RootFor("ann"));
    // One answer is enough for the whole test, since the browser is expected to ask once.
    browsing.Prompt->PushCredentials(core::Credentials{"ann", "open sesame", false});
    browsing.Page.show();
    // The page's module differs from the one picked later, which shows both that the dialog starts
    // on the current module and that OK replaces it.
    browsing.Page.ModuleBox()->setText("other");
    ModalDriver driver;
    QStringList listed;
    driver.Then([&](QWidget* widget) {
        auto* dialog = qobject_cast<configuration::ListChoiceDialog*>(widget);
        QVERIFY(dialog);
        // The dialog opens empty and is filled when the listing arrives, so the step waits for the
        // first entry before it reads the list.
        QVERIFY(QTest::qWaitFor([&] { return dialog->List()->count() > 0; }, 30000));
        for (int i = 0; i < dialog->List()->count(); ++i) {
            listed << dialog->List()->item(i)->text();
        }
        QCOMPARE(QString::fromStdString(dialog->Selected().value_or("")), QString("other"));
        dialog->List()->setCurrentRow(listed.indexOf("mod"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(browsing.Page.ChooseModuleButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(30000));
    QCOMPARE(listed, (QStringList{"Aardvark", "mod", "other"}));
    QCOMPARE(browsing.Page.ModuleBox()->text(), QString("mod"));
    QCOMPARE(browsing.Prompt->Asked().size(), std::size_t(1));
    QCOMPARE(browsing.Browser->ListingFormat(), CVSListingFormat::FirstFormat);
    // The page shows the new module before the worker has necessarily ended; the test waits for it
    // so that the next request does not overlap with the first.
    QVERIFY(QTest::qWaitFor([&] { return !browsing.Page.Chooser()->Worker()->IsBusy(); }, 5000));

    // Logged in: the tree over the server asks nothing more.
    const RepositoryItemPtr tree = browsing.Browser->FindItem("", "", std::nullopt);
    QVERIFY2(tree, browsing.Browser->ErrorMessage().c_str());
    QCOMPARE(Shown(Paths(tree)), (QStringList{"/a", "/a/b", "/a/b/c", "/a/b/c/d", "/e"}));
    // Still one question after the tree was read: the second request used the log-in of the first.
    QCOMPARE(browsing.Prompt->Asked().size(), std::size_t(1));
    QVERIFY(!browsing.Browser->IsBusy());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
}

// The column "shown" holds a part of the expected message, compared without regard to case because
// the wording is that of cvs or the browser.
void CvsBrowserTests::RefusedAndCancelledLogInsAreShownOnce_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("shown");
    QTest::newRow("wrong password") << false << "authorization failed";
    QTest::newRow("cancelled") << true << "cancelled";
}

// Clicks the chooser button twice, with a failing log-in each time. Each click must produce one
// question and one message, then leave the browser idle and not connected, so that the second
// click starts afresh.
void CvsBrowserTests::RefusedAndCancelledLogInsAreShownOnce() {
    QFETCH(bool, cancel);
    QFETCH(QString, shown);
    cvstest::TestRepository repository;
    FillRepository(repository);
    cvstest::PserverListener server(repository, "ann", "open sesame");
    // cvs waits until the test has seen the chooser's dialog, so the failure comes after it.
    cvstest::ScriptFolder scripts;
    const std::string gate = scripts.Path() + "/open";
    // The script polls for the gate file and starts the real cvs once it exists, which puts the
    // failure under the test's control.
    const std::string program =
        scripts.Add("cvs", "#!/bin/sh\nwhile [ ! -e '" + gate + "' ]; do sleep 0.05; done\nexec '" +
                               cvstest::CvsProgram() + "' \"$@\"\n");
    Browsing browsing(server.RootFor("ann"), std::make_unique<cvs::CVSClient>(program));
    browsing.Page.show();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ::unlink(gate.c_str());
        // nullopt stands for a user who cancels the prompt; otherwise the password is one the
        // server does not accept. An answer is pushed per attempt, as each click asks again.
        browsing.Prompt->PushCredentials(cancel ? std::nullopt
                                                : std::optional(core::Credentials{"ann", "wrong", false}));
        // The page's chooser uses the same dialog object for both clicks, so the mark left on it
        // is cleared; otherwise the driver could take the dialog of the second click for one
        // already handled.
        browsing.Page.Chooser()->Dialog()->setProperty("vantrelModalSeen", false);
        ModalDriver driver;
        driver
            .Then([&](QWidget* widget) {
                QVERIFY(qobject_cast<configuration::ListChoiceDialog*>(widget));
                // Creating the file opens the gate: from here cvs can run and fail, with the list
                // dialog known to be on screen.
                cvstest::WriteFile(gate, "");
            })
            .Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(browsing.Page.ChooseModuleButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone(30000));
        // One message per click, holding cvs's own words; never retried by itself.
        QCOMPARE(driver.Messages().size(), 1);
        QVERIFY2(driver.Messages().front().contains(shown, Qt::CaseInsensitive),
                 qPrintable(driver.Messages().front()));
        // The word is the password typed into the prompt, which must not turn up in a message.
        QVERIFY(!driver.Messages().front().contains("wrong"));
        // The count grows by one per click, 1 and then 2: a failed log-in is neither repeated nor
        // remembered.
        QCOMPARE(browsing.Prompt->Asked().size(), std::size_t(attempt));
        QVERIFY(QTest::qWaitFor([&] { return !browsing.Page.Chooser()->Worker()->IsBusy(); }, 5000));
        QVERIFY(!browsing.Browser->IsBusy());
        QVERIFY(!browsing.Browser->IsConnected());
        QVERIFY(!browsing.Page.Chooser()->Dialog()->isVisible());
        QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
    }
}

// A cvs that refuses -R forces the browser to list folder by folder. The test checks how deep one
// pass goes and how a deeper target is reached.
void CvsBrowserTests::ServerRefusingRecursionIsListedLevelByLevel() {
    cvstest::TestRepository repository;
    FillRepository(repository);
    cvstest::ScriptFolder scripts;
    const std::string log = scripts.Path() + "/commands.log";
    Browsing browsing(repository.Root(), std::make_unique<cvs::CVSClient>(RecordingCvs(scripts, log, true)));
    CVSRepositoryBrowser& browser = *browsing.Browser;

    // Without a target: this level and two more, the third level's folders left to open.
    const RepositoryItemPtr tree = browser.FindItem("", "", std::nullopt);
    QVERIFY2(tree, browser.ErrorMessage().c_str());
    // Level one gives /a and /e, level two /a/b, level three /a/b/c. The last is known from its
    // parent's listing but was not listed itself, so /a/b/c/d is absent and c is marked.
    QCOMPARE(Shown(Paths(tree)), (QStringList{"/a", "/a/b", "/a/b/c (not loaded)", "/e"}));

    // A target four levels down is reached in a second pass from the deepest folder found.
    Browsing again(repository.Root(), std::make_unique<cvs::CVSClient>(RecordingCvs(scripts, log, true)));
    // Both browsers write to the same log; emptying it here leaves just the commands of the second
    // one.
    cvstest::WriteFile(log, "");
    const RepositoryItemPtr deep = again.Browser->FindItem("", "", std::string("/a/b/c/d"));
    QVERIFY2(deep, again.Browser->ErrorMessage().c_str());
    QVERIFY(Shown(Paths(deep)).contains("/a/b/c/d"));
    // Refused calls are in the log as well, so two commands with -R mean that each of the two
    // passes tried the recursive form once before listing level by level.
    const std::string commands = cvstest::ReadFile(log);
    // Counted as a whole word: the repository's random folder name may hold "-R" too.
    QVERIFY2(QString::fromStdString(commands).count(" -R ") == 2, commands.c_str());
    // The second pass has to start at the folder where the first one stopped, not at the module
    // again.
    QVERIFY2(commands.find("rls -e -- mod/a/b/c") != std::string::npos, commands.c_str());
}

// Cancels a request whose program would run for minutes and which has started a process of its
// own. Both must end, and the caller must see an abort, not an empty result.
void CvsBrowserTests::CancelEndsAHangingCvsAndItsChildren() {
    cvstest::ScriptFolder scripts;
    const std::string pidFile = scripts.Path() + "/child.pid";
    // The script starts a child in the background and writes its process number to a temporary
    // file. The rename makes the final file appear complete, so the test cannot read a
    // half-written number.
    const std::string program =
        scripts.Add("cvs", "#!/bin/sh\nsleep 300 &\necho $! > '" + pidFile + ".tmp'\nmv '" + pidFile +
                               ".tmp' '" + pidFile + "'\nsleep 300\n");
    Browsing browsing(":local:/nowhere/repo", std::make_unique<cvs::CVSClient>(program));
    std::optional<std::vector<std::string>> names;
    bool aborted = false;
    // The load blocks until cvs ends, so it runs on a thread of its own while the test thread
    // cancels. The abort is caught inside that thread, because an exception leaving a thread's
    // function ends the program.
    std::thread load([&] {
        try {
            names = browsing.Browser->LoadTopLevelNames();
        } catch (const core::AbortedError&) {
            aborted = true;
        }
    });
    // Once the file exists the child is running, so the cancel meets a request under way and not
    // one about to start.
    QVERIFY(QTest::qWaitFor([&] { return cvstest::Exists(pidFile); }, 10000));
    browsing.Browser->Cancel();
    // After the join the thread is done with names and aborted, and they can be read without a
    // lock.
    load.join();
    QVERIFY(aborted);
    QVERIFY(!names);
    QCOMPARE(QString::fromStdString(browsing.Browser->ErrorMessage()),
             QString(CVSRepositoryBrowser::CancelledText));
    const int child = std::stoi(cvstest::ReadFile(pidFile));
    // The end of a process may take a moment to show, so the test polls instead of looking once.
    QVERIFY(QTest::qWaitFor([&] { return cvstest::ProcessIsGone(child); }, 5000));
    QVERIFY(!browsing.Browser->IsBusy());
}

// Each row pairs a root with a module, one of them unacceptable, and names a part of the message
// expected. The other value of the pair is well formed wherever one is given, so the message can
// be tied to the bad one.
void CvsBrowserTests::BadRootsAndModulesRunNothing_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("named");
    // A host that begins with '-' could be read as an option by the program it is handed to.
    QTest::newRow("host starting with -") << ":pserver:ann@-oProxyCommand=x:/repo"
                                          << "mod"
                                          << "host";
    QTest::newRow("white space") << ":pserver:ann@ho st:/repo"
                                 << "mod"
                                 << "";
    // Options after the method name could choose the program cvs runs for the connection, so a
    // root that carries them is turned down.
    QTest::newRow("method options") << ":ext;CVS_RSH=/tmp/evil:ann@host:/repo"
                                    << "mod"
                                    << "";
    QTest::newRow("no root") << ""
                             << "mod" << CVSRepositoryBrowser::NoRootMessage;
    QTest::newRow("module climbing out") << "/srv/cvs"
                                         << "../etc"
                                         << "..";
    QTest::newRow("empty segment") << "/srv/cvs"
                                   << "a//b"
                                   << "module";
    // The octal escape ends after three digits, so the b is a letter of its own: the name is a,
    // the control character, b.
    QTest::newRow("control character") << "/srv/cvs" << QString("a\001b") << "module";
    QTest::newRow("no module") << "/srv/cvs"
                               << "" << CVSRepositoryBrowser::NoModuleMessage;
}

// The recording cvs stands in for the real one, so any command the browser starts despite the bad
// input leaves a log file behind.
void CvsBrowserTests::BadRootsAndModulesRunNothing() {
    QFETCH(QString, root);
    QFETCH(QString, module);
    QFETCH(QString, named);
    cvstest::ScriptFolder scripts;
    const std::string log = scripts.Path() + "/commands.log";
    Browsing browsing(root.toStdString(), std::make_unique<cvs::CVSClient>(RecordingCvs(scripts, log, false)),
                      module.toStdString());
    // FindItem reports the refusal by a null result with the reason in ErrorMessage; it does not
    // throw here.
    QVERIFY(!browsing.Browser->FindItem("", "", std::nullopt));
    const QString message = QString::fromStdString(browsing.Browser->ErrorMessage());
    QVERIFY(!message.isEmpty());
    QVERIFY2(message.contains(named), qPrintable(message));
    QVERIFY(!cvstest::Exists(log));
    QVERIFY(!browsing.Browser->IsBusy());
}

// Builds a browser while cvs cannot be found and expects a message that names the program and
// speaks of installing it.
void CvsBrowserTests::MissingCvsIsNamed() {
    const QByteArray path = qgetenv("PATH");
    core::TemporaryFolder empty;
    setenv("PATH", empty.Path().c_str(), 1);
    std::unique_ptr<Browsing> browsing;
    // Built while PATH names an empty folder. PATH is put back before the load, so the failure
    // shows that the program is looked up at construction and not again for each request.
    browsing = std::make_unique<Browsing>("/srv/cvs");
    setenv("PATH", path.constData(), 1);
    // The names are asked for directly, and this call throws; the same failure can still be read
    // from ErrorMessage afterwards.
    QVERIFY_THROWS_EXCEPTION(core::Error, browsing->Browser->LoadTopLevelNames());
    const QString message = QString::fromStdString(browsing->Browser->ErrorMessage());
    QVERIFY2(message.contains("cvs") && message.contains("install"), qPrintable(message));
    QVERIFY(!browsing->Browser->IsBusy());
}

// With no working folder set on the page, cvs must run inside a folder that the browser makes for
// itself and removes when it is destroyed.
void CvsBrowserTests::EmptyWorkingDirectoryUsesAPrivateFolder() {
    cvstest::TestRepository repository;
    FillRepository(repository);
    cvstest::ScriptFolder scripts;
    const std::string log = scripts.Path() + "/pwd.log";
    // The script notes the folder it was started in, then hands over to the real cvs.
    const std::string program =
        scripts.Add("cvs", "#!/bin/sh\npwd >> '" + log + "'\nexec '" + cvstest::CvsProgram() + "' \"$@\"\n");
    // Declared outside the block, because the path is needed after the browser is gone.
    std::string privateFolder;
    {
        Browsing browsing(repository.Root(), std::make_unique<cvs::CVSClient>(program));
        privateFolder = browsing.Browser->PrivateFolder();
        QVERIFY(browsing.Browser->LoadTopLevelNames());
        // The start of the log is compared with the folder's path, so a sub-folder of the private
        // folder would be accepted as well.
        QCOMPARE(QString::fromStdString(core::Trim(cvstest::ReadFile(log)).substr(0, privateFolder.size())),
                 QString::fromStdString(privateFolder));
    }
    // The browser was destroyed at the end of the block above, and its folder must have gone with
    // it.
    QVERIFY(!cvstest::Exists(privateFolder));
}

// The format follows the program that writes the listing. With a served repository that is the
// server, so in the mixed row a 1.12 client with a CVSNT server gives the second format.
void CvsBrowserTests::Banners_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<CVSListingFormat>("format");
    QTest::newRow("local 1.12") << "Concurrent Versions System (CVS) 1.12.13-MirDebian-28 (client/server)\n"
                                << CVSListingFormat::FirstFormat;
    QTest::newRow("served by 1.12")
        << "Client: Concurrent Versions System (CVS) 1.12.13-MirDebian-28 (client/server)\n"
           "Server: Concurrent Versions System (CVS) 1.12.13-MirDebian-28 (client/server)\n"
        << CVSListingFormat::FirstFormat;
    QTest::newRow("served by the other family")
        << "Client: Concurrent Versions System (CVS) 1.12.13 (client/server)\n"
           "Server: Concurrent Versions System (CVSNT) 2.5.05 (Build 3284) (client/server)\n"
        << CVSListingFormat::SecondFormat;
    // A text without a known marker is not guessed at: it stays Undetected, as does an empty one.
    QTest::newRow("neither marker") << "Client: something\nServer: another thing 1.0\n"
                                    << CVSListingFormat::Undetected;
    QTest::newRow("empty") << "" << CVSListingFormat::Undetected;
}

void CvsBrowserTests::Banners() {
    QFETCH(QString, version);
    QFETCH(CVSListingFormat, format);
    QCOMPARE(CVSListingParser::DetectFormat(version.toStdString()), format);
}

// Covers the ways a list of modules can arrive: plain names, a header in front, and several blocks
// with descriptions after the names.
void CvsBrowserTests::TopLevelListings_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("cvs 1.12") << "Aardvark\nCVSROOT\nmod\nother\n" << QStringList{"Aardvark", "mod", "other"};
    // The administrative folder is left out in lower case too, and the header line does not count
    // as a module.
    QTest::newRow("a header first") << "Listing module: `.'\ncvsroot\nmod\n" << QStringList{"mod"};
    // Of the second block, CVSROOT is dropped despite the text after it, the line starting with
    // '-' is passed over, and "src  the sources" is cut at the white space to src.
    QTest::newRow("a second block")
        << "cvs server: Listing module: '.'\nmod\n\nCVSROOT  x\n- skipped\nsrc  the sources\nlib\n"
        << QStringList{"mod", "src", "lib"};
    QTest::newRow("nothing") << "" << QStringList{};
}

void CvsBrowserTests::TopLevelListings() {
    QFETCH(QString, output);
    QFETCH(QStringList, names);
    // The result is compared unsorted, so the names must come in the order of the output.
    QCOMPARE(Shown(CVSListingParser::TopLevelNames(output.toStdString())), names);
}

// First form: cvs 1.12.13 as it writes (captured); second form: the other server family as its
// rules say (no such server runs here), with quotes ' and path lines that name no folder.
void CvsBrowserTests::FolderListings_data() {
    QTest::addColumn<CVSListingFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("parses");
    // Most folders appear twice, once as a D entry of the parent and once through their own path
    // line: "D/a////" gives /a, and so does "mod/a:". The module's own line, "mod:", gives
    // nothing. The duplicates belong to what the parser returns.
    QTest::newRow("first, recursive")
        << CVSListingFormat::FirstFormat << CapturedRecursive
        << QStringList{"/a", "/e", "/a", "/a/b", "/a/b", "/a/b/c", "/a/b/c", "/a/b/c/d", "/a/b/c/d", "/e"}
        << true;
    // Entries are relative to the folder in the header: D/b below mod/a becomes /a/b once the
    // module name is taken off. The header's folder itself is not reported.
    QTest::newRow("first, one level") << CVSListingFormat::FirstFormat
                                      << "cvs rls: Listing module: `mod/a'\n/a.txt/1.1/Thu Dec 31 20:18:42 "
                                         "2026//\nD/b////\n"
                                      << QStringList{"/a/b"} << true;
    // Each header switches the folder for the entries after it. mod/e holds just a file and adds
    // nothing, and the space in "x y" must survive.
    QTest::newRow("first, several folders")
        << CVSListingFormat::FirstFormat
        << "cvs rls: Listing module: `mod/a'\nD/b////\ncvs rls: Listing module: `mod/e'\n/e.txt/1.1//\n"
           "cvs rls: Listing module: `mod/x y'\nD/z////\n"
        << QStringList{"/a/b", "/x y/z"} << true;
    // The first form is read strictly: a line that fits none of its patterns fails the whole
    // listing.
    QTest::newRow("first, an unknown line")
        << CVSListingFormat::FirstFormat << "cvs rls: Listing module: `mod'\nsomething else\n"
        << QStringList{} << false;
    QTest::newRow("first, a folder entry without a name") << CVSListingFormat::FirstFormat << "D////\n"
                                                          << QStringList{} << false;
    // The second form passes over lines it does not know, and its path lines set the current
    // folder without reporting it. So /a comes once, from D/a under mod, and /a/b once, from D/b
    // under mod/a.
    QTest::newRow("second, recursive")
        << CVSListingFormat::SecondFormat
        << "cvs server: Listing module: 'mod'\nmod:\n/top.txt/1.1///\nD/a////\n\nmod/a:\nD/b////\nnoise the "
           "server adds\n\nmod/a/b:\n/b.txt/1.1///\n"
        << QStringList{"/a", "/a/b"} << true;
    QTest::newRow("second, several folders")
        << CVSListingFormat::SecondFormat
        << "cvs server: Listing module: 'mod/a'\nD/b////\ncvs server: Listing module: 'mod/e'\nD/f////\n"
        << QStringList{"/a/b", "/e/f"} << true;
    // Without a header there is no folder the entry could belong to, so the listing is refused.
    QTest::newRow("second, no header first") << CVSListingFormat::SecondFormat << "D/a////\n"
                                             << QStringList{} << false;
    // An unknown server gets the more tolerant reading: the stray last line does no harm.
    QTest::newRow("undetected, read by the second form")
        << CVSListingFormat::Undetected << "cvs server: Listing module: 'mod'\nD/a////\nwhatever\n"
        << QStringList{"/a"} << true;
}

// Feeds each text to the parser with "mod" as the module, whose name must be gone from the
// resulting paths.
void CvsBrowserTests::FolderListings() {
    QFETCH(CVSListingFormat, format);
    QFETCH(QString, text);
    QFETCH(QStringList, folders);
    QFETCH(bool, parses);
    std::vector<std::string> parsed;
    std::string error;
    QCOMPARE(CVSListingParser::Parse(format, text.toStdString(), "mod", parsed, error), parses);
    // The folder list is compared for readable texts alone, in order and with its duplicates. For
    // the others just the start of the error is checked, because the offending line may follow it.
    if (parses) {
        QCOMPARE(Shown(parsed), folders);
    } else {
        QVERIFY(QString::fromStdString(error).startsWith(CVSListingParser::UnreadableLine));
    }
}

// Supplies main with the application object that the widgets in these tests need. The moc output
// is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(CvsBrowserTests)
#include "CvsBrowserTests.moc"
