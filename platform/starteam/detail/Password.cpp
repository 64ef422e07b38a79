#include "platform/starteam/detail/Password.h"

#include "platform/core/Error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vantrel::starteam::detail {

namespace {
constexpr int Iterations = 20'000;
constexpr int DigestSize = 32;
constexpr int SaltSize = 16;
} // namespace

std::string NewSalt() {
    std::string salt(SaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SaltSize) != 1)
        throw core::Error("No random bytes for a password salt.");
    return salt;
}

std::string HashPassword(std::string_view password, std::string_view salt) {
    std::string digest(DigestSize, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          Iterations, EVP_sha256(), DigestSize,
                          reinterpret_cast<unsigned char*>(digest.data())) != 1)
        throw core::Error("The password digest could not be computed.");
    return digest;
}

bool VerifyPassword(std::string_view password, std::string_view salt, std::string_view hash) {
    if (hash.size() != DigestSize)
        return false;
    auto digest = HashPassword(password, salt);
    return CRYPTO_memcmp(digest.data(), hash.data(), DigestSize) == 0;
}

} // namespace vantrel::starteam::detail
