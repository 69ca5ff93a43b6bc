#pragma once

// The standard output as the station's board sees it. Taken for as long as
// the object lives: on Windows the console is switched to take the
// terminal's escape sequences, and switched back when it goes.
class Terminal
{
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // A terminal that takes the escape sequences that move the cursor and
    // erase: the board can be drawn in place. Not a pipe, a file, a dumb
    // terminal (TERM=dumb) or a console that knows no such sequences.
    bool Redraws() const { return m_redraws; }

    struct Size
    {
        int Columns = 80;
        int Lines = 24;
    };
    // As it is now (a window can be resized); 80 × 24 when it does not say.
    Size Measure() const;

private:
    bool m_redraws = false;
    unsigned long m_mode = 0; // Windows: the console's mode before
};
