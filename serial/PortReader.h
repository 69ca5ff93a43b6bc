#pragma once

#include "host/Notice.h"
#include "serial/PortFailure.h"
#include "serial/ReceiveQueue.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads the port on a thread of its own, so that a reply is timed by when its
// bytes arrive, whatever the GUI thread is doing: it waits for data or for the
// end of the silence that ends a reply, never spins, and queues what it takes
// in for the GUI thread. POSIX polls the descriptor; Windows reads with
// overlapped I/O.
class PortReader
{
public:
    PortReader();
    ~PortReader();
    PortReader(const PortReader &) = delete;
    PortReader &operator=(const PortReader &) = delete;

    // Starts reading the port's handle (-1: stops reading). Returns once the
    // reader has let go of the one before, so that it can be closed.
    void Watch(WaitHandle port);
    // Runs flush and drops the waiting bytes in one step, so that no byte
    // read before the flush is handed out after it.
    void DiscardInput(const std::function<void()> &flush);
    // After a close: drops the waiting bytes and a waiting hang-up.
    void DiscardForClose();
    // Told of what the reader takes in from now on, on the reader's thread
    // (ReceiveQueue); nullptr: nobody. Once it returns, the one before is told
    // nothing more.
    void SetTap(PortTap *tap);
    // Everything waiting, in order. An empty result means the next item will
    // be told again.
    std::vector<ReceiveQueue::Item> Take();
    // Why the port was lost, for the last hang-up handed out.
    PortFailure Loss();
    // Signalled when items have come since Take last found none: the GUI
    // thread watches it. The reader tells through a notice of its own rather
    // than through the toolkit's event queue, so that nothing of its own is
    // handed over.
    WaitHandle ReadyHandle() const { return m_ready.Handle(); }

private:
    // What reading needs of the platform (the Windows side keeps its pending
    // read here).
    struct Platform;

    void Run();
    // Ends the thread.
    void Stop();
    // Under m_mutex: a read that has taken bytes out of the driver and not yet
    // handed them over gives them up, so that a flush drops them too.
    void AbandonPendingRead();
    void Queued(bool anything);
    // Under m_mutex: the port is not read again until told.
    void Lost(PortFailure why);

    std::mutex m_mutex;
    std::condition_variable m_switched;
    ReceiveQueue m_queue; // under m_mutex
    bool m_told = false;  // under m_mutex
    PortFailure m_loss;   // under m_mutex
    WaitHandle m_requested = -1;
    unsigned m_requests = 0;
    unsigned m_served = 0;
    bool m_stop = false;
    Notice m_wake;
    Notice m_ready;
    std::unique_ptr<Platform> m_platform;
    std::thread m_thread;
};
