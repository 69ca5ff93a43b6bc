#include "host/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// A reader that went away fails the write with EPIPE rather than end the
// program: SIGPIPE is held back on this thread meanwhile, and the one the
// write raised is taken.
bool WriteAllToAReader(int fd, const std::string &bytes)
{
    sigset_t pipe;
    sigset_t was;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &was);
    const bool written = WriteAll(fd, bytes);
    const int error = errno;
    if (!written && error == EPIPE && !sigismember(&was, SIGPIPE)) {
        const timespec none{};
        sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    errno = error;
    return written;
}

} // namespace

bool ReadWholeFile(const std::string &path, std::size_t limit, std::string &bytes, std::string &error)
{
    // One byte past the limit is read, so that a longer file is refused
    // rather than cut to what parses.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[64 * 1024];
    while (bytes.size() <= limit) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit + 1 - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                error = std::strerror(errno);
            break;
        }
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    if (error.empty() && bytes.size() > limit)
        error = "longer than " + std::to_string(limit >> 20) + " MiB, which no configuration file is";
    return error.empty();
}

// Where writing the path writes: a link's target, else the path itself;
// exists tells whether there is a file there, info what it is. False with the
// reason when the path is a link that leads nowhere, or cannot be looked at.
bool Destination(const std::string &path, std::string &destination, bool &exists, struct stat &info,
                 std::string &error)
{
    destination = path;
    exists = false;
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return true;
        error = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &info) != 0) {
            error = "is a symbolic link that leads nowhere";
            return false;
        }
        destination = resolved;
    }
    exists = true;
    return true;
}

bool CanWriteFile(const std::string &path, std::string &error)
{
    std::string destination;
    bool exists = false;
    struct stat file{};
    if (!Destination(path, destination, exists, file, error))
        return false;
    if (exists && !S_ISREG(file.st_mode) && !S_ISDIR(file.st_mode)) {
        error = "is no regular file (a device, a FIFO or a socket): it is neither replaced nor written into";
        return false;
    }
    struct stat folder{};
    const std::string folderPath = FolderOf(destination);
    if ((exists && S_ISDIR(file.st_mode)) || stat(folderPath.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        access(folderPath.c_str(), W_OK) != 0 || (exists && access(destination.c_str(), W_OK) != 0)) {
        error = "cannot be written";
        return false;
    }
    return true;
}

bool SaveFileAtomically(const std::string &path, const std::string &bytes, std::string &error)
{
    std::string destination;
    bool exists = false;
    struct stat was{};
    if (!Destination(path, destination, exists, was, error))
        return false;
    if (exists && !S_ISREG(was.st_mode)) {
        error = "is no regular file";
        return false;
    }
    std::string temporary = destination + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The file that was there keeps its owner and mode; a new one gets the
    // mode a file of its own would be made with. The owner first: a change
    // of owner clears the set-id bits of the mode.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat made{};
    const bool owned = !exists || (fstat(fd, &made) == 0 && ((made.st_uid == was.st_uid && made.st_gid == was.st_gid) ||
                                                             fchown(fd, was.st_uid, was.st_gid) == 0 ||
                                                             (made.st_uid == was.st_uid && errno == EPERM)));
    if (!owned)
        error = "belongs to user " + std::to_string(was.st_uid) + ", which it would not stay: it is not replaced";
    else if (fchmod(fd, exists ? was.st_mode & 07777 : 0666 & ~mask) != 0)
        error = std::strerror(errno);
    else if (!WriteAll(fd, bytes) || fsync(fd) != 0)
        error = std::strerror(errno);
    if (close(fd) != 0 && error.empty())
        error = std::strerror(errno);
    if (!error.empty() || rename(temporary.c_str(), destination.c_str()) != 0) {
        if (error.empty())
            error = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(FolderOf(destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

AppendFile::~AppendFile()
{
    if (m_handle >= 0)
        close(int(m_handle));
}

namespace {

// The length of the file up to and with its last line end; 0 when it has
// none. -1 when it cannot be read.
off_t WholeLines(int fd, off_t size)
{
    char buffer[4096];
    for (off_t end = size; end > 0;) {
        const off_t start = end > off_t(sizeof buffer) ? end - off_t(sizeof buffer) : 0;
        const ssize_t n = pread(fd, buffer, size_t(end - start), start);
        if (n != end - start)
            return -1;
        for (ssize_t i = n; i > 0; --i) {
            if (buffer[i - 1] == '\n')
                return start + i;
        }
        end = start;
    }
    return 0;
}

} // namespace

bool AppendFile::Open(const std::string &path, std::string &error, Use use)
{
    m_use = use;
    struct stat before{};
    const bool existed = stat(path.c_str(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode) && use == Use::Lines) {
        // Not blocking: a FIFO nobody reads is refused, not waited on.
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            error = errno == ENXIO ? "is a FIFO nobody reads" : std::strerror(errno);
            return false;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_handle = fd;
        return true;
    }
    const char *const special =
        "is no regular file; a log must be one (a FIFO, a terminal or a device could hold the station up)";
    if (existed && !S_ISREG(before.st_mode)) {
        error = special;
        return false;
    }
    // Not blocking: a FIFO nobody reads is refused, not waited on.
    const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat file{};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        error = special;
        close(fd);
        return false;
    }
    // Records are cut back and mended by their length: nobody else may
    // append meanwhile.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = use == Use::Records ? "another program is writing to it (another station?)"
                                    : "another program is writing to it";
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A record left partial by an earlier run would make the next record's
    // line no JSON: it goes.
    const off_t whole = file.st_size > 0 ? WholeLines(fd, file.st_size) : 0;
    if (whole < 0 || (whole < file.st_size && (ftruncate(fd, whole) != 0 || fsync(fd) != 0))) {
        error = std::string("ends in a partial record, which cannot be cut off: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    m_cutOff = size_t(file.st_size - whole);
    m_handle = fd;
    m_regular = true;
    // A new file's name reaches the disk with its folder.
    if (!existed) {
        const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
    }
    return true;
}

bool AppendFile::OpenStandardError(std::string &error)
{
    m_use = Use::Lines;
    const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("there is no standard error: ") + std::strerror(errno);
        return false;
    }
    m_handle = fd;
    return true;
}

bool AppendFile::Append(const std::string &bytes, std::string &error)
{
    const int fd = int(m_handle);
    struct stat before{};
    if (m_handle < 0 || (m_regular && fstat(fd, &before) != 0)) {
        error = m_handle < 0 ? "not open" : std::strerror(errno);
        return false;
    }
    if (m_regular && m_use == Use::Lines && before.st_nlink == 0) {
        error = "it was removed";
        return false;
    }
    if (!WriteAllToAReader(fd, bytes)) {
        error = std::strerror(errno);
        // What went in of a record that did not fit is cut back off.
        if (m_regular && ftruncate(fd, before.st_size) == 0)
            fsync(fd);
        return false;
    }
    if (m_use == Use::Records && fsync(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
