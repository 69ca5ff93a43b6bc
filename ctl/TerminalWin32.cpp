#include "ctl/Terminal.h"

#include <windows.h>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

Terminal::Terminal()
{
    // A pipe or a file has no console mode; a console older than Windows 10
    // refuses the escape sequences.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || output == nullptr || !GetConsoleMode(output, &mode))
        return;
    m_mode = mode;
    m_redraws = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

Terminal::~Terminal()
{
    // The console is shared with the shell that started the program: it gets
    // back the mode it had.
    if (m_redraws)
        SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), DWORD(m_mode));
}

Terminal::Size Terminal::Measure() const
{
    Size size;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        const int lines = info.srWindow.Bottom - info.srWindow.Top + 1;
        if (columns > 0)
            size.Columns = columns;
        if (lines > 0)
            size.Lines = lines;
    }
    return size;
}
