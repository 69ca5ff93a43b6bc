/*
 * Checks IsRecentEnough against a table of major, minor and build numbers: the three older builds
 * listed give false, and 10.0.14393, any later 10.0 build listed and major 11 give true.
 */
#include "host/WindowsVersion.h"

#include <gtest/gtest.h>

TEST(WindowsVersion, FromWindows10Version1607On)
{
    const struct
    {
        unsigned major, minor, build;
        bool recentEnough;
    } cases[] = {
        {6, 1, 7601, false},   // Windows 7
        {6, 3, 9600, false},   // Windows 8.1
        {10, 0, 10586, false}, // Windows 10 1511
        {10, 0, 14393, true},  // Windows 10 1607
        {10, 0, 17134, true},  // Windows 10 1803, the first with high-resolution timers
        {10, 0, 22631, true},  // Windows 11 says 10.0 too
        {11, 0, 0, true},
    };
    // The streamed version number names the failing case in the test's message.
    for (const auto &c : cases)
        EXPECT_EQ(IsRecentEnough(c.major, c.minor, c.build), c.recentEnough) << c.major << "." << c.minor << "." << c.build;
}
