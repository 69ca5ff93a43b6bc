#pragma once

#include "serial/PortFailure.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// Told what passes through a serial port, as it passes: the bytes both ways
// with their times, and what the port makes of them. Opened, OpenFailed,
// Closed and Sent come on the thread that uses the port; Received,
// ReplyEnded and Capped on the port's reader thread, with the reader's own
// times, under the reader's lock: a tap only hands them on (to a queue) and
// never waits there, or the reader would time replies late.
class PortTap
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PortTap() = default;

    // The port is open on the device at path.
    virtual void Opened(const std::string & /*path*/) {}
    // Opening or holding the port failed, for this reason.
    virtual void OpenFailed(const PortFailure & /*why*/) {}
    virtual void Closed() {}
    // Bytes about to be written, and when.
    virtual void Sent(Clock::time_point, const uint8_t * /*bytes*/, std::size_t /*count*/) {}
    // Bytes one read took in, when they arrived.
    virtual void Received(Clock::time_point, const uint8_t * /*bytes*/, std::size_t /*count*/) {}
    // The line has been silent long enough: the reply that had arrived by
    // then ends, with this many bytes (all that arrived, also those past the
    // cap).
    virtual void ReplyEnded(Clock::time_point, std::size_t /*length*/) {}
    // The reply being received has reached its longest: the bytes from here
    // on are dropped until it ends.
    virtual void Capped(Clock::time_point, std::size_t /*longest*/) {}
};
