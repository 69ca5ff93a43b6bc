#pragma once

#include <vector>

#include <windows.h>

// A control whose writes wait in PendingWrites.
class PendingWrite
{
public:
    virtual ~PendingWrite() = default;
    // What was written and is not on the control yet goes onto it.
    virtual void MakeWrites() = 0;
};

// Writes to the buttons, and to the edit boxes no routine hears, wait for
// the window's next turn at its messages or for the end of the routine that
// made them, whichever comes first. A routine that waits right after (the
// pause before each command) has them made during that wait instead of
// before the line's work begins; a write costs Wine about 0.2 ms. The screen
// shows them at the same paint as before: the message that makes them is
// posted, and a posted message is taken before any input or paint.
class PendingWrites
{
public:
    PendingWrites(HWND window, UINT message) : m_window(window), m_message(message) {}

    void Add(PendingWrite *control);
    // Makes every write waiting, in the order the controls were last written.
    void MakeAll();
    // The posted message has come: the writes are made, and the next write
    // posts again.
    void Posted();

private:
    HWND m_window;
    UINT m_message;
    std::vector<PendingWrite *> m_waiting;
    bool m_posted = false; // one message in the queue at most
};
