/*
 * Pins the hash functions to known digests and checks the rules for building identifiers from
 * them. Text and file hashing must agree on the same bytes, and the raw digests must match their
 * hex forms. FieldHasher joins its fields into one byte string with NUL separators and hashes
 * that, so the tests compare the joined bytes as well as the digests. The UUID tests check
 * generated values against both IsUuid and the layout of a random UUID.
 */
#include "platform/core/Hashing.h"

#include "platform/core/DateTime.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace vantrel::core {
namespace {

using ::testing::HasSubstr;

TEST(HashingTests, Md5MatchesPublishedVectors) {
    struct Case {
        std::string input;
        const char* hex;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Md5Hex(c.input), c.hex) << c.input;
        const auto digest = Md5(c.input);
        EXPECT_EQ(ToHex(digest.data(), digest.size()), c.hex) << c.input;
    }
}

TEST(HashingTests, Sha256MatchesPublishedVectors) {
    struct Case {
        std::string input;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sha256Hex(c.input), c.hex) << c.input.substr(0, 20);
        const auto digest = Sha256(c.input);
        EXPECT_EQ(ToHex(digest.data(), digest.size()), c.hex);
    }
}

TEST(HashingTests, Sha256OfFileMatchesSha256OfItsBytes) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and afterwards
    // this string holds the real folder name.
    std::string folderTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-hash-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate.data()), nullptr);
    const std::string path = folderTemplate + "/content.bin";
    // Larger than one read block, with NUL and high bytes, so block joins and binary data count.
    std::string content;
    // 7919 is odd, so the values modulo 256 run through all 256 bytes before they repeat. The
    // largest product, 199,999 * 7919, still fits a 32-bit int.
    for (int i = 0; i < 200'000; ++i)
        content += static_cast<char>((i * 7919) % 256);
    {
        // The inner scope closes the stream, which flushes it; hashing before that could miss the
        // buffered tail.
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    EXPECT_EQ(Sha256FileHex(path), Sha256Hex(content));
    { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
    // Truncated to nothing, the file must give the SHA-256 of empty input, the first vector of the
    // test above.
    EXPECT_EQ(Sha256FileHex(path), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    std::remove(path.c_str());
    ::rmdir(folderTemplate.c_str());

    // The file is gone by now. Hashing it must throw an error that names the path, not return the
    // digest of empty input.
    try {
        Sha256FileHex(path);
        ADD_FAILURE() << "hashed a missing file";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
    }
}

TEST(HashingTests, Fnv1a32MatchesReferenceVectors) {
    struct Case {
        std::string input;
        std::uint32_t hash;
    };
    // The 0xFF case catches sign extension: a char taken as -1 would flip the upper 24 bits of the
    // state as well and change the result.
    const Case cases[] = {
        {"", 0x811c9dc5u},
        {"a", 0xe40c292cu},
        {"b", 0xe70c2de5u},
        {"foobar", 0xbf9cf968u},
        {std::string("\xFF", 1), 0x7a0b824eu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fnv1a32(c.input), c.hash) << c.input;
}

TEST(HashingTests, FieldHasherSeparatesFields) {
    const auto hashOf = [](std::initializer_list<std::string_view> fields) {
        FieldHasher hasher;
        for (auto field : fields)
            hasher.Add(field);
        return hasher.Md5Hex();
    };
    // Without a separator, both sides would hash the same bytes, abc.
    EXPECT_NE(hashOf({"ab", "c"}), hashOf({"a", "bc"}));
    EXPECT_NE(hashOf({"abc"}), hashOf({"ab", "c"}));
    // An empty field still counts, whether first or last: its separator keeps {"a", ""} apart from
    // {"a"}.
    EXPECT_NE(hashOf({"a", ""}), hashOf({"a"}));
    EXPECT_NE(hashOf({"", "a"}), hashOf({"a"}));
    EXPECT_EQ(hashOf({"ab", "c"}), hashOf({"ab", "c"}));

    FieldHasher hasher;
    hasher.Add("a").Add("b");
    // The length is given because a std::string built from the bare literal would end at the NUL.
    EXPECT_EQ(hasher.Joined(), std::string("a\0b", 3));
    // Pinned values: stored identifiers are built this way, so these must never change.
    EXPECT_EQ(hasher.Md5Hex(), "70350f6027bce3713f6b76473084309b");
    EXPECT_EQ(hasher.Sha256Hex(), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138");
    const auto digest = hasher.Md5();
    EXPECT_EQ(ToHex(digest.data(), digest.size()), hasher.Md5Hex());
}

TEST(HashingTests, FieldHasherWritesNumbersAndTimesInFixedForms) {
    FieldHasher hasher;
    hasher.Add("Changeset").Add(std::int64_t{42}).Add(DateTime::FromUtcParts(2024, 1, 2, 10));
    // The literal is cut after each \0 because octal escapes take up to three digits: "\042" in
    // one piece would be a double quote. The length is 9 + 1 + 2 + 1 + 24 = 37.
    EXPECT_EQ(hasher.Joined(), std::string("Changeset\0"
                                           "42\0"
                                           "2024-01-02T10:00:00.000Z",
                                           37));
    EXPECT_EQ(hasher.Md5Hex(), "86e7bfcef10c3369ae5a0625a414875f");

    FieldHasher other;
    // A literal 0 is also a null pointer constant; it has to be written as the number "0", not
    // taken for text.
    other.Add(-7).Add(std::size_t{7}).Add(0);
    EXPECT_EQ(other.Joined(), std::string("-7\0"
                                          "7\0"
                                          "0",
                                          6));
}

TEST(HashingTests, FieldHasherTimeIgnoresZoneAndKind) {
    const DateTime utc = DateTime::FromUtcParts(2024, 7, 1, 12);
    FieldHasher a;
    a.Add(utc);
    FieldHasher b;
    // ToLocal keeps the same moment, so both hashers must write the same UTC text.
    b.Add(utc.ToLocal());
    EXPECT_EQ(a.Md5Hex(), b.Md5Hex());
}

TEST(HashingTests, NewUuidHasTheRandomUuidForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = NewUuid();
        // This must stop the test on failure, since the checks below index into the string.
        ASSERT_TRUE(IsUuid(id)) << id;
        // IsUuid accepts capitals too, so lower case needs its own check.
        EXPECT_EQ(id, [&] {
            std::string lower = id;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }());
        // Groups of 8, 4, 4, 4 and 12 digits with hyphens put the third group at 8 + 1 + 4 + 1 =
        // 14 and the fourth at 19.
        EXPECT_EQ(id[14], '4') << id;                                         // version 4
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id; // RFC variant
        seen.insert(id);
    }
    // The set drops duplicates, so a smaller size means that an id came twice.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(HashingTests, IsUuidAcceptsOnlyTheHyphenatedHexForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Either letter case passes. Refused are braces, missing hyphens, lengths of 35 and 37, an
    // underscore in a hyphen's place and a letter beyond f.
    const Case cases[] = {
        {"123e4567-e89b-42d3-a456-426614174000", true},
        {"123E4567-E89B-42D3-A456-426614174000", true},
        {"{123e4567-e89b-42d3-a456-426614174000}", false},
        {"123e4567e89b42d3a456426614174000", false},
        {"123e4567-e89b-42d3-a456-42661417400", false},
        {"123e4567-e89b-42d3-a456-4266141740000", false},
        {"123e4567-e89b-42d3-a456_426614174000", false},
        {"g23e4567-e89b-42d3-a456-426614174000", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUuid(c.text), c.valid) << c.text;
}

} // namespace
} // namespace vantrel::core
