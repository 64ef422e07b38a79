// The item-type cache keeps what the revisions being analysed need and lets the rest go.

#include "converters/subversion/detail/ItemTypeCache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::converters::subversion::detail {
namespace {

using framework::CommonItemType;

// Checks for which revisions ItemTypeCache answers with a path's kind, and when it lets a path go.
// Set tells a kind that holds from a revision on, SetListed one that holds at a single revision,
// and Add one that counts only if the path has none yet. Find gives nullopt wherever the kind is
// not known. EndRevision is the point where the capacity is applied, and EraseBelow drops a
// subtree. Known asks for each path at revision 1 and keeps the order given, so expected lists
// follow the input; its lookups count as use like any other Find.
std::vector<std::string> Known(ItemTypeCache& cache, const std::vector<std::string>& paths) {
    std::vector<std::string> known;
    for (const std::string& path : paths) {
        if (cache.Find(path, 1)) {
            known.push_back(path);
        }
    }
    return known;
}

TEST(ItemTypeCache, ARevisionEndingAboveTheCapacityLeavesThePathsUsedLeastRecently) {
    ItemTypeCache cache(4);
    for (const char* path : {"/a", "/b", "/c"}) {
        cache.Set(path, CommonItemType::File, 1);
    }
    // Three paths are below the capacity of four, so nothing is dropped. The call separates the
    // first use of these paths from what follows.
    cache.EndRevision();
    // This lookup is part of the scenario and not just a check: it makes /a recent again, which
    // leaves /b as the only path not touched after the first EndRevision.
    EXPECT_EQ(cache.Find("/a", 1), CommonItemType::File) << "asked for again";
    cache.Set("/d", CommonItemType::Folder, 1);
    cache.Set("/e", CommonItemType::File, 1);
    cache.Set("/c", CommonItemType::Folder, 1); // set again: as recent as a new path
    // Going over the capacity is allowed until EndRevision, so a kind told early in a revision can
    // still be found later in the same one.
    EXPECT_EQ(cache.Size(), 5u) << "nothing goes while a revision is analysed";
    cache.EndRevision();
    // Five paths against a capacity of four: /a was looked up, /d, /e and /c were set, and /b
    // goes.
    EXPECT_EQ(Known(cache, {"/a", "/b", "/c", "/d", "/e"}),
              (std::vector<std::string>{"/a", "/c", "/d", "/e"}));
    EXPECT_EQ(cache.Find("/c", 1), CommonItemType::Folder);

    // One revision that alone passes the capacity leaves nothing behind at its end.
    ItemTypeCache small(1);
    for (const char* path : {"/x", "/y", "/z"}) {
        small.Set(path, CommonItemType::File, 1);
    }
    EXPECT_EQ(Known(small, {"/x", "/y", "/z"}).size(), 3u);
    small.EndRevision();
    // All three paths go, not just the two above the capacity of one.
    EXPECT_EQ(small.Size(), 0u);
}

// One path's kind as the log (forwards) and the listings tell it, in the order given; then what
// the cache answers.
TEST(ItemTypeCache, AKindAnswersOnlyForTheRevisionsItIsKnownFor) {
    using Kind = std::optional<CommonItemType>;
    constexpr auto File = CommonItemType::File;
    constexpr auto Folder = CommonItemType::Folder;
    struct Told {
        CommonItemType Type;
        int Revision;
        // False sends the step through Set, as the log tells it; true sends it through SetListed.
        bool Listed = false;
    };
    struct Row {
        const char* What;
        std::vector<Told> Steps;
        std::vector<std::pair<int, Kind>> Answers;
    };
    // The rows show that a path has one kind with one span, not a history. After File at 1 and
    // Folder at 2, revision 1 answers nullopt, because the File span was replaced. Likewise, File
    // from 2 followed by a listing of Folder at 5 leaves an answer at 5 only: 2 and 6 are both
    // unknown again. An unknown answer is preferred to one that may be out of date.
    const std::vector<Row> rows = {
        {"the log: from the add on", {{File, 5}}, {{4, std::nullopt}, {5, File}, {900, File}}},
        {"replaced by the other kind", {{File, 1}, {Folder, 2}}, {{1, std::nullopt}, {2, Folder}}},
        {"an older listing keeps the newer kind",
         {{File, 1}, {Folder, 2}, {File, 1, true}},
         {{1, std::nullopt}, {2, Folder}, {3, Folder}}},
        {"an older listing of the same kind does not reach back past a change",
         {{Folder, 3}, {Folder, 1, true}},
         {{1, std::nullopt}, {2, std::nullopt}, {3, Folder}}},
        {"the same kind told later keeps the older start", {{File, 2}, {File, 7}}, {{2, File}, {7, File}}},
        {"the other kind told later starts there",
         {{File, 2}, {Folder, 7}},
         {{6, std::nullopt}, {7, Folder}}},
        {"a listing: its revision only",
         {{File, 4, true}},
         {{3, std::nullopt}, {4, File}, {5, std::nullopt}}},
        {"a listing at a later revision replaces an older one",
         {{File, 1, true}, {Folder, 4, true}},
         {{1, std::nullopt}, {4, Folder}}},
        {"a listing agreeing with the log keeps what the log told",
         {{File, 2}, {File, 5, true}},
         {{2, File}, {9, File}}},
        {"a listing at odds with the log wins at its revision",
         {{File, 2}, {Folder, 5, true}},
         {{2, std::nullopt}, {5, Folder}, {6, std::nullopt}}},
        {"the log after a listing", {{File, 4, true}, {File, 6}}, {{4, std::nullopt}, {6, File}, {9, File}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // Each row starts with an empty cache, since all of them use the same path.
        ItemTypeCache cache;
        for (const Told& told : row.Steps) {
            if (told.Listed) {
                cache.SetListed("/trunk/x", told.Type, told.Revision);
            } else {
                cache.Set("/trunk/x", told.Type, told.Revision);
            }
        }
        for (const auto& [revision, kind] : row.Answers) {
            EXPECT_EQ(cache.Find("/trunk/x", revision), kind) << "at revision " << revision;
        }
    }
    ItemTypeCache cache;
    cache.Add("/tags", Folder, 0);
    cache.Add("/tags", File, 4);
    EXPECT_EQ(cache.Find("/tags", 1), Folder) << "Add keeps a known type";
    // Add on an unknown path starts its span at the given revision, so 3 is still unknown.
    cache.Add("/branches", Folder, 4);
    EXPECT_EQ(cache.Find("/branches", 3), std::nullopt);
}

TEST(ItemTypeCache, EraseBelowTakesOnlyThePathsBelowTheFolderThatAreNotKept) {
    ItemTypeCache cache;
    // Several names are near misses: /tags-old/x and /tagsx begin with the same text but are not
    // below /tags, /tag is shorter, and /trunk/tags/a has the folder's name further down. A bare
    // prefix test would erase the first two.
    const std::vector<std::string> paths = {"/tags",       "/tags/a", "/tags/a/b", "/tags/keep/x",
                                            "/tags-old/x", "/tagsx",  "/tag",      "/trunk/tags/a"};
    for (const std::string& path : paths) {
        cache.Set(path, CommonItemType::Folder, 1);
    }
    cache.Add("/tags", CommonItemType::File, 1);
    EXPECT_EQ(cache.Find("/tags", 1), CommonItemType::Folder) << "Add keeps a known type";
    for (const char* folder : {"/tags", "/tags/"}) {
        // Each round erases from its own copy, so the spelling with a trailing slash is tried on
        // all eight paths too.
        ItemTypeCache copy = cache;
        // The predicate returns true for a path to keep. /tags/a and /tags/a/b go, /tags/keep/x
        // stays, and /tags itself is not below the folder.
        copy.EraseBelow(folder, [](const std::string& path) { return path.starts_with("/tags/keep"); });
        EXPECT_EQ(Known(copy, paths), (std::vector<std::string>{"/tags", "/tags/keep/x", "/tags-old/x",
                                                                "/tagsx", "/tag", "/trunk/tags/a"}))
            << folder;
    }
}

} // namespace
} // namespace vantrel::converters::subversion::detail
