// The pieces both stores build on: the statement cache with its cursor, and the content files.
#include "platform/core/ContentFiles.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/core/StatementCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vantrel::core {
namespace {

TEST(StatementCache, PreparesEachTextOnceAndACursorLeavesItReadyAfterAThrow) {
    TemporaryFolder folder;
    SqliteDatabase db(folder.Path() + "/test.db");
    db.Execute("CREATE TABLE t(v INTEGER)");
    StatementCache cache;
    const std::string insert = "INSERT INTO t(v) VALUES(?)";
    SqliteStatement& first = cache.Get(db, insert);
    EXPECT_EQ(&cache.Get(db, std::string_view(insert)), &first);
    EXPECT_NE(&cache.Get(db, "SELECT COUNT(*) FROM t"), &first);
    auto texts = cache.Texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{insert, "SELECT COUNT(*) FROM t"}));

    // A scope left by an exception halfway through a query still resets the statement, so the
    // next user binds afresh and reads from the first row.
    db.Execute("INSERT INTO t(v) VALUES(1), (2)");
    SqliteStatement& select = cache.Get(db, "SELECT v FROM t WHERE v >= ? ORDER BY v");
    try {
        Cursor q(select);
        q->Bind(1, 1);
        ASSERT_TRUE(q->Step());
        throw std::runtime_error("left halfway");
    } catch (const std::runtime_error&) {
    }
    Cursor again(cache.Get(db, "SELECT v FROM t WHERE v >= ? ORDER BY v"));
    again->Bind(1, 2);
    ASSERT_TRUE(again->Step());
    EXPECT_EQ(again->ColumnInt(0), 2);
    EXPECT_FALSE(again->Step());
}

TEST(ContentFiles, LiveUnderTheFirstTwoDigitsOfTheHashAndAreWrittenOnce) {
    TemporaryFolder store;
    const std::string bytes(70000, 'x');
    const std::string hash = Sha256Hex(bytes);
    const std::string path = ContentFilePath(store.Path(), hash);
    // Stored stores are laid out so.
    EXPECT_EQ(path, store.Path() + "/content/" + hash.substr(0, 2) + "/" + hash);

    WriteContentFile(store.Path(), hash, bytes);
    EXPECT_EQ(ReadFile(path), bytes);
    // A file already there is the same content by its name: it is not written again.
    WriteFileAtomically(path, "kept");
    WriteContentFile(store.Path(), hash, bytes);
    EXPECT_EQ(ReadFile(path), "kept");
}

} // namespace
} // namespace vantrel::core
