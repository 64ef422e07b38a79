/*
 * Runs change groups with a troublesome item through the migration engine and checks how each run
 * ends. Both tests walk a table: a row holds the settings and a lambda that fills group r2, and
 * the loop gives the row its own Rig, marks r1 as migrated, saves the group, migrates once and
 * compares the outcome. The first test reads the returned failure text, the group's status, the
 * target's files and the logged Errors. The second reads the logged Warnings of runs that must
 * succeed.
 */
#include "framework/tests/CommonMigrationEngineBranchesTestSupport.h"

#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrel::framework::branchtest {
namespace {

// A file name that fits in TFS below $/P/s but not below the long branch target.
const std::string LongName(200, 'n');
// The target is 4 + 60 = 64 characters, so the long file below it comes to 64 + 1 + 200 + 4 = 269,
// while a file of the same name below $/P/s stays at 6 + 200 + 4 = 210. Shortening either constant
// can let the long item fit and leave the DropLongPaths row with nothing to drop.
const std::string LongTarget = "$/P/" + std::string(60, 't');

// The script carries the placeholder LONGNAME, filled in here, so the name on the server and the
// name in the expected Error come from the same constant.
std::string Fixture() {
    return core::ReplaceAll(core::ReadFile(std::string(VANTREL_TEST_DIR) + "/fixtures/item-errors.tfs"),
                            "LONGNAME", LongName);
}

// A substring search within single lines: a text split over two lines is not found, and an empty
// list gives false. Two calls may be satisfied by two different lines.
bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// GoogleTest builds a new object of this class for each TEST_F, and it outlives the test body, so
// the folder is still there when the rigs, locals of the body, are destroyed.
class CommonMigrationEngineItemErrorsTest : public ::testing::Test {
protected:
    std::string Folder(const std::string& name) { return m_folder.Path() + "/" + name; }
    core::TemporaryFolder m_folder;
};

// Each row: a failure the collection raises for one item, the settings, and what the migration
// makes of it: the group's outcome, the message log's Errors and the target's state.
TEST_F(CommonMigrationEngineItemErrorsTest, EachItemFailureEndsAsTheSettingsSayAndNeverSilently) {
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Settings;
        std::function<void(Rig::Group&)> Build;
        // Matched as a substring of what Migrate returns. A non-empty text also demands that the
        // group stays Pending and that no changeset is made.
        const char* Failure;                                       // "" = the group is checked in
        std::vector<std::pair<std::string, std::string>> Contents; // path -> content ("-" = absent)
        // Each text must occur in some Error. An empty list means no Error at all for a row that
        // succeeds; for a row that fails it checks nothing.
        std::vector<std::string> Logged;                           // texts of Errors in the log
    };
    using Group = Rig::Group;
    // The contents tell where a file came from: e1 and c1 are the fixture's, while e2, e3 and n
    // come from the group. In the Ignore row for an add, e.txt still holding e1 shows that the add
    // was skipped, and new.txt holding n shows that the rest of the group went through.
    const Case cases[] = {
        {"add onto an existing file, ChangeToEdit: an edit with the migrated content",
         {{"ItemExistsHandler", "ChangeToEdit"}},
         [](Group& g) { g.Add("$/P/e.txt", "e2"); },
         "",
         {{"$/P/e.txt", "e2"}},
         {}},
        {"add onto an existing file, Ignore: skipped with an Error",
         {{"ItemExistsHandler", "Ignore"}},
         [](Group& g) { g.Add("$/P/e.txt", "e2").Add("$/P/new.txt", "n"); },
         "",
         {{"$/P/e.txt", "e1"}, {"$/P/new.txt", "n"}},
         {"$/P/e.txt: change group", "ItemExistsHandler Ignore"}},
        {"add onto an existing file, Fail: the group fails",
         {},
         [](Group& g) { g.Add("$/P/e.txt", "e2"); },
         "already exists",
         {{"$/P/e.txt", "e1"}},
         {}},
        {"a folder add onto an existing folder loses nothing",
         {{"ItemExistsHandler", "ChangeToEdit"}},
         [](Group& g) { g.Add("$/P/folder", "", true).Add("$/P/folder/n.txt", "n"); },
         "",
         {{"$/P/folder/c.txt", "c1"}, {"$/P/folder/n.txt", "n"}},
         {}},
        {"a file add onto an existing folder is passed on, not ended",
         {{"ItemExistsHandler", "ChangeToEdit"}},
         [](Group& g) { g.Add("$/P/folder", "file content"); },
         "already exists",
         {{"$/P/folder/c.txt", "c1"}},
         {}},
        {"add onto a pending delete of the same file: an edit",
         {},
         [](Group& g) { g.Delete("$/P/e.txt").Add("$/P/e.txt", "e3"); },
         "",
         {{"$/P/e.txt", "e3"}},
         {}},
        {"a second edit of one file with the same content: the pending edit is the wanted one",
         {},
         [](Group& g) { g.Edit("$/P/e.txt", "e2").Edit("$/P/e.txt", "e2", "$/P/other.txt"); },
         "",
         {{"$/P/e.txt", "e2"}},
         {}},
        {"a second edit of one file with other content: the pending edit is not the wanted one, the group "
         "fails",
         {},
         [](Group& g) { g.Edit("$/P/e.txt", "e2").Edit("$/P/e.txt", "e3", "$/P/other.txt"); },
         "already has a pending edit",
         {{"$/P/e.txt", "e1"}},
         {}},
        {"delete of a folder with a pending change below: the change is undone and the folder deleted",
         {},
         [](Group& g) { g.Edit("$/P/d/f.txt", "f2").Delete("$/P/d", true); },
         "",
         {{"$/P/d/f.txt", "-"}, {"$/P/d", "-"}},
         {}},
        // Two source names that clean to one target path: one file in the target, never silently.
        {"two sources cleaned to one path, Fail: the group fails naming both",
         {},
         [](Group& g) {
             // The expected text names a*b.txt before a:b.txt although it is added second, and the
             // search is order-sensitive, so a message with the two swapped fails this row.
             g.AddFrom("$/P/a:b.txt", "$/P/a_b.txt", "one").AddFrom("$/P/a*b.txt", "$/P/a_b.txt", "two");
         },
         "$/P/a*b.txt@r2 and $/P/a:b.txt@r2 both map to $/P/a_b.txt",
         {{"$/P/a_b.txt", "-"}},
         {"$/P/a*b.txt@r2 and $/P/a:b.txt@r2 both map to $/P/a_b.txt"}},
        {"two sources cleaned to one path with one content, Fail: the group fails all the same",
         {},
         [](Group& g) {
             // Equal content makes no difference here, unlike in the row with two equal edits,
             // which succeeds: two source files would still end as one target file.
             g.AddFrom("$/P/a:b.txt", "$/P/a_b.txt", "same").AddFrom("$/P/a*b.txt", "$/P/a_b.txt", "same");
         },
         "both map to $/P/a_b.txt",
         {{"$/P/a_b.txt", "-"}},
         {"both map to $/P/a_b.txt"}},
        {"two sources cleaned to one path, Ignore: the second is dropped with an Error naming it",
         {{"ItemExistsHandler", "Ignore"}},
         [](Group& g) {
             // The contents differ so that the result shows which add won: "two" in the target
             // would mean that the later add had replaced the first.
             g.AddFrom("$/P/a:b.txt", "$/P/a_b.txt", "one").AddFrom("$/P/a*b.txt", "$/P/a_b.txt", "two");
         },
         "",
         {{"$/P/a_b.txt", "one"}},
         {"$/P/a*b.txt@r2 is dropped"}},
        {"a delete failure no rule settles goes to the framework",
         {},
         [](Group& g) { g.Delete("$/P/never.txt").Add("$/P/new.txt", "n"); },
         "$/P/never.txt",
         {{"$/P/new.txt", "-"}},
         {}},
        {"branch onto an existing file, ChangeToEdit: an edit with the branch source's content and an Error",
         {{"ItemExistsHandler", "ChangeToEdit"}},
         [](Group& g) { g.Branch("$/P/d/f.txt", "$/P/e.txt", "r1", false, "f1"); },
         "",
         {{"$/P/e.txt", "f1"}},
         {"$/P/e.txt: change group", "pended as an edit"}},
        {"branch onto an existing file, Ignore: passed on",
         {{"ItemExistsHandler", "Ignore"}},
         [](Group& g) { g.Branch("$/P/d/f.txt", "$/P/e.txt", "r1", false, "f1"); },
         "already exists",
         {{"$/P/e.txt", "e1"}},
         {}},
        {"rename onto an existing file, ChangeToEdit: the target edited, the source deleted",
         {{"ItemExistsHandler", "ChangeToEdit"}},
         [](Group& g) { g.Rename("$/P/e.txt", "$/P/d/f.txt"); },
         "",
         {{"$/P/d/f.txt", "e1"}, {"$/P/e.txt", "-"}},
         {"$/P/d/f.txt: change group", "edit of the target and a delete of the source"}},
        {"rename onto an existing file, Ignore: skipped with an Error",
         {{"ItemExistsHandler", "Ignore"}},
         [](Group& g) { g.Rename("$/P/e.txt", "$/P/d/f.txt").Add("$/P/new.txt", "n"); },
         "",
         {{"$/P/d/f.txt", "f1"}, {"$/P/e.txt", "e1"}},
         {"$/P/d/f.txt: change group", "is skipped"}},
        {"folder rename onto an empty folder, ChangeToEdit: the children move and the old folder goes",
         {{"ItemExistsHandler", "ChangeToEdit"}},
         [](Group& g) { g.Rename("$/P/folder", "$/P/empty", true); },
         "",
         {{"$/P/empty/c.txt", "c1"}, {"$/P/folder/c.txt", "-"}, {"$/P/folder", "-"}},
         {"$/P/empty: change group"}},
        {"folder branch (source named in another case) with a path too long, DropLongPaths: the rest is "
         "branched, the long item reported",
         {{"DropLongPaths", "true"}},
         [](Group& g) { g.Branch("$/p/S", LongTarget, "r1", true); },
         "",
         {{LongTarget + "/k.txt", "k1"}},
         {LongTarget + "/" + LongName + ".txt: change group", "is dropped", LongTarget + ": change group"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new Rig for each row keeps a check-in of one row from changing what the next one
        // meets.
        Rig rig(Folder("case" + std::to_string(index++)), Fixture(), c.Settings);
        // Ties source revision r1 to changeset 3; the Branch rows refer to it when they name r1 as
        // the version to branch from.
        rig.RecordMigrated("r1", 3);
        auto group = rig.NewGroup("r2");
        c.Build(group);
        group.Save();
        // Read after the fixture's own check-ins and right before Migrate, so that a rise is the
        // work of the migration.
        const int before = rig.Server().GetLatestChangesetId();
        const std::string failure = rig.Migrate();
        // Failure is a const char*, so comparing it with "" would compare addresses; testing its
        // first character tests for an empty text.
        if (*c.Failure == '\0') {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(rig.StatusOf("r2"), toolkit::ChangeStatus::Complete);
        } else {
            EXPECT_NE(failure.find(c.Failure), std::string::npos) << failure;
            EXPECT_EQ(rig.StatusOf("r2"), toolkit::ChangeStatus::Pending);
            EXPECT_EQ(rig.Server().GetLatestChangesetId(), before) << "nothing checked in";
        }
        // Failed rows are checked too, to show that the target kept its old state: after the
        // refused second edit e.txt holds e1, not the e2 of the first edit.
        for (const auto& [path, content] : c.Contents) {
            if (content == "-") {
                EXPECT_FALSE(rig.Exists(path)) << path;
            } else if (rig.Exists(path)) {
                EXPECT_EQ(rig.Content(path), content) << path;
            } else {
                ADD_FAILURE() << path << " is missing";
            }
        }
        const auto errors = rig.MigrationErrors();
        for (const auto& text : c.Logged) {
            EXPECT_TRUE(Mentions(errors, text))
                << "no Error mentions '" << text << "' among " << errors.size();
        }
        // A row that succeeds and expects no text must log no Error. The front() call is evaluated
        // only when the expectation fails, and then the list has an entry.
        if (c.Logged.empty() && *c.Failure == '\0') {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
    }
}

// A repair that migrates a change in another form (an edit for an add) says so in the message log.
TEST_F(CommonMigrationEngineItemErrorsTest, ARepairThatChangesTheFormOfAChangeIsAWarning) {
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Settings;
        std::function<void(Rig::Group&)> Build;
        const char* Warned;
        // Rows that leave it out run on version 1. The last row sets 0 to reach a repair that
        // version 1 does not need.
        int ServerVersion = 1;
    };
    using Group = Rig::Group;
    const Case cases[] = {
        {"add onto an existing file, ChangeToEdit",
         {{"ItemExistsHandler", "ChangeToEdit"}},
         [](Group& g) { g.Add("$/P/e.txt", "e2"); },
         "$/P/e.txt: change group"},
        {"folder add onto an existing folder, ChangeToEdit",
         {{"ItemExistsHandler", "ChangeToEdit"}},
         [](Group& g) { g.Add("$/P/folder", "", true); },
         "its add is dropped"},
        // A version-1 target takes the delete and the add in one changeset; version 0 refuses it.
        {"delete and add of one file on a version-0 target",
         {},
         [](Group& g) { g.Delete("$/P/e.txt").Add("$/P/e.txt", "e3"); },
         "pended as an edit",
         0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig rig(Folder("warn" + std::to_string(index++)), Fixture(), c.Settings, c.ServerVersion);
        rig.RecordMigrated("r1", 3);
        auto group = rig.NewGroup("r2");
        c.Build(group);
        group.Save();
        EXPECT_EQ(rig.Migrate(), "");
        const auto warnings = rig.MigrationErrors("Warning");
        EXPECT_TRUE(Mentions(warnings, c.Warned)) << "no Warning mentions '" << c.Warned << "'";
        // The quotes are part of the text looked for, so a bare r2 elsewhere in a message does not
        // satisfy it.
        EXPECT_TRUE(Mentions(warnings, "'r2'")) << "the Warning names the source change";
    }
}

} // namespace
} // namespace vantrel::framework::branchtest
