#include "host/ports/PortFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The majors of the pseudo-terminals' slave sides (/dev/pts/N).
constexpr unsigned FirstPtyMajor = 136;
constexpr unsigned LastPtyMajor = 143;

// The folder's levels that must be the user's, from the top down.
std::vector<std::string> FolderLevels()
{
    // A relative XDG_RUNTIME_DIR is to be ignored.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        // Without slashes at the end: "/tmp/link/" would have lstat look at
        // the folder behind the link.
        std::string top = runtime;
        while (top.size() > 1 && top.back() == '/')
            top.pop_back();
        return {top, top + "/tq5520", top + "/tq5520/ports"};
    }
    const std::string top = "/tmp/tq5520-" + std::to_string(getuid());
    return {top, top + "/ports"};
}

bool Before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A simulator that is killed leaves its link behind; the terminal's name then
// goes to the next terminal opened, a user's shell perhaps. The simulator
// makes its link after its terminal, so a link older than the terminal it
// names was made for another one.
bool IsLeftoverPtyLink(const struct stat &link, const struct stat &target)
{
    const unsigned targetMajor = major(target.st_rdev);
    return S_ISCHR(target.st_mode) && targetMajor >= FirstPtyMajor && targetMajor <= LastPtyMajor &&
           Before(link.st_mtim, target.st_ctim);
}

// Empty unless the path is a symbolic link to something that exists and is
// not a leftover.
std::string LinkTarget(const std::string &path)
{
    struct stat link{};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return {};
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return {};
    struct stat target{};
    if (stat(resolved, &target) != 0 || IsLeftoverPtyLink(link, target))
        return {};
    return resolved;
}

bool Usable()
{
    return CheckPortFolder().Result == PortFolderCheck::Verdict::Usable;
}

} // namespace

std::string PortFolder()
{
    return FolderLevels().back();
}

PortFolderCheck CheckPortFolder(uid_t owner)
{
    using Verdict = PortFolderCheck::Verdict;
    for (const std::string &level : FolderLevels()) {
        struct stat info{};
        if (lstat(level.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return {Verdict::Missing, {}};
            return {Verdict::Refused, level + ": " + std::strerror(errno)};
        }
        if (S_ISLNK(info.st_mode))
            return {Verdict::Refused, level + " is a symbolic link"};
        if (!S_ISDIR(info.st_mode))
            return {Verdict::Refused, level + " is not a directory"};
        if (info.st_uid != owner)
            return {Verdict::Refused, level + " belongs to user " + std::to_string(info.st_uid)};
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return {Verdict::Refused, level + " may be written by other users"};
    }
    return {Verdict::Usable, {}};
}

PortFolderCheck CheckPortFolder()
{
    return CheckPortFolder(geteuid());
}

std::string PortLinkPath(int portNumber)
{
    return PortFolder() + "/com" + std::to_string(portNumber);
}

int PortLinkNumber(const std::string &name)
{
    if (name.size() < 4 || name.size() > 12 || name.compare(0, 3, "com") != 0 || name[3] == '0')
        return 0;
    int number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::map<int, std::string> PresentPortLinks()
{
    std::map<int, std::string> links;
    if (!Usable())
        return links;
    const std::string folder = PortFolder();
    DIR *directory = opendir(folder.c_str());
    if (!directory)
        return links;
    while (const dirent *entry = readdir(directory)) {
        const int number = PortLinkNumber(entry->d_name);
        if (number < 1)
            continue;
        std::string target = LinkTarget(folder + "/" + entry->d_name);
        if (!target.empty())
            links[number] = std::move(target);
    }
    closedir(directory);
    return links;
}

std::string PortLinkTarget(int portNumber)
{
    if (portNumber < 1 || !Usable())
        return {};
    return LinkTarget(PortLinkPath(portNumber));
}
