// Shapes that real histories hold and a version-1 server accepts, built through the fixture
// language: each row checks in its script and compares the last changeset's changes (with their
// merge sources) and the resulting file contents.
#include "platform/core/Files.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vantrel::tfs {
namespace {

// Formats the newest changeset as one line per change, such as "Edit, Merge $/P/b <- $/P/a <-
// $/P/c". The order of changes and of merge sources is kept, so a comparison checks both.
std::vector<std::string> LastChanges(VersionControlServer& server) {
    std::vector<std::string> lines;
    for (const auto& change : server.GetChangeset(server.GetLatestChangesetId()).Changes) {
        auto line = ToString(change.ChangeType) + " " + change.Item.ServerItem;
        for (const auto& source : change.MergeSources)
            line += " <- " + source.ServerItem;
        lines.push_back(line);
    }
    return lines;
}

// Script is run after Branched, and the checks look at the last checkin it makes. Contents lists
// just the paths worth checking; other files are not compared.
struct Shape {
    const char* Name;
    const char* Script;
    std::vector<std::string> Changes;            // of the last changeset
    std::map<std::string, std::string> Contents; // latest file contents
    int ServerVersion = 1;
};

// Uses changesets 3, 4 and 5, so a row's first checkin is 6. The file b is branched while a holds
// "a"; a and c are edited afterwards, which leaves both with something to merge into b.
const char* const Branched = "project P\nadd $/P/a \"a\"\nadd $/P/c \"c\"\ncheckin one\n"
                             "branch $/P/a $/P/b\ncheckin two\nedit $/P/a \"a2\"\nedit $/P/c \"c2\"\n"
                             "checkin three\n";

TEST(HistoryShapes, AVersionOneServerTakesWhatRealHistoriesHold) {
    // Where a row undeletes $/P/u/f with the number 7, that is a deletion id, which equals the
    // changeset of the delete: checkin f is 6 and checkin g is 7. Adding a checkin to Branched
    // would shift it. In the row that merges two sources, b was never branched from c; it ends
    // with the content "c2" and an Edit flag beside Merge.
    const std::vector<Shape> shapes = {
        {"a merge resolved by hand (merge and edit of one item)",
         "merge $/P/a $/P/b\nedit $/P/b \"by hand\"\ncheckin m\n",
         {"Edit, Merge $/P/b <- $/P/a"},
         {{"$/P/b", "by hand"}}},
        {"a merge that keeps the target's content",
         "merge $/P/a $/P/b keep-target\ncheckin m\n",
         {"Merge $/P/b <- $/P/a"},
         {{"$/P/b", "a"}}},
        {"a merge of two sources into one item",
         "merge $/P/a $/P/b\nmerge $/P/c $/P/b\ncheckin m\n",
         {"Edit, Merge $/P/b <- $/P/a <- $/P/c"},
         {{"$/P/b", "c2"}}},
        // The folder itself has nothing to merge (it reached $/P/d by the branch), so only the
        // renamed item is recorded.
        {"a folder merge that carries a rename",
         "mkdir $/P/m\nadd $/P/m/x \"x\"\ncheckin f\nbranch $/P/m $/P/d\ncheckin g\n"
         "rename $/P/m/x $/P/m/y\ncheckin h\nmerge $/P/m $/P/d\ncheckin m\n",
         {"SourceRename $/P/d/x", "Rename, Merge $/P/d/y <- $/P/m/y"},
         {{"$/P/d/y", "x"}}},
        {"delete and re-add of one path",
         "delete $/P/a\nadd $/P/a \"new\"\ncheckin m\n",
         {"Delete $/P/a", "Add $/P/a"},
         {{"$/P/a", "new"}}},
        {"a child renamed inside a folder whose undelete is pending",
         "mkdir $/P/u\nadd $/P/u/f \"f\"\ncheckin f\ndelete $/P/u\ncheckin g\n"
         "undelete $/P/u\nrename $/P/u/f $/P/u/g\ncheckin m\n",
         {"Undelete $/P/u", "Rename, Undelete $/P/u/g"},
         {{"$/P/u/g", "f"}}},
        {"a child undeleted to a new name with its folder",
         "mkdir $/P/u\nadd $/P/u/f \"f\"\ncheckin f\ndelete $/P/u\ncheckin g\n"
         "undelete $/P/u\nundelete $/P/u/f 7 $/P/u/g\ncheckin m\n",
         {"Undelete $/P/u", "Rename, Undelete $/P/u/g"},
         {{"$/P/u/g", "f"}}},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        // Declared before the collection so that it outlives it in each pass.
        core::TemporaryFolder folder;
        CollectionOptions options;
        options.ServerVersion = shape.ServerVersion;
        auto collection = TfsTeamProjectCollection::Create(folder.Path() + "/c", options);
        // Both parts go through one Apply call, so the row continues from the state that Branched
        // checked in.
        FixtureScript(*collection).Apply(std::string(Branched) + shape.Script);
        auto& server = collection->GetVersionControlServer();
        EXPECT_EQ(LastChanges(server), shape.Changes);
        for (const auto& [path, content] : shape.Contents)
            EXPECT_EQ(server.GetFileContent(path, VersionSpec::Latest(), 0), content) << path;
    }
}

TEST(HistoryShapes, AVersionZeroServerWantsTheDeleteCheckedInBeforeTheReAdd) {
    core::TemporaryFolder folder;
    CollectionOptions options;
    // The version has to be in the options when the collection is created.
    options.ServerVersion = 0;
    auto collection = TfsTeamProjectCollection::Create(folder.Path() + "/c", options);
    FixtureScript script(*collection);
    script.Apply(Branched);
    // The same lines are a passing row in the table above, where the version-1 server records
    // Delete and then Add. Branched was applied separately, so the expected exception can only
    // come from this script.
    EXPECT_THROW(script.Apply("delete $/P/a\nadd $/P/a \"new\"\ncheckin m\n"), FixtureScriptError);
}

TEST(HistoryShapes, DeletingTheReAddTakesOnlyTheAddBack) {
    core::TemporaryFolder folder;
    auto collection = TfsTeamProjectCollection::Create(folder.Path() + "/c");
    // When the second delete runs, a delete of the old item and an add of a new one are both
    // pending at $/P/a. It cancels the add and leaves the first delete, so one change is checked
    // in rather than none or two.
    FixtureScript(*collection)
        .Apply(std::string(Branched) + "delete $/P/a\nadd $/P/a \"new\"\ndelete $/P/a\n"
                                       "checkin m\n");
    EXPECT_EQ(LastChanges(collection->GetVersionControlServer()), std::vector<std::string>{"Delete $/P/a"});
}

} // namespace
} // namespace vantrel::tfs
