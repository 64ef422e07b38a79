/*
 * Converts bytes to Base64 text and back by packing three bytes, or four characters, into one
 * 24-bit group. Encoding looks each six-bit slice up in the alphabet, and decoding uses a reverse
 * table built from that same alphabet at compile time, so the two cannot drift apart.
 */
#include "platform/core/Base64.h"

#include "platform/core/Error.h"

#include <array>
#include <cstdint>

namespace vantrel::core {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet maps to -1, '=' included, which is how the decoder notices
// misplaced padding.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr std::array<std::int8_t, 256> DecodeTable = MakeDecodeTable();

[[noreturn]] void Invalid(const char* why) {
    throw Error(std::string("Invalid Base64 text: ") + why);
}

} // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                    static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                    static_cast<std::uint8_t>(bytes[i + 2]);
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += Alphabet[group >> 6 & 63];
        out += Alphabet[group & 63];
    }
    // One or two bytes may be left over. The single byte 0x4D gives the group 0x4D0000, whose top
    // slices are 19 and 16, hence "TQ==".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (rest == 2)
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += rest == 2 ? Alphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        Invalid("the length is not a multiple of four");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        // Padding counts only in the last group; an '=' elsewhere reaches the table lookup and is
        // refused.
        if (last && text[i + 3] == '=')
            padding = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const std::int8_t value = DecodeTable[static_cast<unsigned char>(text[i + k])];
            if (value < 0)
                Invalid(text[i + k] == '=' ? "padding before the end" : "a character outside the alphabet");
            // Character 0 lands in bits 18 to 23 and character 3 in bits 0 to 5. "TR==" gives
            // 0x4D1000, whose low 16 bits are not zero, so the check below refuses it.
            group |= static_cast<std::uint32_t>(value) << (18 - 6 * k);
        }
        // Bits the padding hides must be zero, so that each byte string has one encoding.
        if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0))
            Invalid("stray bits before the padding");
        out += static_cast<char>(group >> 16 & 0xff);
        if (padding < 2)
            out += static_cast<char>(group >> 8 & 0xff);
        if (padding < 1)
            out += static_cast<char>(group & 0xff);
    }
    return out;
}

} // namespace vantrel::core
