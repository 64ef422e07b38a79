// The list of migrated source changes: read from the conversion history, numbers only, kept
// current by Add, and the nearest migrated change at or below a version.
#include "framework/MigratedChangeList.h"
#include "framework/tests/CommonAnalysisEngineTestSupport.h"

#include <gtest/gtest.h>

namespace vantrel::framework::testconverter {
namespace {

TEST(MigratedChangeList, FindsTheNearestMigratedChangeAtOrBelowAVersion) {
    TcDatabase database;
    for (const auto& [id, changeset] :
         std::vector<std::pair<std::string, int>>{{"3", 11}, {"7", 12}, {"tag:7x", 13}, {"12", 14}}) {
        database.RecordMigrated("s1", id, changeset);
    }
    database.RecordMigrated("other", "9", 20);
    MigratedChangeList list;
    EXPECT_FALSE(list.IsLoaded());
    list.Load(database.Manager(), "s1");
    EXPECT_TRUE(list.IsLoaded());

    const struct {
        int Version;
        std::optional<int> Expected;
    } rows[] = {{1, std::nullopt}, {3, 3}, {6, 3}, {7, 7}, {9, 7}, {11, 7}, {12, 12}, {100, 12}};
    for (const auto& row : rows) {
        EXPECT_EQ(list.AtOrBelow(row.Version), row.Expected) << row.Version;
    }
    // A change migrated after the list was read counts from then on.
    list.Add(10);
    EXPECT_EQ(list.AtOrBelow(11), 10);
    EXPECT_EQ(list.AtOrBelow(9), 7);
    list.Add(7);
    list.Add(2);
    EXPECT_EQ(list.AtOrBelow(2), 2);
    EXPECT_EQ(list.AtOrBelow(100), 12);
    EXPECT_EQ(list.Size(), 5u) << "only the session's numbered ids, each once";
}

} // namespace
} // namespace vantrel::framework::testconverter
