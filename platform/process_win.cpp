#include <windows.h>

#include "platform/process.h"
#include "platform/win_handle.h"

namespace platform {

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessHasEnded(std::uint32_t pid) {
  if (pid == 0) return false;
  const OwnedHandle h(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h) {
    // An id that no process has: the system calls the parameter invalid. Anything else (access
    // denied to a process of another user) means it runs.
    return GetLastError() == ERROR_INVALID_PARAMETER;
  }
  // A process that has ended stays known while someone holds a handle to it.
  return WaitForSingleObject(h.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace platform
