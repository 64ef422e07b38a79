// The converter's small pieces on their own: the factory, the endpoint's cache layout, the
// mapping look-up, the bounded cache and the change-kind translation.
#include "converters/tfs/BoundedSortedCache.h"
#include "converters/tfs/TFSAnalysisEngine.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSProvider.h"
#include "converters/tfs/TFSProviderFactory.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <gtest/gtest.h>

namespace vantrel::converters::tfs {
namespace {

using framework::CommonChangeKind;
using vantrel::tfs::ChangeType;

TEST(TFSProviderFactory, MakesTheEndpointAndTheSessionAndNothingElse) {
    TFSProviderFactory factory;
    auto endpoint = factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint,
                                           "<Source server=\"main\"><DownloadCacheDirectory>/tmp/c"
                                           "</DownloadCacheDirectory></Source>");
    // The factory hands back a base pointer, so the cast is what proves the concrete type. It must
    // be an ASSERT, because the next lines dereference the result.
    auto* provider = dynamic_cast<TFSProvider*>(endpoint.get());
    ASSERT_NE(nullptr, provider);
    EXPECT_EQ("main", provider->Server());
    EXPECT_EQ("/tmp/c", provider->DownloadCacheDirectory());
    // The created session is a temporary that lives just until this comparison ends, so its raw
    // pointer must not be kept.
    EXPECT_NE(nullptr,
              dynamic_cast<TFSVersionControlSession*>(
                  factory.CreateInstance(toolkit::ConfigInterface::MigrationProvider, "<Session/>").get()));
    // A value outside the enumeration gives a null pointer, not an exception, unlike the unusable
    // XML in the next test.
    EXPECT_EQ(nullptr, factory.CreateInstance(static_cast<toolkit::ConfigInterface>(99), "<x/>"));
}

TEST(TFSProviderFactory, RefusesAnEndpointWithoutServerOrWithBrokenXml) {
    TFSProviderFactory factory;
    // These are an element without the server attribute, a tag cut off before its end, and no text
    // at all. Each must throw rather than give a half-configured endpoint.
    for (const char* xml : {"<Source/>", "<Source server=\"a\"", ""}) {
        SCOPED_TRACE(xml);
        EXPECT_THROW(factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint, xml),
                     toolkit::MigrationException);
    }
}

// The using-declaration republishes the inherited method as public, so the tests can call it
// directly without changing how it works.
class CachePaths : public TFSProvider {
public:
    using TFSProvider::GetCacheFilePath;
};

TEST(TFSProvider, CachesAVersionInAFolderPerThousandChangesetsThenPerChangeset) {
    CachePaths provider;
    provider.SetDownloadCacheDirectory("/cache");
    const struct {
        const char* Name;
        const char* Revision;
        const char* Expected;
    } cases[] = {
        {"revision 999 lies in bucket 0", "999", "/cache/0/999/key"},
        {"revision 1000 lies in bucket 1", "1000", "/cache/1/1000/key"},
        {"revision 12345 lies in bucket 12", "12345", "/cache/12/12345/key"},
    };
    // The bucket is the revision divided by 1000 with the remainder dropped, so 999 gives 0, 1000
    // gives 1 and 12345 gives 12. The full revision follows as its own folder, then the key as
    // file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Expected, provider.GetCacheFilePath("key", c.Revision, nullptr));
    }
}

TEST(TFSProvider, RefusesARevisionThatIsNotAChangesetNumberAndPathsThatLeaveTheCache) {
    CachePaths provider;
    provider.SetDownloadCacheDirectory("/cache");
    // "12/../.." and "7x" begin with digits, so a parser that stops at the first bad character
    // would accept them. The whole string has to be a number, and a sign is refused as well.
    for (const char* revision : {"", "abc", "../../etc", "12/../..", "-3", "7x"}) {
        SCOPED_TRACE(revision);
        EXPECT_THROW(provider.GetCacheFilePath("key", revision, nullptr), toolkit::MigrationException);
    }
    // A key is one escaped file name in the changeset's folder: nothing in it can leave the cache.
    const auto path = provider.GetCacheFilePath("../../outside", "5", nullptr);
    EXPECT_TRUE(path.starts_with("/cache/0/5/")) << path;
    EXPECT_EQ(path.find('/', std::string("/cache/0/5/").size()), std::string::npos) << path;
    // Escaping must keep different keys apart. If only the slash were escaped, "a/b" would become
    // "a%2Fb" and share a file with the key that is literally spelled that way.
    EXPECT_NE(provider.GetCacheFilePath("a/b", "5", nullptr),
              provider.GetCacheFilePath("a%2Fb", "5", nullptr));
}

TEST(TFSMappingHelper, FindsTheDeepestMappingAtASegmentBoundaryIgnoringCase) {
    TFSVersionControlSession session;
    // The shallow mapping stands first on purpose: a look-up that took the first match would
    // return $/T/a for $/A/deep/z.txt and fail. The cloaked folder also lies below $/A, so its
    // empty result shows that a cloaked entry hides the mapping above it.
    session.Mappings() = {
        {"$/A", "$/T/a", false, {}}, {"$/A/deep", "$/T/deep", false, {}}, {"$/A/cloaked", "$/T/c", true, {}}};
    const struct {
        const char* Name;
        const char* Path;
        const char* Expected; // target of the mapping, "" = none
    } cases[] = {
        {"the mapping folder itself", "$/A", "$/T/a"},
        {"below the mapping", "$/A/x/y.txt", "$/T/a"},
        {"the deeper mapping wins", "$/A/deep/z.txt", "$/T/deep"},
        {"case does not matter", "$/a/DEEP/z.txt", "$/T/deep"},
        {"a sibling with the mapping as prefix is not below", "$/A-old/x.txt", ""},
        {"a cloaked mapping maps nothing", "$/A/cloaked/x.txt", ""},
        {"outside every mapping", "$/B/x.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // No match comes back as an empty result, which the table writes as "". For $/A-old the
        // text after $/A starts with '-' and not '/', so it is no child of $/A.
        const auto mapping = TFSMappingHelper::FindMapping(c.Path, &session);
        EXPECT_EQ(c.Expected, mapping ? mapping->Target : std::string());
    }
    // An empty path or a null session is a caller's error and throws, which keeps it distinct from
    // a path that merely has no mapping.
    EXPECT_THROW(TFSMappingHelper::FindMapping("", &session), std::invalid_argument);
    EXPECT_THROW(TFSMappingHelper::FindMapping("$/A", nullptr), std::invalid_argument);
}

TEST(TFSVersionControlSession, ReplacesAMissingOrOneCharacterRootByTheDefaultRoot) {
    TFSVersionControlSession session;
    // Missing, empty and one-character roots all become "$/", while two characters or more come
    // back unchanged. The flag takes both values here without altering that.
    EXPECT_EQ("$/", session.ValidateMappingRoot(std::nullopt, true));
    EXPECT_EQ("$/", session.ValidateMappingRoot(std::string("$"), true));
    EXPECT_EQ("$/", session.ValidateMappingRoot(std::string(""), false));
    EXPECT_EQ("$/", session.ValidateMappingRoot(std::string("$/"), true));
    EXPECT_EQ("$/P", session.ValidateMappingRoot(std::string("$/P"), false));
}

TEST(BoundedSortedCache, EvictsTheSmallestKeyWhenFullAndNeverHasLessThanOneSlot) {
    // Eviction goes by key order, not by age or use: 5 was added first, yet 3 leaves when 9 needs
    // the slot.
    BoundedSortedCache<int, std::string> cache(2);
    cache.Add(5, "five");
    cache.Add(3, "three");
    cache.Add(9, "nine"); // evicts 3
    std::string value;
    EXPECT_FALSE(cache.TryGet(3, value));
    EXPECT_TRUE(cache.TryGet(5, value));
    EXPECT_EQ("five", value);
    cache.Add(5, "FIVE"); // a replacement evicts nothing
    EXPECT_TRUE(cache.TryGet(9, value));
    EXPECT_TRUE(cache.TryGet(5, value));
    EXPECT_EQ("FIVE", value);

    // Capacities 0 and -4 are raised to 1. Adding key 2 then pushes out key 1, so the single slot
    // holds the newer entry.
    for (int capacity : {0, -4, 1}) {
        SCOPED_TRACE(capacity);
        BoundedSortedCache<int, int> one(capacity);
        EXPECT_EQ(1u, one.Capacity());
        one.Add(1, 10);
        one.Add(2, 20);
        int got = 0;
        EXPECT_FALSE(one.TryGet(1, got));
        EXPECT_TRUE(one.TryGet(2, got));
        EXPECT_EQ(20, got);
    }
}

TEST(BoundedSortedCache, KeepsItsWeightWithinTheBudgetButAlwaysTheEntryJustAdded) {
    // Weights as a changeset's changes: one large merge must not let the cache hold ever more.
    BoundedSortedCache<int, int> cache(10, 100);
    // Ten slots are never filled in this test, so each eviction below is caused by the weight
    // budget of 100.
    cache.Add(1, 1, 40);
    cache.Add(2, 2, 40);
    EXPECT_EQ(80u, cache.Weight());
    // The sum would be 120, above 100, so the smallest key leaves and 80 remains.
    cache.Add(3, 3, 40); // evicts 1
    int got = 0;
    EXPECT_FALSE(cache.TryGet(1, got));
    EXPECT_TRUE(cache.TryGet(2, got));
    EXPECT_EQ(80u, cache.Weight());
    // 80 - 40 + 10 = 50: without subtracting the replaced weight, the total would drift upwards
    // with each replacement.
    cache.Add(2, 20, 10); // a replacement gives back the old weight
    EXPECT_EQ(50u, cache.Weight());
    // Key 0 is the smallest but has just been added, so eviction passes over it. Dropping 2 and 3
    // takes the weight from 550 to 540 to 500, and there it stops with one entry left.
    cache.Add(0, 0, 500); // over the budget alone: kept, the rest goes, older keys first
    EXPECT_TRUE(cache.TryGet(0, got));
    EXPECT_EQ(1u, cache.Count());
    EXPECT_EQ(500u, cache.Weight());
    // The protection lasts for one Add: now 501 is over the budget and key 0 is an ordinary
    // smallest key, so it goes and weight 1 remains.
    cache.Add(4, 4, 1);
    EXPECT_FALSE(cache.TryGet(0, got));
    EXPECT_TRUE(cache.TryGet(4, got));
    EXPECT_EQ(1u, cache.Weight());
}

TEST(TFSAnalysisEngine, TranslatesEveryChangeTypeBit) {
    const struct {
        ChangeType Type;
        int Expected;
    } cases[] = {
        {ChangeType::Add, 1},
        {ChangeType::Branch, 2},
        {ChangeType::Delete, 4},
        {ChangeType::Edit, 8},
        {ChangeType::Encoding, 16},
        {ChangeType::Lock, 32},
        {ChangeType::Merge, 64},
        {ChangeType::None, 128},
        {ChangeType::Rename, 256},
        {ChangeType::Undelete, 512},
        {ChangeType::Rename | ChangeType::Edit, 264},
        {ChangeType::Branch | ChangeType::Merge | ChangeType::Edit, 74},
        {ChangeType::Add | ChangeType::Encoding | ChangeType::Edit, 25},
    };
    // Combined types must give the sum of their single values: Rename with Edit is 256 + 8 = 264,
    // and Branch with Merge and Edit is 2 + 64 + 8 = 74. None has a value of its own, 128, and
    // does not become 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(vantrel::tfs::ToString(c.Type));
        EXPECT_EQ(c.Expected, framework::ToInt(TFSAnalysisEngine::TranslateChangeType(c.Type)));
    }
}

} // namespace
} // namespace vantrel::converters::tfs
