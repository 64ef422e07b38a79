#include "platform/core/ServerPath.h"
#include "platform/core/tests/StrictWeakOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using testsupport::ExpectStrictWeakOrder;

TEST(ServerPathTests, FolderSortsRightBeforeItsChildren) {
    const std::vector<std::string> expected = {
        "$/",      "$/A",  "$/a/b",      "$/A/B/c", "$/a/x",  "$/a b", "$/a-b",
        "$/a.txt", "$/ab", "$/Straße/z", "$/z",     "$/zz/a", "$/ä",
    };
    std::vector<std::string> shuffled = expected;
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::vector<std::string> sorted = shuffled;
        std::sort(sorted.begin(), sorted.end(), ServerPathLess{});
        EXPECT_EQ(sorted, expected);
    }
}

TEST(ServerPathTests, SegmentComparison) {
    struct Case {
        const char* name;
        std::string a, b;
        char separator;
        bool ignoreCase;
        int expected;
    };
    const Case cases[] = {
        {"folder before child", "$/a", "$/a/b", '/', true, -1},
        {"child before sibling with dash", "$/a/b", "$/a-b", '/', true, -1},
        {"folder before sibling with dash", "$/a", "$/a-b", '/', true, -1},
        {"child of upper-case folder before sibling with space", "$/A/x", "$/a b", '/', true, -1},
        {"case ignored", "$/Proj/FILE", "$/proj/file", '/', true, 0},
        {"sharp s folds", "$/Straße", "$/STRASSE", '/', true, 0},
        {"case kept when asked", "/B", "/a", '/', false, -1},
        {"case kept, folder before child", "/home/a", "/home/a/b", '/', false, -1},
        {"case kept, child before dash sibling", "/home/a/b", "/home/a-b", '/', false, -1},
        {"separator below NUL", std::string("a/b"), std::string("a\0", 2), '/', false, -1},
        {"other separator", "a\\b", "a-b", '\\', false, -1},
        {"slash is ordinary under another separator", "a/b", "a-b", '\\', false, 1},
        {"longer folder name after child", "$/a/zzz", "$/aa", '/', true, -1},
        {"equal", "$/x/y", "$/x/y", '/', false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComparePathsBySegment(c.a, c.b, c.separator, c.ignoreCase), c.expected) << c.name;
        EXPECT_EQ(ComparePathsBySegment(c.b, c.a, c.separator, c.ignoreCase), -c.expected)
            << c.name << " (swapped)";
    }
}

TEST(ServerPathTests, ServerPathLessIsAStrictWeakOrder) {
    const std::vector<std::string> paths = {
        "$",      "$/",    "$/a",  "$/A",  "$/a/",    "$/a/b",   "$/A/B",    "$/a-b",     "$/A-B",
        "$/a b",  "$/A/x", "$/ab", "$/aB", "$/a/b/c", "$/a.b",   "$/Straße", "$/STRASSE", "$/ΟΔΟΣ",
        "$/οδος", "$/ı",   "$/i",  "$/İ",  "$//a",    "$/a\xFF", "$/a\xFE",
    };
    ExpectStrictWeakOrder(paths, ServerPathLess{});
    const auto caseSensitive = [](const std::string& a, const std::string& b) {
        return ComparePathsBySegment(a, b, '/', false) < 0;
    };
    ExpectStrictWeakOrder(paths, caseSensitive);
}

TEST(ServerPathTests, MapKeyedByServerPathIgnoresCase) {
    std::map<std::string, int, ServerPathLess> items;
    items["$/Project/Main"] = 1;
    items["$/PROJECT/main"] = 2;
    items["$/Project/Main/a.txt"] = 3;
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(items.at("$/project/MAIN"), 2);
    EXPECT_EQ(items.begin()->first, "$/Project/Main");
}

TEST(ServerPathTests, Equality) {
    EXPECT_TRUE(ServerPathEquals("$/Proj/Ärger.txt", "$/PROJ/ärger.TXT"));
    EXPECT_TRUE(ServerPathEquals("$/ΟΔΟΣ", "$/οδος"));
    EXPECT_FALSE(ServerPathEquals("$/a", "$/a/"));
    EXPECT_FALSE(ServerPathEquals("$/a/b", "$/a-b"));
}

TEST(ServerPathTests, AtOrBelowFollowsSegmentBoundaries) {
    struct Case {
        const char* name;
        std::string path, folder;
        bool below;
    };
    const Case cases[] = {
        {"same path", "$/A", "$/A", true},
        {"same path, other case", "$/Project", "$/project", true},
        {"child", "$/A/b", "$/a", true},
        {"grandchild", "$/a/b/c.txt", "$/A/B", true},
        {"sibling prefix is not below", "$/AB/c", "$/A", false},
        {"sibling with dash is not below", "$/a-b", "$/a", false},
        {"parent is not below child", "$/a", "$/a/b", false},
        {"everything is below the root", "$/a/b", "$/", true},
        {"root is at the root", "$/", "$/", true},
        {"folder given with trailing slash", "$/a/b", "$/a/", true},
        {"folder itself given with trailing slash", "$/a", "$/a/", true},
        {"sibling prefix with trailing slash folder", "$/ab", "$/a/", false},
        {"folded non-ASCII folder", "$/STRASSE/x", "$/Straße", true},
        {"unrelated", "$/b/a", "$/a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsServerPathAtOrBelow(c.path, c.folder), c.below) << c.name;
}

} // namespace
} // namespace vantrel::core
