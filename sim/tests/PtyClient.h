#pragma once

#include "host/Text.h"

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// What came back on the port, with the arrival time of each byte.
struct Received
{
    Text bytes;
    std::vector<std::chrono::steady_clock::time_point> times;
    std::chrono::steady_clock::time_point sent; // just before the command was written
    bool hungUp = false;                         // the other side went away

    // From just before the command was written to the last byte.
    std::chrono::steady_clock::duration Elapsed() const;
    // From byte i - 1 to byte i.
    std::chrono::steady_clock::duration GapBefore(std::size_t i) const;
    std::size_t LargestPiece() const; // the most bytes that came with one read
};

// Opens a port the way the tool does: raw, 9600 8N1, pending input and
// output discarded.
int OpenRaw(const std::string &path);

// Writes all of bytes (blocking for the write only).
bool WriteAll(int fd, const Text &bytes);

// Reads until `expected` bytes have come, the other side hangs up, or
// `timeout` has passed; bytes that come with the last read are kept.
Received ReadReply(int fd, std::size_t expected, std::chrono::milliseconds timeout = 5s);

// Opens the port, sends the command, reads the reply as ReadReply does and
// closes the port again.
Received Exchange(const std::string &path, const Text &command, std::size_t expected,
                  std::chrono::milliseconds timeout = 5s);
