/*
 * Publishes the simulator's pty slave as a comN symlink in the port folder and removes it again.
 * LinkPort first creates and checks the folder through MakeFolder. It then claims either the
 * requested number or the lowest free one, relying on symlink failing with EEXIST when a name is
 * taken. A requested number can take over a link whose target is gone by going through
 * RetargetLink, which makes a temporary link and renames it over the old one. RemoveLinkTo unlinks
 * only while readlink still shows the given target.
 */
#include "sim/PortLink.h"

#include "host/ports/PortFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int HighestPort = 255;

bool MakeFolder(std::string &error)
{
    // Private to the user: a link here decides which device the tool opens.
    const std::filesystem::path folder = PortFolder();
    std::error_code ignored;
    // The grandparent folder is created with default permissions. The parent and the folder itself
    // are made 0700, and an existing folder is accepted.
    std::filesystem::create_directories(folder.parent_path().parent_path(), ignored);
    mkdir(folder.parent_path().c_str(), 0700);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // Nor is a link published into a folder that another user could have
    // made, or could change: the tool would not use it.
    const PortFolderCheck check = CheckPortFolder();
    if (check.Result != PortFolderCheck::Verdict::Usable) {
        // An empty Why from the check is reported as the folder missing.
        error = "the port folder is not used: " + (check.Why.empty() ? folder.string() + " is missing" : check.Why);
        return false;
    }
    return true;
}

bool IsDangling(const std::string &linkPath)
{
    struct stat info{};
    // The link is dangling when lstat sees a symlink but stat through it fails, meaning its target
    // is gone.
    return lstat(linkPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && stat(linkPath.c_str(), &info) != 0;
}

std::string ReadLink(const std::string &linkPath)
{
    char buffer[512];
    // readlink does not add a terminator, so only the n returned bytes are used.
    const ssize_t n = readlink(linkPath.c_str(), buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

} // namespace

bool RetargetLink(const std::string &linkPath, const std::string &target)
{
    // The pid suffix keeps concurrent processes off each other's temporary names, and any leftover
    // temporary is removed first. Because rename replaces the link in one step, the name never
    // goes missing.
    const std::string temporary = linkPath + ".new" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0)
        return false;
    if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

int LinkPort(const std::string &target, int portNumber, std::string &error)
{
    if (!MakeFolder(error))
        return 0;
    if (portNumber > 0) {
        const std::string path = PortLinkPath(portNumber);
        if (symlink(target.c_str(), path.c_str()) == 0)
            return portNumber;
        // errno is saved now because IsDangling and RetargetLink may overwrite it.
        const int failure = errno;
        if (failure == EEXIST && IsDangling(path) && RetargetLink(path, target))
            return portNumber;
        error = failure == EEXIST ? "COM" + std::to_string(portNumber) + " is taken: " + path + " exists"
                                  : path + ": " + std::strerror(failure);
        return 0;
    }
    // symlink() fails on an existing name, so two simulators never share one.
    for (int n = 1; n <= HighestPort; ++n) {
        if (symlink(target.c_str(), PortLinkPath(n).c_str()) == 0)
            return n;
        if (errno != EEXIST) {
            error = PortLinkPath(n) + ": " + std::strerror(errno);
            return 0;
        }
    }
    error = "no free COM number up to " + std::to_string(HighestPort) + " in " + PortFolder();
    return 0;
}

void RemoveLinkTo(const std::string &linkPath, const std::string &target)
{
    // Another program's link with the same name points elsewhere, so it is left alone.
    if (ReadLink(linkPath) == target)
        unlink(linkPath.c_str());
}
