// tq5520.exe as it is started: --trace, --help and --version on its command
// line.

#include "TraceLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// The visible top-level windows of a process, with their titles.
std::vector<std::pair<HWND, std::wstring>> WindowsOf(DWORD process)
{
    struct Found
    {
        DWORD process;
        std::vector<std::pair<HWND, std::wstring>> windows;
    } found{process, {}};
    EnumWindows(
        [](HWND window, LPARAM l) -> BOOL {
            auto &found = *reinterpret_cast<Found *>(l);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t title[128] = {};
            GetWindowTextW(window, title, 128);
            if (owner == found.process && IsWindowVisible(window))
                found.windows.emplace_back(window, title);
            return TRUE;
        },
        LPARAM(&found));
    return found.windows;
}

HWND WaitForWindow(DWORD process, const std::wstring &title)
{
    for (int i = 0; i < 3000; ++i) {
        for (const auto &[window, shown] : WindowsOf(process)) {
            if (shown == title)
                return window;
        }
        Sleep(10);
    }
    return nullptr;
}

// The command line that starts tq5520.exe with these arguments.
std::wstring ProgramWith(const std::wstring &arguments)
{
    const std::string program = TQ5520_EXE;
    std::wstring exe = L"Z:" + std::wstring(program.begin(), program.end());
    for (wchar_t &ch : exe)
        ch = ch == L'/' ? L'\\' : ch;
    return L"\"" + exe + L"\" " + arguments;
}

bool Start(std::wstring command, PROCESS_INFORMATION &started)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started = {};
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started);
}

// Waits for the started program to end (a minute at most); its exit status.
DWORD EndOf(PROCESS_INFORMATION &started)
{
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 60000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(started.hProcess, &status);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return status;
}

std::string Read(const std::wstring &path)
{
    std::ifstream file(path.c_str());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program traces to the file its command line names, from its start; a
// trace it cannot have is said in the information box, and it goes on.
TEST(Program, TakesItsTraceFromTheCommandLine)
{
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    const std::wstring folder = temporary;
    const std::wstring trace = folder + L"tq5520-program-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    const struct
    {
        std::wstring file;
        std::wstring said; // the box's first line; none when the trace can be had
    } cases[] = {
        {trace, L""},
        {folder + L"missing\\trace.txt", L"Trace not started!"},
    };
    for (const auto &c : cases) {
        DeleteFileW(trace.c_str());
        PROCESS_INFORMATION started;
        ASSERT_TRUE(Start(ProgramWith(L"--trace \"" + c.file + L"\""), started)) << GetLastError();
        const HWND main = WaitForWindow(started.dwProcessId, L"TQ-5520 V1.00eng     ");
        EXPECT_NE(main, nullptr);
        if (!c.said.empty()) {
            const HWND box = WaitForWindow(started.dwProcessId, L"Info: ");
            ASSERT_NE(box, nullptr);
            wchar_t text[512] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 512);
            EXPECT_EQ(std::wstring(text).rfind(c.said + L"\r\n\r\n" + c.file + L": ", 0), 0u);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        } else {
            for (int i = 0; i < 3000 && Read(trace).empty(); ++i)
                Sleep(10);
        }
        if (main != nullptr)
            PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(EndOf(started), 0u);
        if (c.said.empty()) {
            std::vector<std::string> unparsed;
            const std::vector<TracedLine> lines = ParseTrace(Read(trace), unparsed);
            EXPECT_TRUE(unparsed.empty()) << unparsed.front();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines.front().Kind, "START");
            EXPECT_EQ(lines.front().Rest, "\"tq5520 " TQ5520_VERSION "\"");
        }
    }
    DeleteFileW(trace.c_str());
}

// --help and --version are said in the information box, with no window
// behind it, and the program ends once it is closed.
TEST(Program, SaysItsUsageAndVersionInTheBox)
{
    const std::string version = "tq5520 " TQ5520_VERSION;
    const struct
    {
        std::wstring argument;
        std::wstring starts;
    } cases[] = {
        {L"--help", L"Usage: tq5520 [--trace FILE]\n"},
        {L"--version", std::wstring(version.begin(), version.end())},
    };
    for (const auto &c : cases) {
        PROCESS_INFORMATION started;
        ASSERT_TRUE(Start(ProgramWith(c.argument), started)) << GetLastError();
        const HWND box = WaitForWindow(started.dwProcessId, L"Info: ");
        ASSERT_NE(box, nullptr);
        wchar_t text[1024] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 1024);
        EXPECT_EQ(std::wstring(text).rfind(c.starts, 0), 0u) << std::wstring(text).size();
        EXPECT_EQ(WindowsOf(started.dwProcessId).size(), 1u);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(EndOf(started), 0u);
    }
}

} // namespace
