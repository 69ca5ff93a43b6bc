#include "serial/LockFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process a lock file names: ten characters and a newline (HDB UUCP,
// lockdev, minicom), a decimal first line (Qt), or a binary int (older
// UUCP). 0 when it names none.
pid_t Holder(const std::string &content)
{
    if (content.size() == sizeof(int) && content.find_first_not_of(" 0123456789\n") != std::string::npos) {
        int pid = 0;
        std::memcpy(&pid, content.data(), sizeof pid);
        return pid > 0 ? pid : 0;
    }
    size_t i = content.find_first_not_of(' ');
    long long pid = 0;
    size_t digits = 0;
    for (; i < content.size() && content[i] >= '0' && content[i] <= '9' && digits < 10; ++i, ++digits)
        pid = pid * 10 + (content[i] - '0');
    const bool ended = i == content.size() || content[i] == '\n';
    return digits > 0 && ended && pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

// Removes the lock file at path if the process it names is gone. False when
// it is held, unreadable or anything but a plain file.
bool RemoveIfStale(const std::string &path)
{
    struct stat found{};
    if (lstat(path.c_str(), &found) != 0 || !S_ISREG(found.st_mode))
        return false;
    // Not even opened unless it was a plain file a moment ago, and without
    // waiting should it have become a FIFO since.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened{};
    char buffer[64];
    ssize_t n = -1;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && SameFile(found, opened))
        n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n < 0)
        return false;
    const pid_t pid = Holder(std::string(buffer, size_t(n)));
    if (pid == 0 || kill(pid, 0) == 0 || errno != ESRCH)
        return false;
    struct stat now{};
    return lstat(path.c_str(), &now) == 0 && SameFile(found, now) && unlink(path.c_str()) == 0;
}

} // namespace

LockFile::LockFile(std::string path) : m_path(std::move(path)) {}

LockFile::~LockFile()
{
    Unlock();
}

bool LockFile::Lock()
{
    if (m_path.empty() || m_fd >= 0)
        return true;
    // Once more after removing a stale file; a second stale one is somebody
    // else's doing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char text[16];
            const int length = std::snprintf(text, sizeof text, "%10d\n", int(getpid()));
            if (write(fd, text, size_t(length)) != length) {
                close(fd);
                unlink(m_path.c_str());
                return false;
            }
            m_fd = fd;
            return true;
        }
        if (errno != EEXIST || !RemoveIfStale(m_path))
            return false;
    }
    return false;
}

void LockFile::Unlock()
{
    if (m_fd < 0)
        return;
    struct stat made{};
    struct stat now{};
    if (fstat(m_fd, &made) == 0 && lstat(m_path.c_str(), &now) == 0 && SameFile(made, now))
        unlink(m_path.c_str());
    close(m_fd);
    m_fd = -1;
}

std::string LockFile::PathFor(const std::string &devicePath)
{
    std::string name = devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
    std::replace(name.begin(), name.end(), '/', '_');
    for (const char *folder : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp",
                               "/var/lock/lockdev", "/run/lock"}) {
        const std::string path = std::string(folder) + "/LCK.." + name;
        if (access(folder, R_OK) == 0 && (access(path.c_str(), F_OK) == 0 || access(folder, W_OK) == 0))
            return path;
    }
    return {};
}
