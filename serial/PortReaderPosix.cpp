#include "serial/PortReader.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

using Clock = ReceiveQueue::Clock;

struct PortReader::Platform
{
};

namespace {

// The read happens under the reader's lock, so that a flush by the GUI
// thread comes either wholly before it or wholly after it. False when the
// device has gone, with the error the read met (0 for none).
bool ReadFrom(int fd, short events, ReceiveQueue &queue, bool &queued, int &error)
{
    uint8_t buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        queued = queue.Arrived(Clock::now(), buffer, size_t(n));
        return true;
    }
    error = n < 0 ? errno : 0;
    // Nothing to read, and the line is still there: the bytes that woke the
    // reader were flushed before it got the lock (a tty in raw mode reads 0
    // when it has nothing).
    const bool gone = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return !gone && (n == 0 || errno == EAGAIN || errno == EINTR);
}

} // namespace

PortReader::PortReader() : m_platform(std::make_unique<Platform>())
{
    m_thread = std::thread(&PortReader::Run, this);
}

PortReader::~PortReader()
{
    Stop();
}

// A read on POSIX is never left halfway: it happens under the lock.
void PortReader::AbandonPendingRead() {}

void PortReader::Run()
{
    int fd = -1;
    for (;;) {
        std::optional<Clock::time_point> deadline;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            if (m_served != m_requests) {
                fd = int(m_requested);
                m_served = m_requests;
                m_switched.notify_all();
            }
            deadline = m_queue.ReplyDeadline();
        }

        const int wake = int(m_wake.Handle());
        pollfd fds[2] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}};
        timespec timeout{};
        // Without a wake-up pipe (no descriptor left for it) requests are
        // looked at every few milliseconds instead.
        if (wake < 0 && (!deadline || *deadline - Clock::now() > std::chrono::milliseconds(5)))
            deadline = Clock::now() + std::chrono::milliseconds(5);
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now());
            const long long ns = left.count() > 0 ? left.count() : 0;
            timeout.tv_sec = time_t(ns / 1'000'000'000);
            timeout.tv_nsec = long(ns % 1'000'000'000);
        }
        const int ready = ppoll(fds, fd >= 0 ? 2 : 1, deadline ? &timeout : nullptr, nullptr);
        if (ready < 0 && errno != EINTR)
            continue;

        if (fds[0].revents & POLLIN)
            m_wake.Clear();
        if (fd >= 0 && fds[1].revents != 0) {
            std::lock_guard lock(m_mutex);
            bool queued = false;
            int error = 0;
            if (ReadFrom(fd, fds[1].revents, m_queue, queued, error)) {
                Queued(queued);
            } else {
                // A hang-up or an error: the device has gone (unplugged, the
                // other side of a pseudo-terminal closed).
                fd = -1;
                Lost(LossFor(error));
            }
            continue; // a byte just arrived, or the device went: no silence to judge yet
        }
        std::lock_guard lock(m_mutex);
        Queued(m_queue.EndReplyIfSilent(Clock::now()));
    }
}
