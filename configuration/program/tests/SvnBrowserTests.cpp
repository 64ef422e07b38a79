// The Subversion repository browser over real repositories, by file:// and through svnserve on
// 127.0.0.1 with a password: the rewrite of a typed URL to the root, the user-name question, the
// tree level by level, the credential rule, the URL checks, the history walk and its Cancel.
#include "configuration/program/subversion/SVNConnectionPage.h"
#include "configuration/program/subversion/SVNRepositoryBrowser.h"
#include "configuration/program/subversion/SVNSessionSettings.h"
#include "platform/core/Files.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/svn/testing/StallingProxy.h"
#include "platform/svn/testing/SvnTestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace vantrel;
using namespace vantrel::setwright;
using svn::test::DumpWriter;

namespace {

using Build = void (*)(DumpWriter&);

std::string DumpFile(const QTemporaryDir& folder, const std::string& name, Build build) {
    DumpWriter dump;
    build(dump);
    const std::string path = folder.path().toStdString() + "/" + name + ".dump";
    core::WriteFileAtomically(path, dump.Text());
    return path;
}

void Rev(DumpWriter& dump, int number) {
    dump.Revision(number, "alice", DumpWriter::DateOf(number), "r" + std::to_string(number));
}

// trunk/d/e, branches/b1, tags/v1: the layout the tree and connection cases browse.
void Layout(DumpWriter& dump) {
    Rev(dump, 1);
    for (const char* folder : {"trunk", "trunk/d", "trunk/d/e", "trunk/k", "branches", "tags"}) {
        dump.AddDir(folder);
    }
    dump.AddFile("trunk/a.txt", "a\n");
    Rev(dump, 2);
    dump.Copy("branches/b1", "trunk", 1);
    dump.Copy("tags/v1", "trunk", 1);
}

// A branch made outside the branches folder, moved in, then renamed; and a later one.
void MovedBranch(DumpWriter& dump) {
    Rev(dump, 1);
    dump.AddDir("trunk");
    dump.AddDir("branches");
    dump.AddDir("work");
    dump.AddFile("trunk/a.txt", "a\n");
    Rev(dump, 2);
    dump.Copy("work/b1", "trunk", 1);
    Rev(dump, 3);
    dump.Copy("branches/b1", "work/b1", 2);
    dump.Delete("work/b1");
    Rev(dump, 4);
    dump.Copy("branches/b2", "branches/b1", 3);
    dump.Delete("branches/b1");
    Rev(dump, 5);
    dump.Copy("branches/b3", "trunk", 4);
}

// The branches folder reached a new place with its parent; children made before and after.
void CopiedWithParent(DumpWriter& dump) {
    Rev(dump, 1);
    dump.AddDir("proj");
    dump.AddDir("proj/branches");
    dump.AddDir("proj/branches/old");
    Rev(dump, 2);
    dump.AddDir("proj/branches/older");
    Rev(dump, 3);
    dump.Copy("proj2", "proj", 2);
    Rev(dump, 4);
    dump.AddDir("proj2/branches/new");
}

// Copied from a revision before its source was deleted: the old path is gone in between.
void CopyFromDeleted(DumpWriter& dump) {
    Rev(dump, 1);
    dump.AddDir("old");
    dump.AddDir("old/branches");
    dump.AddDir("old/branches/x1");
    Rev(dump, 2);
    dump.AddDir("other");
    Rev(dump, 3);
    dump.Delete("old");
    Rev(dump, 4);
    dump.Copy("new", "old", 1);
}

// The folder itself was moved: its children from before the move are found at both places.
void FolderMoved(DumpWriter& dump) {
    Rev(dump, 1);
    dump.AddDir("br");
    dump.AddDir("br/a");
    Rev(dump, 2);
    dump.Copy("branches", "br", 1);
    dump.Delete("br");
    Rev(dump, 3);
    dump.AddDir("branches/b");
}

// Thirty revisions that each add a branch, for a walk that takes several batches.
void ManyBranches(DumpWriter& dump) {
    Rev(dump, 1);
    dump.AddDir("branches");
    for (int revision = 2; revision <= 31; ++revision) {
        Rev(dump, revision);
        dump.AddDir("branches/b" + std::to_string(revision));
    }
}

QStringList Listed(const std::vector<std::string>& paths) {
    QStringList list;
    for (const auto& path : paths) {
        list << QString::fromStdString(path);
    }
    return list;
}

struct Browsing {
    std::shared_ptr<SVNConnectionFields> Fields = std::make_shared<SVNConnectionFields>();
    std::shared_ptr<SVNRepositoryBrowser> Browser = std::make_shared<SVNRepositoryBrowser>(Fields);

    Browsing(const std::string& url, const std::string& user = {}, const std::string& password = {}) {
        Fields->Set({url, user, password});
    }
};

} // namespace

class SvnBrowserTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void TypedUrlBecomesTheRoot_data();
    void TypedUrlBecomesTheRoot();
    void RewriteReachesThePageAndKeepsScannedPaths();
    void UserNameQuestionComesOncePerUrl();
    void TreeLoadsLevelByLevel();
    void WrongPasswordIsOfferedOnceAndTheRightOneKeepsWorking();
    void BadUrlsAreNamed_data();
    void BadUrlsAreNamed();
    void HistoryWalk_data();
    void HistoryWalk();
    void CancelledWalkReturnsWhatItFound();

private:
    std::string Dump(const std::string& name) const;

    QTemporaryDir m_folder;
    std::unique_ptr<svn::test::TestRepository> m_layout;
    std::unique_ptr<svn::test::SvnServer> m_server;
    std::shared_ptr<core::ScriptedUserPrompt> m_prompt;
};

void SvnBrowserTests::initTestCase() {
    m_layout = std::make_unique<svn::test::TestRepository>(DumpFile(m_folder, "layout", Layout));
    m_layout->WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
    m_server = std::make_unique<svn::test::SvnServer>(*m_layout);
}

void SvnBrowserTests::cleanupTestCase() {
    m_server.reset();
    m_layout.reset();
    core::UserPrompt::Install(nullptr);
}

void SvnBrowserTests::init() {
    m_prompt = std::make_shared<core::ScriptedUserPrompt>();
    core::UserPrompt::Install(m_prompt);
}

void SvnBrowserTests::TypedUrlBecomesTheRoot_data() {
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("below");
    QTest::newRow("file, below the root") << false << "/trunk/d";
    QTest::newRow("file, the root with a trailing slash") << false << "/";
    QTest::newRow("svnserve, below the root") << true << "/trunk/d/e";
    QTest::newRow("svnserve, the root with a trailing slash") << true << "/";
    QTest::newRow("svnserve, the root") << true << "";
}

void SvnBrowserTests::TypedUrlBecomesTheRoot() {
    QFETCH(bool, served);
    QFETCH(QString, below);
    const std::string root = served ? m_server->Url() : m_layout->FileUrl();
    Browsing browsing(root + below.toStdString(), served ? "alice" : "", served ? "secret" : "");
    std::vector<std::string> rewritten;
    browsing.Fields->SetRewriteHandler([&](const std::string& url) { rewritten.push_back(url); });
    QVERIFY2(browsing.Browser->Connect(), browsing.Browser->ErrorMessage().c_str());
    QCOMPARE(browsing.Browser->RepositoryUrl(), root);
    QCOMPARE(browsing.Fields->Get().Repository, root);
    QCOMPARE(rewritten.size(), std::size_t(below.isEmpty() ? 0 : 1));
    // Connected again, the root stays and nothing is rewritten twice.
    QVERIFY(browsing.Browser->Connect());
    QCOMPARE(rewritten.size(), std::size_t(below.isEmpty() ? 0 : 1));
    const auto tree = browsing.Browser->FindItem("", "");
    QVERIFY(tree);
    QCOMPARE(QString::fromStdString(tree->Name), QStringLiteral("repo"));
    QVERIFY(m_prompt->Asked().empty());
}

void SvnBrowserTests::RewriteReachesThePageAndKeepsScannedPaths() {
    SVNConnectionPage page;
    auto settings = std::make_shared<SVNSessionSettings>();
    page.SetSettings(settings);
    page.show();
    QTest::keyClicks(page.RepositoryBox(), QString::fromStdString(m_server->Url() + "/trunk/d/"));
    QTest::keyClicks(page.UserBox(), "alice");
    QTest::keyClicks(page.PasswordBox(), "secret");
    settings->SetScannedPaths(std::string("/branches"));
    SVNRepositoryBrowser browser(page.Fields());
    bool connected = false;
    std::thread worker([&] { connected = browser.Connect(); });
    worker.join();
    QVERIFY2(connected, browser.ErrorMessage().c_str());
    QTRY_COMPARE(page.RepositoryBox()->text(), QString::fromStdString(m_server->Url()));
    // The rewrite is no edit of the user's: the scanned folders stay.
    QCOMPARE(settings->ScannedPaths().value_or(""), std::string("/branches"));
    QCOMPARE(page.Fields()->Get().Repository, m_server->Url());
}

void SvnBrowserTests::UserNameQuestionComesOncePerUrl() {
    // Yes: the repository needs a user, so Connect stops and says so, now and next time, asked once.
    m_prompt->PushAnswer(core::PromptAnswer::Yes);
    Browsing needs(m_server->Url());
    QVERIFY(!needs.Browser->Connect());
    QCOMPARE(needs.Browser->ErrorMessage(), std::string(SVNRepositoryBrowser::UserNeededMessage));
    QVERIFY(!needs.Browser->Connect());
    QCOMPARE(m_prompt->Asked().size(), std::size_t(1));
    QVERIFY(m_prompt->Asked()[0].Text.find(m_server->Url()) != std::string::npos);

    // No: it browses without a user, and the server's refusal is named as one.
    m_prompt->PushAnswer(core::PromptAnswer::No);
    Browsing anonymous(m_server->Url() + "/trunk");
    QVERIFY(anonymous.Browser->Connect() == false);
    QCOMPARE(anonymous.Browser->ErrorMessage(), std::string(SVNRepositoryBrowser::AuthenticationMessage));
    QCOMPARE(m_prompt->Asked().size(), std::size_t(2));

    // file:// never needs one.
    Browsing local(m_layout->FileUrl());
    QVERIFY(local.Browser->Connect());
    QCOMPARE(m_prompt->Asked().size(), std::size_t(2));
}

void SvnBrowserTests::TreeLoadsLevelByLevel() {
    Browsing browsing(m_server->Url(), "alice", "secret");
    auto& browser = *browsing.Browser;
    const auto top = browser.FindItem("", "");
    QVERIFY2(top, browser.ErrorMessage().c_str());
    QCOMPARE(QString::fromStdString(top->FullPath), QStringLiteral("/"));
    QStringList names;
    for (const auto& child : top->Children) {
        names << QString::fromStdString(child->FullPath);
        QVERIFY(!child->ChildrenLoaded);
    }
    QCOMPARE(names, QStringList({"/branches", "/tags", "/trunk"}));

    const auto trunk = browser.FindItem("", "/trunk");
    QVERIFY(trunk);
    QCOMPARE(QString::fromStdString(browser.GetItemPath(*trunk)), QStringLiteral("/trunk"));
    QVERIFY(trunk->ChildrenLoaded);
    QStringList below;
    for (const auto& child : trunk->Children) {
        below << QString::fromStdString(child->FullPath);
    }
    QCOMPARE(below.join(","), QStringLiteral("/trunk/d,/trunk/k")); // files are no folders

    // Down to a target path: every level on the way is listed, the target found.
    Browsing fresh(m_layout->FileUrl());
    const auto tree = fresh.Browser->FindItem("", "", std::string("/trunk/d/e"));
    QVERIFY(tree);
    const auto e = fresh.Browser->FindChild(tree, "/trunk/d/e");
    QCOMPARE(QString::fromStdString(e->FullPath), QStringLiteral("/trunk/d/e"));
    const auto missing = fresh.Browser->FindChild(tree, "/trunk/nothing");
    QCOMPARE(QString::fromStdString(missing->FullPath), QStringLiteral("/trunk"));
}

void SvnBrowserTests::WrongPasswordIsOfferedOnceAndTheRightOneKeepsWorking() {
    Browsing browsing(m_server->Url(), "alice", "wrong");
    auto& browser = *browsing.Browser;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QVERIFY(!browser.Connect());
        QCOMPARE(browser.ErrorMessage(), std::string(SVNRepositoryBrowser::AuthenticationMessage));
    }
    QVERIFY(browser.ErrorMessage().find("wrong") == std::string::npos);

    browsing.Fields->Set({m_server->Url(), "alice", "secret"});
    QVERIFY2(browser.Connect(), browser.ErrorMessage().c_str());
    // A dozen reconnections: each typed URL below the root makes a new connection.
    for (int round = 0; round < 12; ++round) {
        browsing.Fields->Set({m_server->Url() + (round % 2 ? "/trunk" : "/tags"), "alice", "secret"});
        QVERIFY2(browser.Connect(), browser.ErrorMessage().c_str());
        QVERIFY2(browser.FindItem("", "/trunk"), browser.ErrorMessage().c_str());
    }
}

void SvnBrowserTests::BadUrlsAreNamed_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    const QString invalid = QString(SVNRepositoryBrowser::InvalidUrlMessage).section('{', 0, 0);
    QTest::newRow("empty") << "" << SVNRepositoryBrowser::EmptyUrlMessage;
    QTest::newRow("blank only") << "   " << SVNRepositoryBrowser::EmptyUrlMessage;
    QTest::newRow("no scheme") << "127.0.0.1/repo" << invalid;
    QTest::newRow("another scheme") << "ftp://127.0.0.1/repo" << invalid;
    QTest::newRow("a blank inside") << "svn://127.0.0.1/my repo" << invalid;
    QTest::newRow("a control character") << "svn://127.0.0.1/re\tpo" << invalid;
    QTest::newRow("a host like an option") << "svn+ssh://-oProxyCommand=touch/repo" << invalid;
    QTest::newRow("no host") << "svn:///repo" << invalid;
    QTest::newRow("a password in the URL")
        << "svn://alice:secret@127.0.0.1/repo" << SVNRepositoryBrowser::PasswordInUrlMessage;
    QTest::newRow("a missing repository")
        << "file:///nonexistent/repository" << SVNRepositoryBrowser::RepositoryIOMessage;
    QTest::newRow("nobody listening")
        << "svn://127.0.0.1:1/repo" << SVNRepositoryBrowser::RepositoryIOMessage;
}

void SvnBrowserTests::BadUrlsAreNamed() {
    QFETCH(QString, url);
    QFETCH(QString, message);
    Browsing browsing(SVNConnectionFields::CleanRepository(url.toStdString()), "alice", "secret");
    QVERIFY(!browsing.Browser->Connect());
    const QString shown = QString::fromStdString(browsing.Browser->ErrorMessage());
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    QVERIFY(!shown.contains("secret"));
    QVERIFY(!browsing.Browser->IsBusy());
}

void SvnBrowserTests::HistoryWalk_data() {
    QTest::addColumn<QString>("dump");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("batch");
    QTest::addColumn<QStringList>("expected");
    const QStringList moved{"/branches/b1", "/branches/b2", "/branches/b3"};
    QTest::newRow("a branch made elsewhere, moved in and renamed: both names")
        << "moved"
        << "/branches" << 0 << 0 << 250 << moved;
    QTest::newRow("the same in batches of one") << "moved"
                                                << "/branches/" << 0 << 0 << 1 << moved;
    QTest::newRow("up to an end") << "moved"
                                  << "branches" << 0 << 3 << 250 << QStringList{"/branches/b1"};
    QTest::newRow("from a start") << "moved"
                                  << "/branches" << 5 << 0 << 250 << QStringList{"/branches/b3"};
    QTest::newRow("an end above the newest revision") << "moved"
                                                      << "/branches" << 0 << 999 << 250 << moved;
    QTest::newRow("a start above the end") << "moved"
                                           << "/branches" << 4 << 2 << 250 << QStringList{};
    const QStringList parent{"/proj/branches/old", "/proj/branches/older", "/proj2/branches/new",
                             "/proj2/branches/old", "/proj2/branches/older"};
    QTest::newRow("copied with its parent") << "parent"
                                            << "/proj2/branches" << 0 << 0 << 250 << parent;
    QTest::newRow("copied with its parent, batches of one") << "parent"
                                                            << "/proj2/branches" << 0 << 0 << 1 << parent;
    const QStringList deleted{"/new/branches/x1", "/old/branches/x1"};
    QTest::newRow("a copy from a path deleted since") << "deleted"
                                                      << "/new/branches" << 0 << 0 << 250 << deleted;
    // The copy ends the batch: the walk goes on at the copy's source, not at the revision before it.
    QTest::newRow("a copy from a path deleted since, batches of one")
        << "deleted"
        << "/new/branches" << 0 << 0 << 1 << deleted;
    QTest::newRow("the folder itself moved")
        << "folder"
        << "/branches" << 0 << 0 << 1 << QStringList{"/br/a", "/branches/a", "/branches/b"};
}

std::string SvnBrowserTests::Dump(const std::string& name) const {
    static const std::map<std::string, Build> dumps = {{"moved", MovedBranch},
                                                       {"parent", CopiedWithParent},
                                                       {"deleted", CopyFromDeleted},
                                                       {"folder", FolderMoved}};
    return DumpFile(m_folder, name, dumps.at(name));
}

void SvnBrowserTests::HistoryWalk() {
    QFETCH(QString, dump);
    QFETCH(QString, path);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, batch);
    QFETCH(QStringList, expected);
    svn::test::TestRepository repository(Dump(dump.toStdString()));
    Browsing browsing(repository.FileUrl());
    browsing.Browser->SetLogBatchSize(batch);
    std::vector<std::int64_t> reached;
    const auto found = browsing.Browser->GetHistoricalChildrenFolders(
        path.toStdString(), start, end,
        [&](std::int64_t revision, const std::vector<std::string>&) { reached.push_back(revision); });
    QVERIFY2(found, browsing.Browser->ErrorMessage().c_str());
    QCOMPARE(Listed(*found), expected);
    QVERIFY(!browsing.Browser->IsBusy());
    QVERIFY(std::is_sorted(reached.rbegin(), reached.rend()));

    // A folder that never existed is an error that names it.
    const auto none = browsing.Browser->GetHistoricalChildrenFolders("/nothing", 0, 0, {});
    QVERIFY(!none);
    QVERIFY(browsing.Browser->ErrorMessage().find("/nothing") != std::string::npos);
}

void SvnBrowserTests::CancelledWalkReturnsWhatItFound() {
    svn::test::TestRepository repository(DumpFile(m_folder, "many", ManyBranches));
    repository.WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
    svn::test::SvnServer server(repository);
    svn::test::StallingProxy proxy(server.Port());
    std::string url = server.Url();
    url.replace(url.rfind(':') + 1, std::to_string(server.Port()).size(), std::to_string(proxy.Port()));
    Browsing browsing(url, "alice", "secret");
    browsing.Browser->SetLogBatchSize(5);
    std::atomic<int> batches{0};
    std::optional<std::vector<std::string>> found;
    std::thread walk([&] {
        found = browsing.Browser->GetHistoricalChildrenFolders(
            "/branches", 0, 0, [&](std::int64_t, const std::vector<std::string>&) {
                // The server goes silent after the first batch: the next request hangs.
                proxy.StallEveryConnection();
                ++batches;
            });
    });
    QTRY_VERIFY(batches.load() >= 1);
    QTest::qWait(200);
    QVERIFY(browsing.Browser->IsBusy());
    browsing.Browser->Cancel();
    // The request in flight is interrupted: the walk ends without the server ever answering.
    const bool ended = QTest::qWaitFor([&] { return !browsing.Browser->IsBusy(); }, 10000);
    if (!ended) {
        proxy.Release();
    }
    walk.join();
    QVERIFY(ended);
    proxy.Release();
    // The abandoned request ends by itself once the server answers.
    QTRY_COMPARE_WITH_TIMEOUT(browsing.Browser->RunningRequests(), 0, 10000);
    QCOMPARE(batches.load(), 1);
    QVERIFY(found);
    QCOMPARE(Listed(*found), QStringList({"/branches/b27", "/branches/b28", "/branches/b29", "/branches/b30",
                                          "/branches/b31"}));
}

QTEST_MAIN(SvnBrowserTests)
#include "SvnBrowserTests.moc"
