/*
 * Points XDG_RUNTIME_DIR at a temporary folder for the object's lifetime and makes the folders the
 * port links go in, with user-only permissions. The destructor puts the variable back.
 */
#include "TempPortFolder.h"

#include "host/ports/PortFolder.h"

#include <sys/stat.h>
#include <unistd.h>

TempPortFolder::TempPortFolder() : m_saved(qgetenv("XDG_RUNTIME_DIR"))
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    // Private to the user, as the tool uses the folder only then.
    const std::string tool = m_runtime.path().toStdString() + "/tq5520";
    mkdir(tool.c_str(), 0700);
    mkdir(PortFolder().c_str(), 0700);
}

TempPortFolder::~TempPortFolder()
{
    // An empty saved value, which includes a variable that was unset, unsets the variable.
    if (m_saved.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_saved);
}

void TempPortFolder::Link(int portNumber, const std::string &target)
{
    const std::string link = PortLinkPath(portNumber);
    // Any existing link is removed first, because symlink fails when the path exists.
    unlink(link.c_str());
    symlink(target.c_str(), link.c_str());
}
