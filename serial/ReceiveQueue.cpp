/*
 * Keeps received bytes in order for the GUI thread and decides where replies end: Arrived opens a
 * reply and queues what fits under two caps, EndReplyIfSilent closes it once ReplySilence has
 * passed since the last arrival, and Take hands everything out at once.
 */
#include "serial/ReceiveQueue.h"

#include <algorithm>

bool ReceiveQueue::Arrived(Clock::time_point when, const uint8_t *bytes, std::size_t count)
{
    if (count == 0)
        return false;
    // No reply is open, so these bytes start one, and its counts and cap flag begin afresh.
    if (!m_lastArrival) {
        m_kept = 0;
        m_arrived = 0;
        m_capped = false;
    }
    m_lastArrival = when;
    m_arrived += count;
    if (m_tap != nullptr)
        m_tap->Received(when, bytes, count);
    // The min keeps this from wrapping. Example: with 240 kept and 20 arriving there is room for
    // 10, so the cap is told once and 10 bytes are queued.
    const std::size_t roomInReply = LongestReply - std::min(m_kept, LongestReply);
    if (count > roomInReply && !m_capped) {
        m_capped = true;
        if (m_tap != nullptr)
            m_tap->Capped(when, LongestReply);
    }
    const std::size_t room = std::min(roomInReply, MostWaiting - std::min(m_items.size(), MostWaiting));
    const std::size_t kept = std::min(count, room);
    for (std::size_t i = 0; i < kept; ++i)
        m_items.push_back({Kind::Byte, bytes[i]});
    m_kept += kept;
    return kept > 0;
}

std::optional<ReceiveQueue::Clock::time_point> ReceiveQueue::ReplyDeadline() const
{
    if (!m_lastArrival)
        return std::nullopt;
    return *m_lastArrival + ReplySilence;
}

bool ReceiveQueue::EndReplyIfSilent(Clock::time_point now)
{
    if (!m_lastArrival || now < *m_lastArrival + ReplySilence)
        return false;
    // Clearing the arrival time closes the reply, so the next byte opens a new one.
    m_lastArrival.reset();
    m_items.push_back({Kind::ReplyEnd, 0});
    if (m_tap != nullptr)
        m_tap->ReplyEnded(now, m_arrived);
    return true;
}

void ReceiveQueue::HungUp()
{
    m_items.push_back({Kind::HungUp, 0});
}

void ReceiveQueue::DiscardBytes()
{
    std::erase_if(m_items, [](const Item &item) { return item.kind == Kind::Byte; });
    m_kept = 0;
}

void ReceiveQueue::DiscardForClose()
{
    std::erase_if(m_items, [](const Item &item) { return item.kind != Kind::ReplyEnd; });
    m_kept = 0;
}

std::vector<ReceiveQueue::Item> ReceiveQueue::Take()
{
    std::vector<Item> taken;
    taken.swap(m_items);
    return taken;
}
