/*
 * Checks Pace's arithmetic. Given a start and a gap per byte, DueBy(t, count) gives how many of
 * count bytes are due by t, capped at count, and Due(k) gives byte k's deadline. The cases probe
 * the exact boundaries, a stall, and a zero gap.
 */
#include "sim/Pace.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct DueCase
{
    const char *what;
    std::chrono::nanoseconds gap;
    std::chrono::nanoseconds after; // since the start
    std::size_t due;                // of 300 bytes
};

TEST(Pace, BytesAreDueByDeadlineAndOverdueOnesAllAtOnce)
{
    const DueCase cases[] = {
        {"before the start", ByteTime, -1ns, 0},
        {"at the start", ByteTime, 0ns, 1},
        {"just before the second", ByteTime, ByteTime - 1ns, 1},
        {"at the third", ByteTime, 2 * ByteTime, 3},
        {"after a stall of 100 ms", ByteTime, 100ms, 96},
        {"long after the last", ByteTime, 10s, 300},
        {"10 ms apart, after a stall of 100 ms", 10ms, 100ms, 11},
        {"no gap", 0ns, 0ns, 300},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const DueCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Pace pace{start, c.gap};
        EXPECT_EQ(pace.DueBy(start + c.after, 300), c.due);
        // For a count strictly between 0 and 300, the deadlines bracket the time: the last due
        // byte's Due is at or before it and the next byte's is after, so DueBy and Due agree.
        if (c.due > 0 && c.due < 300) {
            EXPECT_LE(pace.Due(c.due - 1), start + c.after);
            EXPECT_GT(pace.Due(c.due), start + c.after);
        }
    }
}

} // namespace
