/*
 * Applies fixture scripts to new collections and checks what they leave on the server, first by
 * calling FixtureScript in process and later by running the tfsstore program. The in-process tests
 * read results back through the server object of the same collection. The program tests start a
 * new process for each command, so what one command leaves for the next is the collection folder
 * on disk. Many expected numbers are changeset ids, which follow from the checkins in a script:
 * after an opening project line, the first checkin is changeset 3.
 */
#include "platform/core/Process.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace vantrel::tfs {
namespace {

// The build supplies VANTREL_TEST_DIR; the closing slash lets a test append a bare file name.
const std::string Fixtures = std::string(VANTREL_TEST_DIR) + "/fixtures/";

// Member order matters here. Collection is created inside Folder and Server refers into
// Collection, so they must be initialized in this order; destruction runs in reverse and releases
// Collection before the temporary folder goes away.
struct Fresh {
    core::TemporaryFolder Folder;
    std::shared_ptr<TfsTeamProjectCollection> Collection =
        TfsTeamProjectCollection::Create(Folder.Path() + "/c");
    VersionControlServer& Server = Collection->GetVersionControlServer();
};

TEST(FixtureScript, TheSampleHistoryBuildsOwnersDatesRenamesBranchesMergesAndLabels) {
    Fresh f;
    // The count, ids and sizes in this test belong to history.tfs. The program test further down
    // applies the same fixture and expects 8 as its newest changeset, so an edit to the fixture
    // can affect both tests.
    EXPECT_EQ(FixtureScript(*f.Collection).ApplyFile(Fixtures + "history.tfs"), 7);
    auto add = f.Server.GetChangeset(3);
    EXPECT_EQ(add.Owner, "CORP\\ann");
    EXPECT_EQ(add.Comment, "Add the application");
    EXPECT_EQ(add.CreationDate, core::DateTime::FromUtcParts(2005, 1, 1, 10));
    EXPECT_EQ(f.Server.GetChangeset(4).Comment, "Rename the entry point");
    // Equal ids show that the rename in changeset 4 kept the item: main.c now is the item that was
    // app.c at changeset 3.
    EXPECT_EQ(f.Server.GetItem("$/Demo/main/src/main.c").ItemId,
              f.Server.GetItem("$/Demo/main/src/app.c", VersionSpec::Changeset(3)).ItemId);
    EXPECT_EQ(f.Server.GetFileContent("$/Demo/dev/readme.txt"), "first line\nsecond line\nthird line\n");
    EXPECT_EQ(f.Server.QueryBranches("$/Demo/dev").size(), 5u);
    EXPECT_EQ(f.Server
                  .QueryMergesWithDetails({}, VersionSpec::Latest(), 0, "$/Demo/dev", VersionSpec::Latest(),
                                          0, std::nullopt, std::nullopt, RecursionType::Full)
                  .MergedItems.size(),
              2u);
    auto labels = f.Server.QueryLabels("REL-1", {}, {}, true);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].Items.size(), 4u);
    EXPECT_FALSE(f.Server.ServerItemExists("$/Demo/main/notes.txt"));
}

TEST(FixtureScript, FolderOperationsLabelsWorkspacesAndSettings) {
    Fresh f;
    EXPECT_EQ(FixtureScript(*f.Collection).ApplyFile(Fixtures + "folder-operations.tfs"), 7);
    auto& s = f.Server;
    // Keyed by path, so the checks don't depend on the order of changes. A path that is absent
    // yields a zero ChangeType from operator[], and the comparison then fails instead of crashing.
    std::map<std::string, ChangeType> moved;
    for (const auto& c : s.GetChangeset(4).Changes)
        moved[c.Item.ServerItem] = c.ChangeType;
    EXPECT_EQ(moved["$/Lab/code"], ChangeType::Rename);
    // The child carries both flags because it was edited in the changeset that renamed its folder;
    // b.txt, which was only moved along, has Rename alone.
    EXPECT_EQ(moved["$/Lab/code/a.txt"], ChangeType::Rename | ChangeType::Edit);
    EXPECT_EQ(moved["$/Lab/code/lib/b.txt"], ChangeType::Rename);
    EXPECT_EQ(s.GetFileContent("$/Lab/code/lib2/b.txt"), "b");
    EXPECT_EQ(s.GetChangeset(6).Changes.size(), 2u);
    EXPECT_EQ(s.GetFileContent("$/Lab/rel/lib2/b.txt"), "b");
    EXPECT_EQ(s.GetBranchParent(s.GetItem("$/Lab/rel/a.txt"))->ServerItem, "$/Lab/code/a.txt");

    auto labels = s.QueryLabels("*", {}, {}, true);
    ASSERT_EQ(labels.size(), 1u);
    std::vector<std::string> items;
    for (const auto& i : labels[0].Items)
        items.push_back(i.ServerItem);
    // Comparing whole vectors pins the order too. The label spans two folders: from $/Lab/rel it
    // holds a.txt but not the folder itself.
    EXPECT_EQ(items, (std::vector<std::string>{"$/Lab/code", "$/Lab/code/a.txt", "$/Lab/rel/a.txt"}));

    auto side = s.GetChangeset(8);
    EXPECT_EQ(side.Owner, "CORP\\dave");
    EXPECT_EQ(side.Committer, "CORP\\dave");
    EXPECT_EQ(s.GetFileContent("$/Lab/side.txt"), "again");
    EXPECT_EQ(s.QueryWorkspaces(), (std::vector<std::string>{"fixture", "side"}));
    EXPECT_EQ(s.GetEffectivePermissions("carol", "$/Lab/rel/a.txt"),
              (std::vector<std::string>{"Checkin", "CheckinOther", "Label"}));
    EXPECT_THROW(s.QueryMergesWithDetails({}, VersionSpec::Latest(), 0, "$/Lab/rel", VersionSpec::Latest(), 0,
                                          std::nullopt, std::nullopt, RecursionType::Full),
                 VersionControlException);
}

// A branch or merge may take a folder alone, as a client asking for no recursion does, so that a
// history can branch a folder's items later one by one.
TEST(FixtureScript, ABranchOrMergeWithoutRecursionTakesTheFolderAlone) {
    Fresh f;
    // Start becomes changeset 3, so the three later checkins are 4, 5 and 6. The 3 that ends the
    // second branch line is the optional VERSION argument and names that first checkin.
    FixtureScript(*f.Collection)
        .Apply("project P\n"
               "add $/P/main/a.txt \"a\"\n"
               "add $/P/main/tools/t.txt \"t\"\n"
               "checkin Start\n"
               "branch $/P/main $/P/dev no-recursion\n"
               "checkin Branch dev alone\n"
               "branch $/P/main/a.txt $/P/dev/a.txt 3\n"
               "checkin Branch a\n"
               "merge $/P/main/tools $/P/dev/tools no-recursion\n"
               "checkin Merge tools alone\n");
    auto& s = f.Server;
    // Returns the paths in the changeset's own order. The checks compare the full list, so a child
    // taken along by mistake fails them as surely as a missing folder.
    const auto changed = [&](int changeset) {
        std::vector<std::string> paths;
        for (const auto& c : s.GetChangeset(changeset).Changes)
            paths.push_back(c.Item.ServerItem);
        return paths;
    };
    EXPECT_EQ(changed(4), (std::vector<std::string>{"$/P/dev"}));
    EXPECT_EQ(changed(5), (std::vector<std::string>{"$/P/dev/a.txt"}));
    EXPECT_EQ(changed(6), (std::vector<std::string>{"$/P/dev/tools"}));
    // The target did not exist before, so the merge creates it and the change is flagged as both
    // Branch and Merge.
    EXPECT_EQ(s.GetChangeset(6).Changes[0].ChangeType, ChangeType::Branch | ChangeType::Merge);
    EXPECT_FALSE(s.ServerItemExists("$/P/dev/tools/t.txt"));
    try {
        // With one path given, no-recursion must be read as the option and not as TARGET; the line
        // then lacks an argument and gets the usage text.
        FixtureScript(*f.Collection).Apply("branch $/P/main no-recursion\n", "case.tfs");
        ADD_FAILURE() << "applied";
    } catch (const FixtureScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("usage: branch SOURCE TARGET [VERSION] [no-recursion]"),
                  std::string::npos)
            << e.what();
    }
}

TEST(FixtureScript, ABadLineNamesTheFileAndTheLineAndKeepsWhatCameBefore) {
    // Line is the line the error must name, counted from 1, and Text is a part of the message that
    // must appear.
    struct Row {
        const char* Name;
        const char* Script;
        int Line;
        const char* Text;
    };
    const Row rows[] = {
        {"unknown command", "project P\nfrobnicate $/P\n", 2, "unknown command 'frobnicate'"},
        {"missing argument", "project P\nrename $/P/a\n", 2, "usage: rename FROM TO"},
        {"not a server path", "project P\nadd P/a.txt\n", 2, "not a server path"},
        {"path leaving the workspace", "project P\nadd $/P/../../../outside.txt \"x\"\n", 2, "names no item"},
        {"open quote", "project P\nadd $/P/a \"text\n", 2, "not closed"},
        {"bad date", "project P\nadd $/P/a\ncheckin date=yesterday\n", 3, "not a date"},
        {"server refusal", "project P\nadd $/P/a\ncheckin\nadd $/P/a\n", 4, "already exists"},
        {"unknown owner", "project P\nadd $/P/a\ncheckin owner=ghost\n", 3, "ghost"},
        {"left pending", "project P\nadd $/P/a\n", 2, "not checked in"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new collection for each row keeps the project P and the pending changes of one row out
        // of the next.
        Fresh f;
        try {
            FixtureScript(*f.Collection).Apply(row.Script, "case.tfs");
            ADD_FAILURE() << "applied";
        } catch (const FixtureScriptError& e) {
            EXPECT_EQ(e.Line(), row.Line);
            std::string message = e.what();
            // The name passed to Apply becomes the prefix, for example "case.tfs:2: " for the
            // unknown command.
            EXPECT_TRUE(message.starts_with("case.tfs:" + std::to_string(row.Line) + ": ")) << message;
            EXPECT_NE(message.find(row.Text), std::string::npos) << message;
        }
        EXPECT_FALSE(f.Server.GetTeamProjects().empty());
    }
}

struct Output {
    int Status;
    std::string Text;
};

// Runs the built program and waits for its result. The first argument is the path of the
// executable itself, so the caller passes the command and its operands only; the binary must have
// been built before these tests run.
Output Tfsstore(std::vector<std::string> arguments) {
    core::ProcessOptions options;
    options.Arguments.push_back(std::string(VANTREL_BINARY_DIR) + "/bin/tfsstore");
    options.Arguments.insert(options.Arguments.end(), arguments.begin(), arguments.end());
    auto result = core::RunProcess(options);
    return {result.ExitCode, result.Combined};
}

TEST(FixtureScript, TheProgramReportsFailuresWithANonZeroStatus) {
    core::TemporaryFolder folder;
    auto dir = folder.Path() + "/c";
    EXPECT_EQ(Tfsstore({"create", dir}).Status, 0);
    auto applied = Tfsstore({"apply", dir, Fixtures + "history.tfs"});
    EXPECT_EQ(applied.Status, 0) << applied.Text;
    auto history = Tfsstore({"history", dir});
    EXPECT_EQ(history.Status, 0);
    // A history line has four fields separated by tabs: id, owner, UTC time and comment. The
    // newest changeset comes first, so the output must start with 8.
    EXPECT_TRUE(history.Text.starts_with("8\tCORP\\bob\t2005-01-06T10:00:00.000Z\tDrop the notes\n"))
        << history.Text;
    // Changeset 3 comes before the later additions to the readme, so one line is expected.
    EXPECT_EQ(Tfsstore({"cat", dir, "$/Demo/main/readme.txt", "--at", "3"}).Text, "first line\n");

    // A command that runs and fails gives status 1, here for a bad script line and below for a
    // folder without a collection. An unknown command gives 2.
    auto bad = Tfsstore({"apply", dir, Fixtures + "bad-line.tfs"});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Text.find("bad-line.tfs:4: usage: rename FROM TO"), std::string::npos) << bad.Text;
    auto missing = Tfsstore({"history", folder.Path() + "/absent"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Text.find("No collection exists"), std::string::npos);
    auto unknown = Tfsstore({"frobnicate", dir});
    EXPECT_EQ(unknown.Status, 2);
    EXPECT_NE(unknown.Text.find("unknown command 'frobnicate'"), std::string::npos);
    auto help = Tfsstore({"--help"});
    EXPECT_EQ(help.Status, 0);
    // The blanks around the name make the match exact: "  label " isn't found in a line that lists
    // "  labels ".
    for (const char* command :
         {"create", "apply", "history", "changeset", "tree", "cat", "labels", "label", "branches", "merges"})
        EXPECT_NE(help.Text.find(std::string("  ") + command + " "), std::string::npos) << command;
}

// Any byte can be written: \xNN inside quotes, or file=FILE (next to the script) for a file's
// bytes; the escaped form that tfsstore shows reads back to the same bytes.
TEST(FixtureScript, ArbitraryBytesComeFromEscapesOrFilesAndShowEscaped) {
    Fresh f;
    // The length must be given because the first byte is zero; without it the string would end
    // there and be empty. Seven special bytes and the five of " tail" make 12.
    const std::string binary("\x00\x01\xff\r\n\"\\ tail", 12);
    core::WriteFileAtomically(f.Folder.Path() + "/blob.bin", binary);
    // Two layers of escaping apply: the C++ literal turns \\x00 into the four characters \x00,
    // which the script language then turns into one byte. Unquoted file=blob.bin reads the file,
    // while the quoted form is plain text.
    core::WriteFileAtomically(
        f.Folder.Path() + "/s.tfs",
        "project P\nadd $/P/bin file=blob.bin\nadd $/P/esc \"\\x00\\x01\\xff\\r\\n\\\"\\\\ tail\"\n"
        "add $/P/text \"file=blob.bin\"\ncheckin \"two\\tlines\\nand \\x07\"\n");
    FixtureScript(*f.Collection).ApplyFile(f.Folder.Path() + "/s.tfs");
    EXPECT_EQ(f.Server.GetFileContent("$/P/bin", VersionSpec::Latest(), 0), binary);
    EXPECT_EQ(f.Server.GetFileContent("$/P/esc", VersionSpec::Latest(), 0), binary);
    EXPECT_EQ(f.Server.GetFileContent("$/P/text", VersionSpec::Latest(), 0), "file=blob.bin");
    const auto comment = f.Server.GetChangeset(f.Server.GetLatestChangesetId()).Comment;
    EXPECT_EQ(comment, "two\tlines\nand \x07");
    EXPECT_EQ(EscapeFixtureText(comment), "two\\tlines\\nand \\x07");
    // The byte 0xFF passes through as it is, while 0x00 and 0x01 become \x escapes and the quote
    // and backslash get a backslash in front.
    EXPECT_EQ(EscapeFixtureText(binary), "\\x00\\x01\xff\\r\\n\\\"\\\\ tail");

    // Read back through the language, the escaped form gives the same bytes.
    FixtureScript(*f.Collection)
        .Apply("edit $/P/text \"" + EscapeFixtureText(binary) + "\"\ncheckin again\n");
    EXPECT_EQ(f.Server.GetFileContent("$/P/text", VersionSpec::Latest(), 0), binary);
    // A \x escape needs two hex digits; one digit is an error.
    EXPECT_THROW(FixtureScript(*f.Collection).Apply("add $/P/bad \"\\x4\"\n"), FixtureScriptError);
}

TEST(FixtureScript, TheProgramShowsContentHashesAndCommentsExactly) {
    core::TemporaryFolder folder;
    auto dir = folder.Path() + "/c";
    ASSERT_EQ(Tfsstore({"create", dir}).Status, 0);
    core::WriteFileAtomically(folder.Path() + "/s.tfs",
                              "project P\nadd $/P/f \"x\"\ncheckin \"a\\tb\\nc\"\n");
    ASSERT_EQ(Tfsstore({"apply", dir, folder.Path() + "/s.tfs"}).Status, 0);
    auto history = Tfsstore({"history", dir, "--max", "1"});
    // The comment is printed escaped, so its tab and newline can't break the tab-separated line
    // into extra fields or lines.
    EXPECT_NE(history.Text.find("\ta\\tb\\nc\n"), std::string::npos) << history.Text;
    EXPECT_NE(Tfsstore({"changeset", dir, "3"}).Text.find("comment: a\\tb\\nc\n"), std::string::npos);
    auto tree = Tfsstore({"tree", dir, "$/P", "--hash"});
    // SHA-256 of "x".
    EXPECT_NE(tree.Text.find("$/P/f\tid=3\tC3\t1 bytes\t"
                             "sha256=2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881\n"),
              std::string::npos)
        << tree.Text;
    // The hash column appears only on request.
    EXPECT_EQ(Tfsstore({"tree", dir, "$/P"}).Text.find("sha256="), std::string::npos);
}

} // namespace
} // namespace vantrel::tfs
