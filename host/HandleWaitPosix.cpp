/*
 * Waits with ppoll for input on every descriptor until the deadline, then reports for each handle,
 * in order, whether poll returned any event for it.
 */
#include "host/HandleWait.h"

#include <cerrno>
#include <ctime>

#include <poll.h>

std::vector<bool> WaitForHandles(const std::vector<WaitHandle> &handles, std::chrono::steady_clock::time_point until)
{
    std::vector<pollfd> fds;
    for (const WaitHandle handle : handles)
        fds.push_back({int(handle), POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now());
    // A deadline already past gives a zero time-out, so ppoll only looks and returns at once.
    const long long ns = left.count() > 0 ? left.count() : 0;
    const timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    std::vector<bool> signalled(handles.size(), false);
    if (ppoll(fds.data(), fds.size(), &timeout, nullptr) <= 0)
        return signalled;
    for (size_t i = 0; i < fds.size(); ++i)
        signalled[i] = fds[i].revents != 0;
    return signalled;
}
