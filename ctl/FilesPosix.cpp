/*
 * Implements the file helpers with POSIX calls. Reads stop one byte past the limit. A save goes
 * through a mkstemp temporary that is synced, renamed over the target, and then has its folder
 * synced. AppendFile keeps one descriptor open for appending, and each Append writes to it and
 * syncs it. FolderOf and WriteAll are shared by these paths, and each failure leaves strerror text
 * or a short phrase in error.
 */
#include "ctl/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of a path: "." for a bare name such as "log.txt", "/" for "/log.txt", and otherwise
// everything before the last slash, so "a/b/c" gives "a/b".
std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string &bytes)
{
    // Loops because write may take only part of the bytes; EINTR retries, and a zero or negative
    // result gives false.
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
        // Asks for no more than the bytes still allowed plus one: with limit 10 and 4 bytes read
        // it asks for up to 7 more, so a longer file stops at 11 bytes and is refused.
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit + 1 - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file (0) and a read error both end the loop; only the error sets a message.
        if (n <= 0) {
            if (n < 0)
                error = std::strerror(errno);
            break;
        }
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    // The limit is shown in whole MiB, so a limit of 1 << 20 reads "longer than 1 MiB".
    if (error.empty() && bytes.size() > limit)
        error = "longer than " + std::to_string(limit >> 20) + " MiB, which no configuration file is";
    return error.empty();
}

bool CanWriteFile(const std::string &path, std::string &error)
{
    struct stat file{};
    struct stat folder{};
    const std::string folderPath = FolderOf(path);
    const bool exists = stat(path.c_str(), &file) == 0;
    // Refused when the path is a folder, when its folder is missing, is not a folder or cannot be
    // written, or when an existing file cannot be written; a missing file passes once its folder
    // can take it.
    if ((exists && S_ISDIR(file.st_mode)) || stat(folderPath.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        access(folderPath.c_str(), W_OK) != 0 || (exists && access(path.c_str(), W_OK) != 0)) {
        error = "cannot be written";
        return false;
    }
    return true;
}

bool SaveFileAtomically(const std::string &path, const std::string &bytes, std::string &error)
{
    // mkstemp replaces the six X's with a unique name and creates the file in the target's own
    // folder, which is where rename then works.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // As a new file of its own would be made.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    // The bytes are synced before the rename, so the target's name never points at a partly
    // written file.
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    if (!written)
        error = std::strerror(errno);
    // A failed close is reported only when writing succeeded, so an earlier error is kept.
    if (close(fd) != 0 && written)
        error = std::strerror(errno);
    // On any failure the temporary is removed and the target is left as it was.
    if (!error.empty() || rename(temporary.c_str(), path.c_str()) != 0) {
        if (error.empty())
            error = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool AppendFile::Open(const std::string &path, std::string &error)
{
    struct stat before{};
    // Recorded before the open, because O_CREAT makes the file exist; only a file this call
    // creates needs its folder synced.
    const bool existed = stat(path.c_str(), &before) == 0;
    // Not blocking: a FIFO nobody reads is refused, not waited on.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat file{};
    if (fstat(fd, &file) != 0 || S_ISDIR(file.st_mode)) {
        error = "is no file";
        close(fd);
        return false;
    }
    // Blocking again once opened, so WriteAll waits for a slow reader instead of failing with
    // EAGAIN.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_handle = fd;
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

bool AppendFile::Append(const std::string &bytes, std::string &error)
{
    // A terminal or a pipe cannot be synced, and needs not be.
    if (m_handle < 0 || !WriteAll(int(m_handle), bytes) || (fsync(int(m_handle)) != 0 && errno != EINVAL)) {
        error = m_handle < 0 ? "not open" : std::strerror(errno);
        return false;
    }
    return true;
}
