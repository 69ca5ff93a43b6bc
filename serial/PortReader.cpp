#include "serial/PortReader.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using Clock = ReceiveQueue::Clock;

PortReader::PortReader()
{
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
    if (pipe2(m_ready, O_CLOEXEC | O_NONBLOCK) != 0)
        m_ready[0] = m_ready[1] = -1;
    m_thread = std::thread(&PortReader::Run, this);
}

PortReader::~PortReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    Wake();
    m_thread.join();
    for (int fd : {m_wake[0], m_wake[1], m_ready[0], m_ready[1]}) {
        if (fd >= 0)
            close(fd);
    }
}

void PortReader::Watch(int fd)
{
    std::unique_lock lock(m_mutex);
    m_requestedFd = fd;
    const unsigned request = ++m_requests;
    Wake();
    m_switched.wait(lock, [&] { return m_served == request; });
}

void PortReader::DiscardInput(const std::function<void()> &flush)
{
    std::lock_guard lock(m_mutex);
    flush();
    m_queue.DiscardBytes();
}

void PortReader::DiscardForClose()
{
    std::lock_guard lock(m_mutex);
    m_queue.DiscardForClose();
}

std::vector<ReceiveQueue::Item> PortReader::Take()
{
    std::lock_guard lock(m_mutex);
    std::vector<ReceiveQueue::Item> items = m_queue.Take();
    if (items.empty()) {
        m_told = false;
        char drain[64];
        while (m_ready[0] >= 0 && read(m_ready[0], drain, sizeof drain) > 0) {
        }
    }
    return items;
}

void PortReader::Wake()
{
    const char byte = 1;
    if (m_wake[1] >= 0)
        [[maybe_unused]] const ssize_t written = write(m_wake[1], &byte, 1);
}

// Under m_mutex.
void PortReader::Queued(bool anything)
{
    if (anything && !m_told) {
        m_told = true;
        const char byte = 1;
        if (m_ready[1] >= 0)
            [[maybe_unused]] const ssize_t written = write(m_ready[1], &byte, 1);
    }
}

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
                fd = m_requestedFd;
                m_served = m_requests;
                m_switched.notify_all();
            }
            deadline = m_queue.ReplyDeadline();
        }

        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
        timespec timeout{};
        // Without a wake-up pipe (no descriptor left for it) requests are
        // looked at every few milliseconds instead.
        if (m_wake[0] < 0 && (!deadline || *deadline - Clock::now() > std::chrono::milliseconds(5)))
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

        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (fd >= 0 && fds[1].revents != 0) {
            ReadFrom(fd, fds[1].revents);
            continue; // a byte just arrived, or the device went: no silence to judge yet
        }
        std::lock_guard lock(m_mutex);
        Queued(m_queue.EndReplyIfSilent(Clock::now()));
    }
}

// The read happens under the lock, so that a flush by the GUI thread comes
// either wholly before it or wholly after it.
void PortReader::ReadFrom(int &fd, short events)
{
    std::lock_guard lock(m_mutex);
    uint8_t buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        Queued(m_queue.Arrived(Clock::now(), buffer, size_t(n)));
        return;
    }
    // Nothing to read, and the line is still there: the bytes that woke the
    // reader were flushed before it got the lock (a tty in raw mode reads 0
    // when it has nothing).
    const bool gone = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (!gone && (n == 0 || errno == EAGAIN || errno == EINTR))
        return;
    // A hang-up or an error: the device has gone (unplugged, the other side
    // of a pseudo-terminal closed). It is not read again until told.
    fd = -1;
    m_queue.HungUp();
    Queued(true);
}
