/*
 * Drives one serial device through POSIX termios. Open claims the descriptor with flock and the
 * kernel's exclusive mode, saves the line settings it finds, and switches to raw mode with the
 * caller's speed and framing, leaving the descriptor non-blocking. Close gives back the saved
 * settings and the exclusive mode. Write and WaitUntilSent turn the caller's deadlines into
 * bounded poll waits and short sleeps.
 */
#include "serial/PortHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the listed standard speeds have a termios constant. Any other rate, say 14400, gives false,
// and Open then reports SettingsRefused.
bool SpeedFor(int baud, speed_t &speed)
{
    static const struct
    {
        int baud;
        speed_t speed;
    } speeds[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
                  {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                  {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                  {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto &s : speeds) {
        if (s.baud == baud) {
            speed = s.speed;
            return true;
        }
    }
    return false;
}

bool MakeRaw(termios &settings, const LineSettings &line)
{
    speed_t speed = B0;
    // StopBits 1 is one stop bit and 3 is two (CSTOPB below); 2, one and a half, is turned away.
    if (!SpeedFor(line.BaudRate, speed) || line.DataBits < 5 || line.DataBits > 8 || line.StopBits == 2)
        return false; // no termios has one and a half stop bits
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // DataBits has already been checked to lie in 5 to 8, so 7, for example, picks index 2, CS7.
    settings.c_cflag |= sizes[line.DataBits - 5];
    if (line.StopBits == 3)
        settings.c_cflag |= CSTOPB;
    switch (line.Parity) {
    case 1: settings.c_cflag |= PARENB | PARODD; break;
    case 2: settings.c_cflag |= PARENB; break;
    case 3: settings.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: settings.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both 0, a read returns at once with what is there, or 0 when nothing is;
    // the reader's poll does the waiting.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return cfsetispeed(&settings, speed) == 0 && cfsetospeed(&settings, speed) == 0;
}

int MillisecondsUntil(PortHandle::Clock::time_point when)
{
    // Rounded up, so a deadline 0.3 ms away waits 1 ms instead of spinning at 0. Clamped, so a
    // passed deadline waits 0 and a far one at most a minute, which Write's loop then repeats.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - PortHandle::Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

} // namespace

PortHandle::PortHandle() = default;

PortHandle::~PortHandle()
{
    Close();
}

bool PortHandle::Open(const std::string &path, const LineSettings &settings, bool leftovers)
{
    // Reopening closes first, so the previous line gets its settings back before another device is
    // taken.
    Close();
    m_failure = {};
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        m_failure = OpenFailureFor(error);
        if (error == EBUSY)
            m_failure.detail = "it is held in exclusive mode by another program, or was left so by one that "
                               "ended; plugging the adapter in again frees it";
        return false;
    }
    // Root may open a port that another program holds in exclusive mode; the
    // port is then that program's all the same, and its mode is left alone,
    // unless that program has ended: a pseudo-terminal keeps the mode after
    // its last close.
    int exclusive = 0;
    const bool takenExclusively = ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    if (takenExclusively && leftovers)
        ioctl(fd, TIOCNXCL);
    if (!isatty(fd))
        m_failure = OpenFailureFor(ENOTTY);
    else if (takenExclusively && !leftovers)
        m_failure = {PortProblem::InUse, EBUSY, "it is held in exclusive mode by another program"};
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0)
        m_failure = OpenFailureFor(errno);
    if (m_failure.problem != PortProblem::None) {
        ::close(fd);
        return false;
    }
    termios found{};
    if (tcgetattr(fd, &found) != 0) {
        m_failure = OpenFailureFor(errno);
        // On a pseudo-terminal the exclusive mode set above outlives the close, so it is cleared
        // before giving up.
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    termios raw = found;
    if (!MakeRaw(raw, settings) || tcsetattr(fd, TCSANOW, &raw) != 0) {
        m_failure = {PortProblem::SettingsRefused, errno};
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    // A pseudo-terminal has no RTS line; that is not a failure.
    int rts = TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &rts);
    tcflush(fd, TCIOFLUSH);

    // m_fd is set only on success, so after a failed Open IsOpen is false and Close does nothing.
    m_fd = fd;
    m_found = found;
    return true;
}

void PortHandle::Close()
{
    if (m_fd < 0)
        return;
    // The settings go back before the exclusive mode is cleared; closing the descriptor also
    // releases its flock.
    tcsetattr(m_fd, TCSANOW, &m_found);
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

dev_t PortHandle::DeviceNumber() const
{
    struct stat info{};
    // st_rdev names the device itself, not the file system that holds its node. It is 0 when the
    // port is closed or fstat fails.
    return m_fd >= 0 && fstat(m_fd, &info) == 0 ? info.st_rdev : 0;
}

bool PortHandle::Write(const std::string &bytes, Clock::time_point deadline)
{
    size_t done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        // EAGAIN comes from the non-blocking open when the driver's buffer is full. A write of 0
        // bytes also takes the wait below.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        // The driver's buffer is full: wait for room.
        if (Clock::now() >= deadline)
            return false;
        pollfd room{m_fd, POLLOUT, 0};
        if (poll(&room, 1, MillisecondsUntil(deadline)) < 0 && errno != EINTR)
            return false;
        if (room.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return m_fd >= 0;
}

bool PortHandle::WaitUntilSent(Clock::time_point earliest, Clock::time_point deadline)
{
    for (;;) {
        int queued = 0;
        // A failing TIOCOUTQ counts as nothing queued, so the wait then lasts only until earliest.
        if (m_fd < 0 || ioctl(m_fd, TIOCOUTQ, &queued) != 0)
            queued = 0;
        const Clock::time_point now = Clock::now();
        if (queued == 0 && now >= earliest)
            return m_fd >= 0;
        if (now >= deadline)
            return false;
        // While bytes are queued, the driver is asked again every millisecond. Once the queue is
        // empty, the sleep runs straight to earliest; both waits are capped by the deadline.
        const Clock::time_point next = queued == 0 ? earliest : now + std::chrono::milliseconds(1);
        std::this_thread::sleep_until(std::min(next, deadline));
    }
}

void PortHandle::DiscardInput()
{
    if (m_fd >= 0)
        tcflush(m_fd, TCIFLUSH);
}

bool PortHandle::IsOpen() const
{
    return m_fd >= 0;
}

WaitHandle PortHandle::Handle() const
{
    return m_fd;
}
