#include "framework/detail/LabelBatch.h"

#include <gtest/gtest.h>

namespace vantrel::framework::detail {
namespace {

TEST(LabelBatchTest, LabelsOrderByNameThenOwnerWithNoneFirstThenCommentAsAStrictWeakOrder) {
    const std::vector<LabelKey> ordered{
        {"alpha", "", ""}, {"Alpha", "", "note"},         {"alpha", "VANTREL\\bob", ""},
        {"beta", "", ""},  {"beta", "vantrel\\ann", "a"}, {"beta", "VANTREL\\ann", "b"},
    };
    const LabelKeyLess less;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_FALSE(less(ordered[i], ordered[i])) << "irreflexive at " << i;
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
            EXPECT_TRUE(less(ordered[i], ordered[j])) << i << " before " << j;
            EXPECT_FALSE(less(ordered[j], ordered[i])) << j << " not before " << i;
        }
    }
    EXPECT_FALSE(less({"REL", "VANTREL\\ANN", "c"}, {"rel", "vantrel\\ann", "c"})) << "case is ignored";
}

TEST(LabelBatchTest, TheLastChangesetSpecOfAnItemStaysAndOtherSpecsKeepTheirOrder) {
    auto spec = [](const char* path, tfs::VersionSpec version) {
        return tfs::LabelItemSpec{{path, tfs::RecursionType::None}, version, false};
    };
    const std::vector<tfs::LabelItemSpec> given{
        spec("$/P/a.txt", tfs::VersionSpec::Changeset(12)),
        spec("$/P/b.txt", tfs::VersionSpec::Changeset(5)),
        spec("$/P/A.TXT", tfs::VersionSpec::Changeset(10)),
        spec("$/P/b.txt", tfs::VersionSpec::Latest()),
    };
    const auto kept = KeepLastSpecPerItem(given);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].ItemSpec.Item, "$/P/b.txt");
    EXPECT_EQ(kept[1].ItemSpec.Item, "$/P/A.TXT");
    EXPECT_EQ(kept[1].Version.ChangesetId(), 10) << "the later action, not the higher changeset";
    EXPECT_TRUE(kept[2].Version.IsLatest()) << "a spec at the latest version is never merged away";
}

} // namespace
} // namespace vantrel::framework::detail
