#include <windows.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/module.h"
#include "platform/win_text.h"

namespace platform {
namespace {

// Any address inside this module identifies it, whether it is a DLL or the program.
HMODULE OwnModule() {
  HMODULE m = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&OwnModule), &m)) {
    return nullptr;
  }
  return m;
}

}  // namespace

std::string OwnModulePath() {
  const HMODULE m = OwnModule();
  if (!m) return {};
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(m, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return Narrow(std::wstring_view(buf.data(), n));
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

namespace {

// The version resource read from the module's file on disk; empty when it has none or it cannot
// be read.
std::string ReadOwnFileVersion() {
  const std::wstring path = Widen(OwnModulePath());
  if (path.empty()) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};

  // The string table of the first translation; the usual English/Unicode table as fallback.
  std::vector<std::wstring> tables;
  struct Translation {
    WORD language;
    WORD codepage;
  };
  Translation* tr = nullptr;
  UINT tr_len = 0;
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&tr),
                     &tr_len) &&
      tr && tr_len >= sizeof(Translation)) {
    wchar_t name[64];
    swprintf(name, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", tr->language, tr->codepage);
    tables.push_back(name);
  }
  tables.push_back(L"\\StringFileInfo\\040904b0\\FileVersion");
  tables.push_back(L"\\StringFileInfo\\040904e4\\FileVersion");
  for (const auto& t : tables) {
    wchar_t* text = nullptr;
    UINT len = 0;
    if (VerQueryValueW(block.data(), t.c_str(), reinterpret_cast<void**>(&text), &len) && text) {
      std::wstring value(text, len);
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      return Narrow(value);
    }
  }
  return {};
}

}  // namespace

std::string OwnFileVersion() {
  // The module's file does not change while it is loaded: the version is read at the first call
  // that asks (nothing is done when the module loads), kept for the rest of the load and never
  // destroyed, so nothing runs when it unloads either. A read that finds nothing is not kept.
  // Threads that read at the same time keep the first answer.
  static std::atomic<const std::string*> kept{nullptr};
  if (const std::string* v = kept.load(std::memory_order_acquire)) return *v;
  std::string version = ReadOwnFileVersion();
  if (version.empty()) return version;
  const std::string* fresh = new std::string(version);
  const std::string* none = nullptr;
  if (!kept.compare_exchange_strong(none, fresh, std::memory_order_acq_rel)) delete fresh;
  return version;
}

}  // namespace platform
