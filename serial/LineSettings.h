#pragma once

#include <chrono>
#include <cstddef>

// How the port runs the line. Stored settings take effect at the next open.
struct LineSettings
{
    int BaudRate = 9600;
    int DataBits = 8; // 5 to 8
    int Parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int StopBits = 1; // 1 one, 2 one and a half, 3 two
};

// How long the given number of bytes takes on the line: a start bit, the
// data bits, a parity bit if any and the stop bits for each.
std::chrono::microseconds TransmissionTime(const LineSettings &settings, std::size_t bytes);
