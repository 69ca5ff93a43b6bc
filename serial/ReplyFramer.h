#pragma once

#include "host/Text.h"
#include "serial/ReceiveQueue.h"

#include <array>
#include <cstdint>
#include <functional>

// A reply as the GUI thread collects it: each received byte is stored as it
// is handled, and the reply is published once the port reports the silence
// after its last byte. Runs on the GUI thread only.
class ReplyFramer
{
public:
    static constexpr int RxBufferSize = int(ReceiveQueue::LongestReply);

    // publish puts a finished reply where the tool shows it; ResponseReady is
    // set only once it has returned, so whoever sees the flag finds the reply.
    explicit ReplyFramer(std::function<void(const Text &)> publish);

    // A received byte: stored unless the reply already holds 250 bytes.
    void OnSerialByte(int value);
    // The line has been silent since the last byte: the reply, without its
    // zero bytes, is published.
    void OnLineSilent();

    // Set once a reply has been published and nothing has cleared it since.
    // Every received byte clears it; so does whoever sends a command.
    bool ResponseReady = false;

    // The last reply published, as it was published.
    const Text &Reply() const { return m_reply; }

private:
    std::function<void(const Text &)> m_publish;
    std::array<uint8_t, RxBufferSize> m_rxBuffer{};
    int m_rxCount = 0;
    Text m_reply;
};
