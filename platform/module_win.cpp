#include <windows.h>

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

std::string OwnFileVersion() {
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

}  // namespace platform
