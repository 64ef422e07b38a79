// The fixture language and the ststore program.
#include "platform/core/Process.h"
#include "platform/starteam/FixtureScript.h"
#include "platform/starteam/tests/TestServer.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::starteam;
using namespace vantrel::starteam::testing;

namespace {

// The folder comes from a macro set by the build, so the tests do not depend on the directory they
// are started in.
const std::string Fixtures = std::string(VANTREL_TEST_DIR) + "/fixtures/";

// What one run of the program left: its exit status and both output streams, kept apart so that
// errors can be told from results.
struct Output {
    int Status;
    std::string Out;
    std::string Err;
};

// Runs the built program as a process of its own. Its path goes in as the first argument, with the
// caller's after it. The registry variable is set only when a path is given.
Output Ststore(std::vector<std::string> arguments, const std::string& registry = {}) {
    core::ProcessOptions options;
    options.Arguments.push_back(std::string(VANTREL_BINARY_DIR) + "/bin/ststore");
    options.Arguments.insert(options.Arguments.end(), arguments.begin(), arguments.end());
    if (!registry.empty())
        options.Environment["VANTREL_STARTEAM_REGISTRY"] = registry;
    auto result = core::RunProcess(options);
    return {result.ExitCode, result.Stdout, result.Stderr};
}

TEST(FixtureScript, AWholeHistoryReadsBackThroughTheClient) {
    core::TemporaryFolder folder;
    auto dir = folder.Path() + "/store";
    auto builder = StoreBuilder::Create(dir);
    FixtureScript(builder).ApplyFile(Fixtures + "release-history.st");
    // RegisterServer and Server get no registry path below, so the variable has to be set before
    // them. The final 1 replaces a value that is already there.
    setenv("VANTREL_STARTEAM_REGISTRY", (folder.Path() + "/registry").c_str(), 1);
    RegisterServer({"shop-server", 49201, dir});
    // Written in another case than the registered "shop-server", so the match of addresses must
    // ignore case.
    Server server("SHOP-server", 49201);
    server.LogOn("bob", "bob-pw");
    EXPECT_EQ(server.ServerBuild(), "11.0.0.74");
    auto release = ViewNamed(server, "Shop", "Release");
    auto main = ItemAtPath(release, "src/main.c");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->DotNotation(), "1.1.1.0");
    EXPECT_EQ(main->Comment(), "Release fix");
    auto hotfix = ViewNamed(server, "Shop", "Hotfix");
    // Hotfix stands on a label, so its main.c stays at 1.1 and it still shows the logo, whatever
    // Shop changed afterwards.
    EXPECT_TRUE(hotfix.BaseConfiguration().IsLabelBased());
    EXPECT_EQ(ItemAtPath(hotfix, "src/main.c")->DotNotation(), "1.1");
    EXPECT_TRUE(ItemAtPath(hotfix, "src/logo.png")); // the beta still had it
    auto shop = ViewNamed(server, "Shop", "Shop");
    EXPECT_TRUE(ItemAtPath(shop, "docs/README"));
    EXPECT_FALSE(ItemAtPath(shop, "docs/logo.png"));
    auto big = ItemAtPath(shop, "src/big.bin");
    ASSERT_TRUE(big);
    EXPECT_EQ(File(*big).Size(), 70000);
    EXPECT_EQ(server.GetUser(big->ModifiedBy()).Name(), ""); // by=#99: no user record
    EXPECT_TRUE(ViewNamed(server, "Shop", "Mirror").IsBranchNone());
    // Taken by position, so the fixture must keep this label second in the view.
    auto picked = shop.Labels()[1];
    EXPECT_TRUE(picked.IsRevisionLabel());
    EXPECT_EQ(ItemAtPath(shop, "src/main.c")->GetFromHistoryByLabelID(picked.ID())->DotNotation(), "1.1");
}

TEST(FixtureScript, ABadLineNamesFileAndLineAndAppliesNothing) {
    // The line is the one expected to fail, and message is a part of the error's text. "A.TXT"
    // collides with the a.txt of the base script because names are compared without regard to
    // case. The pinned row brings two lines, of which the second fails.
    struct Row {
        const char* name;
        const char* line;
        const char* message;
    } rows[] = {
        {"unknown command", "frobnicate x", "unknown command 'frobnicate'"},
        {"missing path", "edit Shop:nope.txt \"x\"", "has no item at 'nope.txt'"},
        {"time before the last", "add Shop:b \"x\" at=2000-01-01T00:00:00Z",
         "dated before the previous change"},
        {"bad name", "add Shop:bad?name \"x\"", "holds the character '?'"},
        {"duplicate name", "add Shop:A.TXT \"x\"", "already holds an item named 'A.TXT'"},
        {"trailing dot", "mkdir Shop:dir.", "ends with a blank or a dot"},
        {"unclosed quote", "add Shop:c \"x", "a quoted text is not closed"},
        {"bad hex", "add Shop:c hex:zz", "no hex digit"},
        {"unknown view", "add Other:c \"x\"", "no view named 'Other'"},
        {"unknown user", "add Shop:c \"x\" by=nobody", "no user 'nobody'"},
        {"unknown label", "attach Nope Shop:a.txt", "no label 'Nope'"},
        {"unknown failing call", "fail explode", "no call that can fail"},
        {"bad feature state", "feature HasShares maybe", "on, off or failing"},
        {"pinned copy edit",
         "view Old parent=Shop kind=reference time=2020-01-01T00:00:01Z\nedit Old:a.txt \"y\"", "pinned"},
    };
    for (const auto& row : rows) {
        // A new store for each row, so that what one row leaves behind cannot decide the next.
        core::TemporaryFolder folder;
        auto builder = StoreBuilder::Create(folder.Path() + "/store");
        FixtureScript(builder).Apply("user admin password=pw admin\nproject Shop\nadd Shop:a.txt \"one\"\n",
                                     "base.st");
        // A valid line goes first, so a change has already been made when the bad line is reached
        // and there is something to take back.
        std::string script = std::string("mkdir Shop:fresh\n") + row.line + "\n";
        try {
            FixtureScript(builder).Apply(script, "case.st");
            ADD_FAILURE() << row.name << ": applied";
        } catch (const FixtureScriptError& e) {
            // The error has to start with the name given to Apply for this script, not the one of
            // the base script.
            EXPECT_TRUE(std::string(e.what()).starts_with("case.st:")) << row.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos)
                << row.name << ": " << e.what();
        }
        // Nothing of the failed script stayed: the folder of its first line is not there.
        EXPECT_THROW(builder.ItemAt(builder.FindViewByName("Shop"), "fresh"), BuildError) << row.name;
    }
}

TEST(Ststore, CommandsAndExitStatuses) {
    core::TemporaryFolder folder;
    auto dir = folder.Path() + "/store";
    auto registry = folder.Path() + "/registry";
    // Fatal, as is the check on apply, because the whole table reads this store.
    ASSERT_EQ(Ststore({"create", dir}).Status, 0);
    auto applied = Ststore({"apply", dir, Fixtures + "release-history.st"});
    ASSERT_EQ(applied.Status, 0) << applied.Err;
    // Status 0 is success, 1 a command that failed at its work, such as a missing store or path,
    // and 2 a wrong call, such as tree without a view. An empty contains matches every output, so
    // those rows check only the status and the error text. Tabs in the expected text pin down the
    // column.
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string contains;
    } rows[] = {
        {"projects", {"projects", dir}, 0, "1\tShop\n"},
        {"views", {"views", dir}, 0, "\tShop\t1\tHotfix\tbranch\tlabel "},
        {"tree", {"tree", dir, "Shop"}, 0, "docs/README\t"},
        {"tree at a time", {"tree", dir, "Shop", "--at", "2024-01-01T09:00:06Z"}, 0, "src/logo.png\t"},
        {"tree at a label", {"tree", dir, "Shop", "--label", "Beta"}, 0, "src/main.c\t"},
        {"tree with deleted", {"tree", dir, "Shop", "--deleted"}, 0, "docs/logo.png\t"},
        {"history", {"history", dir, "Shop:src/main.c"}, 0, "3\t1.2\t"},
        {"locations", {"locations", dir, "Shop:docs/README"}, 0, "\t0\t-\n"},
        {"labels", {"labels", dir, "Shop"}, 0, "Picked\trevision\t"},
        {"label", {"label", dir, "Shop", "Picked"}, 0, "src/main.c\t"},
        {"recycle bin", {"recycle-bin", dir, "Shop"}, 0, "docs/logo.png\t"},
        {"cat", {"cat", dir, "Release:src/main.c"}, 0, "int main() { return 2; }\n"},
        {"cat a version", {"cat", dir, "Shop:src/main.c", "--version", "1"}, 0, "int main() { return 0; }\n"},
        {"cat at a label",
         {"cat", dir, "Shop:src/main.c", "--label", "Beta"},
         0,
         "int main() { return 1; }\n"},
        {"users", {"users", dir}, 0, "3\t-\tGone User\tno-account\n"},
        {"help", {"--help"}, 0, "Usage: ststore"},
        {"usage", {"tree", dir}, 2, ""},
        {"unknown command", {"frob", dir}, 2, ""},
        {"missing store", {"projects", folder.Path() + "/none"}, 1, ""},
        {"missing path", {"cat", dir, "Shop:nope"}, 1, ""},
        {"bad fixture", {"apply", dir, Fixtures + "bad-line.st"}, 1, ""},
    };
    // Another reader holds the store open the whole time: readers never block each other.
    auto reader = Server::OpenStore(dir);
    auto readerView = ViewNamed(*reader, "Shop", "Shop");
    readerView.RootFolder().PopulateNow(TypeNames::FILE, {}, -1);
    for (const auto& row : rows) {
        auto out = Ststore(row.arguments);
        EXPECT_EQ(out.Status, row.status) << row.name << ": " << out.Err;
        EXPECT_NE(out.Out.find(row.contains), std::string::npos) << row.name << ":\n" << out.Out;
        // A command that fails has to say why on the error stream.
        if (row.status != 0) {
            EXPECT_FALSE(out.Err.empty()) << row.name;
        }
    }
    // The reader opened before the loop still works after all the commands, among them an apply
    // that failed.
    EXPECT_TRUE(ItemAtPath(readerView, "src/main.c"));
    auto bad = Ststore({"apply", dir, Fixtures + "bad-line.st"});
    EXPECT_NE(bad.Err.find("bad-line.st:4: "), std::string::npos) << bad.Err;
    EXPECT_EQ(Ststore({"register", dir, "shop", "49201"}, registry).Status, 0);
    auto listed = ReadRegistry(registry);
    // Stops here if the entry is missing, since the next line reads the first one.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Address, "shop");
    // This folder contains the store's folder but is no store itself, so registering it has to
    // fail.
    EXPECT_EQ(Ststore({"register", folder.Path(), "shop", "49201"}, registry).Status, 1);
}

} // namespace
