// The endpoint over a real stand-in store: the endpoint element, the log-on and its failures,
// every check-out path with exact bytes, cache paths, placeholder lines and re-connection.

#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "framework/IMigrationItemFactory.h"
#include "platform/core/Files.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace vantrel::converters::starteam {
namespace {

using testing::StarTeamTestStore;
namespace st = vantrel::starteam;

// Gives each test a store of its own built from one script, with helpers that make an item for a
// revision and check it out. Tests may delete files or inject failures freely, since nothing is
// shared between them.
class EndpointTest : public ::testing::Test {
protected:
    // The item ids are taken before a test changes the store. A test that later deletes
    // src/gone.txt, or puts another file at its path, can still ask for the original item.
    void SetUp() override {
        store.ApplyFile("checkouts.st");
        view = store.Build().FindView("Proj", "Proj");
        for (const char* path : {"src/empty.txt", "src/bin.dat", "src/café ü.txt", "src/gone.txt"})
            ids[path] = store.Build().ItemAt(view, path);
    }
    // The prompt is installed for the whole process, so it is removed here even when a test ends
    // before its own clean-up.
    void TearDown() override { core::UserPrompt::Install(nullptr); }

    // Derives the dotted revision from the view version: version 1 is "1.0" and version 2 is
    // "1.1". The path must be one that SetUp looked up, or ids.at throws. The default time stands
    // for a revision time that is not known.
    std::shared_ptr<StarTeamMigrationItem> ItemFor(const std::string& path, int viewVersion,
                                                   core::DateTime revisionTime = core::DateTime::MinValue()) {
        auto item = std::make_shared<StarTeamMigrationItem>(
            StarTeamTestStore::Address, "Proj", "Proj", "/" + path, "1." + std::to_string(viewVersion - 1),
            revisionTime, "cs", ids.at(path), viewVersion, false);
        return item;
    }
    // Checks one revision out through the endpoint; the bytes, or nullopt when it gave false.
    std::optional<std::string> CheckOut(StarTeamProvider& endpoint, const StarTeamMigrationItem& item) {
        // Each call writes to a new path, so bytes left by an earlier check-out cannot pass for
        // the result of this one.
        const std::string target = store.Folder() + "/out/" + std::to_string(++counter);
        if (!endpoint.PerformDownload(target, item.File(), item.Revision(), &item))
            return std::nullopt;
        return core::ReadFile(target);
    }

    StarTeamTestStore store;
    int view = 0;
    std::map<std::string, int> ids;
    // Numbers the output files of CheckOut within one test.
    int counter = 0;
};

TEST(StarTeamEndpointElementTest, ReadsTheElementFromSourceOrItsStarTeamChild) {
    // No port is among the shared fields, so the rows that add none show the default 49201, and
    // the one that appends 1234 shows it being read.
    const std::string fields = "<Server>st.example</Server><Project>P</Project><User>ann</User>"
                               "<Password>pw</Password><WorkingDirectory>/w</WorkingDirectory>"
                               "<DownloadCacheDirectory>/c</DownloadCacheDirectory>";
    struct Row {
        const char* What;
        std::string Xml;
        int Port;
    };
    const Row rows[] = {
        {"a StarTeam element inside Source", "<Source><StarTeam>" + fields + "</StarTeam></Source>", 49201},
        {"the fields in Source itself", "<Source>" + fields + "<Port>1234</Port></Source>", 1234},
        {"the StarTeam element alone", "<StarTeam>" + fields + "</StarTeam>", 49201},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        auto endpoint = StarTeamProvider::FromXml(row.Xml);
        EXPECT_EQ(endpoint->Server(), "st.example");
        EXPECT_EQ(endpoint->Port(), row.Port);
        EXPECT_EQ(endpoint->Project(), "P");
        EXPECT_EQ(endpoint->User(), "ann");
        EXPECT_EQ(endpoint->Password(), "pw");
        EXPECT_EQ(endpoint->WorkingDirectory(), "/w");
        EXPECT_EQ(endpoint->DownloadCacheDirectory(), "/c");
        // Writing the endpoint out and reading it again must lose nothing needed to connect,
        // whichever of the three forms it came from.
        auto again = StarTeamProvider::FromXml(endpoint->ToXml());
        EXPECT_EQ(again->Port(), row.Port);
        EXPECT_EQ(again->Password(), "pw");
    }
    // A port with a trailing letter, a port of zero and an element that is never closed are all
    // reported as the same exception type.
    for (const char* bad : {"<StarTeam><Port>12x</Port></StarTeam>", "<StarTeam><Port>0</Port></StarTeam>",
                            "<StarTeam><Server>a</Server>"})
        EXPECT_THROW(StarTeamProvider::FromXml(bad), toolkit::MigrationException) << bad;
}

TEST_F(EndpointTest, LogsOnWithPlainOrProtectedPasswordsAndNamesServerPortAndUserOnFailure) {
    const std::string keyPath = store.Folder() + "/key";
    ::setenv("XDG_CONFIG_HOME", (store.Folder() + "/config").c_str(), 1);
    auto plain = store.Endpoint("Proj");
    EXPECT_NO_THROW(plain->GetServer());
    EXPECT_TRUE(plain->GetServer().IsLoggedOn());

    // The protected form of the password must log on just as the plain one does.
    auto protectedPassword = store.Endpoint("Proj", "ann", core::ProtectSecret("ann-pw"));
    EXPECT_NO_THROW(protectedPassword->GetServer());

    struct Row {
        const char* What;
        std::string User, Password;
    };
    // The last value has the form of a protected password but cannot be decrypted; it has to fail
    // like a wrong password, with the same details in the message.
    const Row rows[] = {
        {"a refused password", "ann", "wrong-pw"},
        {"an unknown user", "nobody", "ann-pw"},
        {"a protected value that does not decrypt", "ann", "vp1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        auto endpoint = store.Endpoint("Proj", row.User, row.Password);
        try {
            endpoint->GetServer();
            FAIL() << "logged on";
        } catch (const toolkit::MigrationException& failure) {
            const std::string text = failure.what();
            EXPECT_NE(text.find("st-test:49201"), std::string::npos) << text;
            EXPECT_NE(text.find(row.User), std::string::npos) << text;
            // The message names the user but must not repeat the password, not even a protected
            // value that could not be decrypted.
            EXPECT_EQ(text.find(row.Password), std::string::npos) << text;
        }
        // A failed log-on leaves no server behind, so the endpoint does not count as connected.
        EXPECT_FALSE(endpoint->HasServer());
    }
    // A server name that was never registered fails at GetServer, which is where the connection is
    // made; setting the name alone reports nothing.
    auto unlisted = store.Endpoint("Proj");
    unlisted->SetServer("unlisted-server");
    EXPECT_THROW(unlisted->GetServer(), toolkit::MigrationException);
}

TEST_F(EndpointTest, ChecksOutEveryRevisionInTheViewWithItsExactBytes) {
    auto endpoint = store.Endpoint("Proj");
    struct Row {
        const char* Path;
        int ViewVersion;
        std::string Bytes;
    };
    // The binary content begins with a zero byte, so its length is given; without it the expected
    // string would be empty. The text with \r\n shows that line ends are not translated, and the
    // rows include revisions of no bytes at all.
    const Row rows[] = {
        {"src/empty.txt", 1, ""},         {"src/bin.dat", 1, std::string("\x00\xFF\x0D\x0A\x1A\x0D", 6)},
        {"src/café ü.txt", 1, "naïve\n"}, {"src/café ü.txt", 2, "second\r\nline"},
        {"src/café ü.txt", 3, ""},        {"src/gone.txt", 1, "doomed"},
        {"src/gone.txt", 2, "doomed 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Path) + " version " + std::to_string(row.ViewVersion));
        // CheckOut gives an optional, so an empty file and a failed check-out stay apart: ""
        // matches only a success with no bytes, never nullopt.
        EXPECT_EQ(CheckOut(*endpoint, *ItemFor(row.Path, row.ViewVersion)), row.Bytes);
    }
    // Through the framework's download: staged, then written to the local path.
    const std::string local = store.Folder() + "/local/café ü.txt";
    ASSERT_TRUE(endpoint->DownloadFile(local, "/src/café ü.txt", "1.1", ItemFor("src/café ü.txt", 2)));
    EXPECT_EQ(core::ReadFile(local), "second\r\nline");
}

TEST_F(EndpointTest, AServerErrorFallsBackToTheViewAtTheModifiedTimeThenASecondLater) {
    // Injected failures add up per item, so each row takes an item of its own.
    struct Row {
        const char* What;
        const char* Path;
        int Failures;
        std::optional<std::string> Bytes;
    };
    // Each attempt uses up one injected failure. With one failure the second attempt succeeds,
    // with two the third does, and with three none is left to succeed and the result is nullopt.
    const Row rows[] = {
        {"the check-out fails once: the view at the modified time", "src/bin.dat", 1,
         std::string("\x00\xFF\x0D\x0A\x1A\x0D", 6)},
        {"fails twice: one second later", "src/empty.txt", 2, ""},
        {"fails three times: false, without the retry", "src/gone.txt", 3, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // A new endpoint for each row keeps the connection of one row out of the next.
        auto endpoint = store.Endpoint("Proj");
        store.Build().Fail("check-out", ids.at(row.Path), row.Failures);
        EXPECT_EQ(CheckOut(*endpoint, *ItemFor(row.Path, 1)), row.Bytes);
    }
}

TEST_F(EndpointTest, AFileGoneFromItsViewIsFoundBeforeItsDeletionOrAfterItsRevisionTime) {
    // The new file takes the old path five minutes after the deletion, so a lookup by path in the
    // current view would give the wrong bytes. Only the item id, recorded in SetUp, still leads to
    // the deleted file.
    store.Apply("delete Proj:src/gone.txt at=2021-03-01T10:00:00Z\n"
                "add Proj:src/gone.txt \"a new item at the old path\" at=2021-03-01T10:05:00Z\n");
    // One second after this time is 09:08:01, well before the deletion at 10:00:00, so a view at
    // that moment still holds the second revision.
    const core::DateTime secondRevision = core::DateTime::ParseIso("2021-03-01T09:08:00Z");
    {
        SCOPED_TRACE("a readable recycle bin: one second before the deletion");
        auto endpoint = store.Endpoint("Proj");
        // The deletion time is read from the recycle bin, so the view used is the one at 09:59:59,
        // which knows both revisions.
        EXPECT_EQ(CheckOut(*endpoint, *ItemFor("src/gone.txt", 1)), "doomed");
        EXPECT_EQ(CheckOut(*endpoint, *ItemFor("src/gone.txt", 2)), "doomed 2");
    }
    {
        SCOPED_TRACE("no readable recycle bin: one second after the revision time");
        // Makes the recycle bin unreadable before the new endpoint connects, which leaves the
        // item's own revision time as the only clue.
        store.Build().Fail("recycle-bin");
        auto endpoint = store.Endpoint("Proj");
        EXPECT_EQ(CheckOut(*endpoint, *ItemFor("src/gone.txt", 2, secondRevision)), "doomed 2");
        SCOPED_TRACE("and without a revision time nothing to go by");
        EXPECT_FALSE(CheckOut(*endpoint, *ItemFor("src/gone.txt", 2)));
    }
}

TEST_F(EndpointTest, TwoFailedCheckOutsGiveFalseAndTheRetryWaitEndsAtOnceOnAbort) {
    auto item = ItemFor("src/bin.dat", 1);
    // No view has this name, so the first attempt and its retry both fail.
    item->SetView("no such view");
    auto endpoint = store.Endpoint("Proj");
    EXPECT_FALSE(CheckOut(*endpoint, *item));

    StarTeamVersionControlSession session;
    endpoint->AttachSession(&session);
    // The wait is an hour and the session is aborted before the check-out starts. A wait that did
    // not watch for the abort would hold the test up for that hour.
    endpoint->SetCheckoutRetryWait(std::chrono::hours(1));
    session.Abort();
    EXPECT_THROW(CheckOut(*endpoint, *item), toolkit::MigrationAbortedException);
    // The session is declared after the endpoint and so is destroyed first; without this the
    // endpoint would be left with a dangling pointer. EXPECT_THROW above does not leave the test,
    // so this line is reached even when that check fails.
    endpoint->AttachSession(nullptr);
}

TEST_F(EndpointTest, CachePathsKeepTheLongFormBelow260Utf16UnitsAndStayBelowTheCacheFolder) {
    auto endpoint = store.Endpoint("Proj");
    auto item = ItemFor("src/café ü.txt", 2);
    const std::string key = framework::CommonProvider::CacheKeyFor("/src/café ü.txt");
    endpoint->SetDownloadCacheDirectory("/c");
    // Measures the path under the shortest cache folder; the lengths tried below are reached by
    // padding that folder's name.
    const std::string base = endpoint->GetCacheFilePath(key, "1.1", item.get());
    const std::string name = key.substr(key.rfind('/') + 1);
    ASSERT_TRUE(core::EndsWith(base, "/1.1/" + name)) << base;
    // Lengths are counted in UTF-16 units, not bytes: é is one unit but two bytes in UTF-8.
    const std::size_t baseUnits = core::Utf16Length(base);
    for (std::size_t units : {259u, 260u}) {
        SCOPED_TRACE(units);
        // Pads the folder so that the long form comes to exactly the wanted length. If the path
        // under "/c" has 100 units, 259 needs 159 more. The base must be shorter than 259, as the
        // subtraction is unsigned.
        const std::string cache = "/c" + std::string(units - baseUnits, 'x');
        endpoint->SetDownloadCacheDirectory(cache);
        const std::string path = endpoint->GetCacheFilePath(key, "1.1", item.get());
        EXPECT_EQ(path.rfind(cache + "/", 0), 0u) << path;
        EXPECT_NE(path.find("st-test"), std::string::npos) << path;
        // At 259 units the long form with the file's name is kept. At 260 the path changes to a
        // short form that ends in the item id and the revision, yet still lies below the cache
        // folder and names the server.
        if (units == 259) {
            EXPECT_EQ(core::Utf16Length(path), 259u);
            EXPECT_TRUE(core::EndsWith(path, "/1.1/" + name)) << path;
        } else {
            EXPECT_TRUE(core::EndsWith(path, "/" + std::to_string(ids.at("src/café ü.txt")) + "/1.1"))
                << path;
        }
    }
    // Another server, port or project never shares an entry.
    endpoint->SetDownloadCacheDirectory("/c");
    // Key, revision and item stay the same, so only the project, and after it the port, can make
    // the path differ from the base.
    auto other = store.Endpoint("Other");
    other->SetDownloadCacheDirectory("/c");
    EXPECT_NE(other->GetCacheFilePath(key, "1.1", item.get()), base);
    other = store.Endpoint("Proj");
    other->SetDownloadCacheDirectory("/c");
    other->SetPort(1);
    EXPECT_NE(other->GetCacheFilePath(key, "1.1", item.get()), base);
    // A view name that tries to climb stays a single segment.
    item->SetView("../..");
    // Both checks are needed: a path can begin with /c/ and still leave the folder through a later
    // /../ segment.
    EXPECT_EQ(endpoint->GetCacheFilePath(key, "1.1", item.get()).rfind("/c/", 0), 0u);
    EXPECT_EQ(endpoint->GetCacheFilePath(key, "1.1", item.get()).find("/../"), std::string::npos);
}

TEST_F(EndpointTest, PlaceholderFilesCarryViewItemIdAndViewVersionAfterTheBaseLines) {
    auto endpoint = store.Endpoint("Proj");
    // With this on, DownloadFile writes lines that describe the revision in place of its content.
    // The last check goes through PerformDownload instead and gets the real bytes with the setting
    // still on.
    endpoint->SetUsePlaceHolders(true);
    framework::IMigrationItemFactory* factory = endpoint.get();
    auto made = factory->CreateMigrationItem("Proj", ids.at("src/bin.dat"), 1);
    const std::string local = store.Folder() + "/placeholder.dat";
    ASSERT_TRUE(endpoint->DownloadFile(local, "/src/bin.dat", "1.0", made));
    std::istringstream lines(core::ReadFile(local));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, framework::CommonProvider::PlaceHolderHeader);
    std::vector<std::pair<std::string, std::string>> pairs;
    while (std::getline(lines, line)) {
        // Splits at the first separator, so a value may contain the separator itself.
        const auto at = line.find(framework::CommonProvider::PlaceHolderSeparator);
        ASSERT_NE(at, std::string::npos) << line;
        pairs.emplace_back(line.substr(0, at), line.substr(at + 1));
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ServerPath", "/src/bin.dat"},
        {"Revision", "1.0"},
        {"View", "Proj"},
        {"ItemId", std::to_string(ids.at("src/bin.dat"))},
        {"ViewVersion", "1"}};
    // Comparing the whole list also fixes the order: the endpoint's own three lines come after the
    // base ones.
    EXPECT_EQ(pairs, expected);
    // The item the factory made checks out as it is.
    EXPECT_EQ(CheckOut(*endpoint, dynamic_cast<StarTeamMigrationItem&>(*made)),
              std::string("\x00\xFF\x0D\x0A\x1A\x0D", 6));
}

TEST_F(EndpointTest, ReconnectLogsOnAgainAndAsksAbortRetryIgnoreWhenItCannot) {
    auto endpoint = store.Endpoint("Proj");
    // Connects first, so that Reconnect replaces a live connection.
    endpoint->GetServer();
    endpoint->Reconnect();
    EXPECT_TRUE(endpoint->GetServer().IsLoggedOn());

    struct Row {
        const char* What;
        std::vector<core::PromptAnswer> Answers;
        bool Throws;
    };
    // The server goes on refusing within a row, so each Retry leads to one more question: "Retry,
    // then Ignore" asks twice. Only Abort turns the failure into an exception.
    const Row rows[] = {
        {"Abort", {core::PromptAnswer::Abort}, true},
        {"Ignore: no connection", {core::PromptAnswer::Ignore}, false},
        {"Retry, then Ignore", {core::PromptAnswer::Retry, core::PromptAnswer::Ignore}, false},
        {"Retry, then Abort", {core::PromptAnswer::Retry, core::PromptAnswer::Abort}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // From here on the registered server refuses connections, so the Reconnect below has to
        // ask.
        store.Register(st::Unreachable::Refused);
        auto prompt = std::make_shared<core::ScriptedUserPrompt>();
        for (auto answer : row.Answers)
            prompt->PushAnswer(answer);
        core::UserPrompt::Install(prompt);
        if (row.Throws) {
            try {
                endpoint->Reconnect();
                FAIL() << "no failure";
            } catch (const toolkit::MigrationException& failure) {
                EXPECT_NE(std::string(failure.what()).find("st-test:49201"), std::string::npos);
                // As at log-on, the message names server and port but not the password.
                EXPECT_EQ(std::string(failure.what()).find("ann-pw"), std::string::npos);
            }
        } else {
            EXPECT_NO_THROW(endpoint->Reconnect());
            // After Ignore the endpoint still gives a server object, only one that is not logged
            // on, and GetServer does not throw.
            EXPECT_FALSE(endpoint->GetServer().IsLoggedOn());
        }
        // As many questions as answers and none left over: the endpoint neither asked again after
        // the deciding answer nor stopped early.
        EXPECT_EQ(prompt->Asked().size(), row.Answers.size());
        EXPECT_EQ(prompt->Remaining(), 0u);
        // The server is made reachable and the prompt removed before this Reconnect, so it must
        // succeed with no one to ask, and the next row starts from a live connection.
        store.Register();
        core::UserPrompt::Install(nullptr);
        endpoint->Reconnect();
        EXPECT_TRUE(endpoint->GetServer().IsLoggedOn());
    }
}

} // namespace
} // namespace vantrel::converters::starteam

namespace vantrel::converters::starteam {
namespace {

TEST(StarTeamEndpointBadStoreTest, ACorruptStoreOrAMissingProjectIsAClearError) {
    testing::StarTeamTestStore store;
    store.ApplyFile("checkouts.st");
    {
        // The log-on itself works here; the missing project shows only when a view is looked up,
        // and the message must name it.
        auto endpoint = store.Endpoint("NoSuchProject");
        try {
            endpoint->FindView("Proj");
            FAIL() << "found a view";
        } catch (const toolkit::MigrationException& failure) {
            EXPECT_NE(std::string(failure.what()).find("NoSuchProject"), std::string::npos) << failure.what();
        }
    }
    // A second server whose store is no database.
    const std::string corrupt = store.Folder() + "/corrupt";
    // The folder has to exist before the file is written into it. The store is found, but its
    // content cannot be opened as a database.
    core::CreateDirectories(corrupt);
    core::WriteFileAtomically(corrupt + "/store.db", "this is no database");
    // Added to the registry file the test store uses, so an endpoint made by that store can reach
    // this server once its name is set.
    st::RegisterServer(st::RegistryEntry{"corrupt-server", 49201, corrupt, st::Unreachable::No, 0},
                       store.RegistryFile());
    auto endpoint = store.Endpoint("Proj");
    endpoint->SetServer("corrupt-server");
    try {
        endpoint->GetServer();
        FAIL() << "logged on to a corrupt store";
    } catch (const toolkit::MigrationException& failure) {
        // The failure of the database underneath must arrive as a MigrationException that tells
        // which server and port it concerns.
        EXPECT_NE(std::string(failure.what()).find("corrupt-server:49201"), std::string::npos)
            << failure.what();
    }
    // As with a refused log-on, no half-opened server stays with the endpoint.
    EXPECT_FALSE(endpoint->HasServer());
}

} // namespace
} // namespace vantrel::converters::starteam
