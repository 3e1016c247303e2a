#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/process.h"

namespace platform {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

bool ProcessHasEnded(std::uint32_t pid) {
  // 0 and the negative ids address process groups: never ask about those.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace platform
