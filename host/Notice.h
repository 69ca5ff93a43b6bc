#pragma once

#include "host/WaitHandle.h"

// One thread telling another that something waits for it: a pipe on POSIX,
// an event object on Windows. The waiting side watches Handle(), which
// stays signalled from Raise until Clear.
class Notice
{
public:
    Notice();
    ~Notice();
    Notice(const Notice &) = delete;
    Notice &operator=(const Notice &) = delete;

    // From any thread.
    void Raise();
    // By the waiting side, before it looks at what is waiting: a Raise after
    // the Clear is seen again.
    void Clear();
    WaitHandle Handle() const { return m_handle; }

private:
    WaitHandle m_handle = -1; // the pipe's reading end, or the event
    WaitHandle m_raise = -1;  // the pipe's writing end; unused on Windows
};
