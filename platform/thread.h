#pragma once
// Worker threads that own themselves: started detached with a stack of a chosen size, they end
// on their own and nothing joins them.

#include <cstddef>

namespace platform {

// The function a detached thread runs, with the argument it was started with.
using ThreadFunction = void (*)(void* arg);

// Starts a detached thread with a stack of stack_size bytes that runs run(arg). Throws
// std::system_error (of the generic category) when no thread can be started; `what` is the text
// it then carries. run is not called then, and arg stays the caller's.
void StartDetachedThread(std::size_t stack_size, ThreadFunction run, void* arg, const char* what);

}  // namespace platform
