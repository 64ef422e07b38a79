/*
 * Pins down the text helpers on UTF-8 strings: case folding and the comparisons built on it,
 * UTF-16 lengths, UTF-8 validation, ordinal order, and trimming, splitting and replacing. The
 * larger tests walk a table of named cases and print the name when a row fails. One list of
 * awkward strings is run through both comparators to show they can order sorted containers.
 * Malformed bytes recur in the tables, because distinct ones must stay distinct instead of merging
 * into one replacement character.
 */
#include "platform/core/Text.h"
#include "platform/core/tests/StrictWeakOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using testsupport::ExpectStrictWeakOrder;

// Forty values chosen to collide or nearly collide: case pairs, letters that expand when folded,
// composed and combining accents, malformed bytes. ExpectStrictWeakOrder visits every triple, 40 *
// 40 * 40 = 64,000 for each comparator, so the cost grows with the cube of this list.
const std::vector<std::string> CaseVariants = {
    "",
    "a",
    "A",
    "b",
    "B",
    "ab",
    "aB",
    "AB",
    "a b",
    "a-b",
    "a/b",
    "Z",
    "z",
    "_",
    "0",
    "Straße",
    "STRASSE",
    "strasse",
    "Strasse",
    "ß",
    "ss",
    "SS",
    "ẞ",
    "ΟΔΟΣ",
    "οδος",
    "οδοσ",
    "İ",
    "i",
    "I",
    "ı",
    "i\xCC\x87",
    "é",
    "É",
    "e\xCC\x81",
    "😀",
    "😁",
    "\xEF\xBF\xBD",
    "a\xFF",
    "a\xFE",
    "\xC3",
};

// Folding can change the byte length: ẞ takes three bytes and becomes the two of ss, while İ grows
// from two to three. Offsets into the input therefore do not carry over to the folded text.
TEST(TextTests, FoldCaseIsFullDefaultFolding) {
    struct Case {
        const char* name;
        std::string input;
        std::string folded;
    };
    // Literals with raw bytes are split where a hex digit follows, since the B after \xFF would
    // otherwise be read as part of the escape.
    const Case cases[] = {
        {"ascii lowers", "HeLLo World 42", "hello world 42"},
        {"sharp s expands", "Straße", "strasse"},
        {"capital sharp s expands", "ẞ", "ss"},
        {"final sigma folds to sigma", "ΟΔΟς", "οδοσ"},
        {"capital sigma folds to sigma", "ΟΔΟΣ", "οδοσ"},
        {"dotted capital I keeps its dot", "İ", "i\xCC\x87"},
        {"dotless i is its own letter", "ı", "ı"},
        {"plain I folds without Turkish tailoring", "I", "i"},
        {"accented capital", "ÉCOLE", "école"},
        {"astral characters pass", "A😀B", "a😀b"},
        {"invalid bytes are kept as they are",
         "A\xFF"
         "B\xC3",
         "a\xFF"
         "b\xC3"},
        {"invalid byte between non-ASCII runs", "Ä\x80Ö", "ä\x80ö"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldCase(c.input), c.folded) << c.name;
}

TEST(TextTests, EqualsIgnoreCaseUsesFolding) {
    struct Case {
        const char* name;
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"ascii case", "Project/File.TXT", "project/file.txt", true},
        {"german sharp s", "Straße", "STRASSE", true},
        {"greek final sigma", "ΟΔΟΣ", "οδος", true},
        {"greek sigma forms", "οδοσ", "οδος", true},
        {"dotless i is not i", "ı", "i", false},
        {"dotless i is not I", "ı", "I", false},
        {"dotted I is not i", "İ", "i", false},
        {"different letters", "abc", "abd", false},
        {"prefix", "abc", "ab", false},
        {"distinct invalid bytes stay distinct", "a\xFF", "a\xFE", false},
        {"invalid byte is not its replacement", "a\xFF", "a\xEF\xBF\xBD", false},
    };
    // Swapping the sides catches a comparison that stops at the end of its first argument, as with
    // ab against abc.
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(EqualsIgnoreCase(c.b, c.a), c.equal) << c.name << " (swapped)";
    }
}

TEST(TextTests, Utf16LengthCountsCodeUnits) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t units;
    };
    // Characters above U+FFFF need a surrogate pair, so the mixed row adds up as 1 + 2 + 1 + 1 =
    // 5. Malformed input counts one unit per byte here, which gives 3 for an emoji cut off after
    // three of its four bytes.
    const Case cases[] = {
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"two-byte characters count one", "äöü", 3},
        {"three-byte characters count one", "€漢", 2},
        {"emoji counts two", "😀", 2},
        {"mixed", "a😀b€", 5},
        {"combining mark counts on its own", "e\xCC\x81", 2},
        {"invalid byte counts one",
         "a\xFF"
         "b",
         3},
        {"truncated sequence counts per byte", "\xF0\x9F\x98", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16Length(c.text), c.units) << c.name;
}

TEST(TextTests, Utf8Validation) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t firstInvalid;
    };
    // The expected offset is that of the first byte of the bad sequence, not the place where
    // decoding gave up: abc followed by two bytes of a three-byte character yields 3. npos means
    // no error.
    constexpr std::size_t valid = std::string::npos;
    const Case cases[] = {
        {"empty", "", valid},
        {"ascii and multi-byte", "aä€😀", valid},
        {"largest code point", "\xF4\x8F\xBF\xBF", valid},
        {"lone continuation byte", "ab\x80", 2},
        {"overlong slash", "\xC0\xAF", 0},
        {"overlong three-byte", "x\xE0\x80\xAF", 1},
        {"surrogate", "\xED\xA0\x80", 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"truncated at end", "abc\xE2\x82", 3},
        {"lead byte followed by ascii",
         "\xC3"
         "A",
         0},
        {"invalid lead byte", "ok\xFF", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindInvalidUtf8(c.text), c.firstInvalid) << c.name;
        EXPECT_EQ(IsValidUtf8(c.text), c.firstInvalid == valid) << c.name;
    }
}

TEST(TextTests, OrdinalIsBytewiseUnsigned) {
    EXPECT_LT(CompareOrdinal("Z", "a"), 0);
    EXPECT_LT(CompareOrdinal("z", "é"), 0); // bytes >= 0x80 sort after ASCII, not before
    EXPECT_LT(CompareOrdinal("ab", "abc"), 0);
    EXPECT_EQ(CompareOrdinal("abc", "abc"), 0);
    EXPECT_EQ(CompareOrdinal("b", "a"), 1);
    EXPECT_EQ(CompareOrdinal("a", "b"), -1);
    // The lengths are explicit because a plain literal would end at the embedded zero byte, and
    // the difference lies after it.
    EXPECT_LT(CompareOrdinal(std::string("a\0b", 3), std::string("a\0c", 3)), 0);
}

TEST(TextTests, OrdinalIgnoreCaseOrdersByFoldedForm) {
    EXPECT_LT(CompareOrdinalIgnoreCase("apple", "Banana"), 0);
    EXPECT_GT(CompareOrdinalIgnoreCase("Zebra", "apple"), 0);
    EXPECT_EQ(CompareOrdinalIgnoreCase("STRASSE", "straße"), 0);
    EXPECT_LT(CompareOrdinalIgnoreCase("ab", "AbC"), 0);
    // Mixed ASCII and non-ASCII sides agree with the all-ASCII fast path.
    EXPECT_EQ(CompareOrdinalIgnoreCase("A", "b"), CompareOrdinalIgnoreCase("A", "b\xC3\xA4"));
    EXPECT_LT(CompareOrdinalIgnoreCase("Z", "é"), 0);
}

TEST(TextTests, ComparatorsAreStrictWeakOrders) {
    ExpectStrictWeakOrder(CaseVariants, OrdinalLess{});
    ExpectStrictWeakOrder(CaseVariants, OrdinalIgnoreCaseLess{});
}

TEST(TextTests, IgnoreCaseSetFindsAnyCaseVariant) {
    const std::set<std::string, OrdinalIgnoreCaseLess> names = {"Straße", "ΟΔΟΣ", "Readme.TXT"};
    EXPECT_EQ(names.size(), 3u);
    // Finding a string_view in a set of strings compiles only because the comparator is
    // transparent, so no temporary string is needed for the lookup.
    EXPECT_NE(names.find(std::string_view("STRASSE")), names.end());
    EXPECT_NE(names.find(std::string_view("οδος")), names.end());
    EXPECT_NE(names.find(std::string_view("readme.txt")), names.end());
    EXPECT_EQ(names.find(std::string_view("readme.tx")), names.end());

    std::vector<std::string> sorted = {"b", "A", "C", "a"};
    std::stable_sort(sorted.begin(), sorted.end(), OrdinalIgnoreCaseLess{});
    // A and a are equivalent under this comparator, so the stable sort keeps them in input order,
    // A first.
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "a", "b", "C"}));
}

TEST(TextTests, PrefixAndSuffix) {
    EXPECT_TRUE(StartsWith("$/Project", "$/"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_TRUE(EndsWith("file.txt", ".txt"));
    EXPECT_FALSE(EndsWith("txt", "file.txt"));
    EXPECT_TRUE(StartsWithIgnoreCase("STRASSE/x", "straße"));
    EXPECT_TRUE(StartsWithIgnoreCase("Readme", "READ"));
    EXPECT_FALSE(StartsWithIgnoreCase("Read", "READme"));
}

TEST(TextTests, TrimSplitJoinReplace) {
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(Trim(" \t\r\n"), "");
    EXPECT_EQ(Trim("\xC2\xA0x"), "\xC2\xA0x"); // only ASCII white space is trimmed

    EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // A text with n separators gives n + 1 fields, so the empty string yields one empty field and
    // not an empty list.
    EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(Split(",a,", ','), (std::vector<std::string>{"", "a", ""}));
    EXPECT_EQ(Join(Split("x/y/z", '/'), "/"), "x/y/z");
    EXPECT_EQ(Join({}, ", "), "");
    EXPECT_EQ(Join({"one"}, ", "), "one");

    // Matches are taken from the left without overlap: the first two letters become b and the
    // third is left over.
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
    // An empty search text leaves the input unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("xax", "x", "xx"), "xxaxx"); // replacements are not rescanned

    EXPECT_EQ(ToLowerAscii("MiXeD-ÄÖ"), "mixed-ÄÖ");
}

} // namespace
} // namespace vantrel::core
