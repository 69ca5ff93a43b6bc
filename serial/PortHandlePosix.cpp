#include "serial/PortHandle.h"

#include "serial/LockFile.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    if (!SpeedFor(line.BaudRate, speed) || line.DataBits < 5 || line.DataBits > 8 || line.StopBits == 2)
        return false; // no termios has one and a half stop bits
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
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
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return cfsetispeed(&settings, speed) == 0 && cfsetospeed(&settings, speed) == 0;
}

int MillisecondsUntil(PortHandle::Clock::time_point when)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - PortHandle::Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

} // namespace

PortHandle::PortHandle() = default;

PortHandle::~PortHandle()
{
    Close();
}

bool PortHandle::Open(const std::string &path, const LineSettings &settings)
{
    Close();
    m_failure = {};
    auto lock = std::make_unique<LockFile>(LockFile::PathFor(path));
    // Another program's lock file, or something at its name that is none.
    if (!lock->Lock())
        return Failed({PortProblem::InUse, 0});

    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return Failed(OpenFailureFor(errno));
    if (!isatty(m_fd))
        return Failed(OpenFailureFor(ENOTTY));
    // Root may open a port that another program holds in exclusive mode; the
    // port is then that program's all the same, and its mode is left alone.
    int exclusive = 0;
    if (ioctl(m_fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        return Failed(OpenFailureFor(EBUSY));
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0 || ioctl(m_fd, TIOCEXCL) != 0)
        return Failed(OpenFailureFor(errno));
    // From here on the exclusive mode is ours to clear.
    termios found{};
    if (tcgetattr(m_fd, &found) != 0) {
        const int error = errno;
        ioctl(m_fd, TIOCNXCL);
        return Failed(OpenFailureFor(error));
    }
    termios raw = found;
    if (!MakeRaw(raw, settings) || tcsetattr(m_fd, TCSANOW, &raw) != 0) {
        const int error = errno;
        ioctl(m_fd, TIOCNXCL);
        return Failed({PortProblem::SettingsRefused, error});
    }
    // A pseudo-terminal has no RTS line; that is not a failure.
    int rts = TIOCM_RTS;
    ioctl(m_fd, TIOCMBIS, &rts);
    tcflush(m_fd, TCIOFLUSH);

    m_found = found;
    m_lock = std::move(lock);
    return true;
}

bool PortHandle::Failed(PortFailure failure)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_failure = failure;
    return false;
}

void PortHandle::Close()
{
    if (m_fd < 0)
        return;
    tcsetattr(m_fd, TCSANOW, &m_found);
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_lock.reset();
}

dev_t PortHandle::DeviceNumber() const
{
    struct stat info{};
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
        if (m_fd < 0 || ioctl(m_fd, TIOCOUTQ, &queued) != 0)
            queued = 0;
        const Clock::time_point now = Clock::now();
        if (queued == 0 && now >= earliest)
            return m_fd >= 0;
        if (now >= deadline)
            return false;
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
