/*
 * Decides at construction whether standard output can be redrawn in place; Measure asks the window
 * size anew on each call.
 */
#include "ctl/Terminal.h"

#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

Terminal::Terminal()
{
    const char *type = std::getenv("TERM");
    m_redraws = isatty(STDOUT_FILENO) == 1 && type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
}

Terminal::~Terminal() = default;

Terminal::Size Terminal::Measure() const
{
    Size size;
    winsize window{};
    // A failed query or a zero dimension keeps the default.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0) {
        if (window.ws_col > 0)
            size.Columns = window.ws_col;
        if (window.ws_row > 0)
            size.Lines = window.ws_row;
    }
    return size;
}
