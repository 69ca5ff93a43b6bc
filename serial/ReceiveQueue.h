#pragma once

#include "serial/PortTap.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A reply ends when no byte has arrived for this long.
constexpr std::chrono::milliseconds ReplySilence{40};

// What the port has taken in and the GUI thread has not handled yet, in
// arrival order, with the end of each reply decided by the arrival times of
// its bytes. Plain data: the reader keeps it under its lock and gives it the
// time; tests give it times of their own. A tap, when given, is told of
// every arrival, every reply's end and the cap, with the same times.
class ReceiveQueue
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Kind : uint8_t
    {
        Byte,     // a received byte
        ReplyEnd, // the line has been silent since the byte before
        HungUp,   // the device went away; nothing more comes from it
    };
    struct Item
    {
        Kind kind;
        uint8_t byte;
        bool operator==(const Item &) const = default;
    };

    // A reply never holds more than this many bytes; those past it are not
    // kept, but still keep the reply open.
    static constexpr std::size_t LongestReply = 250;
    // Bytes past this many waiting items are dropped, so that a flood or a
    // GUI thread that does not come keeps memory bounded.
    static constexpr std::size_t MostWaiting = 65536;

    // Told from now on; nullptr: nobody.
    void SetTap(PortTap *tap) { m_tap = tap; }

    // Bytes that arrived at the given time. True when something was queued.
    bool Arrived(Clock::time_point when, const uint8_t *bytes, std::size_t count);
    // When the reply being received ends unless another byte arrives first.
    std::optional<Clock::time_point> ReplyDeadline() const;
    // Ends the reply if the line has been silent long enough at the given
    // time. True when it did.
    bool EndReplyIfSilent(Clock::time_point now);
    void HungUp();

    // Drops the waiting bytes. A reply stays open: its end still comes, so
    // that bytes of it already handed out are published as usual.
    void DiscardBytes();
    // Also drops a waiting hang-up: the port it came from is gone.
    void DiscardForClose();

    // Hands out everything waiting.
    std::vector<Item> Take();

private:
    std::vector<Item> m_items;
    std::optional<Clock::time_point> m_lastArrival; // set while a reply is open
    std::size_t m_kept = 0;                         // bytes of the open reply queued so far
    std::size_t m_arrived = 0;                      // bytes of the open reply, kept or not
    bool m_capped = false;                          // the open reply has lost bytes past the cap
    PortTap *m_tap = nullptr;
};
