// tq5520ctl.exe and the console it runs in, under Wine.

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

// Runs tq5520ctl.exe in this process's console; its exit status.
DWORD RunInThisConsole(const std::wstring &arguments)
{
    std::wstring command = L"\"Z:";
    for (const char *c = TQ5520CTL_EXE; *c; ++c)
        command += *c == '/' ? L'\\' : wchar_t(*c);
    command += L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return DWORD(-1);
    DWORD status = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

} // namespace

// The code pages belong to the console, which the program shares with the
// shell that started it (cmd on a Chinese Windows: 936): the program shows
// UTF-8 while it runs and gives them back however it ends.
TEST(ConsoleWin32, TheCodePagesAreGivenBack)
{
    // Run from a pipe, the test has no console of its own to set.
    if (GetConsoleCP() == 0) {
        FreeConsole();
        ASSERT_TRUE(AllocConsole());
    }
    ASSERT_TRUE(SetConsoleCP(936));
    ASSERT_TRUE(SetConsoleOutputCP(936));
    const struct
    {
        const wchar_t *arguments;
        DWORD status;
    } cases[] = {
        {L"--version", 0},
        {L"ports", 0},
        {L"read --port COM99", 3},
        {L"read --bad-option", 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RunInThisConsole(c.arguments), c.status) << c.arguments;
        EXPECT_EQ(GetConsoleCP(), 936u) << c.arguments;
        EXPECT_EQ(GetConsoleOutputCP(), 936u) << c.arguments;
    }
}
