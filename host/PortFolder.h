#pragma once

#include <map>
#include <string>

// $XDG_RUNTIME_DIR/tq5520/ports, or /tmp/tq5520-<uid>/ports without it.
std::string PortFolder();

// The path of the link comN in the port folder.
std::string PortLinkPath(int portNumber);

// N of a link name comN: decimal digits without a leading zero, at least 1.
// 0 for any other name.
int PortLinkNumber(const std::string &name);

// The links comN of the port folder whose target exists, by number, each
// with the canonical path of its target.
std::map<int, std::string> PresentPortLinks();

// The canonical target of the link comN; empty when there is no such link or
// its target is missing.
std::string PortLinkTarget(int portNumber);
