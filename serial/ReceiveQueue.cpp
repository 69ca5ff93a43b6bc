#include "serial/ReceiveQueue.h"

#include <algorithm>

bool ReceiveQueue::Arrived(Clock::time_point when, const uint8_t *bytes, std::size_t count)
{
    if (count == 0)
        return false;
    if (!m_lastArrival)
        m_kept = 0;
    m_lastArrival = when;
    const std::size_t room = std::min(LongestReply - std::min(m_kept, LongestReply),
                                      MostWaiting - std::min(m_items.size(), MostWaiting));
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
    m_lastArrival.reset();
    m_items.push_back({Kind::ReplyEnd, 0});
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
