// The messages reach the standard error a whole line at a time, although
// the standard error flushes after every piece of a message.

#include "ctl/WholeLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What has reached the pipe put in place of the standard error so far.
std::string Drain(int fd)
{
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        got.append(buffer, size_t(n));
    return got;
}

} // namespace

TEST(WholeLines, APieceOfALineWaitsForItsEndAndTheRestForTheEnd)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    ASSERT_EQ(dup2(ends[1], STDERR_FILENO), STDERR_FILENO);
    std::string pieces, line, rest;
    {
        const WholeLines lines(std::cerr);
        ASSERT_TRUE(std::cerr.flags() & std::ios::unitbuf);
        std::cerr << "tq5520ctl: waiting up to " << 0.5 << " s";
        pieces = Drain(ends[0]);
        std::cerr << " for the device\n" << std::flush << "no line end";
        line = Drain(ends[0]);
    }
    rest = Drain(ends[0]);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(pieces, "");
    EXPECT_EQ(line, "tq5520ctl: waiting up to 0.5 s for the device\n");
    EXPECT_EQ(rest, "no line end");
}
