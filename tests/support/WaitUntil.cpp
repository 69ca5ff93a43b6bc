/*
 * Checks a condition every 5 ms, calling Delay in between, until it holds or the timeout passes.
 */
#include "WaitUntil.h"

#include "host/Delay.h"

bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto start = std::chrono::steady_clock::now();
    while (!condition() && std::chrono::steady_clock::now() - start < timeout)
        Delay(5);
    return condition();
}
