// A CVS migration through vantrel-run killed with SIGKILL at random points (during the analysis,
// and once the target holds a random number of changesets, so also between a check-in and its
// bookkeeping) and run again ends with the target of an uninterrupted run.

#include "CvsMigrationTestSupport.h"
#include "cvsclient/testing/CvsFixture.h"
#include "platform/core/Process.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/testing/KilledRuns.h"

#include <gtest/gtest.h>

#include <random>

namespace vantrel::converters::cvs {
namespace {

using test::CvsMigration;
using test::CvsSessionOptions;

constexpr const char* Module = "mod";

// A module of a few hundred commits written by the benchmark's generator: vendor updates, removes
// and re-adds, seven tags and two branches with commits.
std::string GeneratedRepository(const std::string& folder, int commits) {
    const std::string repository = folder + "/repo";
    vantrel::cvs::testing::Run({core::FindExecutable("python3").value_or("/usr/bin/python3"),
                                std::string(VANTREL_SOURCE_DIR) + "/bench/cvs_generate_module.py", repository,
                                Module, std::to_string(commits), "11", "40", "100"},
                               folder);
    return repository;
}

CvsSessionOptions Options(const std::string& repository) {
    CvsSessionOptions options;
    options.Root = ":local:" + repository;
    options.Module = Module;
    options.Settings = {{"UseCommitIdForConsolidation", "true"}};
    options.Mappings = {{"/", "$/Sample/trunk", ""}, {"*:/", "$/Sample/branches/{branch}", ""}};
    return options;
}

struct TargetChangeset {
    std::string Owner;
    std::string Comment;
    test::Tree Tree;
};

std::vector<TargetChangeset> TargetHistory(const CvsMigration& migration) {
    std::vector<TargetChangeset> history;
    auto collection = tfs::TfsTeamProjectCollection::Open(
        tfs::TfsTeamProjectCollection::FolderToUri(migration.TargetFolder()));
    auto& server = collection->GetVersionControlServer();
    for (int id = 1; id <= server.GetLatestChangesetId(); ++id) {
        const tfs::Changeset changeset = server.GetChangeset(id, true);
        if (changeset.Changes.empty()) {
            continue;
        }
        history.push_back({changeset.Owner, changeset.Comment, migration.TargetTree("$/Sample", id)});
    }
    return history;
}

TEST(CvsKilledMigration, ResumesToTheTargetOfAnUninterruptedRun) {
    core::TemporaryFolder source({}, "vantrel-cvs-resume-");
    const std::string repository = GeneratedRepository(source.Path(), 300);

    CvsMigration reference;
    ASSERT_EQ(reference.Run(reference.WriteConfiguration(Options(repository))), 0) << reference.Problems();
    const auto expected = TargetHistory(reference);
    ASSERT_GT(expected.size(), 250u);
    const auto& last = expected.back().Tree;
    const auto branched = last.lower_bound("branches/BR_1/");
    ASSERT_TRUE(branched != last.end() && branched->first.rfind("branches/BR_1/", 0) == 0)
        << "the branches migrated";

    CvsMigration migration;
    const std::string configuration = migration.WriteConfiguration(Options(repository));
    std::mt19937 random(20261231);
    // Once during the analysis (the log, the parse, the first groups), then at changeset counts.
    const auto points =
        toolkit::testing::DrawKillPoints(random, 5, {3, static_cast<int>(expected.size())}, {100, 400});
    const int killed = toolkit::testing::RunKilledAt(
        points, [&] { return migration.Start(configuration); }, [&] { return migration.TargetLatest(); });
    EXPECT_EQ(migration.Run(configuration), 0) << migration.Problems();
    EXPECT_GE(killed, 4);

    const auto actual = TargetHistory(migration);
    ASSERT_EQ(actual.size(), expected.size()) << migration.RunLog();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("target changeset " + std::to_string(i));
        EXPECT_EQ(actual[i].Owner, expected[i].Owner);
        EXPECT_EQ(actual[i].Comment, expected[i].Comment);
        EXPECT_EQ(actual[i].Tree, expected[i].Tree);
    }
    const auto labels = reference.TargetLabels("$/Sample");
    EXPECT_GE(labels.size(), 5u);
    EXPECT_EQ(migration.TargetLabels("$/Sample"), labels);
}

} // namespace
} // namespace vantrel::converters::cvs
