/*
 * Collects one reply's bytes in a fixed buffer and, when told the line went silent, publishes them
 * without zero bytes, then sets ResponseReady.
 */
#include "serial/ReplyFramer.h"

ReplyFramer::ReplyFramer(std::function<void(const Text &)> publish) : m_publish(std::move(publish))
{
}

void ReplyFramer::OnSerialByte(int value)
{
    ResponseReady = false;
    if (m_rxCount >= RxBufferSize)
        return;
    m_rxBuffer[size_t(m_rxCount++)] = static_cast<uint8_t>(value & 0xFF);
}

void ReplyFramer::OnLineSilent()
{
    // Silence with nothing stored publishes nothing and leaves ResponseReady as it was.
    if (m_rxCount == 0)
        return;
    m_reply.clear();
    for (int i = 0; i < m_rxCount; ++i) {
        if (m_rxBuffer[size_t(i)] != 0)
            m_reply.push_back(static_cast<char>(m_rxBuffer[size_t(i)]));
    }
    m_rxCount = 0;
    m_publish(m_reply);
    ResponseReady = true;
}
