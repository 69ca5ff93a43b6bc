// The .msi under Wine as an administrator installs it: quietly into Program
// Files with a Start-menu shortcut and one entry among the installed
// programs, with its publisher and links and no Change; the installed window
// starts and closes; a later version replaces it, an earlier one is refused
// over the later one; the uninstall leaves nothing behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <shlobj.h>

namespace {

// A package as Wine sees the build tree: through drive Z:.
std::wstring PackagePath(const wchar_t *unixPath)
{
    std::wstring path = std::wstring(L"Z:") + unixPath;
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

// An entry among the installed programs, as Apps and Features shows it.
struct Entry
{
    std::wstring version, publisher, helpLink, about;
    DWORD noModify = 0;
};

std::wstring StringValue(HKEY key, const wchar_t *subkey, const wchar_t *name)
{
    wchar_t value[512] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

// The entries whose DisplayName is the product's.
std::vector<Entry> Installed()
{
    HKEY uninstall;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS)
        return {};
    std::vector<Entry> entries;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(uninstall, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (StringValue(uninstall, name, L"DisplayName") != L"TQ-5520 configuration tool")
            continue;
        Entry entry{StringValue(uninstall, name, L"DisplayVersion"), StringValue(uninstall, name, L"Publisher"),
                    StringValue(uninstall, name, L"HelpLink"), StringValue(uninstall, name, L"URLInfoAbout")};
        DWORD size = sizeof entry.noModify;
        RegGetValueW(uninstall, name, L"NoModify", RRF_RT_REG_DWORD, nullptr, &entry.noModify, &size);
        entries.push_back(entry);
    }
    RegCloseKey(uninstall);
    return entries;
}

std::vector<std::wstring> InstalledVersions()
{
    std::vector<std::wstring> versions;
    for (const Entry &entry : Installed())
        versions.push_back(entry.version);
    return versions;
}

std::string FileText(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    char buffer[4096];
    DWORD n = 0;
    ReadFile(file, buffer, sizeof buffer, &n, nullptr);
    CloseHandle(file);
    return std::string(buffer, n);
}

class Msi : public ::testing::Test
{
protected:
    const std::wstring folder = KnownFolder(FOLDERID_ProgramFiles) + L"\\TQ5520";
    const std::wstring msi = PackagePath(TQ5520_MSI);
    const std::wstring nextMsi = PackagePath(TQ5520_NEXT_MSI);

    // What an earlier run may have left goes first.
    void SetUp() override
    {
        ASSERT_TRUE(Exists(msi));
        ASSERT_TRUE(Exists(nextMsi));
        Uninstall(nextMsi);
        Uninstall(msi);
        ASSERT_FALSE(Exists(folder));
        ASSERT_EQ(InstalledVersions().size(), 0u);
    }

    static DWORD Install(const std::wstring &package) { return RunToEnd(L"msiexec /i \"" + package + L"\" /qn"); }
    static DWORD Uninstall(const std::wstring &package) { return RunToEnd(L"msiexec /x \"" + package + L"\" /qn"); }
};

} // namespace

TEST_F(Msi, InstallsStartsAndUninstallsCleanly)
{
    // Windows puts a per-machine shortcut in the Start menu of all users,
    // Wine in the user's own.
    const std::wstring name = L"\\TQ-5520 configuration.lnk";
    const std::wstring shortcuts[] = {KnownFolder(FOLDERID_CommonPrograms) + name, KnownFolder(FOLDERID_Programs) + name};
    const auto shortcutExists = [&] { return Exists(shortcuts[0]) || Exists(shortcuts[1]); };

    ASSERT_EQ(Install(msi), 0u);
    for (const wchar_t *file : {L"tq5520.exe", L"tq5520ctl.exe", L"README.txt", L"LICENSE.txt"})
        EXPECT_TRUE(Exists(folder + L"\\" + file)) << file;
    EXPECT_TRUE(shortcutExists());
    const std::vector<Entry> entries = Installed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].version, L"" TQ5520_VERSION);
    EXPECT_EQ(entries[0].publisher, L"The TQ-5520 tool developers");
    EXPECT_EQ(entries[0].helpLink, L"https://tq5520-tool.example/help/");
    EXPECT_EQ(entries[0].about, L"https://tq5520-tool.example/");
    EXPECT_EQ(entries[0].noModify, 1u);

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

    EXPECT_EQ(Uninstall(msi), 0u);
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(shortcutExists());
    EXPECT_EQ(InstalledVersions().size(), 0u);
}

TEST_F(Msi, ALaterVersionReplacesAnEarlierOneAndIsNotReplacedByIt)
{
    const std::wstring readme = folder + L"\\README.txt";
    const std::string nextReadme = "The upgrade test's package of version ";
    ASSERT_EQ(Install(msi), 0u);
    EXPECT_EQ(FileText(readme).find(nextReadme), std::string::npos);

    // One entry, the later version's, with the later version's files.
    ASSERT_EQ(Install(nextMsi), 0u);
    EXPECT_EQ(InstalledVersions(), std::vector<std::wstring>{L"" TQ5520_NEXT_VERSION});
    EXPECT_EQ(FileText(readme).rfind(nextReadme, 0), 0u);
    EXPECT_TRUE(Exists(folder + L"\\tq5520.exe"));

    // The earlier version is refused over it, which stays as it was.
    EXPECT_NE(Install(msi), 0u);
    EXPECT_EQ(InstalledVersions(), std::vector<std::wstring>{L"" TQ5520_NEXT_VERSION});
    EXPECT_EQ(FileText(readme).rfind(nextReadme, 0), 0u);

    EXPECT_EQ(Uninstall(nextMsi), 0u);
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(InstalledVersions().size(), 0u);
}
