#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// One event of a trace of the line, as the trace keeps it until it is
// written.
struct TraceEvent
{
    enum class Kind
    {
        Start,   // tracing began: Text is the program
        Tx,      // bytes to the device: Text
        Rx,      // bytes from the device, as one read took them in: Text
        Open,    // the port opened: Text is the device's path
        NotOpen, // the port did not open: Text is why
        Close,   // the port closed
        Silence, // 40 ms of silence ended a reply of Number bytes
        Cap,     // the reply reached its longest, Number bytes; the rest is dropped
        Begin,   // a step began: Text is its name
        End,     // a step ended: Text is its name, Outcome how
        Offer,   // the setting-mode command offered, for the Number-th time in its step
    };
    Kind What = Kind::Start;
    std::chrono::steady_clock::time_point Time;
    int Port = 0; // COMn; 0 for none
    std::string Text;
    std::string Outcome;
    std::size_t Number = 0;
};

// The line of the event, with its LF, at the given time:
//   2026-12-13T12:00:00.123456Z COM7 TX 19 "+++@@@AAA=setting\r\n" 2B2B...0D0A
// the time in UTC with microseconds, the port ("-" for none), what happened
// and its details; bytes as a count, quoted and escaped, then in hex.
std::string TraceLine(const TraceEvent &event, std::chrono::system_clock::time_point when);

// "2026-12-13T12:00:00.123456Z".
std::string TraceTime(std::chrono::system_clock::time_point when);

// Bytes in double quotes: printable ASCII as it is, \r \n \" \\, every other
// byte (GBK's included) as \xHH.
std::string QuotedBytes(std::string_view bytes);

// Bytes in hex, two upper-case digits each, nothing between.
std::string HexBytes(std::string_view bytes);
