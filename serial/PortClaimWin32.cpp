#include "serial/PortClaim.h"

#include <algorithm>
#include <cctype>

#include <windows.h>

namespace {

// One name for a port in every session of the machine: \\.\COM5 and COM5
// both give Global\tq5520-port-COM5.
std::wstring MutexName(const std::string &devicePath)
{
    std::string port = devicePath.substr(devicePath.find_last_of("\\/") + 1);
    std::transform(port.begin(), port.end(), port.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return L"Global\\tq5520-port-" + std::wstring(port.begin(), port.end());
}

} // namespace

PortClaim::PortClaim() = default;

PortClaim::~PortClaim()
{
    if (m_mutex != nullptr)
        CloseHandle(HANDLE(m_mutex));
}

bool PortClaim::Take(const std::string &devicePath)
{
    // The mutex is never owned: that it exists tells that the port is held,
    // and it goes with the last handle, also when its holder is killed.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(devicePath).c_str());
    const DWORD error = GetLastError();
    if (mutex != nullptr && error != ERROR_ALREADY_EXISTS) {
        m_mutex = mutex;
        m_devicePath = devicePath;
        return true;
    }
    if (mutex != nullptr)
        CloseHandle(mutex);
    m_failure = mutex != nullptr || error == ERROR_ACCESS_DENIED ? PortFailure{PortProblem::InUse, int(error)}
                                                                 : PortFailure{PortProblem::Other, int(error)};
    return false;
}

bool PortClaim::TakeOverLeftovers()
{
    return false;
}
