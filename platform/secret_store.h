#pragma once
// Secrets kept for the current user. On Windows a secret is protected with DPAPI
// (CryptProtectData, user scope): only the same user on the same machine can read it back. The
// native build has no such store; there a protected secret is the plain text behind a marker, a
// stand-in that exists only so that tests can write and read settings. It protects nothing.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The protected form of a secret (opaque bytes); nullopt when the system refuses.
std::optional<std::string> ProtectSecret(std::string_view secret);
// The secret back from its protected form; nullopt when it cannot be read (damaged, another user).
std::optional<std::string> UnprotectSecret(std::string_view protected_form);

}  // namespace platform
