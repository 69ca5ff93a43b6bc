#include "host/Notice.h"

#include <windows.h>

// Manual reset: it stays signalled for every wait until Clear.
Notice::Notice() : m_handle(WaitHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)))
{
}

Notice::~Notice()
{
    if (m_handle != 0)
        CloseHandle(HANDLE(m_handle));
}

void Notice::Raise()
{
    SetEvent(HANDLE(m_handle));
}

void Notice::Clear()
{
    ResetEvent(HANDLE(m_handle));
}
