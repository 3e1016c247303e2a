// The host's texts through the process's ANSI code page.
#include <windows.h>

#include "platform/host_text.h"
#include "platform/win_text.h"

namespace platform {

std::string AnsiToUtf8(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int size = static_cast<int>(ansi.size());
  // The first call only measures: given no buffer, it returns the number of UTF-16 units needed.
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
  // A failed measurement gives an empty string.
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), n);
  return Narrow(wide);
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  const int size = static_cast<int>(utf8.size());
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail here instead of turning into replacement
  // characters, so such input gives nullopt.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
  // A system whose ANSI code page is UTF-8 writes every character, and takes no default-character
  // arguments.
  if (GetACP() == CP_UTF8) return std::string(utf8);
  BOOL used_default = FALSE;
  // WC_NO_BEST_FIT_CHARS together with used_default reports any character the code page cannot
  // hold exactly, and that text is refused.
  const int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                    nullptr, &used_default);
  if (m <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), m, nullptr,
                      &used_default);
  // The check is repeated on the real conversion.
  if (used_default) return std::nullopt;
  return out;
}

}  // namespace platform
