#pragma once

#include <map>
#include <string>

#include <sys/types.h>

// $XDG_RUNTIME_DIR/tq5520/ports, or /tmp/tq5520-<uid>/ports without it.
std::string PortFolder();

// Whether the port folder may be used. A link in it decides which device
// COMN opens, so each of its levels, from $XDG_RUNTIME_DIR (or
// /tmp/tq5520-<uid>) down, must be a directory, not a link, owned by the user
// and writable by nobody else: another user could otherwise make the folder
// first, with links to devices of their own.
struct PortFolderCheck
{
    enum class Verdict { Usable, Missing, Refused };
    Verdict Result = Verdict::Missing;
    std::string Why; // Refused: the level and what is wrong with it
};
PortFolderCheck CheckPortFolder(uid_t owner);
// For the effective user.
PortFolderCheck CheckPortFolder();

// The path of the link comN in the port folder.
std::string PortLinkPath(int portNumber);

// N of a link name comN: decimal digits without a leading zero, at least 1.
// 0 for any other name.
int PortLinkNumber(const std::string &name);

// The links comN of a usable port folder whose target exists, by number, each
// with the canonical path of its target. A link to a pseudo-terminal older
// than the terminal is left out: it was made for an earlier terminal of that
// name.
std::map<int, std::string> PresentPortLinks();

// The canonical target of the link comN; empty when there is no such link,
// its target is missing, it is left out as above or the folder is not usable.
std::string PortLinkTarget(int portNumber);
