#pragma once

#include <string>
#include <string_view>

namespace vantrel::starteam::detail {

// Passwords are kept as salted PBKDF2-HMAC-SHA256 digests, never in the clear.
std::string NewSalt();
std::string HashPassword(std::string_view password, std::string_view salt);
bool VerifyPassword(std::string_view password, std::string_view salt, std::string_view hash);

} // namespace vantrel::starteam::detail
