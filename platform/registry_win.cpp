/*
 * Implements Registry over the current user's hive of the Windows registry. SubKey strips leading
 * separators from key paths, OwnedKey closes opened keys on every exit, and ReadValue reads one
 * value by first asking its size and then fetching it. Reads open the key read-only and treat a
 * missing key like a missing value. Writes and deletes create the key when it is absent. Values
 * are stored as UTF-16 REG_SZ text and handed out as UTF-8.
 */
#include <stdexcept>
#include <vector>

#include "platform/registry.h"
#include "platform/win_handle.h"
#include "platform/win_text.h"

namespace platform {
namespace {

// Key paths may start with "\" (meaning: from the root); the API wants them without it.
std::wstring SubKey(const std::string& key) {
  // Both '\' and '/' are stripped from the front.
  std::string k = key;
  while (!k.empty() && (k.front() == '\\' || k.front() == '/')) k.erase(k.begin());
  return Widen(k);
}

// The text of one value of an open key; nullopt when the value is missing.
std::optional<std::string> ReadValue(HKEY key, const std::string& name) {
  const std::wstring wname = Widen(name);
  DWORD type = 0;
  DWORD size = 0;
  // The first call passes no buffer, to learn the type and the size in bytes.
  LSTATUS rc = RegQueryValueExW(key, wname.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (rc != ERROR_SUCCESS) throw std::runtime_error("cannot read registry value " + name);
  // Only string types are text; a DWORD or binary value throws instead of reading as missing.
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw std::runtime_error("Invalid registry data type for value \"" + name + "\"");
  }
  for (;;) {
    // Two extra wide characters keep a terminator even when the stored data has none: for 10 bytes
    // the buffer holds 7 wchar_t, and the call may fill only 6.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 2, L'\0');
    DWORD bytes = static_cast<DWORD>((buf.size() - 1) * sizeof(wchar_t));
    rc = RegQueryValueExW(key, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                          &bytes);
    // The value grew between the calls; bytes now holds the new size, and the buffer is made
    // again.
    if (rc == ERROR_MORE_DATA) {
      size = bytes;
      continue;
    }
    // The value may also be deleted between the calls.
    if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (rc != ERROR_SUCCESS) throw std::runtime_error("cannot read registry value " + name);
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      throw std::runtime_error("Invalid registry data type for value \"" + name + "\"");
    }
    // Terminators stored with the value are dropped.
    std::wstring text(buf.data(), bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return Narrow(text);
  }
}

// The key opened for reading; empty when it cannot be opened (missing).
OwnedKey OpenForReading(const std::string& key) {
  HKEY h = nullptr;
  // Any failure to open counts as missing, so ReadString gives nullopt instead of throwing.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, SubKey(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) {
    return OwnedKey();
  }
  return OwnedKey(h);
}

class WinRegistry : public Registry {
 public:
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    const OwnedKey k = OpenForReading(key);
    if (!k) return std::nullopt;
    return ReadValue(k.get(), name);
  }

  std::vector<std::optional<std::string>> ReadStrings(
      const std::string& key, const std::vector<std::string>& names) override {
    // One slot per name in the same order; when the key is missing, every slot stays nullopt.
    std::vector<std::optional<std::string>> values(names.size());
    const OwnedKey k = OpenForReading(key);
    if (!k) return values;
    for (size_t i = 0; i < names.size(); ++i) values[i] = ReadValue(k.get(), names[i]);
    return values;
  }

  void WriteString(const std::string& key, const std::string& name,
                   const std::string& value) override {
    OwnedKey k;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SubKey(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        k.Out(), nullptr) != ERROR_SUCCESS) {
      throw std::runtime_error("cannot create registry key " + key);
    }
    const std::wstring w = Widen(value);
    // The byte count includes the terminating null, which REG_SZ data is stored with.
    const DWORD bytes = static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(k.get(), Widen(name).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(w.c_str()), bytes) != ERROR_SUCCESS) {
      throw std::runtime_error("cannot write registry value " + name);
    }
  }

  bool DeleteValue(const std::string& key, const std::string& name) override {
    // The key is opened as WriteString opens it, so a key that is missing is made (empty).
    OwnedKey k;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SubKey(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        k.Out(), nullptr) != ERROR_SUCCESS) {
      return false;
    }
    // False both when the value does not exist and when the deletion fails.
    return RegDeleteValueW(k.get(), Widen(name).c_str()) == ERROR_SUCCESS;
  }
};

}  // namespace

std::unique_ptr<Registry> NewSystemRegistry() { return std::make_unique<WinRegistry>(); }

}  // namespace platform
