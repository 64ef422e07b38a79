/*
 * Covers splitting a fixture line into words and running a script of such lines.
 * TokenizeFixtureLine returns the words and fills a parallel vector that tells bare words from
 * quoted ones. ForEachFixtureLine hands both to a callback and reports a failure as a
 * FixtureScriptError carrying the script name and line.
 */
#include "platform/core/FixtureLines.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

TEST(FixtureLinesTests, QuotedWordsKeepBlanksAndTellWhichWordsWereBare) {
    std::vector<bool> bare;
    auto words =
        TokenizeFixtureLine("add  file=x \"two words\" key=\"v w\"\t# a comment", FixtureEscapes::Text, bare);
    // The quotes in key="v w" open inside a word, so it stays one word but no longer counts as
    // bare.
    EXPECT_EQ(words, (std::vector<std::string>{"add", "file=x", "two words", "key=v w"}));
    EXPECT_EQ(bare, (std::vector<bool>{true, true, false, false}));
    EXPECT_THROW(TokenizeFixtureLine("add \"open", FixtureEscapes::Bytes, bare), FixtureLineError);
}

TEST(FixtureLinesTests, ByteEscapesAreReadOnlyWhereTheLanguageKnowsThem) {
    struct Case {
        const char* Line;
        std::string Text, Bytes;
    };
    // Text mode merely drops the backslash of \x41 and \0, giving x410z; Bytes mode turns them
    // into 'A' and a NUL.
    const Case cases[] = {
        {R"("a\tb\nc\rd\"e\\f")", "a\tb\nc\rd\"e\\f", "a\tb\nc\rd\"e\\f"},
        {R"("\x41\0z")", "x410z", std::string("A\0z", 3)},
        {R"("\q")", "q", "q"},
    };
    for (const auto& c : cases) {
        std::vector<bool> bare;
        EXPECT_EQ(TokenizeFixtureLine(c.Line, FixtureEscapes::Text, bare), std::vector<std::string>{c.Text})
            << c.Line;
        EXPECT_EQ(TokenizeFixtureLine(c.Line, FixtureEscapes::Bytes, bare), std::vector<std::string>{c.Bytes})
            << c.Line;
    }
    std::vector<bool> bare;
    EXPECT_THROW(TokenizeFixtureLine(R"("\x4")", FixtureEscapes::Bytes, bare), FixtureLineError);
}

TEST(FixtureLinesTests, ALineThatFailsNamesTheFileAndTheLine) {
    std::vector<std::vector<std::string>> seen;
    auto run = [&](const std::vector<std::string>& words, const std::vector<bool>&) {
        if (words[0] == "bad")
            throw Error("no such thing");
        seen.push_back(words);
    };
    // The result counts blank and comment lines too: four here, though the callback sees two. The
    // final newline starts no fifth line.
    EXPECT_EQ(ForEachFixtureLine("one\r\n\n# note\ntwo 2\n", "s.txt", FixtureEscapes::Text, run), 4);
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"one"}, {"two", "2"}}));
    try {
        ForEachFixtureLine("one\nbad\n", "s.txt", FixtureEscapes::Text, run);
        FAIL();
    } catch (const FixtureScriptError& e) {
        EXPECT_EQ(e.Line(), 2);
        EXPECT_STREQ(e.what(), "s.txt:2: no such thing");
    }
    try {
        ForEachFixtureLine("x \"open\n", "s.txt", FixtureEscapes::Text, run);
        FAIL();
    } catch (const FixtureScriptError& e) {
        EXPECT_STREQ(e.what(), "s.txt:1: a quoted text is not closed");
    }
}

} // namespace
} // namespace vantrel::core
