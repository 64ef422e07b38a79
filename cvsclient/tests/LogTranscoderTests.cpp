/*
 * Converts log text between encodings piece by piece and checks that bytes which do not convert
 * come out as visible escapes and are counted. One transcoder carries state from call to call, so
 * each conversion uses a new one and ends with a final call.
 */
#include "cvsclient/detail/LogTranscoder.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>

namespace vantrel::cvs::detail {
namespace {

// The last call passes no bytes but marks the end, so that a character still waiting for its
// remaining bytes is settled. For "a\xc3" the C3 is held back until then and comes out as an
// escape. pieceSize must be above zero, or the loop would not advance.
std::string ConvertInPieces(LogTranscoder& transcoder, const std::string& bytes, std::size_t pieceSize) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += pieceSize)
        out += transcoder.Convert(std::string_view(bytes).substr(i, pieceSize), false);
    return out + transcoder.Convert({}, true);
}

TEST(LogTranscoderTest, ConvertsStrictlyAndEscapesWhatDoesNotConvert) {
    struct Row {
        const char* name;
        const char* from;
        const char* to;
        // Some literals in the rows are split because an escape would otherwise swallow the next
        // character: "\xff" followed by b, or "\0" followed by 3.
        std::string input;
        std::string expected;
        // Counts source bytes, not characters: the euro sign, three bytes in UTF-8, adds 3 when
        // Latin-1 cannot hold it.
        std::size_t escaped;
    } rows[] = {
        {"latin-1 to UTF-8", "ISO-8859-1", "UTF-8", "caf\xe9", "caf\xc3\xa9", 0},
        {"windows-1252 euro", "WINDOWS-1252", "UTF-8", "\x80 5", "\xe2\x82\xac 5", 0},
        {"invalid UTF-8 byte escaped", "UTF-8", "ISO-8859-1",
         "a\xff"
         "b",
         "a\\xFFb", 1},
        {"character latin-1 cannot hold", "UTF-8", "ISO-8859-1", "\xe2\x82\xac!", "\\xE2\\x82\\xAC!", 3},
        {"cut-off sequence at the end", "UTF-8", "UTF-16LE", "a\xc3",
         std::string("a\0\\\0x\0C\0"
                     "3\0",
                     10),
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LogTranscoder transcoder(row.from, row.to);
        EXPECT_EQ(ConvertInPieces(transcoder, row.input, 1000), row.expected);
        EXPECT_EQ(transcoder.EscapedBytes(), row.escaped);
    }
}

TEST(LogTranscoderTest, CharactersSplitBetweenPiecesSurvive) {
    std::string text = "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 done";
    // These sizes cut the characters of two, three and four bytes at different places. On the way
    // back they also cut UTF-16 units and the surrogate pair of the last symbol.
    for (std::size_t piece : {1u, 2u, 3u, 5u}) {
        LogTranscoder transcoder("UTF-8", "UTF-16BE");
        LogTranscoder back("UTF-16BE", "UTF-8");
        std::string wide = ConvertInPieces(transcoder, text, piece);
        EXPECT_EQ(ConvertInPieces(back, wide, piece), text) << piece;
        EXPECT_EQ(transcoder.EscapedBytes() + back.EscapedBytes(), 0u);
    }
}

TEST(LogTranscoderTest, UnknownEncodingIsNamed) {
    try {
        LogTranscoder transcoder("no-such-encoding", "UTF-8");
        // Reached only if the constructor accepted the unknown name.
        ADD_FAILURE();
    } catch (const core::EncodingError& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-encoding"), std::string::npos);
    }
    // Letter case and the hyphen do not matter when names are compared.
    EXPECT_TRUE(SameEncoding("utf-8", "UTF8"));
    EXPECT_TRUE(SameEncoding("", "ISO-8859-1"));
    EXPECT_FALSE(SameEncoding("UTF-8", "ISO-8859-1"));
}

} // namespace
} // namespace vantrel::cvs::detail
