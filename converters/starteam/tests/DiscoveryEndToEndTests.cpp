// Deleted items and labels migrated end to end through vantrel-run, in every discovery mode: the
// target matches every mapped view at every changeset, and every label its configuration.

#include "converters/starteam/DeletedItemScanFile.h"
#include "converters/starteam/tests/StarTeamMigrationTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::converters::starteam {
namespace {

using testing::MapUsers;
using testing::MigrationOptions;
using testing::StarTeamMigration;

// The session's message log, for a failure's report.
std::string Messages(const StarTeamMigration& migration) {
    // Joins each entry directly in the migration's folder whose path contains "messages".
    // Directory order is unspecified, so the tests search this text for phrases and do not compare
    // it as a whole.
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(migration.Path()))
        if (entry.path().string().find("messages") != std::string::npos)
            text += core::ReadFile(entry.path().string());
    return text;
}

// Each row runs a whole migration in a store and target of its own, so neither a scan file nor a
// migrated item can carry over from one mode to the next.
TEST(StarTeamDiscoveryEndToEnd, DeletedItemsAndLabelsMatchTheSourceInEveryMode) {
    struct Row {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Settings;
        bool Labels;
        // The child view mapped too (its label "first" takes the name of the root view's).
        bool Child = false;
    };
    // Empty settings leave both discovery modes at their defaults, which the first row names. The
    // rows that map the child view turn labels off, because two labels of one name would meet in
    // the target.
    const Row rows[] = {
        {"the recycle bin and view labels", {}, true},
        {"the recycle bin, view labels, consolidated", {{"DisableConsolidation", "false"}}, true},
        {"persistent probing and file labels",
         {{"DeletedItemDiscoveryMode", "PersistentScan"}, {"LabelDiscoveryMode", "FileBased"}},
         true},
        {"probing without a scan file, no labels",
         {{"DeletedItemDiscoveryMode", "Scan"}, {"LabelDiscoveryMode", "None"}},
         false},
        {"the child view branched as one folder, consolidated",
         {{"DisableConsolidation", "false"}, {"LabelDiscoveryMode", "None"}},
         false,
         true},
        {"the child view branched per item",
         {{"DisableOptimizations", "All"}, {"LabelDiscoveryMode", "None"}},
         false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        StarTeamMigration migration("deletes-and-labels.st");
        // The fixture's label "third" gives its time in New York's local time.
        migration.SetTimeZone("America/New_York");
        MapUsers(migration);
        MigrationOptions options;
        options.Mappings = {{"Proj:\\Proj\\src", "$/T/main"}, {"Proj:\\Proj\\outer\\inner", "$/T/inner"}};
        if (row.Child)
            options.Mappings.push_back({"Dev:\\Proj\\src", "$/T/dev"});
        options.Settings = row.Settings;
        const std::string log = migration.Path() + "/run.log";
        // The comparisons below need a finished target, so a failed run ends the test here and
        // shows its log.
        ASSERT_EQ(migration.Run(migration.WriteConfiguration(options), log), 0) << core::ReadFile(log);
        // An empty text means no difference; otherwise the differences themselves become the
        // failure's message.
        EXPECT_EQ(migration.CompareAtEveryChangeset(), "") << core::ReadFile(log);
        if (row.Labels)
            EXPECT_EQ(migration.CompareLabels(), "") << Messages(migration);
        const auto target = migration.Target();
        auto& server = target->GetVersionControlServer();
        // One deleted file, one deleted folder and one deleted mapping root: each kind of delete
        // has to reach the target.
        for (const char* gone : {"$/T/main/gone.txt", "$/T/main/sub", "$/T/inner"})
            EXPECT_FALSE(server.ServerItemExists(gone)) << gone;
        EXPECT_TRUE(server.ServerItemExists("$/T/main/keep.txt"));
        // The child view lost dev.txt but still has sub/x.txt, while the parent's sub is gone. A
        // delete applied to the wrong view would show in one of these two checks.
        if (row.Child) {
            EXPECT_FALSE(server.ServerItemExists("$/T/dev/dev.txt"));
            EXPECT_TRUE(server.ServerItemExists("$/T/dev/sub/x.txt"));
        }
    }
}

// A label date without 'Z' is the run's local time: the same fixture run elsewhere dates the label
// "third" hours before the project began, so its revision is left out, loudly.
TEST(StarTeamDiscoveryEndToEnd, ALabelDateInLocalTimeIsReadInTheRunsTimeZone) {
    struct Row {
        const char* Zone;
        const char* Differences;
    };
    // The same clock time is a different instant in each zone: noon in New York is 16:00 or 17:00
    // UTC, noon in Tokyo 03:00 UTC. Read as UTC or Tokyo time, the label therefore falls earlier
    // than the fixture means. The expected text is compared whole, so no other label may differ.
    const Row rows[] = {
        {"America/New_York", ""},
        {"UTC", "label third of Proj:\n  missing keep.txt\n"},
        {"Asia/Tokyo", "label third of Proj:\n  missing keep.txt\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Zone);
        StarTeamMigration migration("deletes-and-labels.st");
        migration.SetTimeZone(row.Zone);
        MapUsers(migration);
        MigrationOptions options;
        options.Mappings = {{"Proj:\\Proj\\src", "$/T/main"}};
        const std::string log = migration.Path() + "/run.log";
        ASSERT_EQ(migration.Run(migration.WriteConfiguration(options), log), 0) << core::ReadFile(log);
        EXPECT_EQ(migration.CompareLabels(), row.Differences) << Messages(migration);
        // The warning has to appear exactly when a difference is expected: with New York's empty
        // text it must be absent, with the other two it must be there.
        const bool leftOut =
            Messages(migration).find("label third of the view Proj holds 1 revisions") != std::string::npos;
        EXPECT_EQ(leftOut, *row.Differences != '\0') << Messages(migration);
    }
}

TEST(StarTeamDiscoveryEndToEnd, ADamagedScanFileAndABadListLineAreWarningsAndTheRunGoesOn) {
    StarTeamMigration migration("deletes-and-labels.st");
    MapUsers(migration);
    // The damaged file must lie where the run will look for it, so its name is built from the same
    // folder, address and port. Its 12 bytes are written with an explicit length, since a plain C
    // string would end at the first zero byte.
    const std::string scanFile = DeletedItemScanFile::PathFor(
        migration.Path(), testing::StarTeamTestStore::Address, testing::StarTeamTestStore::Port);
    // Version 1, then an entry count far past what the file holds.
    core::WriteFileAtomically(scanFile, std::string("STHP\x01\0\0\0\xff\xff\xff\x7f", 12));
    const std::string list = migration.Path() + "/deleted.csv";
    core::WriteFileAtomically(list, "1,3,-1\nnot a line\n");
    MigrationOptions options;
    options.Mappings = {{"Proj:\\Proj\\src", "$/T/main"}, {"Proj:\\Proj\\outer\\inner", "$/T/inner"}};
    options.Settings = {{"DeletedItemDiscoveryMode", "PersistentScan"},
                        {"DeletedItemExternalScanFile", list}};
    const std::string log = migration.Path() + "/run.log";
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options), log), 0) << core::ReadFile(log);
    const std::string output = core::ReadFile(log);
    const std::string messages = Messages(migration);
    EXPECT_NE(messages.find("scan file " + scanFile + " is read no further"), std::string::npos) << messages;
    EXPECT_NE(messages.find("its line 2 is not"), std::string::npos) << messages;
    // Neither bad input may change the result: the target still matches the source at every
    // changeset.
    EXPECT_EQ(migration.CompareAtEveryChangeset(), "") << output;
    // The run has to replace the damaged file with one that reads back. Item 7 is a deleted one
    // the probing found by itself, as the external list names only item 3.
    std::map<std::int32_t, ViewScanState> states;
    EXPECT_TRUE(DeletedItemScanFile::Read(scanFile, states)) << "written anew after the view";
    EXPECT_TRUE(states.contains(7));
}

TEST(StarTeamDiscoveryEndToEnd, WithDiscoveryOffEachDeletedMappedItemIsAWarningNamingIt) {
    StarTeamMigration migration("deletes-and-labels.st");
    MapUsers(migration);
    MigrationOptions options;
    options.Mappings = {{"Proj:\\Proj\\src", "$/T/main"}, {"Proj:\\Proj\\outer\\inner", "$/T/inner"}};
    // Labels are off too, so the messages searched below come from a run that looks for neither
    // deleted items nor labels.
    options.Settings = {{"DeletedItemDiscoveryMode", "None"}, {"LabelDiscoveryMode", "None"}};
    const std::string log = migration.Path() + "/run.log";
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options), log), 0) << core::ReadFile(log);
    const std::string messages = Messages(migration);
    // A file inside a deleted folder is named as well as the folder, and so is the unmapped outer,
    // which holds a mapped folder. The space that ends its text matters: without it the message
    // about \Proj\outer\inner would satisfy the search.
    for (const char* named : {"deleted file \\Proj\\src\\gone.txt", "deleted folder \\Proj\\src\\sub",
                              "deleted file \\Proj\\src\\sub\\x.txt", "deleted folder \\Proj\\outer\\inner",
                              "deleted folder \\Proj\\outer "})
        EXPECT_NE(messages.find(named), std::string::npos) << named << " is not named in:\n" << messages;
    EXPECT_NE(messages.find("DeletedItemDiscoveryMode is None"), std::string::npos) << messages;
    // Unmapped: nothing of it was to reach the target.
    EXPECT_EQ(messages.find("old.txt"), std::string::npos) << messages;
    // Turning discovery off costs only the deleted items; a live file still arrives.
    EXPECT_TRUE(migration.Target()->GetVersionControlServer().ServerItemExists("$/T/main/keep.txt"));
}

} // namespace
} // namespace vantrel::converters::starteam
