// With IgnoreKeywordSubstitution the target keeps keywords unexpanded, so a copy or move changes no
// file's text and gets no keyword edit.
#include "converters/subversion/tests/AnalysisRig.h"
#include "converters/subversion/tests/SvnMigrationTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion::test {
namespace {

// keywords.dump: url.txt expands HeadURL, rev.txt Rev, id.txt Id and Header.
TEST(IgnoredKeywordSubstitution, CopiesAndMovesOfFilesWithKeywordsGetNoEdits) {
    AnalysisRig rig("keywords.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
                    {{"IgnoreKeywordSubstitution", "true"}});
    EXPECT_EQ(rig.Classified(2), std::vector<std::string>{"2R /branches/b <- /trunk@1"});
    EXPECT_EQ(rig.Classified(3), std::vector<std::string>{"2 /trunk/rev-copy.txt <- /trunk/kw/rev.txt@1"});
    EXPECT_EQ(rig.Classified(4), std::vector<std::string>{"256 /trunk/url2.txt <- /trunk/kw/url.txt@3"});
}

TEST(IgnoredKeywordSubstitution, EveryFileMigratesWithItsKeywordsUnexpanded) {
    SvnMigration migration("keywords.dump");
    SvnSessionOptions options;
    options.Settings = {{"IgnoreKeywordSubstitution", "true"}};
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0) << migration.Problems();
    // The comparison reads the source unexpanded too.
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Actions();
    const auto tree = migration.TargetTree(options, migration.TargetLatest());
    ASSERT_TRUE(tree.count("$/Sample/trunk/url2.txt"));
    EXPECT_NE(tree.at("$/Sample/trunk/url2.txt").find("$HeadURL$"), std::string::npos)
        << tree.at("$/Sample/trunk/url2.txt");
}

} // namespace
} // namespace vantrel::converters::subversion::test
