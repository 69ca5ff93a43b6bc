/*
 * Watches a descriptor on a thread of its own and reports the end of each reply: once bytes have
 * arrived, a quiet spell of SilenceMs writes one byte to the ended pipe. WaitForEnd, EndsWithin
 * and DropEnds read that pipe from the caller's thread. The destructor stops the thread through
 * the stop pipe before closing both pipes.
 */
#include "BareReader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

BareReader::BareReader(int fd)
    : m_fd(fd)
{
    // The ended pipe is non-blocking, so DropEnds can drain it without waiting.
    if (pipe2(m_stop, O_CLOEXEC) != 0 || pipe2(m_ended, O_CLOEXEC | O_NONBLOCK) != 0)
        Fail("bare reader: no pipe");
    m_thread = std::thread(&BareReader::Run, this);
}

BareReader::~BareReader()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(m_stop[1], &byte, 1);
    m_thread.join();
    for (int fd : {m_stop[0], m_stop[1], m_ended[0], m_ended[1]})
        close(fd);
}

void BareReader::Run()
{
    std::optional<Clock::time_point> lastArrival;
    for (;;) {
        // To the nanosecond, as the tool's reader waits.
        timespec timeout{};
        // With no arrival since the last end, the poll has no timeout; after an arrival, it waits
        // only until SilenceMs past that arrival, clamped at zero.
        if (lastArrival) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                *lastArrival + std::chrono::milliseconds(int(SilenceMs)) - Clock::now());
            const long long ns = std::max<long long>(0, left.count());
            timeout.tv_sec = time_t(ns / 1'000'000'000);
            timeout.tv_nsec = long(ns % 1'000'000'000);
        }
        pollfd fds[2] = {{m_stop[0], POLLIN, 0}, {m_fd, POLLIN, 0}};
        const int ready = ppoll(fds, 2, lastArrival ? &timeout : nullptr, nullptr);
        if (fds[0].revents != 0)
            return;
        // Any successful read restarts the silence window; the bytes themselves are thrown away.
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            char buffer[4096];
            if (read(m_fd, buffer, sizeof buffer) > 0)
                lastArrival = Clock::now();
            continue;
        }
        // A poll that timed out lands here: once SilenceMs has passed since the last arrival, one
        // end byte is written and the next poll waits with no timeout until new data comes.
        if (lastArrival && Clock::now() - *lastArrival >= std::chrono::milliseconds(int(SilenceMs))) {
            lastArrival.reset();
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = write(m_ended[1], &byte, 1);
        }
    }
}

bool BareReader::WaitForEnd(Clock::time_point &endedAt, std::chrono::milliseconds timeout)
{
    pollfd fd = {m_ended[0], POLLIN, 0};
    if (poll(&fd, 1, int(timeout.count())) <= 0)
        return false;
    endedAt = Clock::now();
    char byte;
    return read(m_ended[0], &byte, 1) == 1;
}

int BareReader::EndsWithin(std::chrono::milliseconds time)
{
    const Clock::time_point until = Clock::now() + time;
    int ends = 0;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            return ends;
        pollfd fd = {m_ended[0], POLLIN, 0};
        if (poll(&fd, 1, int(left.count())) > 0) {
            char drain[64];
            const ssize_t n = read(m_ended[0], drain, sizeof drain);
            // Each byte is one end, and a single read of up to 64 bytes can count several ends at
            // once.
            ends += n > 0 ? int(n) : 0;
        }
    }
}

void BareReader::DropEnds()
{
    char drain[64];
    while (read(m_ended[0], drain, sizeof drain) > 0) {
    }
}
