/*
 * Checks the rewriting of CR LF pairs, first on strings in memory and then on a file on disk.
 */
#include "cvsclient/testing/CvsFixture.h"
#include "cvsclient/LineEnds.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vantrel::cvs {
namespace {

// In "a\r\r\nb" the second CR belongs to the pair and the first is plain content, so the result
// "a\r\nb" still holds a CR LF that must not be rewritten again.
TEST(LineEndsTest, OnlyCrLfPairsAreRewritten) {
    struct Row {
        const char* name;
        std::string input;
        std::string lineEnd;
        std::string expected;
    } rows[] = {
        {"pair in the middle", "a\r\nb", "\n", "a\nb"},
        {"trailing CR stays", "a\r\nb\r", "\n", "a\nb\r"},
        {"lone CR stays", "a\rb", "\n", "a\rb"},
        {"CR CR LF keeps the first CR", "a\r\r\nb", "\n", "a\r\nb"},
        {"several bytes of line end", "x\r\ny\r\n", "<EOL>", "x<EOL>y<EOL>"},
        {"empty file", "", "\n", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RewriteLineEndsInText(row.input, row.lineEnd), row.expected) << row.name;
}

TEST(LineEndsTest, FileIsReplacedWholeWithItsMode) {
    core::TemporaryFolder folder;
    std::string path = folder.Path() + "/f.txt";
    testing::WriteFile(path, "one\r\ntwo\r\n", 0640);
    RewriteLineEnds(path, "\n");
    EXPECT_EQ(testing::ReadFile(path), "one\ntwo\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that stat also puts into st_mode, leaving the permissions
    // to compare.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A missing file is reported by an exception, not skipped.
    EXPECT_THROW(RewriteLineEnds(folder.Path() + "/missing", "\n"), core::Error);
}

} // namespace
} // namespace vantrel::cvs
