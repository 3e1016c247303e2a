#pragma once
// Processes by id, as far as files need them: whose temporary file is a leftover.

#include <cstdint>

namespace platform {

// The id of this process (the one the system lists it under).
std::uint32_t CurrentProcessId();

// True only when the system knows no running process of this id: the process has ended. Every
// doubt (no right to ask, an id the system cannot check) counts as running. An id that a new,
// unrelated process has taken over counts as running, too.
bool ProcessHasEnded(std::uint32_t pid);

}  // namespace platform
