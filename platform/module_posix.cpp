/*
 * Answers the module questions for the native build: the executable's path from /proc/self/exe,
 * and the built-in version text.
 */
#include <unistd.h>

#include <vector>

#include "platform/module.h"
#include "vx_version.h"

namespace platform {

std::string OwnModulePath() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // A result that fills the buffer may be cut short, so the buffer doubles and the read is
    // repeated.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string OwnFileVersion() { return VX_FILE_VERSION_TEXT; }

}  // namespace platform
