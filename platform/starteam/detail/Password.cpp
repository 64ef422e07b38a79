/*
 * Derives and compares salted password digests with OpenSSL, and remembers one verified password
 * so that the same log-on can be recognised by a single HMAC. Matches answers from what Remember
 * stored last; the caller falls back to VerifyPassword when it says no.
 */
#include "platform/starteam/detail/Password.h"

#include "platform/core/Error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace vantrel::starteam::detail {

namespace {
// Not stored beside the digest: with another count, digests already in a store would no longer
// verify.
constexpr int Iterations = 20'000;
constexpr int DigestSize = 32;
constexpr int SaltSize = 16;
} // namespace

std::string NewSalt() {
    // The salt is raw binary and may hold zero bytes, so it has to be stored and read by length.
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
    // CRYPTO_memcmp reads DigestSize bytes from both sides, so a shorter hash, such as the empty
    // one of a user without a digest, must end here.
    if (hash.size() != DigestSize)
        return false;
    auto digest = HashPassword(password, salt);
    // The comparison takes the same time wherever the first difference lies.
    return CRYPTO_memcmp(digest.data(), hash.data(), DigestSize) == 0;
}

VerifiedPassword::VerifiedPassword() : m_key(DigestSize, '\0') {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(m_key.data()), DigestSize) != 1)
        throw core::Error("No random bytes for a session key.");
}

VerifiedPassword::~VerifiedPassword() {
    // A plain overwrite just before the memory is freed could be optimised away; this call is not.
    OPENSSL_cleanse(m_key.data(), m_key.size());
    OPENSSL_cleanse(m_digest.data(), m_digest.size());
}

std::string VerifiedPassword::Keyed(std::string_view password) const {
    std::string digest(DigestSize, '\0');
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), m_key.data(), static_cast<int>(m_key.size()),
             reinterpret_cast<const unsigned char*>(password.data()), password.size(),
             reinterpret_cast<unsigned char*>(digest.data()), &length) == nullptr ||
        length != DigestSize)
        throw core::Error("The session's password digest could not be computed.");
    return digest;
}

bool VerifiedPassword::Matches(std::string_view store, int userId, std::string_view salt,
                               std::string_view hash, std::string_view password) const {
    // Until Remember has run, m_digest is empty and must not reach the 32-byte comparison below.
    if (!m_known || store != m_store || userId != m_userId || salt != m_salt || hash != m_hash)
        return false;
    const std::string digest = Keyed(password);
    return CRYPTO_memcmp(digest.data(), m_digest.data(), DigestSize) == 0;
}

void VerifiedPassword::Remember(std::string_view store, int userId, std::string_view salt,
                                std::string_view hash, std::string_view password) {
    // Keyed can throw; coming first, its failure leaves the earlier remembered entry whole.
    m_digest = Keyed(password);
    m_store = store;
    m_userId = userId;
    m_salt = salt;
    m_hash = hash;
    m_known = true;
}

} // namespace vantrel::starteam::detail
