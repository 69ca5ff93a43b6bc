#pragma once

#include "host/WaitHandle.h"

#include <chrono>
#include <vector>

// Blocks until one of the handles is signalled (readable, for a
// descriptor) or the time has come: poll on POSIX, WaitForMultipleObjects
// with a waitable timer on Windows. Says which handles are signalled; none
// when the time came first. Uses no processor meanwhile.
std::vector<bool> WaitForHandles(const std::vector<WaitHandle> &handles, std::chrono::steady_clock::time_point until);

// The same on a thread with windows (Windows only): window messages that
// come meanwhile are dispatched, and it returns once they have been. A quit
// message is left in place for the main loop.
std::vector<bool> WaitForHandlesPumpingMessages(const std::vector<WaitHandle> &handles,
                                                std::chrono::steady_clock::time_point until);

// Dispatches the thread's pending window messages (Windows only), leaving a
// quit message in place. True when it dispatched any.
bool DispatchPendingMessages();
