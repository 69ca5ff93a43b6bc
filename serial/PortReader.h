#pragma once

#include "serial/ReceiveQueue.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Reads the port on a thread of its own, so that a reply is timed by when its
// bytes arrive, whatever the GUI thread is doing: it waits for data or for the
// end of the silence that ends a reply, never spins, and queues what it takes
// in for the GUI thread. POSIX (poll on the descriptor); a Windows build reads
// with overlapped I/O behind the same members.
class PortReader
{
public:
    PortReader();
    ~PortReader();
    PortReader(const PortReader &) = delete;
    PortReader &operator=(const PortReader &) = delete;

    // Starts reading the descriptor (-1: stops reading). Returns once the
    // reader has let go of the one before, so that it can be closed.
    void Watch(int fd);
    // Runs flush and drops the waiting bytes in one step, so that no byte
    // read before the flush is handed out after it.
    void DiscardInput(const std::function<void()> &flush);
    // After a close: drops the waiting bytes and a waiting hang-up.
    void DiscardForClose();
    // Everything waiting, in order. An empty result means the next item will
    // be told again.
    std::vector<ReceiveQueue::Item> Take();
    // Readable when items have come since Take last found none: the GUI
    // thread watches it. The reader tells through a pipe rather than through
    // the toolkit's event queue, so that nothing of its own is handed over.
    int ReadyHandle() const { return m_ready[0]; }

private:
    void Run();
    void Wake();
    void ReadFrom(int &fd, short events);
    void Queued(bool anything);

    std::mutex m_mutex;
    std::condition_variable m_switched;
    ReceiveQueue m_queue; // under m_mutex
    bool m_told = false;  // under m_mutex
    int m_requestedFd = -1;
    unsigned m_requests = 0;
    unsigned m_served = 0;
    bool m_stop = false;
    int m_wake[2] = {-1, -1};
    int m_ready[2] = {-1, -1};
    std::thread m_thread;
};
