#pragma once

#include <string>
#include <string_view>

namespace vantrel::starteam::detail {

// Passwords are kept as salted PBKDF2-HMAC-SHA256 digests, never in the clear.
std::string NewSalt();
std::string HashPassword(std::string_view password, std::string_view salt);
bool VerifyPassword(std::string_view password, std::string_view salt, std::string_view hash);

// The password a session last verified against an account's stored digest, kept only as a keyed
// digest (HMAC-SHA256 under a random key of its own, cleansed with it). A log-on again with the
// same password against the same stored salt and digest is known good without the slow key
// derivation, as a server that keeps its client's session would find it; any other password, or
// a changed salt or digest, is derived and compared again. Not thread-safe: its session locks.
class VerifiedPassword {
public:
    VerifiedPassword();
    ~VerifiedPassword();
    VerifiedPassword(const VerifiedPassword&) = delete;
    VerifiedPassword& operator=(const VerifiedPassword&) = delete;

    bool Matches(std::string_view store, int userId, std::string_view salt, std::string_view hash,
                 std::string_view password) const;
    void Remember(std::string_view store, int userId, std::string_view salt, std::string_view hash,
                  std::string_view password);

private:
    std::string Keyed(std::string_view password) const;

    std::string m_key;
    bool m_known = false;
    std::string m_store;
    int m_userId = 0;
    std::string m_salt;
    std::string m_hash;
    std::string m_digest;
};

} // namespace vantrel::starteam::detail
