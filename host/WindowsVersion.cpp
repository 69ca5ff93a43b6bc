/*
 * Decides whether the running Windows is Windows 10 build OldestWindowsBuild or later by asking
 * ntdll's RtlGetVersion, looked up at run time, and comparing major, minor and build.
 */
#include "host/WindowsVersion.h"

#include <windows.h>

bool IsRecentEnough(unsigned major, unsigned minor, unsigned build)
{
    if (major != 10)
        return major > 10;
    return minor > 0 || build >= OldestWindowsBuild;
}

bool RunsOnRecentEnoughWindows()
{
    using RtlGetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    const auto get = reinterpret_cast<RtlGetVersion>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // A missing export or a failed call counts as too old.
    if (get == nullptr || get(&version) != 0)
        return false;
    return IsRecentEnough(version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
}
