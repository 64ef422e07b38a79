// The analysis engine's Run over a cached log, in process: the settings that skip the analysis,
// save the histories and skip marked changesets, and the mark it leaves.

#include "EngineFixture.h"
#include "LogBuilder.h"
#include "cvsclient/testing/CvsFixture.h"
#include "platform/core/Sqlite.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::converters::cvs {
namespace {

using test::EngineFixture;
using test::LogFile;
using test::LogRevision;
using test::Mapping;

// The commit id joins the number and the first four characters of the comment, for example
// "id1.3thir" for 1.3 "third". The ids in this log differ, so consolidation by commit id keeps the
// revisions in separate changesets.
LogRevision Rev(std::string number, std::string date, std::string comment) {
    LogRevision revision;
    revision.Number = std::move(number);
    revision.Date = std::move(date);
    revision.Comment = std::move(comment);
    revision.CommitId = "id" + revision.Number + revision.Comment.substr(0, 4);
    return revision;
}

// Three commits of one file, the second marked to be skipped.
std::string ThreeCommits() {
    // Revisions are listed newest first, the order in which cvs log prints a file's trunk.
    return test::BuildLog({LogFile{"a.txt",
                                   {},
                                   {Rev("1.3", "2024-01-03 10:00:00 +0000", "third"),
                                    Rev("1.2", "2024-01-02 10:00:00 +0000", "second [no-migrate]"),
                                    Rev("1.1", "2024-01-01 10:00:00 +0000", "first")}}});
}

// Members are initialised in the order they are declared: Log needs Folder, and Fixture's settings
// need Log. The log file itself is written in the constructor's body, after the engine is set up
// but before a test calls Run.
struct RunFixture {
    explicit RunFixture(std::vector<std::pair<std::string, std::string>> settings)
        : Log(Folder.Path() + "/cached.log"),
          Fixture({Mapping("/", "$/Sample/trunk")}, WithLog(settings, Log)) {
        core::WriteFileAtomically(Log, ThreeCommits());
    }
    // The settings are taken by value, so the three entries for reading the cached log are added
    // to a copy and the caller's list stays as it was.
    static std::vector<std::pair<std::string, std::string>>
    WithLog(std::vector<std::pair<std::string, std::string>> settings, const std::string& log) {
        settings.push_back({"CachedChangeLog", log});
        settings.push_back({"SkipCVSInitialize", "true"});
        settings.push_back({"UseCommitIdForConsolidation", "true"});
        return settings;
    }
    // Reads the groups from the database file over a separate connection, so it sees what the
    // engine really stored. Ordering by id gives the order in which the groups were created.
    std::vector<std::string> GroupComments() {
        core::SqliteDatabase database(Fixture.Folder.Path() + "/migration.db", false);
        auto query = database.Prepare("SELECT Comment FROM ChangeGroups ORDER BY ChangeGroupId");
        std::vector<std::string> comments;
        while (query.Step()) {
            comments.push_back(query.ColumnText(0));
        }
        return comments;
    }
    std::string Work(const char* name) const { return Fixture.Folder.Path() + "/work/" + name; }

    core::TemporaryFolder Folder;
    std::string Log;
    EngineFixture Fixture;
};

TEST(EngineRunTest, RunsOverACachedLogSkippingMarkedChangesetsAndMovingTheMark) {
    RunFixture run({{"SkipChangeMarker", "[no-migrate]"},
                    {"SaveParsedChangeLog", "true"},
                    {"SaveConsolidatedChangeLog", "true"},
                    {"SaveAnalysedChangeLog", "true"}});
    // Of the three commits the second carries the marker, so just "first" and "third" become
    // groups, while the mark still reaches the date of the third.
    run.Fixture.Engine->Run();
    EXPECT_EQ(run.GroupComments(), (std::vector<std::string>{"first", "third"}));
    // rfind with position 0 tests for a prefix; the rest of the mark is left open.
    EXPECT_EQ(run.Fixture.Engine->Mark().rfind("File|2024-01-03T10:00:00", 0), 0u)
        << run.Fixture.Engine->Mark();
    for (const char* saved : {CVSAnalysisEngine::ParsedFileName, CVSAnalysisEngine::ConsolidatedFileName,
                              CVSAnalysisEngine::AnalysedFileName}) {
        EXPECT_TRUE(std::filesystem::exists(run.Work(saved))) << saved;
    }
    // Again: nothing new after the mark.
    run.Fixture.Engine->Run();
    // The cached log is the same, so still having two groups shows that the mark, not a shorter
    // log, kept the old changesets out.
    EXPECT_EQ(run.GroupComments().size(), 2u);
}

TEST(EngineRunTest, SkipAnalysisSavesNothing) {
    RunFixture run(std::vector<std::pair<std::string, std::string>>{{"SkipAnalysis", "true"}});
    run.Fixture.Engine->Run();
    // The log does hold commits that could be migrated, so the absence of both groups and mark
    // comes from the setting alone.
    EXPECT_TRUE(run.GroupComments().empty());
    EXPECT_EQ(run.Fixture.Engine->Mark(), "");
}

// cvs writes the whole log but exits with 1 (a file it could not read, say): tolerated only with
// SkipChangeLogErrors, and then the analysis goes on with the log cvs wrote.
TEST(EngineRunTest, ALogWithErrorsFailsTheRunUnlessSkipChangeLogErrorsIsSet) {
    vantrel::cvs::testing::TestRepository repository;
    repository.Import("mod", {{"a.txt", "a\n"}});
    repository.Commit("mod", "a.txt", "a\nb\n", "edit a");
    vantrel::cvs::testing::ScriptFolder scripts;
    const std::string real = vantrel::cvs::testing::CvsProgram();
    // The script looks for an argument that is exactly "log". If there is one, it runs the real
    // cvs, adds an error line and exits with 1; every other command is passed on unchanged. A
    // module or file called "log" would trigger the failure as well.
    const std::string fake = scripts.Add(
        "cvs", "for a in \"$@\"; do if [ \"$a\" = log ]; then \"" + real +
                   "\" \"$@\"; echo 'cvs log: cannot read one file' >&2; exit 1; fi; done\nexec \"" + real +
                   "\" \"$@\"\n");
    // Both rounds read the same repository, but each has its own fixture and so its own database,
    // which keeps one round's mark from affecting the other.
    for (const bool tolerate : {false, true}) {
        SCOPED_TRACE(tolerate ? "tolerated" : "refused");
        EngineFixture fixture(
            {Mapping("/", "$/Sample/trunk")},
            {{"SkipChangeLogErrors", tolerate ? "true" : "false"}, {"UseCommitIdForConsolidation", "true"}},
            ":local:" + repository.Root(), "mod", fake);
        if (!tolerate) {
            // The exception is caught by hand because its text matters: the line that cvs wrote to
            // its error output has to reach the user.
            try {
                fixture.Engine->Run();
                ADD_FAILURE() << "the failed log was taken";
            } catch (const toolkit::MigrationException& failure) {
                EXPECT_NE(std::string(failure.what()).find("cannot read one file"), std::string::npos)
                    << failure.what();
            }
            // A refused log must not move the mark, or a later run would pass over changesets that
            // were never analysed.
            EXPECT_EQ(fixture.Engine->Mark(), "");
            continue;
        }
        fixture.Engine->Run();
        EXPECT_NE(fixture.Engine->Mark(), "") << "the analysis went on with the log cvs wrote";
    }
}

} // namespace
} // namespace vantrel::converters::cvs
