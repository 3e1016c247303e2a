// Natively the host's texts and this system's texts are the same bytes.
#include "platform/host_text.h"

namespace platform {

std::string AnsiToUtf8(std::string_view ansi) { return std::string(ansi); }

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) { return std::string(utf8); }

}  // namespace platform
