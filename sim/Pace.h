#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

// The time one byte takes on the line: ten bits (8N1) at 9600 baud.
inline constexpr std::chrono::nanoseconds ByteTime{1'041'667};

// Deadlines of bytes that follow each other a fixed time apart: byte k
// (from 0) is due at start + k * gap. Whoever was held up takes every
// overdue byte at once and so keeps to the deadlines that follow, instead of
// pushing each of them back.
struct Pace
{
    std::chrono::steady_clock::time_point start;
    std::chrono::nanoseconds gap{0};

    std::chrono::steady_clock::time_point Due(std::size_t k) const
    {
        return start + gap * static_cast<std::int64_t>(k);
    }

    // How many of count bytes are due by now; with no gap, all of them from
    // the start on.
    std::size_t DueBy(std::chrono::steady_clock::time_point now, std::size_t count) const
    {
        if (now < start)
            return 0;
        if (gap <= std::chrono::nanoseconds::zero())
            return count;
        return std::min<std::size_t>(count, static_cast<std::size_t>((now - start) / gap) + 1);
    }
};
