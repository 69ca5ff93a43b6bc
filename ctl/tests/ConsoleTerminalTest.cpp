// The station's terminal on a Windows console: switched to take escape
// sequences while it is held, and given back the mode it had; a pipe is left
// as it is.

#include "ctl/Terminal.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

const DWORD VirtualTerminal = 0x0004; // ENABLE_VIRTUAL_TERMINAL_PROCESSING

// A console of the process's own as the standard output, for as long as it
// lives; what the test prints still goes where it went.
class OwnConsole
{
public:
    OwnConsole() : m_before(GetStdHandle(STD_OUTPUT_HANDLE))
    {
        // A console Wine gives a process whose output is a pipe takes no
        // mode: one of its own does.
        FreeConsole();
        AllocConsole();
        m_output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        SetStdHandle(STD_OUTPUT_HANDLE, m_output);
    }
    ~OwnConsole()
    {
        SetStdHandle(STD_OUTPUT_HANDLE, m_before);
        if (m_output != INVALID_HANDLE_VALUE)
            CloseHandle(m_output);
    }
    HANDLE Output() const { return m_output; }

private:
    HANDLE m_before;
    HANDLE m_output = INVALID_HANDLE_VALUE;
};

DWORD ModeOf(HANDLE console)
{
    DWORD mode = 0;
    EXPECT_TRUE(GetConsoleMode(console, &mode));
    return mode;
}

} // namespace

TEST(ConsoleTerminal, TakesEscapeSequencesWhileHeldAndGivesTheModeBack)
{
    OwnConsole console;
    ASSERT_NE(console.Output(), INVALID_HANDLE_VALUE);
    const DWORD before = ModeOf(console.Output()) & ~VirtualTerminal;
    ASSERT_TRUE(SetConsoleMode(console.Output(), before));
    {
        const Terminal terminal;
        EXPECT_TRUE(terminal.Redraws());
        EXPECT_EQ(ModeOf(console.Output()), before | VirtualTerminal);
        EXPECT_GT(terminal.Measure().Columns, 0);
    }
    EXPECT_EQ(ModeOf(console.Output()), before);
}

TEST(ConsoleTerminal, APipeIsNoTerminal)
{
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    const HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, write);
    {
        const Terminal terminal;
        EXPECT_FALSE(terminal.Redraws());
        EXPECT_EQ(terminal.Measure().Columns, 80);
    }
    SetStdHandle(STD_OUTPUT_HANDLE, before);
    CloseHandle(read);
    CloseHandle(write);
}
