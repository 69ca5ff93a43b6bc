#include "serial/LockFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

// Removes the lock file at path if the process it names is gone (stale then
// says so). False, with why, when it is held, names no process, or is
// anything but a plain file; true also when it went meanwhile.
bool RemoveIfStale(const std::string &path, bool &stale, std::string &why)
{
    stale = false;
    struct stat found{};
    if (lstat(path.c_str(), &found) != 0) {
        // Gone meanwhile: its holder let go.
        if (errno == ENOENT)
            return true;
        why = "its lock file " + path + " cannot be looked at (" + std::strerror(errno) + ")";
        return false;
    }
    const std::string leave = "; remove it by hand if no program is using the port";
    if (!S_ISREG(found.st_mode)) {
        why = "it is locked by " + path + ", which is no plain file" + leave;
        return false;
    }
    // Not even opened unless it was a plain file a moment ago, and without
    // waiting should it have become a FIFO since.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = "its lock file " + path + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    // Kept open to the end: while it is open its inode cannot go to a file
    // made since, so the name is removed only while it still names this one.
    struct stat opened{};
    char buffer[64];
    ssize_t n = -1;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && SameFile(found, opened))
        n = read(fd, buffer, sizeof buffer);
    const pid_t pid = n < 0 ? 0 : Holder(std::string(buffer, size_t(n)));
    const std::string inUse = "it is in use by another program" +
                              (pid != 0 ? " (process " + std::to_string(pid) + ", by its lock file " + path + ")"
                                        : " (by its lock file " + path + ")");
    bool removed = false;
    if (n < 0) {
        why = "its lock file " + path + " cannot be read";
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another copy of this tool holds it, or is taking it over right now.
        why = inUse;
    } else if (pid == 0) {
        why = "its lock file " + path + " names no process (yet)" + leave;
    } else if (kill(pid, 0) == 0 || errno != ESRCH) {
        why = inUse;
    } else {
        struct stat now{};
        removed = lstat(path.c_str(), &now) == 0 && SameFile(opened, now) && unlink(path.c_str()) == 0;
        if (!removed)
            why = inUse;
    }
    close(fd);
    stale = removed;
    return removed;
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
    m_failure.clear();
    m_tookOverStale = false;
    // Once more after removing a stale file; a second stale one is somebody
    // else's doing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char text[16];
            const int length = std::snprintf(text, sizeof text, "%10d\n", int(getpid()));
            if (flock(fd, LOCK_EX | LOCK_NB) != 0 || write(fd, text, size_t(length)) != length) {
                m_failure = "its lock file " + m_path + " cannot be written (" + std::strerror(errno) + ")";
                close(fd);
                unlink(m_path.c_str());
                return false;
            }
            m_fd = fd;
            return true;
        }
        if (errno != EEXIST) {
            m_failure = "its lock file " + m_path + " cannot be made (" + std::strerror(errno) + ")";
            return false;
        }
        bool stale = false;
        if (!RemoveIfStale(m_path, stale, m_failure))
            return false;
        m_tookOverStale = m_tookOverStale || stale;
    }
    m_failure = "it is in use by another program (by its lock file " + m_path + ")";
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
