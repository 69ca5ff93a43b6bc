/*
 * Holds the state the GUI thread and the reader thread share, all under m_mutex: port switch
 * requests, the receive queue and the loss reason. The ready notice is raised once for a batch of
 * items and cleared only when Take finds nothing.
 */
#include "serial/PortReader.h"

// The platform's reading, the thread's body and AbandonPendingRead are in
// PortReaderPosix.cpp and PortReaderWin32.cpp.

void PortReader::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.Raise();
    m_thread.join();
}

void PortReader::Watch(WaitHandle port)
{
    std::unique_lock lock(m_mutex);
    m_requested = port;
    // Each request gets a number. Once m_served reaches it, the reader has taken up this handle
    // and let go of the previous one.
    const unsigned request = ++m_requests;
    m_wake.Raise();
    m_switched.wait(lock, [&] { return m_served == request; });
}

void PortReader::DiscardInput(const std::function<void()> &flush)
{
    std::lock_guard lock(m_mutex);
    AbandonPendingRead();
    flush();
    m_queue.DiscardBytes();
}

void PortReader::SetTap(PortTap *tap)
{
    std::lock_guard lock(m_mutex);
    m_queue.SetTap(tap);
}

void PortReader::DiscardForClose()
{
    std::lock_guard lock(m_mutex);
    m_queue.DiscardForClose();
}

std::vector<ReceiveQueue::Item> PortReader::Take()
{
    std::lock_guard lock(m_mutex);
    std::vector<ReceiveQueue::Item> items = m_queue.Take();
    // Only an empty Take clears m_told, so the notice stays raised while items remain and is
    // raised again for the next one.
    if (items.empty()) {
        m_told = false;
        m_ready.Clear();
    }
    return items;
}

PortFailure PortReader::Loss()
{
    std::lock_guard lock(m_mutex);
    return m_loss;
}

// Under m_mutex.
void PortReader::Lost(PortFailure why)
{
    m_loss = why;
    m_queue.HungUp();
    Queued(true);
}

// Under m_mutex.
void PortReader::Queued(bool anything)
{
    if (anything && !m_told) {
        m_told = true;
        m_ready.Raise();
    }
}
