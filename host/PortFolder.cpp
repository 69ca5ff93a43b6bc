/*
 * Reads the per-user port folder with POSIX calls. Each entry named comN that is a symbolic link
 * to an existing target yields N and the target's canonical path. PortLinkNumber decides which
 * names count, and LinkTarget checks and resolves the link, so PresentPortLinks and PortLinkTarget
 * apply the same rule.
 */
#include "host/PortFolder.h"

#include <QByteArray>
#include <QtGlobal>

#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty unless the path is a symbolic link to something that exists.
std::string LinkTarget(const std::string &path)
{
    struct stat info{};
    // lstat looks at the link itself rather than its target, so a regular file named comN is
    // ignored.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return {};
    char resolved[PATH_MAX];
    // realpath fails when the target is missing, which yields the empty result.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

std::string PortFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime.toStdString() + "/tq5520/ports";
    return "/tmp/tq5520-" + std::to_string(getuid()) + "/ports";
}

std::string PortLinkPath(int portNumber)
{
    return PortFolder() + "/com" + std::to_string(portNumber);
}

int PortLinkNumber(const std::string &name)
{
    // The length bounds allow one to nine digits, so the number fits in an int; com999999999 is
    // the largest name accepted.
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
    const std::string folder = PortFolder();
    DIR *directory = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty map.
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
    if (portNumber < 1)
        return {};
    return LinkTarget(PortLinkPath(portNumber));
}
