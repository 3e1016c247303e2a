#pragma once
// Secrets kept for the current user. On Windows a secret is protected with DPAPI
// (CryptProtectData, user scope): only the same user on the same machine can read it back. The
// native build has no such store; there a protected secret is the plain text behind a marker, a
// stand-in that exists only so that tests can write and read settings. It protects nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The protected form of a secret (opaque bytes); nullopt when the system refuses.
std::optional<std::string> ProtectSecret(std::string_view secret);
// The secret back from its protected form; nullopt when it cannot be read (damaged, another user).
std::optional<std::string> UnprotectSecret(std::string_view protected_form);

// Overwrites `size` bytes at `data` with zeros; the compiler never leaves the stores out.
void SecureZero(void* data, std::size_t size);

// Overwrites every byte of the string's buffer, up to its capacity, with zeros and empties it
// (the buffer stays with the string). For copies of a secret once they have served.
inline void WipeString(std::string& s) {
  s.resize(s.capacity());
  SecureZero(s.data(), s.size());
  s.clear();
}

}  // namespace platform
