// The .msi under Wine as an administrator installs it: quietly into Program
// Files with a Start-menu shortcut and an entry among the installed
// programs; the installed window starts and closes; the uninstall leaves
// nothing behind.

#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <shlobj.h>

namespace {

// The package as Wine sees the build tree: through drive Z:.
std::wstring PackagePath()
{
    std::wstring path = L"Z:" TQ5520_MSI;
    for (wchar_t &c : path) {
        if (c == L'/')
            c = L'\\';
    }
    return path;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::wstring folder = path ? path : L"";
    CoTaskMemFree(path);
    return folder;
}

bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs a command line to its end; its exit status, or -1.
DWORD RunToEnd(std::wstring command, DWORD timeoutMs = 120000)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return DWORD(-1);
    DWORD status = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

// The installed programs' entry whose DisplayName is the product's, with its
// DisplayVersion; empty when there is none.
std::wstring InstalledVersion()
{
    HKEY uninstall;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS)
        return {};
    std::wstring version;
    wchar_t name[256];
    for (DWORD i = 0; version.empty(); ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(uninstall, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        wchar_t value[256] = {};
        DWORD size = sizeof value;
        if (RegGetValueW(uninstall, name, L"DisplayName", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS
            || std::wstring(value) != L"TQ-5520 configuration tool")
            continue;
        size = sizeof value;
        value[0] = 0;
        RegGetValueW(uninstall, name, L"DisplayVersion", RRF_RT_REG_SZ, nullptr, value, &size);
        version = value[0] ? value : L"?";
    }
    RegCloseKey(uninstall);
    return version;
}

} // namespace

TEST(Msi, InstallsStartsAndUninstallsCleanly)
{
    const std::wstring folder = KnownFolder(FOLDERID_ProgramFiles) + L"\\TQ5520";
    // Windows puts a per-machine shortcut in the Start menu of all users,
    // Wine in the user's own.
    const std::wstring name = L"\\TQ-5520 configuration.lnk";
    const std::wstring shortcuts[] = {KnownFolder(FOLDERID_CommonPrograms) + name, KnownFolder(FOLDERID_Programs) + name};
    const auto shortcutExists = [&] { return Exists(shortcuts[0]) || Exists(shortcuts[1]); };
    const std::wstring msi = PackagePath();
    ASSERT_TRUE(Exists(msi));
    // What an earlier run may have left goes first.
    RunToEnd(L"msiexec /x \"" + msi + L"\" /qn");
    ASSERT_FALSE(Exists(folder));

    ASSERT_EQ(RunToEnd(L"msiexec /i \"" + msi + L"\" /qn"), 0u);
    for (const wchar_t *file : {L"tq5520.exe", L"tq5520ctl.exe", L"README.txt", L"LICENSE.txt"})
        EXPECT_TRUE(Exists(folder + L"\\" + file)) << file;
    EXPECT_TRUE(shortcutExists());
    EXPECT_EQ(InstalledVersion(), L"" TQ5520_VERSION);

    // The installed window comes up and closes as the close box closes it.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + folder + L"\\tq5520.exe\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                               &process));
    HWND window = nullptr;
    for (int i = 0; i < 600; ++i) {
        window = FindWindowW(L"TQ5520MainWindow", nullptr);
        if (window != nullptr && IsWindowVisible(window))
            break;
        Sleep(100);
    }
    EXPECT_TRUE(window != nullptr && IsWindowVisible(window)) << "no window within a minute";
    if (window != nullptr)
        PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD status = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    else
        TerminateProcess(process.hProcess, 1);
    EXPECT_EQ(status, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    EXPECT_EQ(RunToEnd(L"msiexec /x \"" + msi + L"\" /qn"), 0u);
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(shortcutExists());
    EXPECT_EQ(InstalledVersion(), L"");
}
