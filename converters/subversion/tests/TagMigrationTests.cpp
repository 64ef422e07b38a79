// Tags migrated through vantrel-run: the repository grows one revision at a time, and after each
// run every label equals its tag; the trees match the source at every revision throughout.
#include "converters/subversion/tests/SvnLabelComparison.h"
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/testing/KilledRuns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>

namespace vantrel::converters::subversion::test {
namespace {

// Revisions first..last of a loaded repository as an incremental dump file.
std::string DumpRange(const svn::test::TestRepository& repository, const std::string& folder, int first,
                      int last) {
    core::ProcessOptions process;
    process.Arguments = {core::FindExecutable("svnadmin").value_or("svnadmin"),
                         "dump",
                         "--quiet",
                         "--incremental",
                         "-r",
                         std::to_string(first) + ":" + std::to_string(last),
                         repository.Path()};
    const auto result = core::RunProcess(process);
    if (!result.Succeeded()) {
        throw std::runtime_error("svnadmin dump failed: " + result.Stderr);
    }
    const std::string path = folder + "/r" + std::to_string(first) + "-" + std::to_string(last) + ".dump";
    core::WriteFileAtomically(path, result.Stdout);
    return path;
}

SvnSessionOptions TagOptions() {
    SvnSessionOptions options;
    options.Mappings = {{"/trunk", "$/Sample/trunk"}, {"/branches", "$/Sample/branches"}};
    // A revision that only changes tags leaves only labels to migrate.
    options.Settings = {{"TagFolders", "/tags"}, {"MigrateLabelsOnly", "true"}};
    return options;
}

// Migrates `full` into `migration` one revision at a time up to `head`, comparing every label with its tag
// after each run; the revisions in `reported` report a change inside a tag (exit 3).
void MigrateRevisionByRevision(SvnMigration& migration, const svn::test::TestRepository& full,
                               const SvnSessionOptions& options, int head, const std::set<int>& reported) {
    core::TemporaryFolder dumps;
    const std::string configuration = migration.WriteConfiguration(options);
    for (int revision = 1; revision <= head; ++revision) {
        SCOPED_TRACE("after revision " + std::to_string(revision));
        if (revision > 1) {
            migration.LoadMore(DumpRange(full, dumps.Path(), revision, revision));
        }
        // 3: done, with the changes inside tags reported as errors in the message log.
        const int expected = reported.count(revision) ? 3 : 0;
        ASSERT_EQ(migration.Run(configuration), expected) << migration.Problems() << migration.Actions();
        const auto differences = CompareLabels(migration, options, revision);
        EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Actions();
    }
}

// tags.dump (see TagLabelTests.cpp for what each revision does), 25 revisions.
TEST(TagMigration, AfterEachRevisionEveryLabelEqualsItsTag) {
    const svn::test::TestRepository full("tags.dump");
    core::TemporaryFolder first;
    SvnMigration migration(DumpRange(full, first.Path(), 0, 1));
    const SvnSessionOptions options = TagOptions();
    // Revisions whose analysis reports a change inside a tag: the modification itself (8), the
    // copy (9) and the branch (10) of the tag that holds it, the folder of release tags made
    // without a copy (16), the branch from a tag of an unmapped folder (19).
    MigrateRevisionByRevision(migration, full, options, 25, {8, 9, 10, 16, 19});
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems() << migration.Actions();
    const std::string messages = migration.MessageLogText();
    EXPECT_NE(messages.find("/tags/v1/n.txt"), std::string::npos) << "the change inside the tag is reported";
    EXPECT_NE(messages.find("/tags/other"), std::string::npos) << "the tag of an unmapped folder is reported";
    EXPECT_NE(messages.find("/tags/release"), std::string::npos)
        << "a folder made in the tag folder is reported";
    EXPECT_NE(messages.find("migrated as added items"), std::string::npos)
        << "the branch from it is reported";
}

// tag-folders.dump with whole-path label names: nested tags whose folder is deleted, replaced
// and copied, the tag folder replaced without a copy, by its older self, and deleted.
TEST(TagMigration, TagsNamedOnlyThroughAFolderAboveThemFollowIt) {
    const svn::test::TestRepository full("tag-folders.dump");
    core::TemporaryFolder first;
    SvnMigration migration(DumpRange(full, first.Path(), 0, 1));
    SvnSessionOptions options = TagOptions();
    options.Mappings = {{"/trunk", "$/Sample/trunk"}};
    options.Settings.emplace_back("IncludeTagPathInLabelName", "true");
    // 3: the folder of release tags made without a copy is a change inside a tag.
    MigrateRevisionByRevision(migration, full, options, 14, {3});
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems();
}

TEST(TagMigration, AMissingTagFolderIsTracedAndTheRunGoesOn) {
    SvnMigration migration("copy-folder.dump");
    SvnSessionOptions options;
    options.Settings = {{"TagFolders", "/tags;/nowhere"}};
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0) << migration.Problems();
    const std::string trace = core::ReadFile(migration.Path() + "/svn.trace.log");
    EXPECT_NE(trace.find("The tag folder /nowhere does not exist"), std::string::npos);
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems();
}

// A history with tags: trunk edited in every revision, tagged every 7th, a file deleted inside
// the newest tag every 11th, the newest tag copied to another every 17th, the oldest tag deleted
// and made again under its name every 23rd; the last revision edits trunk.
std::string HistoryWithTags(int revisions) {
    svn::test::DumpWriter dump;
    dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
    dump.Revision(1, "alice", svn::test::DumpWriter::DateOf(1), "Lay out");
    dump.AddDir("trunk");
    dump.AddDir("tags");
    std::set<std::string> files;
    for (int f = 0; f < 6; ++f) {
        files.insert("f" + std::to_string(f) + ".txt");
        dump.AddFile("trunk/f" + std::to_string(f) + ".txt", "one\n");
    }
    std::map<std::string, std::set<std::string>> tags; // name -> its files
    const char* authors[] = {"alice", "bob", "carol"};
    for (int r = 2; r <= revisions; ++r) {
        dump.Revision(r, authors[r % 3], svn::test::DumpWriter::DateOf(r), "Change " + std::to_string(r));
        if (r % 7 == 0 && r != revisions) {
            const std::string name = "t" + std::to_string(r);
            dump.Copy("tags/" + name, "trunk", r - 1);
            tags[name] = files;
        } else if (r % 11 == 0 && !tags.empty() && tags.rbegin()->second.size() > 1 && r != revisions) {
            auto& [name, held] = *tags.rbegin();
            dump.Delete("tags/" + name + "/" + *held.begin());
            held.erase(held.begin());
        } else if (r % 17 == 0 && !tags.empty() && r != revisions) {
            const std::string from = tags.rbegin()->first;
            const std::string name = "c" + std::to_string(r);
            dump.Copy("tags/" + name, "tags/" + from, r - 1);
            tags[name] = tags[from];
        } else if (r % 23 == 0 && !tags.empty() && r != revisions) {
            const std::string name = tags.begin()->first;
            dump.Delete("tags/" + name);
            ++r;
            dump.Revision(r, authors[r % 3], svn::test::DumpWriter::DateOf(r),
                          "Tag again " + std::to_string(r));
            dump.Copy("tags/" + name, "trunk", r - 1);
            tags[name] = files;
        } else {
            const std::string file = "f" + std::to_string(r % 9) + ".txt";
            if (files.insert(file).second) {
                dump.AddFile("trunk/" + file, "content " + std::to_string(r) + "\n");
            } else {
                dump.Change("trunk/" + file, "content " + std::to_string(r) + "\n");
            }
        }
    }
    return dump.Text();
}

// Every label's items with their changesets, one line each, in order.
std::vector<std::string> Labels(const SvnMigration& migration) {
    auto collection = tfs::TfsTeamProjectCollection::Open(
        tfs::TfsTeamProjectCollection::FolderToUri(migration.TargetFolder()));
    std::vector<std::string> lines;
    for (const auto& label : collection->GetVersionControlServer().QueryLabels("*", "", "", true)) {
        lines.push_back(label.Name);
        for (const auto& item : label.Items) {
            lines.push_back("  " + item.ServerItem + "@" + std::to_string(item.ChangesetId));
        }
    }
    return lines;
}

TEST(TagMigration, AKilledRunWithTagsResumesToTheSameChangesetsTreesAndLabels) {
    core::TemporaryFolder dumps;
    const int revisions = 120;
    const std::string path = dumps.Path() + "/history.dump";
    core::WriteFileAtomically(path, HistoryWithTags(revisions));
    SvnSessionOptions options;
    options.Mappings = {{"/trunk", "$/Sample/trunk"}};
    options.Settings = {{"TagFolders", "/tags"}};

    SvnMigration reference(path);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(reference.Run(reference.WriteConfiguration(options)), 0) << reference.Problems();
    const auto whole =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const auto referenceLabels = Labels(reference);
    ASSERT_GT(referenceLabels.size(), 20u);
    const auto labelled = CompareLabels(reference, options, revisions);
    EXPECT_TRUE(labelled.empty()) << Describe(labelled);

    SvnMigration migration(path);
    const std::string configuration = migration.WriteConfiguration(options);
    std::mt19937 random(20241231);
    const auto kills =
        toolkit::testing::KillAfterPauses(random, {10, std::max(20, static_cast<int>(whole.count() / 3))}, 15,
                                          [&] { return migration.Start(configuration); });
    if (!kills.Finished) {
        ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
    }
    EXPECT_GT(kills.Killed, 0);
    EXPECT_EQ(migration.TargetLatest(), reference.TargetLatest()) << "no revision checked in twice";
    EXPECT_EQ(migration.MigratedRevisions(), reference.MigratedRevisions());
    EXPECT_EQ(Labels(migration), referenceLabels) << "every label as in the uninterrupted run, none twice";
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Problems();

    // Nothing new: nothing migrated, the labels unchanged.
    const int latest = migration.TargetLatest();
    EXPECT_EQ(migration.Run(configuration), 0) << migration.RunLog() << migration.Problems();
    EXPECT_EQ(migration.TargetLatest(), latest);
    EXPECT_EQ(Labels(migration), referenceLabels);
}

} // namespace
} // namespace vantrel::converters::subversion::test
