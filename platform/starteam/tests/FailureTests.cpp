// Every failure of the client: its exception type, code and a message naming what failed.
#include "platform/starteam/tests/TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace vantrel::starteam;
using namespace vantrel::starteam::testing;

namespace {

// Stands for the exception type that was caught, so that tables of expected failures can hold it
// as a plain value.
enum class Kind { Runtime, Logon, Server, NoSuchProperty };

struct Caught {
    Kind ExceptionKind;
    std::string Code;
    std::string Message;
};

// Runs the call and turns its exception into values to compare. Handlers are tried in order, so a
// derived type has to stay above its base or its kind would be lost. An exception of another type
// passes through and fails the test that called.
Caught Catch(const std::function<void()>& call) {
    try {
        call();
    } catch (const NoSuchPropertyException& e) {
        return {Kind::NoSuchProperty, e.Code(), e.what()};
    } catch (const SDKRuntimeException& e) {
        // Checked here so that every runtime failure caught through this helper also proves that
        // its inner exception carries the same code.
        EXPECT_EQ(e.InnerException().TypeName(), e.Code());
        return {Kind::Runtime, e.Code(), e.what()};
    } catch (const LogonException& e) {
        return {Kind::Logon, e.ErrorCode(), e.what()};
    } catch (const ServerException& e) {
        return {Kind::Server, e.ErrorCode(), e.what()};
    }
    // This failure does not stop the caller. The empty result that follows has Kind::Runtime, the
    // first enumerator, and an empty code, so a matching kind alone does not mean that something
    // was raised.
    ADD_FAILURE() << "nothing was raised";
    return {};
}

TEST(Connection, FailuresNameServerAndStore) {
    TestServer srv;
    // The table gives this user's right password, so the refusal can only come from the account
    // being disabled.
    srv.Build().AddUser({"off", "", "pw", false, true, true});
    // An empty arrange leaves the server as Register set it up. The text in mentions has to occur
    // somewhere in the message and need not be all of it.
    struct Row {
        const char* name;
        std::function<void(TestServer&)> arrange;
        std::string address, user, password;
        Kind kind;
        std::string code, mentions;
    } rows[] = {
        {"unlisted",
         {},
         "elsewhere",
         "admin",
         "secret",
         Kind::Runtime,
         ErrorCodes::ConnectionRefused,
         "elsewhere:49201"},
        {"refused", [](TestServer& s) { s.Register(Unreachable::Refused); }, TestServer::Address, "admin",
         "secret", Kind::Runtime, ErrorCodes::ConnectionRefused, "refused"},
        {"timed out", [](TestServer& s) { s.Register(Unreachable::Timeout); }, TestServer::Address, "admin",
         "secret", Kind::Runtime, ErrorCodes::ConnectionTimedOut, "timed out"},
        {"missing store",
         [](TestServer& s) {
             // The server is listed but its folder was never made, so the failure comes from
             // opening the store and not from looking up the address.
             RegisterServer({TestServer::Address, TestServer::Port, s.Folder() + "/nowhere"},
                            s.RegistryFile());
         },
         TestServer::Address, "admin", "secret", Kind::Runtime, ErrorCodes::StoreUnreadable, "nowhere"},
        {"corrupt store",
         [](TestServer& s) {
             // The folder has to exist first, as an ofstream creates none. The stream is a
             // temporary, so the file is written and closed before the server is registered.
             vantrel::core::CreateDirectories(s.Folder() + "/corrupt");
             std::ofstream(s.Folder() + "/corrupt/store.db") << "not a database";
             RegisterServer({TestServer::Address, TestServer::Port, s.Folder() + "/corrupt"},
                            s.RegistryFile());
         },
         TestServer::Address, "admin", "secret", Kind::Runtime, ErrorCodes::StoreUnreadable, "corrupt"},
        {"wrong password",
         {},
         TestServer::Address,
         "admin",
         "nope",
         Kind::Logon,
         ErrorCodes::LogonFailed,
         "admin"},
        {"unknown user",
         {},
         TestServer::Address,
         "zed",
         "secret",
         Kind::Logon,
         ErrorCodes::LogonFailed,
         "zed"},
        {"disabled",
         {},
         TestServer::Address,
         "off",
         "pw",
         Kind::Logon,
         ErrorCodes::AccountDisabled,
         "disabled"},
    };
    for (auto& row : rows) {
        // Undoes what the row before registered, so that rows do not depend on their order. It has
        // to run before arrange, which may replace the entry again.
        srv.Register();
        // Calling an empty std::function would throw bad_function_call.
        if (row.arrange)
            row.arrange(srv);
        Server server(row.address, TestServer::Port);
        auto caught = Catch([&] { server.LogOn(row.user, row.password); });
        EXPECT_EQ(caught.ExceptionKind, row.kind) << row.name;
        EXPECT_EQ(caught.Code, row.code) << row.name;
        EXPECT_NE(caught.Message.find(row.mentions), std::string::npos) << row.name << ": " << caught.Message;
        // The message must not give the password away. A new row needs a password that is not
        // empty, since an empty text is found in every message, and that is no part of the
        // expected wording.
        EXPECT_EQ(caught.Message.find(row.password), std::string::npos) << row.name;
        // A log-on refused after the server was reached must leave no half-open state, so both
        // flags are checked for every row.
        EXPECT_FALSE(server.IsLoggedOn()) << row.name;
        EXPECT_FALSE(server.IsConnected()) << row.name;
    }
}

TEST(Connection, HandlesOutliveDisconnectAndReadOnlyWhileLoggedOn) {
    TestServer srv;
    srv.Build().AddProject("P");
    Server server(TestServer::Address, TestServer::Port);
    EXPECT_EQ(server.LogOn("admin", "secret"), srv.Admin);
    auto view = ViewNamed(server, "P", "P");
    server.Disconnect();
    // The view was fetched while logged on, yet using it now raises: a handle goes through its
    // server's connection and does not answer from what it read before.
    auto caught = Catch([&] { view.Name(); });
    EXPECT_EQ(caught.Code, ErrorCodes::NotLoggedOn);
    EXPECT_NE(caught.Message.find("test-server:49201"), std::string::npos);
    server.LogOn("admin", "secret");
    // The same handle works again after the new log-on and need not be fetched anew.
    EXPECT_EQ(view.Name(), "P");
}

// A reconnect skips the key derivation for a password it verified, so each later log-on must
// still see a wrong password, a password changed in the store and a disabled account.
TEST(Connection, ALogOnAgainOnOneServerChecksTheStoreAsTheFirstDid) {
    TestServer srv;
    srv.Build().AddProject("P");
    Server server(TestServer::Address, TestServer::Port);
    EXPECT_EQ(server.LogOn("ann", "ann-pw"), srv.Ann);
    // Returns only the code. If the log-on is accepted, Catch records a failure and the code is
    // empty, so the comparison fails too.
    const auto refused = [&](const std::string& password) {
        return Catch([&] { server.LogOn("ann", password); }).Code;
    };
    // Differs from the right password only in the case of one letter, and comes right after a good
    // log-on, when a remembered password could wrongly be accepted.
    EXPECT_EQ(refused("Ann-pw"), ErrorCodes::LogonFailed);
    EXPECT_EQ(server.LogOn("ann", "ann-pw"), srv.Ann);
    const auto change = [&](const std::string& sql) {
        // Writes to the store past the client and the builder. The database is closed when the
        // lambda returns, so the change is in place before the next log-on.
        vantrel::core::SqliteDatabase db(srv.StoreFolder() + "/store.db", false);
        db.Execute(sql);
    };
    // Ann now has the administrator's password.
    change("UPDATE users SET salt = (SELECT salt FROM users WHERE id = " + std::to_string(srv.Admin) +
           "), hash = (SELECT hash FROM users WHERE id = " + std::to_string(srv.Admin) +
           ") WHERE id = " + std::to_string(srv.Ann));
    // This password was accepted twice above, but the stored hash is now another one, so what was
    // remembered must not count.
    EXPECT_EQ(refused("ann-pw"), ErrorCodes::LogonFailed);
    EXPECT_EQ(server.LogOn("ann", "secret"), srv.Ann);
    change("UPDATE users SET disabled = 1 WHERE id = " + std::to_string(srv.Ann));
    // The password is right this time, so the code names the disabled account and not a failed
    // log-on.
    EXPECT_EQ(refused("secret"), ErrorCodes::AccountDisabled);
    EXPECT_FALSE(server.IsLoggedOn());
}

// A log-on again keeps the connection and its caches only while the store is unchanged, so a
// revision committed since, or a store made anew in the same folder, is read after it.
TEST(Connection, ALogOnAgainReadsWhatChangedInTheStoreSince) {
    TestServer srv;
    const int main = srv.Build().AddProject("P");
    srv.Build().Add(main, "f", "one");
    Server server(TestServer::Address, TestServer::Port);
    server.LogOn("admin", "secret");
    // Looks up view, file and history afresh on each call, so the count shows what the current
    // connection reads and not what an older handle kept.
    const auto versions = [&] { return ItemAtPath(ViewNamed(server, "P", "P"), "f")->History().size(); };
    EXPECT_EQ(versions(), 1u);
    // Logs on again without disconnecting and with the store unchanged, the case in which
    // connection and caches may be kept.
    server.LogOn("admin", "secret");
    EXPECT_EQ(versions(), 1u);
    srv.Build().Edit(main, "f", "two");
    server.Disconnect();
    server.LogOn("admin", "secret");
    EXPECT_EQ(versions(), 2u);

    // A new store in the same folder: the old connection would still read the removed file.
    std::filesystem::remove_all(srv.StoreFolder());
    {
        // The block ends the builder's life before the client logs on again. Three revisions are
        // made because the old store had two, so a count of 3 can only come from the new one.
        auto again = StoreBuilder::Create(srv.StoreFolder());
        // The users went with the old folder, so the administrator has to be made again for the
        // log-on below to work.
        again.AddUser({"admin", "Ada Admin", "secret", true});
        const int fresh = again.AddProject("P");
        again.Add(fresh, "f", "one");
        again.Edit(fresh, "f", "two");
        again.Edit(fresh, "f", "three");
    }
    server.LogOn("admin", "secret");
    EXPECT_EQ(versions(), 3u);
}

TEST(Connection, DisconnectFromAnotherThreadCancelsADelayedLogOn) {
    TestServer srv;
    // The long delay keeps the log-on waiting, so the test ends soon only if Disconnect really
    // cuts it short.
    srv.Register(Unreachable::No, 60'000);
    Server server(TestServer::Address, TestServer::Port);
    Caught caught;
    std::thread logOn([&] { caught = Catch([&] { server.LogOn("admin", "secret"); }); });
    // Disconnect has to meet a log-on under way. Called before the thread has connected, it would
    // have nothing to cancel.
    while (!server.IsConnected())
        std::this_thread::yield();
    server.Disconnect();
    // The thread writes caught, so it may be read only after the join.
    logOn.join();
    EXPECT_EQ(caught.ExceptionKind, Kind::Runtime);
    EXPECT_EQ(caught.Code, ErrorCodes::Cancelled);
    EXPECT_FALSE(server.IsLoggedOn());
}

TEST(InjectedFailures, EachCallFailsAsOften) {
    struct Row {
        const char* call;
        std::function<void(Server&, const View&, const Item&)> run;
    } rows[] = {
        {"check-out", [](Server&, const View&,
                         const Item& f) { File(f).CheckoutByVersion("/tmp/never-written", 1, 3, 1, 0, 0); }},
        {"history", [](Server&, const View&, const Item& f) { f.History(); }},
        {"populate",
         [](Server&, const View& v, const Item&) { v.RootFolder().PopulateNow(TypeNames::FILE, {}, -1); }},
        {"recycle-bin", [](Server&, const View& v, const Item&) { v.RecycleBin().RootFolder(); }},
        {"labels", [](Server&, const View& v, const Item&) { v.Labels(); }},
        {"accounts", [](Server& s, const View&, const Item&) { s.Administration().FindUserAccount(1); }},
    };
    // Each row gets its own store and server, so a failure set for one call cannot reach another
    // row.
    for (const auto& row : rows) {
        TestServer srv;
        auto& b = srv.Build();
        int main = b.AddProject("P");
        b.Add(main, "f", "x");
        // With 0 and 1 the first such call fails and the next one passes, which the two runs of
        // the row below check.
        b.Fail(row.call, 0, 1);
        auto server = srv.LogOn();
        // These look-ups run outside Catch. If one of them made the call set to fail, the failure
        // would be raised here and the row's own run would find it used up.
        auto view = ViewNamed(*server, "P", "P");
        auto file = ItemAtPath(view, "f");
        auto caught = Catch([&] { row.run(*server, view, *file); });
        EXPECT_EQ(caught.ExceptionKind, Kind::Server) << row.call;
        EXPECT_EQ(caught.Code, ErrorCodes::Injected) << row.call;
        EXPECT_NE(caught.Message.find(row.call), std::string::npos) << caught.Message;
        EXPECT_NO_THROW(row.run(*server, view, *file)) << row.call << " fails once only";
    }
}

TEST(InjectedFailures, LogOnAndFeatures) {
    TestServer srv;
    // The failure is for one log-on, so the second attempt on the same Server object succeeds.
    srv.Build().Fail("log-on", 0, 1);
    srv.Build().SetFeature("HasDeletedItems", FeatureState::Failing);
    srv.Build().SetFeature("HasItemRevision", FeatureState::Off);
    Server server(TestServer::Address, TestServer::Port);
    auto caught = Catch([&] { server.LogOn("admin", "secret"); });
    EXPECT_EQ(caught.Code, ErrorCodes::Injected);
    server.LogOn("admin", "secret");
    // Getting the features does not raise; a failing one raises only when it is asked for.
    // HasShares was not set and counts as supported.
    auto features = server.SupportedFeatures();
    EXPECT_FALSE(features.HasItemRevision());
    EXPECT_EQ(Catch([&] { features.HasDeletedItems(); }).Code, ErrorCodes::Injected);
    EXPECT_TRUE(features.HasShares());
}

TEST(Properties, ANameTheTypeLacksRaisesNoSuchProperty) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    b.Add(main, "f", "x");
    // Takes a property away from the file type in this store, so asking for it must fail like
    // asking for one the type never had.
    b.DropProperty(TypeNames::FILE, PropertyNames::PATH_REVISION);
    auto server = srv.LogOn();
    auto view = ViewNamed(*server, "P", "P");
    auto file = ItemAtPath(view, "f");
    auto type = server->TypeForName(TypeNames::FILE);
    EXPECT_EQ(type.FindProperty(PropertyNames::FILE_NAME)->IsPrimaryDescriptor(), true);
    EXPECT_EQ(type.FindProperty(PropertyNames::DESCRIPTION)->IsDescriptor(), true);
    // FindProperty answers a missing name with an empty result, while Get in the table below
    // raises for it. The populate at the end accepts this same folder name in its list, so a
    // missing name is not refused there in every case.
    EXPECT_FALSE(type.FindProperty(PropertyNames::FOLDER_NAME));
    struct Row {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"folder property of a file", [&] { file->Get(PropertyNames::FOLDER_PATH); }},
        {"dropped property", [&] { file->Get(PropertyNames::PATH_REVISION); }},
        {"populate list",
         [&] { view.RootFolder().PopulateNow(TypeNames::FILE, {PropertyNames::PATH_REVISION}, -1); }},
    };
    for (const auto& row : rows) {
        auto caught = Catch(row.run);
        EXPECT_EQ(caught.ExceptionKind, Kind::NoSuchProperty) << row.name;
        EXPECT_EQ(caught.Code, ErrorCodes::NoSuchProperty) << row.name;
    }
    // The failed reads above leave the item usable. The value is 1 because the file was added once
    // and never edited.
    EXPECT_EQ(file->Get(PropertyNames::FILE_VIEW_VERSION).AsNumber(), 1);
    // File and folder descriptors in one populate of files, as a repository browser asks.
    EXPECT_NO_THROW(view.RootFolder().PopulateNow(TypeNames::FILE,
                                                  {PropertyNames::FILE_NAME, PropertyNames::DESCRIPTION,
                                                   PropertyNames::FOLDER_NAME, PropertyNames::DESCRIPTION},
                                                  -1));
}

TEST(Versions, APurgedRevisionIsMissingFromHistory) {
    TestServer srv;
    auto& b = srv.Build();
    int main = b.AddProject("P");
    b.Add(main, "f", "1");
    b.Edit(main, "f", "2");
    b.Edit(main, "f", "3");
    // Removes the middle one of three revisions. The others keep their numbers, so the history
    // reads 3, 1, newest first, and is not renumbered to 2, 1.
    b.PurgeRevision(main, "f", 2);
    auto server = srv.LogOn();
    auto file = ItemAtPath(ViewNamed(*server, "P", "P"), "f");
    auto history = file->History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].ViewVersion(), 3);
    EXPECT_EQ(history[1].ViewVersion(), 1);
    // Version 2 lies between two that exist, so a test of the range alone would not catch it.
    auto caught = Catch([&] { file->GetFromHistoryByVersion(2); });
    EXPECT_EQ(caught.Code, ErrorCodes::NoSuchVersion);
    EXPECT_NE(caught.Message.find("version 2"), std::string::npos) << caught.Message;
}

} // namespace

namespace {

TEST(NetMonitor, LogsEachRequestWithoutThePassword) {
    TestServer srv;
    srv.Build().AddProject("P");
    auto log = srv.Folder() + "/requests.log";
    // The monitor is switched on for the whole class and not for one server, so it has to be on
    // before the log-on to record it.
    vantrel::starteam::NetMonitor::OnFile(log);
    {
        // The block releases the server before the monitor is switched off, so the log is complete
        // when it is read.
        auto server = srv.LogOn("admin", "secret");
        ViewNamed(*server, "P", "P").RootFolder().PopulateNow(TypeNames::FILE, {}, -1);
    }
    vantrel::starteam::NetMonitor::Off();
    auto text = vantrel::core::ReadFile(log);
    EXPECT_NE(text.find("\tLogOn\ttest-server:49201 admin\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tProjects\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\tPopulateNow\titem "), std::string::npos) << text;
    // Searches the whole log and not just the log-on line, so the password may not turn up in a
    // later request either.
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

} // namespace

namespace {

TEST(Store, AStoreThatBreaksUnderAReaderIsUnreadable) {
    TestServer srv;
    int main = srv.Build().AddProject("P");
    srv.Build().Add(main, "f", "x");
    auto server = srv.LogOn();
    auto file = ItemAtPath(ViewNamed(*server, "P", "P"), "f");
    {
        // Changes the store while the server has it open and after the file was looked up, so the
        // failure falls on the read below and not on the log-on.
        vantrel::core::SqliteDatabase db(srv.StoreFolder() + "/store.db", false);
        db.Execute("DROP TABLE locations");
    }
    // Needs the dropped table. The database error has to arrive as the client's own exception,
    // with the store's folder in its message.
    auto caught = Catch([&] { file->ItemRevisions(); });
    EXPECT_EQ(caught.ExceptionKind, Kind::Runtime);
    EXPECT_EQ(caught.Code, ErrorCodes::StoreUnreadable);
    EXPECT_NE(caught.Message.find(srv.StoreFolder()), std::string::npos) << caught.Message;
}

} // namespace
