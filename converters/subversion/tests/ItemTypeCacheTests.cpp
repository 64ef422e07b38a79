// The item-type cache keeps what the revisions being analysed need and lets the rest go.

#include "converters/subversion/detail/ItemTypeCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::converters::subversion::detail {
namespace {

using framework::CommonItemType;

std::vector<std::string> Known(ItemTypeCache& cache, const std::vector<std::string>& paths) {
    std::vector<std::string> known;
    for (const std::string& path : paths) {
        if (cache.Find(path)) {
            known.push_back(path);
        }
    }
    return known;
}

TEST(ItemTypeCache, ARevisionEndingAboveTheCapacityLeavesThePathsUsedLeastRecently) {
    ItemTypeCache cache(4);
    for (const char* path : {"/a", "/b", "/c"}) {
        cache.Set(path, CommonItemType::File);
    }
    cache.EndRevision();
    EXPECT_EQ(cache.Find("/a"), CommonItemType::File) << "asked for again";
    cache.Set("/d", CommonItemType::Folder);
    cache.Set("/e", CommonItemType::File);
    cache.Set("/c", CommonItemType::Folder); // set again: as recent as a new path
    EXPECT_EQ(cache.Size(), 5u) << "nothing goes while a revision is analysed";
    cache.EndRevision();
    EXPECT_EQ(Known(cache, {"/a", "/b", "/c", "/d", "/e"}),
              (std::vector<std::string>{"/a", "/c", "/d", "/e"}));
    EXPECT_EQ(cache.Find("/c"), CommonItemType::Folder);

    // One revision that alone passes the capacity leaves nothing behind at its end.
    ItemTypeCache small(1);
    for (const char* path : {"/x", "/y", "/z"}) {
        small.Set(path, CommonItemType::File);
    }
    EXPECT_EQ(Known(small, {"/x", "/y", "/z"}).size(), 3u);
    small.EndRevision();
    EXPECT_EQ(small.Size(), 0u);
}

TEST(ItemTypeCache, EraseBelowTakesOnlyThePathsBelowTheFolderThatAreNotKept) {
    ItemTypeCache cache;
    const std::vector<std::string> paths = {"/tags",       "/tags/a", "/tags/a/b", "/tags/keep/x",
                                            "/tags-old/x", "/tagsx",  "/tag",      "/trunk/tags/a"};
    for (const std::string& path : paths) {
        cache.Set(path, CommonItemType::Folder);
    }
    cache.Add("/tags", CommonItemType::File);
    EXPECT_EQ(cache.Find("/tags"), CommonItemType::Folder) << "Add keeps a known type";
    for (const char* folder : {"/tags", "/tags/"}) {
        ItemTypeCache copy = cache;
        copy.EraseBelow(folder, [](const std::string& path) { return path.starts_with("/tags/keep"); });
        EXPECT_EQ(Known(copy, paths), (std::vector<std::string>{"/tags", "/tags/keep/x", "/tags-old/x",
                                                                "/tagsx", "/tag", "/trunk/tags/a"}))
            << folder;
    }
}

} // namespace
} // namespace vantrel::converters::subversion::detail
