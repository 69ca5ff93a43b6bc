#include "serial/PortReader.h"

#include "host/WindowsTimer.h"

#include <windows.h>

using Clock = ReceiveQueue::Clock;

// The one overlapped read in flight, under the reader's lock: the GUI thread
// may cancel it when it flushes.
struct PortReader::Platform
{
    HANDLE port = nullptr;
    OVERLAPPED read{};
    bool pending = false;
    uint8_t buffer[4096];
    // The end of a reply's silence, on time.
    WindowsTimer silence;

    Platform() { read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Platform() { CloseHandle(read.hEvent); }

    // Ends the read in flight and drops what it took; its bytes came before
    // whatever follows.
    void Cancel()
    {
        if (!pending)
            return;
        CancelIoEx(port, &read);
        DWORD n = 0;
        GetOverlappedResult(port, &read, &n, TRUE);
        pending = false;
    }
};

PortReader::PortReader() : m_platform(std::make_unique<Platform>())
{
    m_thread = std::thread(&PortReader::Run, this);
}

PortReader::~PortReader()
{
    Stop();
}

void PortReader::AbandonPendingRead()
{
    if (m_platform->pending) {
        m_platform->Cancel();
        m_wake.Raise(); // the reader starts the next read
    }
}

void PortReader::Run()
{
    Platform &p = *m_platform;
    for (;;) {
        std::optional<Clock::time_point> deadline;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                p.Cancel();
                return;
            }
            if (m_served != m_requests) {
                p.Cancel();
                p.port = m_requested == -1 ? nullptr : HANDLE(m_requested);
                m_served = m_requests;
                m_switched.notify_all();
            }
            // A read completes 1 ms after the bytes it took (the port's
            // time-outs say so); the next one starts at once.
            if (p.port != nullptr && !p.pending) {
                ResetEvent(p.read.hEvent);
                if (ReadFile(p.port, p.buffer, sizeof p.buffer, nullptr, &p.read) || GetLastError() == ERROR_IO_PENDING) {
                    p.pending = true;
                } else {
                    // The device has gone (unplugged).
                    p.port = nullptr;
                    Lost(LossFor(int(GetLastError())));
                }
            }
            deadline = m_queue.ReplyDeadline();
        }

        HANDLE handles[3] = {HANDLE(m_wake.Handle()), p.silence.Handle(), p.read.hEvent};
        DWORD count = 1;
        DWORD timeout = INFINITE;
        if (deadline) {
            if (p.silence.Arm(*deadline)) {
                count = 2;
            } else {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                timeout = DWORD(left > 0 ? left : 0);
            }
        }
        if (p.pending) {
            handles[count] = p.read.hEvent;
            ++count;
        }
        const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, timeout);
        if (woke == WAIT_OBJECT_0)
            m_wake.Clear();
        if (deadline)
            p.silence.Cancel();

        std::lock_guard lock(m_mutex);
        DWORD n = 0;
        if (p.pending && GetOverlappedResult(p.port, &p.read, &n, FALSE)) {
            p.pending = false;
            Queued(m_queue.Arrived(Clock::now(), p.buffer, n));
            if (n > 0)
                continue; // a byte just arrived: no silence to judge yet
        } else if (const DWORD error = GetLastError(); p.pending && error != ERROR_IO_INCOMPLETE) {
            // An error: the device has gone. Reading again would meet it again
            // at once, for ever. (The reads this reader cancels itself, for a
            // flush or a switch, are ended where they are cancelled and never
            // seen here: an aborted read is the driver's doing, as when an
            // adapter is pulled out.)
            p.pending = false;
            p.port = nullptr;
            Lost(LossFor(int(error)));
            continue;
        }
        // Before a reply is ended for silence, the pending read gives up what
        // it holds: Wine's serial reads do not always end 1 ms after their
        // bytes, and bytes they hold would otherwise reach nobody.
        if (p.pending && deadline && Clock::now() >= *deadline) {
            CancelIoEx(p.port, &p.read);
            n = 0;
            GetOverlappedResult(p.port, &p.read, &n, TRUE);
            p.pending = false;
            if (n > 0) {
                Queued(m_queue.Arrived(Clock::now(), p.buffer, n));
                continue;
            }
        }
        Queued(m_queue.EndReplyIfSilent(Clock::now()));
    }
}
