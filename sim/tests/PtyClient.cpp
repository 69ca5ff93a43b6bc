/*
 * Test-side client for the simulator's pty. It opens a port raw at 9600 as the tool does and
 * writes a command in one blocking write. It then polls and reads until enough bytes have come,
 * the other side hangs up, or the timeout passes, stamping each byte with the time of the read
 * that brought it. Received's helpers measure those stamps.
 */
#include "PtyClient.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

Clock::duration Received::Elapsed() const
{
    return times.empty() ? Clock::duration::zero() : times.back() - sent;
}

Clock::duration Received::GapBefore(std::size_t i) const
{
    // The first byte and any index past the end have no gap before them and give zero.
    return i == 0 || i >= times.size() ? Clock::duration::zero() : times[i] - times[i - 1];
}

std::size_t Received::LargestPiece() const
{
    std::size_t largest = 0;
    // Bytes of one read share one stamp, so a run of equal stamps is one read, and start moves to
    // i when the stamp changes. Stamps a,a,b,b,b give 3.
    for (std::size_t start = 0, i = 0; i < times.size(); ++i) {
        if (times[i] != times[start])
            start = i;
        largest = std::max(largest, i - start + 1);
    }
    return largest;
}

int OpenRaw(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    tcsetattr(fd, TCSANOW, &settings);
    // Drops anything queued before, so earlier bytes are not read as part of this reply.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

bool WriteAll(int fd, const Text &bytes)
{
    const int flags = fcntl(fd, F_GETFL);
    // A blocking write hands over the whole command rather than part of it; the old flags come
    // back afterwards.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    fcntl(fd, F_SETFL, flags);
    return written;
}

Received ReadReply(int fd, std::size_t expected, std::chrono::milliseconds timeout)
{
    Received r;
    r.sent = Clock::now();
    const auto end = Clock::now() + timeout;
    while (r.bytes.size() < expected) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p = {fd, POLLIN, 0};
        // duration_cast truncates, so the extra millisecond keeps poll from giving up just short
        // of the deadline.
        if (left <= 0ms || poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0)
            break;
        char buffer[8192];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read that returns nothing or fails after poll reported input is taken as the other
        // side hanging up.
        if (n <= 0) {
            r.hungUp = true;
            break;
        }
        const auto now = Clock::now();
        r.bytes.append(buffer, static_cast<std::size_t>(n));
        r.times.insert(r.times.end(), static_cast<std::size_t>(n), now);
    }
    return r;
}

Received Exchange(const std::string &path, const Text &command, std::size_t expected,
                  std::chrono::milliseconds timeout)
{
    const int fd = OpenRaw(path);
    if (fd < 0)
        return {};
    const auto sent = Clock::now();
    Received r = WriteAll(fd, command) ? ReadReply(fd, expected, timeout) : Received{};
    // ReadReply stamped sent after the write, so it is set back to before it, and Elapsed includes
    // the command's own time.
    r.sent = sent;
    close(fd);
    return r;
}
