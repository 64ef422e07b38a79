/*
 * Checks conversion between UTF-8 and named encodings in both directions, with byte strings as
 * input and expected output. The failure tests look at the message rather than just the exception
 * type, because it has to name the encoding or the offset of the bad byte. They get that message
 * through one helper that runs the call and catches the EncodingError.
 */
#include "platform/core/Encoding.h"

#include "platform/core/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::core {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Runs the call and returns the message of its EncodingError. If nothing is thrown, the test is
// marked as failed and the empty text makes the caller's match fail too. Exceptions of other types
// pass through to googletest.
template <typename Call> std::string EncodingErrorOf(Call call) {
    try {
        call();
    } catch (const EncodingError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no EncodingError thrown";
    return {};
}

TEST(EncodingTests, ToUtf8FromNamedEncodings) {
    struct Case {
        const char* name;
        std::string encoding;
        std::string bytes;
        std::string utf8;
    };
    // Byte 0x80 appears under two encodings on purpose: windows-1252 has the euro sign there,
    // latin1 a control character. The UTF-16 text is given with its length because it contains a
    // zero byte, which would end a C string.
    const Case cases[] = {
        {"windows-1252 euro sign", "windows-1252", "\x80", "€"},
        {"windows-1252 curly quotes", "windows-1252", "\x93quoted\x94", "“quoted”"},
        {"windows-1252 upper half like latin1", "windows-1252", "gr\xFC\xDF", "grüß"},
        {"CP1252 alias", "CP1252", "\x8A", "Š"},
        {"latin1 accents", "latin1", "caf\xE9 \xC4", "café Ä"},
        {"latin1 C1 control stays a control", "ISO-8859-1", "\x80", "\xC2\x80"},
        {"ascii passes", "latin1", "plain text\n", "plain text\n"},
        {"empty input", "windows-1252", "", ""},
        {"UTF-16LE astral character", "UTF-16LE", std::string("\x3D\xD8\x00\xDE", 4), "😀"},
        {"UTF-8 to itself", "UTF-8", "äö", "äö"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(c.bytes, c.encoding), c.utf8) << c.name;
}

TEST(EncodingTests, FromUtf8ToNamedEncodings) {
    EXPECT_EQ(FromUtf8("café", "latin1"), "caf\xE9");
    EXPECT_EQ(FromUtf8("€ “x”", "windows-1252"), "\x80 \x93x\x94");
    EXPECT_EQ(FromUtf8("😀", "UTF-16LE"), std::string("\x3D\xD8\x00\xDE", 4));
}

TEST(EncodingTests, Latin1RoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = ToUtf8(all, "ISO-8859-1");
    // The lower 128 bytes take one UTF-8 byte each and the upper 128 take two, 384 in all.
    EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
    EXPECT_EQ(FromUtf8(utf8, "ISO-8859-1"), all);
}

TEST(EncodingTests, UnknownEncodingIsNamed) {
    EXPECT_THAT(EncodingErrorOf([] { ToUtf8("abc", "no-such-encoding-42"); }),
                AllOf(HasSubstr("Unknown encoding"), HasSubstr("no-such-encoding-42")));
    EXPECT_THAT(EncodingErrorOf([] { FromUtf8("abc", "klingon"); }), HasSubstr("'klingon'"));
    EXPECT_THAT(EncodingErrorOf([] { ToUtf8("abc", ""); }), HasSubstr("Unknown encoding"));
}

TEST(EncodingTests, BadInputNamesTheOffset) {
    struct Case {
        const char* name;
        std::string encoding;
        std::string bytes;
        std::string offsetText;
    };
    // The offset is where the bad sequence starts, not where the input ends: the cut-off character
    // after "ok" is reported at 2. The "cd" literal stands apart because c and d are hex digits
    // and would otherwise extend the \x81 escape.
    const Case cases[] = {
        {"byte undefined in windows-1252", "windows-1252",
         "ab\x81"
         "cd",
         "offset 2"},
        {"invalid UTF-8 lead byte", "UTF-8", "abc\xFF", "offset 3"},
        {"overlong UTF-8", "UTF-8", "x\xC0\xAF", "offset 1"},
        {"truncated UTF-8 at the end", "UTF-8", "ok\xE2\x82", "offset 2"},
        {"odd byte of UTF-16", "UTF-16LE", std::string("A\0B", 3), "offset 2"},
    };
    for (const auto& c : cases) {
        const std::string message = EncodingErrorOf([&] { ToUtf8(c.bytes, c.encoding); });
        EXPECT_THAT(message, AllOf(HasSubstr(c.offsetText), HasSubstr(c.encoding))) << c.name;
    }
    EXPECT_THAT(EncodingErrorOf([] { ToUtf8("ab\x81", "windows-1252"); }), HasSubstr("0x81"));
}

TEST(EncodingTests, FromUtf8ReportsUnrepresentableAndInvalidInput) {
    // Offsets count from zero in the UTF-8 input, so the euro sign after "ab" is at 2.
    EXPECT_THAT(EncodingErrorOf([] { FromUtf8("ab€", "latin1"); }),
                AllOf(HasSubstr("offset 2"), HasSubstr("latin1")));
    EXPECT_THAT(EncodingErrorOf([] { FromUtf8("a\xFF", "latin1"); }),
                AllOf(HasSubstr("Invalid UTF-8"), HasSubstr("offset 1")));
}

} // namespace
} // namespace vantrel::core
