#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vantrel::core {

class DateTime;

// Digests from OpenSSL's libcrypto; hex forms are lower case.
std::array<std::uint8_t, 16> Md5(std::string_view data);
std::string Md5Hex(std::string_view data);
std::array<std::uint8_t, 32> Sha256(std::string_view data);
std::string Sha256Hex(std::string_view data);
// Reads the file in blocks; throws Error naming the path when it cannot be read.
std::string Sha256FileHex(const std::string& path);

// FNV-1a, 32 bits: the fixed hash for turning a text into a file name (std::hash may differ
// between builds).
std::uint32_t Fnv1a32(std::string_view data);

std::string ToHex(const std::uint8_t* bytes, std::size_t length);

// Builds a stable identifier from several fields: the UTF-8 fields are joined with a NUL byte, so
// ("ab", "c") and ("a", "bc") differ; numbers are written in decimal and times in their ISO form,
// so the result is the same on every machine, locale and zone. Fields are text and carry no NUL
// of their own; one that did could collide with two fields.
class FieldHasher {
public:
    FieldHasher& Add(std::string_view field);
    FieldHasher& Add(const char* field) { return Add(std::string_view(field)); }
    FieldHasher& Add(std::int64_t value);
    FieldHasher& Add(const DateTime& value);
    // Other integer types (int, size_t, ...) without overload ambiguity; written in decimal too.
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
             !std::is_same_v<T, std::int64_t>) FieldHasher& Add(T value) {
        return Add(std::string_view(std::to_string(value)));
    }

    std::array<std::uint8_t, 16> Md5() const;
    std::string Md5Hex() const;
    std::string Sha256Hex() const;

    // The joined bytes that are hashed.
    const std::string& Joined() const { return m_joined; }

private:
    std::string m_joined;
    bool m_empty = true;
};

} // namespace vantrel::core
