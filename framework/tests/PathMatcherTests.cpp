#include "framework/PathMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::framework {
namespace {

const PathMatcher exact('/', true);
const PathMatcher folded('/', false);

TEST(PathMatcher, Comparisons) {
    struct Case {
        const char* name;
        bool (PathMatcher::*test)(std::string_view, std::string_view) const;
        const PathMatcher* matcher;
        const char* path;
        const char* other;
        bool expected;
    };
    const Case cases[] = {
        {"child is below", &PathMatcher::IsBelow, &exact, "/a/b", "/a", true},
        {"child is below a folder ending in /", &PathMatcher::IsBelow, &exact, "/a/b", "/a/", true},
        {"a folder is not below itself", &PathMatcher::IsBelow, &exact, "/a", "/a", false},
        {"sibling prefix is not below", &PathMatcher::IsBelow, &exact, "/ab", "/a", false},
        {"shorter is not below", &PathMatcher::IsBelow, &exact, "/", "/a", false},
        {"case differs, exact", &PathMatcher::IsBelow, &exact, "/A/b", "/a", false},
        {"case differs, folded", &PathMatcher::IsBelow, &folded, "/A/b", "/a", true},
        {"full folding, folded", &PathMatcher::IsBelow, &folded, "/STRASSE/x",
         "/stra\xc3\x9f"
         "e",
         true},

        {"equal is at", &PathMatcher::IsAtOrBelow, &exact, "/a", "/a", true},
        {"child is at or below", &PathMatcher::IsAtOrBelow, &exact, "/a/b", "/a", true},
        {"sibling prefix is not at or below", &PathMatcher::IsAtOrBelow, &exact, "/ab", "/a", false},
        {"server sibling prefix", &PathMatcher::IsAtOrBelow, &folded, "$/AB/c", "$/A", false},
        {"server child ignoring case", &PathMatcher::IsAtOrBelow, &folded, "$/a/B/c", "$/A/b", true},
        {"prefix ending in the separator", &PathMatcher::IsAtOrBelow, &exact, "/a/b", "/a/", true},
        {"empty prefix matches everything", &PathMatcher::IsAtOrBelow, &exact, "/x", "", true},
        {"parent is not at or below", &PathMatcher::IsAtOrBelow, &exact, "/a", "/a/b", false},

        {"longer with the prefix", &PathMatcher::StartsWithNotEqual, &exact, "/ab", "/a", true},
        {"equal does not count", &PathMatcher::StartsWithNotEqual, &exact, "/a", "/a", false},
        {"equal ignoring case does not count", &PathMatcher::StartsWithNotEqual, &folded, "/A", "/a", false},
        {"shorter does not start with", &PathMatcher::StartsWithNotEqual, &exact, "/", "/a", false},

        {"siblings share a parent", &PathMatcher::HaveSameParent, &exact, "/a/x", "/a/y", true},
        {"cousins do not", &PathMatcher::HaveSameParent, &exact, "/a/x", "/b/y", false},
        {"bare names share a parent", &PathMatcher::HaveSameParent, &exact, "x", "y", true},
        {"top-level items share the root", &PathMatcher::HaveSameParent, &exact, "/x", "/y", true},
        {"different depths do not", &PathMatcher::HaveSameParent, &exact, "/a/x", "/ab/x", false},
        {"parents equal ignoring case", &PathMatcher::HaveSameParent, &folded, "/A/x", "/a/y", true},

        {"equal ignoring case", &PathMatcher::PathsEqual, &folded, "/A/B", "/a/b", true},
        {"different case, exact", &PathMatcher::PathsEqual, &exact, "/A/B", "/a/b", false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ((test.matcher->*test.test)(test.path, test.other), test.expected) << test.name;
    }
}

TEST(PathMatcher, TheExactAndTheFoldingMatcherAgreeOnEveryPairOfLowerCasePaths) {
    // The exact matcher compares the texts as they stand, the folding one folded copies: on texts
    // that folding leaves alone both must answer alike, the empty text and separators at either
    // end included.
    std::vector<std::string> paths{""};
    for (std::size_t length = 1; length <= 4; ++length) {
        const std::size_t before = paths.size();
        for (std::size_t i = 0; i < before; ++i) {
            if (paths[i].size() + 1 == length) {
                for (const char c : {'a', 'b', '/'}) {
                    paths.push_back(paths[i] + c);
                }
            }
        }
    }
    for (const std::string& path : paths) {
        for (const std::string& other : paths) {
            EXPECT_EQ(exact.IsBelow(path, other), folded.IsBelow(path, other)) << path << " " << other;
            EXPECT_EQ(exact.IsAtOrBelow(path, other), folded.IsAtOrBelow(path, other))
                << path << " " << other;
        }
    }
}

TEST(PathMatcher, OtherSeparators) {
    const PathMatcher backslash('\\', false);
    EXPECT_TRUE(backslash.IsBelow("\\A\\b", "\\a"));
    EXPECT_FALSE(backslash.IsBelow("/a/b", "/a"));
    EXPECT_TRUE(backslash.IsAtOrBelow("\\a\\b", "\\A"));
    EXPECT_EQ(backslash.SeparatorText(), "\\");
}

TEST(PathMatcher, SubItemsComeLevelByLevelShortestFirst) {
    const std::vector<std::string> paths = {"/a/bb/c", "/a/bbb", "/x/y", "/a/b", "/a", "/ab/c", "/a/b/c"};
    EXPECT_EQ(exact.GetSubItems("/a", paths),
              (std::vector<std::string>{"/a/b", "/a/bbb", "/a/b/c", "/a/bb/c"}));
    EXPECT_EQ(exact.GetSubItems("/a/b", paths), (std::vector<std::string>{"/a/b/c"}));
    EXPECT_TRUE(exact.GetSubItems("/q", paths).empty());
}

} // namespace
} // namespace vantrel::framework
