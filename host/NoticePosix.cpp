/*
 * Implements the notice as a non-blocking pipe: Raise writes one byte, Clear reads until the pipe
 * is empty, and waiters poll the reading end.
 */
#include "host/Notice.h"

#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

Notice::Notice()
{
    int ends[2];
    // If pipe2 fails, both ends stay -1, and Raise and Clear then do nothing.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_handle = ends[0];
        m_raise = ends[1];
    }
}

Notice::~Notice()
{
    for (const WaitHandle fd : {m_handle, m_raise}) {
        if (fd >= 0)
            close(int(fd));
    }
}

void Notice::Raise()
{
    // A full pipe is signalled already.
    const char byte = 1;
    if (m_raise >= 0)
        [[maybe_unused]] const ssize_t written = write(int(m_raise), &byte, 1);
}

void Notice::Clear()
{
    char drain[64];
    while (m_handle >= 0 && read(int(m_handle), drain, sizeof drain) > 0) {
    }
}
