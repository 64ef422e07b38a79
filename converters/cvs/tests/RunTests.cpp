// Runs of a CVS session after its first one: nothing new migrates nothing; new commits and tags
// migrate exactly themselves; bad input fails the run naming what is wrong and leaves groups,
// conversion history, marks and target as they were, and the corrected run goes on.

#include "CvsMigrationTestSupport.h"
#include "EngineModule.h"
#include "cvsclient/testing/CvsFixture.h"
#include "platform/core/Process.h"
#include "platform/core/Sqlite.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

using test::CvsMigration;
using test::CvsSessionOptions;
using vantrel::cvs::testing::Run;
using vantrel::cvs::testing::WriteFile;

constexpr const char* Module = "mod";

// A generated module of a few dozen commits, and a sandbox of it to commit more from.
class GeneratedModule {
public:
    // The steps depend on each other: the script first builds the repository, then the sandbox
    // folder has to exist because the checkout runs inside it. The checkout names "/sandbox"
    // itself, since the default folder of Cvs, "/sandbox/mod", comes into being only through this
    // checkout.
    GeneratedModule() : m_folder({}, "vantrel-cvs-run-") {
        Run({core::FindExecutable("python3").value_or("/usr/bin/python3"),
             std::string(VANTREL_SOURCE_DIR) + "/bench/cvs_generate_module.py", Repository(), Module, "40",
             "5"},
            m_folder.Path());
        core::CreateDirectories(m_folder.Path() + "/sandbox");
        Cvs({"-q", "checkout", Module}, "/sandbox");
    }
    std::string Repository() const { return m_folder.Path() + "/repo"; }
    // Puts the cvs program and "-d" with the repository in front of the given arguments, so
    // callers pass only the subcommand and what follows it. `below` is appended to the temporary
    // folder as it is and therefore starts with a slash.
    std::string Cvs(std::vector<std::string> arguments, const std::string& below = "/sandbox/mod") const {
        arguments.insert(arguments.begin(), {vantrel::cvs::testing::CvsProgram(), "-d", Repository()});
        return Run(arguments, m_folder.Path() + below);
    }
    // Two commits (one adds a file) and a tag on the trunk.
    void CommitMore(const std::string& suffix) const {
        // The suffix goes into the file name, both commit messages and the tag, so calls on one
        // module need different suffixes. With "one" the file is more-one.txt, the messages are
        // "add more one" and "edit more one", and the tag is MORE_one.
        const std::string sandbox = m_folder.Path() + "/sandbox/mod";
        WriteFile(sandbox + "/more-" + suffix + ".txt", "more " + suffix + "\n");
        Cvs({"add", "--", "more-" + suffix + ".txt"});
        Cvs({"commit", "-m", "add more " + suffix, "--", "more-" + suffix + ".txt"});
        // The content has to differ from the first write, or cvs would find nothing to commit and
        // the second changeset would be missing.
        WriteFile(sandbox + "/more-" + suffix + ".txt", "more " + suffix + "\nand more\n");
        Cvs({"commit", "-m", "edit more " + suffix, "--", "more-" + suffix + ".txt"});
        // Without file names the tag covers the whole sandbox, the generated files as well as the
        // new one.
        Cvs({"tag", "MORE_" + suffix});
    }

private:
    core::TemporaryFolder m_folder;
};

// Leaves Mappings at the defaults of the options type. The result is a copy, so a test can add
// settings or mappings to it without touching another test's options.
CvsSessionOptions Options(const GeneratedModule& module) {
    CvsSessionOptions options;
    options.Root = ":local:" + module.Repository();
    options.Module = Module;
    options.Settings = {{"UseCommitIdForConsolidation", "true"}};
    return options;
}

// `from` is the number of groups already known, so only later ones are named. This relies on new
// groups standing behind the old ones; a `from` at or past the end gives an empty list.
std::vector<std::string> Names(const std::vector<test::MigratedGroup>& groups, std::size_t from = 0) {
    std::vector<std::string> comments;
    for (std::size_t i = from; i < groups.size(); ++i) {
        comments.push_back(groups[i].Comment);
    }
    return comments;
}

// Three runs of one configuration file: the first migrates the history, the second must leave the
// bookkeeping text identical, the third must add just what CommitMore made.
TEST(CvsRunTest, ASecondRunMigratesNothingAndALaterOneExactlyTheNewCommits) {
    GeneratedModule module;
    CvsMigration migration;
    const std::string configuration = migration.WriteConfiguration(Options(module));
    ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
    const std::string first = migration.Bookkeeping();
    const auto groups = migration.Groups();
    // Without this floor an empty migration would pass the comparison of the second run too.
    ASSERT_GT(groups.size(), 30u);

    EXPECT_EQ(migration.Run(configuration), 0) << migration.RunLog();
    EXPECT_EQ(migration.Bookkeeping(), first)
        << "nothing new: no group, changeset, history row or mark changes";

    module.CommitMore("one");
    ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
    // With 35 groups before, the names at index 35 and 36 are compared. CommitMore also sets a
    // tag, but no entry is expected for it here.
    EXPECT_EQ(Names(migration.Groups(), groups.size()),
              (std::vector<std::string>{"add more one", "edit more one"}));
    EXPECT_EQ(migration.Groups().size(), groups.size() + 2);
    // The file was written twice, so its final bytes show that the edit arrived after the add. The
    // whole tree is then held against a cvs checkout dated far in the future, which selects the
    // newest trunk revisions.
    const auto trunk = migration.TargetTree("$/Sample/trunk", migration.TargetLatest());
    EXPECT_EQ(trunk.at("more-one.txt"), "more one\nand more\n");
    EXPECT_EQ(trunk, test::Checkout(module.Repository(), Module, {"-D", "2099-01-01 00:00:00 +0000"},
                                    migration.Path()));
}

// Label groups per name, from the database.
std::map<std::string, int> LabelGroups(const CvsMigration& migration) {
    core::SqliteDatabase database(migration.Path() + "/migration.db", false);
    // Counting per name makes a group saved twice visible as 2, where a plain list of distinct
    // names would hide it. A label without a group has no entry in the map.
    auto query =
        database.Prepare("SELECT Name, COUNT(*) FROM ChangeGroups WHERE Name LIKE 'Tag|%' GROUP BY Name");
    std::map<std::string, int> counts;
    while (query.Step()) {
        counts[query.ColumnText(0)] = query.ColumnInt(1);
    }
    return counts;
}

TEST(CvsRunTest, ALabelGroupSavedByAnEarlierRunIsNotSavedAgainBeforeItMigrates) {
    // Analysis only, twice: the label groups of the first run are pending, not yet in the
    // conversion history, and the second run must not save them again.
    GeneratedModule module;
    // Makes sure the history holds at least one tag whose name the end of the test knows.
    module.CommitMore("tagged");
    CvsMigration migration;
    CvsSessionOptions options = Options(module);
    // Only this copy carries the setting; the last run below builds its options anew and so
    // migrates the groups left pending.
    options.Settings.push_back({"SkipMigration", "true"});
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options, "analysis.xml")), 0)
        << migration.Problems();
    const auto labels = LabelGroups(migration);
    // An empty map would let the loop below pass without checking anything.
    ASSERT_GE(labels.size(), 1u);
    for (const auto& [name, count] : labels) {
        EXPECT_EQ(count, 1) << name;
    }
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options, "analysis.xml")), 0)
        << migration.Problems();
    // Comparing whole maps catches a second copy of a group as well as a label name that appeared
    // or vanished.
    EXPECT_EQ(LabelGroups(migration), labels);

    // The pending label groups now migrate, and the counts must still be the same afterwards: the
    // label reaches the target through the group of the first run.
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(Options(module))), 0) << migration.Problems();
    EXPECT_EQ(LabelGroups(migration), labels);
    EXPECT_EQ(migration.TargetLabels("$/Sample/trunk").count("MORE_tagged"), 1u);
}

// A Windows mapping gives text files CR LF; -kb files and the extensions LineEndingBinaryOverrides
// names (blanks around entries included) are fetched as binary and keep their bytes.
TEST(CvsRunTest, AWindowsMappingRewritesTextFilesButNotBinaryOnes) {
    GeneratedModule module;
    CvsMigration migration;
    CvsSessionOptions options = Options(module);
    options.Mappings = {{"/", "$/Sample/trunk", "Windows"}};
    // The two entries differ on purpose: one has a dot, a capital and blanks, the other is a bare
    // letter. Both have to match, for .h and .c files, or those files would arrive with CR LF and
    // differ from the checkout.
    options.Settings.push_back({"LineEndingBinaryOverrides", " .H ; c"});
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0) << migration.Problems();
    const auto actual = migration.TargetTree("$/Sample/trunk", migration.TargetLatest());
    auto expected =
        test::Checkout(module.Repository(), Module, {"-D", "2099-01-01 00:00:00 +0000"}, migration.Path());
    std::map<std::string, int> rewritten;
    for (auto& [path, bytes] : expected) {
        // Each path needs a dot: without one rfind gives npos and substr throws.
        const std::string extension = path.substr(path.rfind('.'));
        if (extension == ".txt") {
            std::string windows;
            for (char c : bytes) {
                // Turns "a\nb" into "a\r\nb". The one-character string gives both arms of the
                // conditional the same type.
                windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
            }
            bytes = windows;
        }
        // Counts the files of each extension, including those left as they were, for the two
        // checks below.
        ++rewritten[extension];
    }
    // The comparison proves something only if the module holds enough files of both kinds, so each
    // kind has a minimum.
    EXPECT_GE(rewritten[".txt"], 5);
    EXPECT_GE(rewritten[".bin"] + rewritten[".c"] + rewritten[".h"], 5);
    EXPECT_EQ(actual, expected);
}

// A good run comes first, so that there is bookkeeping a failed run could damage. Each bad run
// must then fail, name its cause in the log and leave that bookkeeping equal to the snapshot.
TEST(CvsRunTest, BadInputFailsNamingWhatIsWrongAndChangesNothing) {
    GeneratedModule module;
    CvsMigration migration;
    const CvsSessionOptions good = Options(module);
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(good)), 0) << migration.Problems();
    const std::string before = migration.Bookkeeping();

    // A log cut off inside a revision, as a cached log.
    const std::string log = core::ReadFile(migration.Path() + "/work/cvs-changelog.txt");
    const std::string cut = migration.Path() + "/cut.log";
    core::WriteFileAtomically(cut, log.substr(0, log.size() / 2));
    // This copy is complete, so its place in the work folder is the only thing that can make the
    // run refuse it.
    const std::string inside = migration.Path() + "/work/cached.log";
    core::WriteFileAtomically(inside, log);

    // Settings are added to the good ones, ModuleName replaces the module, and Named is the text
    // the run log has to contain.
    struct Row {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Settings;
        std::string ModuleName;
        std::string Named;
    };
    const Row rows[] = {
        {"a truncated log", {{"CachedChangeLog", cut}}, Module, cut},
        {"a cached log the sandbox would delete", {{"CachedChangeLog", inside}}, Module, inside},
        {"a missing module", {}, "no-such-module", "no-such-module"},
        {"an unknown log encoding", {{"LogFileEncoding", "KLINGON-8"}}, Module, "LogFileEncoding"},
        {"an unknown code page", {{"ClientOutputEncoding", "CP4242"}}, Module, "CP4242"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // A fresh copy for each row keeps one row's bad setting out of the next.
        CvsSessionOptions options = good;
        options.Module = row.ModuleName;
        options.Settings.insert(options.Settings.end(), row.Settings.begin(), row.Settings.end());
        // Cleared so that the name looked up below comes from this run and not from an earlier
        // one.
        migration.ClearRunLog();
        EXPECT_NE(migration.Run(migration.WriteConfiguration(options, "bad.xml")), 0);
        EXPECT_NE(migration.RunLog().find(row.Named), std::string::npos) << migration.RunLog();
        EXPECT_EQ(migration.Bookkeeping(), before);
    }

    // A mark that the history no longer holds (a later commit joined the last migrated changeset).
    std::string mark;
    {
        // The block closes the database before the next run opens it. The true mark is kept in
        // `mark`, to be put back once the failure has been checked.
        core::SqliteDatabase database(migration.Path() + "/migration.db", true);
        auto read =
            database.Prepare("SELECT Value FROM HighWaterMarks WHERE Name = 'CVSAnalysis.LastChangeset'");
        ASSERT_TRUE(read.Step());
        mark = read.ColumnText(0);
        database.Execute("UPDATE HighWaterMarks SET Value = 'File|2001-01-01T00:00:00.000Z|ann|00' "
                         "WHERE Name = 'CVSAnalysis.LastChangeset'");
    }
    // Taken after the mark was replaced, because the bookkeeping includes the marks and `before`
    // would no longer match.
    const std::string moved = migration.Bookkeeping();
    // Gives the failing run new commits it could wrongly save.
    module.CommitMore("two");
    migration.ClearRunLog();
    EXPECT_NE(migration.Run(migration.WriteConfiguration(good)), 0);
    EXPECT_NE(migration.RunLog().find("CVSAnalysis.LastChangeset"), std::string::npos) << migration.RunLog();
    EXPECT_EQ(migration.Bookkeeping(), moved) << "nothing saved or promoted, the mark unchanged";
    {
        core::SqliteDatabase database(migration.Path() + "/migration.db", true);
        database.Execute("UPDATE HighWaterMarks SET Value = '" + mark +
                         "' WHERE Name = 'CVSAnalysis.LastChangeset'");
    }
    // Corrected, the run goes on from where the first one ended.
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(good)), 0) << migration.Problems();
    // The tree includes the commits made before the failed run, so that failure has not made them
    // count as migrated.
    EXPECT_EQ(
        migration.TargetTree("$/Sample/trunk", migration.TargetLatest()),
        test::Checkout(module.Repository(), Module, {"-D", "2099-01-01 00:00:00 +0000"}, migration.Path()));
}

TEST(CvsRunTest, ARefusedPserverLoginFailsNamingTheRootWithoutThePassword) {
    auto& module = test::EngineModule::Get();
    CvsMigration migration;
    CvsSessionOptions options;
    std::string root = module.Server->RootFor(test::EngineModule::User);
    // Turns NAME@HOST into NAME:wrong-password@HOST. The root must contain an '@', as inserting at
    // npos throws.
    root.insert(root.find('@'), ":wrong-password");
    options.Root = root;
    options.Module = test::EngineModule::Module;
    const int before = migration.TargetLatest();
    EXPECT_NE(migration.Run(migration.WriteConfiguration(options)), 0);
    const std::string log = migration.RunLog();
    // The root is searched for as one piece without a password, so a log showing NAME:***@HOST
    // would not satisfy this check.
    EXPECT_NE(log.find(module.Server->RootFor(test::EngineModule::User)), std::string::npos) << log;
    EXPECT_EQ(log.find("wrong-password"), std::string::npos) << log;
    EXPECT_EQ(migration.TargetLatest(), before);
}

} // namespace
} // namespace vantrel::converters::cvs
