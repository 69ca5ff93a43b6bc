// The programs on a Windows older than they need, as Wine makes one for a
// program of a given name (HKCU\Software\Wine\AppDefaults\<name>\Version):
// the window says so in its information box, tq5520ctl on its standard
// error, and neither imports a call that Windows 10 1607 lacks, which would
// stop it in the loader before it could say anything.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using Clock = std::chrono::steady_clock;

// Starts each program as a renamed copy under Wine and checks what it shows: its message box text
// and exit status, its standard error, or the calls it imports. The paths TQ5520_WINDOW and
// TQ5520_CTL are Unix paths, and they are turned into Wine's Z: drive form; for example
// "/tmp/a.exe" becomes "Z:\tmp\a.exe". AsWindows makes the copy and its version key in its
// constructor and removes both in its destructor, so it must outlive the Started that runs that
// copy. Started owns the child process and the reading end of its error pipe. Imports reads the
// import table from the file without running the program.
std::wstring WindowsPath(const char *unixPath)
{
    std::wstring path = L"Z:";
    for (const char *c = unixPath; *c; ++c)
        path += *c == '/' ? L'\\' : wchar_t(*c);
    return path;
}

// A copy of the program under a name of its own, which Wine takes for the
// given version of Windows.
class AsWindows
{
public:
    AsWindows(const char *program, const std::wstring &name, const wchar_t *version)
    {
        wchar_t folder[MAX_PATH];
        // GetTempPathW ends the folder with a backslash, so the name can be appended directly.
        GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + name;
        m_key = L"Software\\Wine\\AppDefaults\\" + name;
        // FALSE lets the copy overwrite one with the same name from an earlier run.
        CopyFileW(WindowsPath(program).c_str(), m_path.c_str(), FALSE);
        // RegSetKeyValueW creates the key if it is missing. The size is in bytes and counts the
        // terminating null; for example "win81" is 6 characters, which is 12 bytes.
        RegSetKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), L"Version", REG_SZ, version,
                        DWORD((wcslen(version) + 1) * sizeof(wchar_t)));
    }
    ~AsWindows()
    {
        RegDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str());
        DeleteFileW(m_path.c_str());
    }
    const std::wstring &Path() const { return m_path; }

private:
    std::wstring m_path, m_key;
};

// A child process whose standard error comes back through a pipe. The destructor ends the process
// if it is still running.
struct Started
{
    PROCESS_INFORMATION process{};
    HANDLE errorOut = nullptr; // the reading end of its standard error

    explicit Started(std::wstring command)
    {
        // Both pipe handles are made inheritable, so the writing end can be passed to the child as
        // its standard error.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE errorIn = nullptr;
        CreatePipe(&errorOut, &errorIn, &inherit, 0);
        // Only the writing end is handed down; the child gets no copy of the reading end.
        SetHandleInformation(errorOut, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = errorIn;
        // CreateProcessW may write into its command line, which is why the command is taken by
        // value and passed through data().
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
        // The parent's copy of the writing end is closed so that, once the child exits, ReadFile
        // reports the end of the pipe. Without this, ErrorOutput would block forever.
        CloseHandle(errorIn);
    }
    ~Started()
    {
        // A zero timeout only checks whether the process has ended; one still running is ended
        // with status 99.
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CloseHandle(errorOut);
    }

    // Its exit status once it has ended within the time; -1 if not.
    long Status(DWORD ms = 60000)
    {
        DWORD status = 0;
        // The status is -1 both on a timeout and when the exit code cannot be read.
        if (WaitForSingleObject(process.hProcess, ms) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.hProcess, &status))
            return -1;
        return long(status);
    }

    std::string ErrorOutput()
    {
        std::string text;
        char buffer[512];
        DWORD n = 0;
        // This reads until ReadFile fails, which happens once every writer has closed, or until it
        // returns nothing. It blocks until then, which is why the tests call it after Status.
        while (ReadFile(errorOut, buffer, sizeof buffer, &n, nullptr) && n > 0)
            text.append(buffer, n);
        return text;
    }

    // A visible top-level window of the process with that class (any class
    // for null), once there is one.
    HWND WindowOfClass(const wchar_t *windowClass, std::chrono::seconds within = std::chrono::seconds(60))
    {
        // The callback lambda captures nothing, so it can convert to the function pointer
        // EnumWindows needs. The search state reaches it through the LPARAM instead.
        struct Search
        {
            DWORD process;
            const wchar_t *windowClass;
            HWND found;
        } search{this->process.dwProcessId, windowClass, nullptr};
        // The loop polls every 50 ms until the deadline.
        for (const Clock::time_point until = Clock::now() + within; Clock::now() < until; Sleep(50)) {
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto &s = *reinterpret_cast<Search *>(data);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    wchar_t name[64] = {};
                    GetClassNameW(window, name, 64);
                    if (owner == s.process && IsWindowVisible(window) &&
                        (s.windowClass == nullptr || wcscmp(name, s.windowClass) == 0))
                        s.found = window;
                    // Returning FALSE ends the enumeration at the first match.
                    return s.found == nullptr;
                },
                LPARAM(&search));
            // A process that has already ended will show no window, so waiting stops early.
            if (search.found != nullptr || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
                break;
        }
        return search.found;
    }
};

std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// The text of a message box: its static control's.
std::wstring MessageOf(HWND box)
{
    // Every child is visited, and the last Static child that has text overwrites any earlier one.
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (wcscmp(name, L"Static") == 0 && GetWindowTextLengthW(child) > 0)
                *reinterpret_cast<std::wstring *>(data) = TextOf(child);
            return TRUE;
        },
        LPARAM(&text));
    return text;
}

void PressEnter()
{
    // The two events are Enter down and Enter up. They go to the foreground window, which is why
    // the test brings the box forward first.
    INPUT keys[2] = {};
    for (INPUT &key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_RETURN;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// The names a program imports, by DLL, read from its file.
std::vector<std::string> Imports(const char *program)
{
    // Mapping the file as an image resource runs none of its code and resolves no imports. A
    // program that imports calls missing here can still be read this way.
    const HMODULE image = LoadLibraryExW(WindowsPath(program).c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr)
        return {};
    // A handle loaded as an image resource carries flags in its two low bits; clearing them gives
    // the start of the mapped image.
    const auto base = reinterpret_cast<const BYTE *>(ULONG_PTR(image) & ~ULONG_PTR(3));
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    // The headers are read in their 64-bit layout.
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    // Relative addresses serve directly as offsets from the base, because the image is mapped with
    // its sections at their virtual addresses. The list ends at a descriptor whose Name is zero.
    for (auto dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + directory.VirtualAddress); dll->Name != 0;
         ++dll) {
        const std::string from = reinterpret_cast<const char *>(base + dll->Name);
        // The lookup table OriginalFirstThunk is used when present. Otherwise FirstThunk is used,
        // which in a file not yet loaded holds the same entries.
        for (auto entry = reinterpret_cast<const IMAGE_THUNK_DATA64 *>(
                 base + (dll->OriginalFirstThunk ? dll->OriginalFirstThunk : dll->FirstThunk));
             entry->u1.AddressOfData != 0; ++entry) {
            // Calls imported by ordinal have no name to compare, so they are skipped.
            if (IMAGE_SNAP_BY_ORDINAL64(entry->u1.Ordinal))
                continue;
            // Each entry reads "DLL!call", for example "USER32.dll!GetDpiForWindow".
            names.push_back(from + "!" +
                            reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + entry->u1.AddressOfData)->Name);
        }
    }
    FreeLibrary(image);
    return names;
}

const char OldWindows[] = "This program needs Windows 10 version 1607 or later.";

TEST(OlderWindows, TheWindowSaysItNeedsWindows10Version1607)
{
    AsWindows program(TQ5520_WINDOW, L"tq5520-on-windows-8.1.exe", L"win81");
    // The path is quoted in case the temporary folder contains spaces.
    Started run(L"\"" + program.Path() + L"\"");
    const HWND box = run.WindowOfClass(nullptr);
    ASSERT_NE(box, nullptr) << "no window at all";
    wchar_t boxClass[64] = {};
    GetClassNameW(box, boxClass, 64);
    // "#32770" is the dialog window class that message boxes use.
    ASSERT_STREQ(boxClass, L"#32770") << "no message box";
    EXPECT_EQ(TextOf(box), L"Info: ");
    const std::string expected = OldWindows;
    EXPECT_EQ(MessageOf(box), std::wstring(expected.begin(), expected.end()));
    // Enter goes to the foreground window, so the box must be in front to take it as OK.
    SetForegroundWindow(box);
    PressEnter();
    EXPECT_EQ(run.Status(), 1);
    EXPECT_EQ(run.WindowOfClass(L"TQ5520MainWindow", std::chrono::seconds(0)), nullptr);
}

TEST(OlderWindows, TheCommandLineSaysItNeedsWindows10Version1607)
{
    AsWindows program(TQ5520_CTL, L"tq5520ctl-on-windows-8.1.exe", L"win81");
    Started run(L"\"" + program.Path() + L"\" ports");
    EXPECT_EQ(run.Status(), 1);
    EXPECT_EQ(run.ErrorOutput(), std::string("tq5520ctl: ") + OldWindows + "\n");
}

TEST(MinimumWindows, Windows10RunsBoth)
{
    {
        // The inner scope removes the first copy and its key before the second program is set up.
        AsWindows program(TQ5520_WINDOW, L"tq5520-on-windows-10.exe", L"win10");
        Started run(L"\"" + program.Path() + L"\"");
        const HWND window = run.WindowOfClass(L"TQ5520MainWindow");
        ASSERT_NE(window, nullptr);
        // Closing the main window is expected to end the program with status 0.
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(run.Status(), 0);
    }
    AsWindows program(TQ5520_CTL, L"tq5520ctl-on-windows-10.exe", L"win10");
    Started run(L"\"" + program.Path() + L"\" --version");
    EXPECT_EQ(run.Status(), 0);
}

// What Windows 10 1607 does not have: the DPI calls that came with it and
// after it. One of them imported, Windows 8.1 would refuse to load the
// program with a loader error of its own.
TEST(MinimumWindows, NeitherProgramImportsACallOfWindows10)
{
    const char *const newer[] = {
        "GetDpiForWindow",           "GetDpiForSystem",           "GetSystemMetricsForDpi",
        "AdjustWindowRectExForDpi",  "SystemParametersInfoForDpi", "SetThreadDpiAwarenessContext",
        "GetThreadDpiAwarenessContext", "GetWindowDpiAwarenessContext", "AreDpiAwarenessContextsEqual",
        "EnableNonClientDpiScaling", "SetProcessDpiAwarenessContext",
    };
    for (const char *program : {TQ5520_WINDOW, TQ5520_CTL}) {
        const std::vector<std::string> imports = Imports(program);
        // The count must exceed 10 so that an empty list from a file that failed to load cannot
        // pass the loop below.
        ASSERT_GT(imports.size(), 10u) << program;
        for (const std::string &name : imports) {
            for (const char *call : newer)
                EXPECT_NE(name.substr(name.find('!') + 1), call) << program << " imports " << name;
        }
    }
}

} // namespace
