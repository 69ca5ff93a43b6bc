/*
 * Creates the simulated device's pseudo-terminal. It opens the master, unlocks and names the
 * slave, and opens the slave once only to set raw 9600-baud termios before closing it. The master
 * is then made non-blocking and switched to packet mode. Fail records errno and closes the master,
 * so every failure returns -1 with nothing left open.
 */
#include "sim/Pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int Fail(int master, std::string &error, const char *what)
{
    error = std::string(what) + ": " + std::strerror(errno);
    if (master >= 0)
        close(master);
    return -1;
}

} // namespace

int OpenRawPty(std::string &slavePath, std::string &error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return Fail(master, error, "posix_openpt");
    char name[128];
    // ptsname_r writes the slave's name into this local buffer, which is copied into slavePath
    // only on success.
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        return Fail(master, error, "pty slave");

    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return Fail(master, error, name);
    termios settings{};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    // The result is kept so the slave descriptor is closed on both paths before any failure is
    // reported.
    const bool raw = tcsetattr(slave, TCSANOW, &settings) == 0;
    close(slave);
    if (!raw)
        return Fail(master, error, "tcsetattr");

    const int flags = fcntl(master, F_GETFL);
    // Non-blocking reads let the simulator's read loop end once the master has nothing left,
    // instead of waiting.
    if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail(master, error, "fcntl");
    // A flush of the slave keeps the bytes the master has not read yet; only
    // packet mode tells the master of it.
    int packet = 1;
    if (ioctl(master, TIOCPKT, &packet) != 0)
        return Fail(master, error, "TIOCPKT");
    slavePath = name;
    return master;
}
