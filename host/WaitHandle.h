#pragma once

#include <cstdint>

// A descriptor on POSIX, a HANDLE on Windows: what a thread waits on.
using WaitHandle = std::intptr_t;
