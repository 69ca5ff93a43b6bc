/*
 * POSIX asks nothing of the platform at start: every system is recent enough, argv is taken as it
 * is, and there is no console to restore.
 */
#include "ctl/Platform.h"

#include "host/ports/PortFolder.h"

#include <cstdio>

bool SystemRecentEnough(std::string &)
{
    return true;
}

std::vector<std::string> ProgramArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void RestoreConsole() {}

void TellWhatThePortListLeavesOut()
{
    // The ports list and every port number leave its links out.
    const PortFolderCheck folder = CheckPortFolder();
    // Only a refused folder is reported; other verdicts stay silent.
    if (folder.Result == PortFolderCheck::Verdict::Refused)
        std::fprintf(stderr, "tq5520ctl: the port folder is not used, its links are left out: %s\n", folder.Why.c_str());
}
