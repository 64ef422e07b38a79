// Merging one-revision changesets into commits: by commit id, by author and comment within the
// window, cut at tags.

#include "LogBuilder.h"
#include "converters/cvs/CVSAnalysisProvider.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

using test::BuildLog;
using test::LogFile;
using test::LogRevision;

// The consolidated changesets as "file@revision file@revision" each.
std::vector<std::string> Consolidated(const std::vector<LogFile>& files, bool useCommitIds) {
    // The log goes through a real file because ParseLogFile takes a path. The folder is a local,
    // so it outlives the parsing.
    core::TemporaryFolder folder;
    core::WriteFileAtomically(folder.Path() + "/cvs.log", BuildLog(files));
    CVSAnalysisProvider store;
    // Set before parsing and consolidating, so that both steps run under the mode the row asks
    // for.
    store.UseCommitIdForConsolidation = useCommitIds;
    store.ParseLogFile(folder.Path() + "/cvs.log");
    store.Consolidate();
    std::vector<std::string> result;
    for (const auto& changeset : store.ConsolidatedChangesets) {
        // Called for its side effect, with the result dropped. It has to come before ReadOnlyFiles
        // is read, or the text built below could list the files in another order than the expected
        // strings.
        changeset->ChangesetIdentifier(); // puts the files in their canonical order
        std::string text;
        for (const auto& file : changeset->ReadOnlyFiles())
            text += (text.empty() ? "" : " ") + file->Name().substr(1) + "@" + file->Revision();
        result.push_back(text);
    }
    return result;
}

// Fixes the day and the UTC offset, so that rows differ by time of day alone. With the defaults,
// two calls share author and comment and carry no commit id, which makes them candidates for
// joining by the time window; a row overrides just the argument it is about.
LogRevision At(const std::string& number, const std::string& time, const std::string& comment = "change",
               const std::string& commitId = {}, const std::string& author = "ann") {
    return LogRevision{number, "2024-01-02 " + time + " +0000", author, "Exp", commitId, comment, ""};
}

// Each row builds a small log and compares the whole consolidated list, so both the order of the
// changesets and the order of files within one are checked. Rows come partly in pairs that differ
// in one fact, such as the gap in time or the presence of a tag, to show that this fact decides
// the outcome.
TEST(ConsolidationTest, CommitsBecomeOneChangesetEachAndStayApartWhereTheyMust) {
    struct Row {
        const char* What;
        std::vector<LogFile> Files;
        // Rows with commit ids set this to true; the rows about author, comment, window and tags
        // leave it false and give no ids.
        bool UseCommitIds;
        std::vector<std::string> Expected;
    };
    // The window rows sit on both sides of two hours: 10:00:00 to 11:59:00 is 119 minutes and
    // joins, 10:00:00 to 12:01:00 is 121 and does not. In the first row a.c and b.c lie 150
    // minutes apart and still join through ID1, while c.c, one minute after b.c with the same
    // author and comment but no id, stays out. The tag row and the one after it hold the same
    // revisions, so T1 alone accounts for the cut between 10:00:01 and 10:05:00.
    const Row rows[] = {
        {"a commit id spanning more than two hours stays one changeset",
         {{"a.c", {}, {At("1.1", "08:00:00", "c", "ID1")}},
          {"b.c", {}, {At("1.1", "10:30:00", "c", "ID1")}},
          {"c.c", {}, {At("1.1", "10:31:00", "c")}}},
         true,
         {"a.c@1.1 b.c@1.1", "c.c@1.1"}},
        {"without commit ids one commit's files seconds apart join",
         {{"a.c", {}, {At("1.1", "10:00:00")}},
          {"b.c", {}, {At("1.1", "10:00:03")}},
          {"c.c", {}, {At("1.1", "09:59:58")}}},
         false,
         {"a.c@1.1 b.c@1.1 c.c@1.1"}},
        {"two commits of one author and comment join at 1 h 59 min",
         {{"a.c", {}, {At("1.1", "10:00:00")}}, {"b.c", {}, {At("1.1", "11:59:00")}}},
         false,
         {"a.c@1.1 b.c@1.1"}},
        {"and not at 2 h 01 min",
         {{"a.c", {}, {At("1.1", "10:00:00")}}, {"b.c", {}, {At("1.1", "12:01:00")}}},
         false,
         {"a.c@1.1", "b.c@1.1"}},
        {"another author or comment never joins",
         {{"a.c", {}, {At("1.1", "10:00:00")}},
          {"b.c", {}, {At("1.1", "10:00:01", "other")}},
          {"c.c", {}, {At("1.1", "10:00:02", "change", "", "bob")}}},
         false,
         {"a.c@1.1", "b.c@1.1", "c.c@1.1"}},
        {"a tag between two such commits cuts them",
         {{"a.c", {{"T1", "1.1"}}, {At("1.1", "10:00:00")}},
          {"b.c", {{"T1", "1.1"}}, {At("1.1", "10:00:01")}},
          {"c.c", {}, {At("1.1", "10:05:00")}},
          {"d.c", {}, {At("1.1", "10:05:01")}}},
         false,
         {"a.c@1.1 b.c@1.1", "c.c@1.1 d.c@1.1"}},
        {"the same commits without the tag join",
         {{"a.c", {}, {At("1.1", "10:00:00")}},
          {"b.c", {}, {At("1.1", "10:00:01")}},
          {"c.c", {}, {At("1.1", "10:05:00")}},
          {"d.c", {}, {At("1.1", "10:05:01")}}},
         false,
         {"a.c@1.1 b.c@1.1 c.c@1.1 d.c@1.1"}},
        {"two revisions of one file in one second stay two changesets in order",
         {{"a.c", {}, {At("1.2", "10:00:00"), At("1.1", "10:00:00")}}},
         false,
         {"a.c@1.1", "a.c@1.2"}},
        {"an import's one commit id is split per branch",
         {{"a.c",
           {{"vendor", "1.1.1"}},
           {At("1.1", "10:00:00", "Initial revision", "IMP"),
            At("1.1.1.1", "10:00:00", "initial import", "IMP")}},
          {"b.c",
           {{"vendor", "1.1.1"}},
           {At("1.1", "10:00:00", "Initial revision", "IMP"),
            At("1.1.1.1", "10:00:00", "initial import", "IMP")}}},
         true,
         {"a.c@1.1 b.c@1.1", "a.c@1.1.1.1 b.c@1.1.1.1"}},
        {"a file's second revision in one commit id starts a new changeset",
         {{"a.c",
           {{"BR", "1.1.0.2"}},
           {At("1.1", "10:00:00", "x", "ADD"), At("1.1.2.2", "10:00:01", "x", "ADD"),
            At("1.1.2.1", "10:00:00", "x", "ADD")}}},
         true,
         {"a.c@1.1", "a.c@1.1.2.1", "a.c@1.1.2.2"}},
        {"automatic comments of two files added on a branch join",
         {{"a.c",
           {{"BR", "1.1.0.2"}},
           {LogRevision{"1.1", "2024-01-02 10:00:00 +0000", "ann", "dead", "",
                        "file a.c was initially added on branch BR.", ""}}},
          {"b.c",
           {{"BR", "1.1.0.2"}},
           {LogRevision{"1.1", "2024-01-02 10:00:01 +0000", "ann", "dead", "",
                        "file b.c was initially added on branch BR.", ""}}}},
         false,
         {"a.c@1.1 b.c@1.1"}},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the others; the row's text tells
    // which one failed.
    for (const Row& row : rows)
        EXPECT_EQ(Consolidated(row.Files, row.UseCommitIds), row.Expected) << row.What;
}

// The three ID1 files are dated 08:00, 09:00 and 10:30, so the merged date shows whether the first
// or the last one wins. d.c follows five seconds after the last with the same author and comment,
// which would fit the time window, yet it must form the second changeset.
TEST(ConsolidationTest, ACommitIdGroupTakesItsLatestDateAndNoOtherChangeset) {
    core::TemporaryFolder folder;
    core::WriteFileAtomically(folder.Path() + "/cvs.log",
                              BuildLog({{"a.c", {}, {At("1.1", "08:00:00", "c", "ID1")}},
                                        {"b.c", {}, {At("1.1", "09:00:00", "c", "ID1")}},
                                        {"c.c", {}, {At("1.1", "10:30:00", "c", "ID1")}},
                                        {"d.c", {}, {At("1.1", "10:30:05", "c")}}}));
    CVSAnalysisProvider store;
    store.UseCommitIdForConsolidation = true;
    store.ParseLogFile(folder.Path() + "/cvs.log");
    store.Consolidate();
    // ASSERT, because the lines below index into the list and would read past its end if it were
    // empty.
    ASSERT_EQ(store.ConsolidatedChangesets.size(), 2u);
    EXPECT_EQ(store.ConsolidatedChangesets[0]->Date().ToIsoString(), "2024-01-02T10:30:00.000Z");
    EXPECT_EQ(store.ConsolidatedChangesets[0]->ReadOnlyFiles().size(), 3u);
    EXPECT_FALSE(store.ConsolidatedChangesets[0]->CanConsolidate());
    // Merging must also repoint the files: each one has to name the merged changeset as its owner,
    // not the one it was parsed into.
    for (const auto& item : store.ConsolidatedChangesets[0]->ReadOnlyFiles())
        EXPECT_EQ(item->Changeset(), store.ConsolidatedChangesets[0]);
}

} // namespace
} // namespace vantrel::converters::cvs
