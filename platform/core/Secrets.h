#pragma once

#include <string>
#include <string_view>

namespace vantrel::core {

// The prefix that marks a protected value; anything without it is plain text, as older files hold.
inline constexpr std::string_view ProtectedSecretPrefix = "vp1:";

// The per-user key file: $XDG_CONFIG_HOME/vantrel/key, or $HOME/.config/vantrel/key when
// XDG_CONFIG_HOME is unset, empty or relative. Throws SecretError when neither can be found.
std::string SecretKeyPath();

// "vp1:" + Base64(nonce | ciphertext | tag): AES-256-GCM with a fresh 12-byte nonce per value,
// under the per-user key, which is created (folder 0700, file 0600) on first use.
std::string ProtectSecret(std::string_view plain);
std::string ProtectSecret(std::string_view plain, const std::string& keyPath);

// A value without the prefix is returned as it stands. A prefixed value that does not decrypt
// (another key, tampered, truncated, bad Base64, no key file) throws SecretError; it never
// yields a guessed password.
std::string UnprotectSecret(std::string_view stored);
std::string UnprotectSecret(std::string_view stored, const std::string& keyPath);

bool IsProtectedSecret(std::string_view value);

// ":pserver:user:secret@host:/repo" → ":pserver:user@host:/repo"; a root without a password is
// returned unchanged.
std::string RedactCvsRoot(std::string_view root);

// A setting whose name holds "password" or "secret" anywhere, in any case ("SourceServerPassword",
// "ClientSecret"): its value is shown as "(hidden)" wherever settings are listed.
bool IsSecretSettingName(std::string_view name);
inline constexpr std::string_view HiddenSettingValue = "(hidden)";

// Removes passwords from free text before it is traced or shown: the values of Password= and
// Pwd= in connection strings (any case, quoted or not), passwords embedded in CVSROOTs and in
// URLs of the form scheme://user:secret@host.
std::string RedactSecrets(std::string_view text);
// The same, appended to `out`.
void AppendRedactedSecrets(std::string& out, std::string_view text);

} // namespace vantrel::core
