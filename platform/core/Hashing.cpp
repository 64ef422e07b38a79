/*
 * Wraps OpenSSL's EVP digests for text, files and lists of fields, and adds a small FNV-1a hash
 * and a hex writer. Text goes through Compute in one piece, while the file hash feeds the same
 * Digest type block by block; the hex forms pass the raw bytes to ToHex. FieldHasher only collects
 * joined bytes and hashes them on request, so asking for a digest does not end it and more fields
 * may follow.
 */
#include "platform/core/Hashing.h"
#include "platform/core/detail/FileDescriptor.h"

#include "platform/core/DateTime.h"
#include "platform/core/Error.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vantrel::core {

namespace {

struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// One digest computation; the data is fed in pieces so that files need not fit in memory.
class Digest {
public:
    // The null test comes first, so a failed allocation never reaches the init call. If the init
    // fails, m_context is already built and frees the context during the throw.
    explicit Digest(const EVP_MD* algorithm) : m_context(EVP_MD_CTX_new()) {
        if (!m_context || EVP_DigestInit_ex(m_context.get(), algorithm, nullptr) != 1)
            throw Error("Cannot start a digest computation");
    }

    void Update(const void* data, std::size_t length) {
        if (EVP_DigestUpdate(m_context.get(), data, length) != 1)
            throw Error("Digest computation failed");
    }

    // N must be the algorithm's digest size: 16 for MD5, 32 for SHA-256. Call it once and last, as
    // a finished context takes no more data.
    template <std::size_t N> std::array<std::uint8_t, N> Final() {
        std::array<std::uint8_t, N> result{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_context.get(), result.data(), &length) != 1 || length != N)
            throw Error("Digest computation failed");
        return result;
    }

private:
    std::unique_ptr<EVP_MD_CTX, MdContextFree> m_context;
};

template <std::size_t N> std::array<std::uint8_t, N> Compute(const EVP_MD* algorithm, std::string_view data) {
    Digest digest(algorithm);
    digest.Update(data.data(), data.size());
    return digest.Final<N>();
}

using detail::FileDescriptor;

} // namespace

std::array<std::uint8_t, 16> Md5(std::string_view data) {
    return Compute<16>(EVP_md5(), data);
}

std::string Md5Hex(std::string_view data) {
    const auto digest = Md5(data);
    return ToHex(digest.data(), digest.size());
}

std::array<std::uint8_t, 32> Sha256(std::string_view data) {
    return Compute<32>(EVP_sha256(), data);
}

std::string Sha256Hex(std::string_view data) {
    const auto digest = Sha256(data);
    return ToHex(digest.data(), digest.size());
}

std::string Sha256FileHex(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        throw Error("Cannot open '" + path + "' to hash it: " + std::strerror(errno));
    Digest digest(EVP_sha256());
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        // A signal that interrupts the read before any byte arrives is no failure; the same read
        // is tried again.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error("Cannot read '" + path + "' to hash it: " + std::strerror(errno));
        }
        // Zero means end of file, so an empty file gets the digest of no bytes.
        if (n == 0)
            break;
        digest.Update(buffer, static_cast<std::size_t>(n));
    }
    const auto result = digest.Final<32>();
    return ToHex(result.data(), result.size());
}

std::uint32_t Fnv1a32(std::string_view data) {
    std::uint32_t hash = 2166136261u;
    for (char c : data) {
        // Where char is signed, a byte such as 0xE9 would sign-extend and flip the upper 24 bits
        // too, giving another hash than on other platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // High half first: 0x3C becomes '3', then 'c'.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

FieldHasher& FieldHasher::Add(std::string_view field) {
    // The flag, not m_joined.empty(), tells whether a field came before: after a first field ""
    // the text is still empty, yet adding "a" must give NUL and "a", not the bytes of "a" alone.
    if (!m_empty)
        m_joined += '\0';
    m_joined += field;
    m_empty = false;
    return *this;
}

FieldHasher& FieldHasher::Add(std::int64_t value) {
    // A number leaves the same bytes as its text: 42 and "42" hash alike.
    return Add(std::string_view(std::to_string(value)));
}

FieldHasher& FieldHasher::Add(const DateTime& value) {
    return Add(std::string_view(value.ToIsoString()));
}

std::array<std::uint8_t, 16> FieldHasher::Md5() const {
    // Without core:: the name would find this member, which takes no argument.
    return core::Md5(m_joined);
}

std::string FieldHasher::Md5Hex() const {
    return core::Md5Hex(m_joined);
}

std::string FieldHasher::Sha256Hex() const {
    return core::Sha256Hex(m_joined);
}

} // namespace vantrel::core
