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

// Makes room for at least `capacity` bytes in `s`. When that needs a new buffer, the bytes move
// there and the old buffer is wiped before it goes, where growing a string would leave it as it
// was.
inline void ReserveSecret(std::string& s, std::size_t capacity) {
  if (capacity <= s.capacity()) return;
  std::string bigger;
  bigger.reserve(capacity);
  bigger.append(s);
  WipeString(s);
  s.swap(bigger);  // `bigger` now holds the wiped buffer
}

// A secret, or text made from one, that is wiped when it goes. It is filled in place: it has no
// constructor from another string, since a short string moved from keeps its bytes in its own
// inline buffer, and it grows through Append, which wipes every buffer it leaves.
class SecretText {
 public:
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { WipeString(text); }

  void Reserve(std::size_t capacity) { ReserveSecret(text, capacity); }
  SecretText& Append(std::string_view bytes) {
    ReserveSecret(text, text.size() + bytes.size());
    text.append(bytes);
    return *this;
  }
  SecretText& Append(std::size_t count, char c) {
    ReserveSecret(text, text.size() + count);
    text.append(count, c);
    return *this;
  }

  std::string text;
};

}  // namespace platform
