#pragma once

#include "protocol/ConfigRecord.h"

#include <array>
#include <string>

// A whole configuration: the four channels' baud rates and parities as table
// indices, the timeout and the interval.
inline ConfigRecord Record(std::array<int, 4> baud, std::array<int, 4> parity, int timeout, int interval)
{
    ConfigRecord record;
    for (size_t k = 0; k < 4; ++k) {
        record.Channels[2 * k] = baud[k];
        record.Channels[2 * k + 1] = parity[k];
    }
    record.Timeout = std::to_string(timeout);
    record.Interval = std::to_string(interval);
    return record;
}
