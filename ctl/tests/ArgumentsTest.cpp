/*
 * Drives ParseArguments with argument lists as a shell would pass them, the program name left out.
 * One table holds lists that must parse, each checked for its command, ports and all-ports flag.
 * Single calls then check the values kept. A second table holds lists that must fail, each paired
 * with a fragment its error has to contain. Port lists keep the order given; --port all sets the
 * flag and leaves the numbers empty.
 */
#include "ctl/Arguments.h"

#include <gtest/gtest.h>

namespace {

using Command = Request::Kind;

// One accepted list and what it must yield; all stays false unless --port all is given or the
// command is station without --port.
struct Good
{
    std::vector<std::string> arguments;
    Command command;
    std::vector<int> ports;
    bool all = false;
};

TEST(Arguments, TakesEachCommandWithItsOptions)
{
    // Ports are matched whatever their case (com12 is 12), and an option's value may be joined
    // with = or given as the next argument.
    const Good cases[] = {
        {{"ports"}, Command::Ports, {}},
        {{"--help"}, Command::Help, {}},
        {{"--version"}, Command::Version, {}},
        {{"read", "--port", "COM3"}, Command::Read, {3}},
        {{"read", "--port=com12", "--json", "--out", "x.json", "--wait", "2.5"}, Command::Read, {12}},
        {{"set", "--port", "COM1", "--from", "x.json", "--no-verify"}, Command::Set, {1}},
        {{"set", "--port", "COM1", "--com2", "115200,even", "--timeout=3000"}, Command::Set, {1}},
        {{"send", "--port", "COM7", "hello device"}, Command::Send, {7}},
        {{"send", "--port", "COM7", "--", "--not-an-option"}, Command::Send, {7}},
        // Several ports, in the order given.
        {{"read", "--port", "COM3,com1", "--port", "COM12"}, Command::Read, {3, 1, 12}},
        {{"set", "--port=COM2,COM4", "--timeout", "5", "--json"}, Command::Set, {2, 4}},
        {{"send", "--port", "all", "hi"}, Command::Send, {}, true},
        {{"station", "--from", "x.json", "--log", "bench.log"}, Command::Station, {}, true},
        {{"station", "--from", "x.json", "--log", "bench.log", "--port", "COM5,COM6"}, Command::Station, {5, 6}},
        // Every device command is traced on request.
        {{"read", "--port", "COM3", "--trace", "t.txt"}, Command::Read, {3}},
        {{"set", "--port", "COM1", "--trace=-", "--timeout", "5"}, Command::Set, {1}},
        {{"send", "--trace", "t.txt", "--port", "COM7", "hi"}, Command::Send, {7}},
        {{"station", "--from", "x.json", "--log", "l", "--trace", "t.txt"}, Command::Station, {}, true},
    };
    // A fresh Request and error for each case, so nothing carries over from the one before.
    for (const Good &c : cases) {
        Request request;
        std::string error;
        // The first argument names the failing case in the message.
        EXPECT_TRUE(ParseArguments(c.arguments, request, error)) << c.arguments.front() << ": " << error;
        EXPECT_EQ(request.Command, c.command);
        EXPECT_EQ(request.PortNumbers, c.ports);
        EXPECT_EQ(request.AllPorts, c.all);
    }

    // One Request serves all the calls below; each group of checks follows its own call.
    Request request;
    std::string error;
    ASSERT_TRUE(ParseArguments({"read", "--port", "COM3", "--wait", "2.5", "--json"}, request, error));
    // 2.5 seconds is kept as 2500 ms.
    EXPECT_EQ(request.Wait, std::chrono::milliseconds(2500));
    EXPECT_TRUE(request.Json);
    ASSERT_TRUE(ParseArguments({"set", "--port", "COM3", "--com2", "115200,even", "--interval", "0"}, request, error));
    // --com2 fills the second slot; 115200 is the eighth entry of the baud table (index 7) and
    // even the third parity (index 2).
    EXPECT_EQ(request.Changes.Baud[1], 7);
    EXPECT_EQ(request.Changes.Parity[1], 2);
    // An interval of 0 is kept as a value, and a timeout not given stays unset.
    EXPECT_EQ(request.Changes.Interval, 0);
    EXPECT_FALSE(request.Changes.Timeout);
    // Verify holds unless --no-verify is given.
    EXPECT_TRUE(request.Verify);
    ASSERT_TRUE(ParseArguments({"send", "--port", "COM3", "\xE4\xB8\xB2 1"}, request, error)); // "串 1" in UTF-8
    // The TEXT is kept re-encoded into the bytes the device takes, not as the UTF-8 given.
    EXPECT_EQ(request.Line, "\xB4\xAE 1");
    ASSERT_TRUE(ParseArguments({"station", "--from", "x.json", "--log", "l"}, request, error));
    EXPECT_FALSE(request.Quiet);
    ASSERT_TRUE(ParseArguments({"station", "--quiet", "--from", "x.json", "--log", "l"}, request, error));
    EXPECT_TRUE(request.Quiet);
    // No --trace leaves the file empty; "-" is kept as given.
    EXPECT_EQ(request.TraceFile, "");
    ASSERT_TRUE(ParseArguments({"read", "--port", "COM3", "--trace", "-"}, request, error));
    EXPECT_EQ(request.TraceFile, "-");
}

// Each case is one the command cannot do: a missing or repeated port, an option of another
// command, a TEXT the device cannot carry.
TEST(Arguments, RefusesWhatCannotBeDoneNamingTheFault)
{
    // Each failing list with a fragment of its message; only the fragment is compared, so the rest
    // of the wording may change.
    const struct
    {
        std::vector<std::string> arguments;
        const char *said;
    } cases[] = {
        {{}, "no command"},
        {{"reed"}, "unknown command \"reed\""},
        {{"read"}, "read needs --port COMn"},
        {{"read", "--port", "3"}, "--port: \"3\""},
        {{"read", "--port", "COM0"}, "--port: \"COM0\""},
        {{"read", "--port"}, "--port needs a value"},
        {{"read", "--port", "COM1", "--port", "com1"}, "COM1 is given twice"},
        {{"read", "--port", "COM1,COM2,COM1"}, "COM1 is given twice"},
        {{"read", "--port", "COM1,"}, "--port: \"\""},
        {{"read", "--port", "all", "--port", "COM2"}, "--port all takes no other port"},
        {{"read", "--port", "COM2,all"}, "--port all takes no other port"},
        {{"read", "--port", "COM1,COM2", "--out", "x.json"}, "--out takes one port"},
        {{"station", "--log", "bench.log"}, "station needs --from FILE and --log FILE"},
        {{"station", "--from", "x.json"}, "station needs --from FILE and --log FILE"},
        {{"station", "--from", "x.json", "--log", "l", "--timeout", "5"}, "--timeout is not an option of station"},
        {{"read", "--port", "COM1", "--from", "x"}, "--from is not an option of read"},
        {{"read", "--port", "COM1", "--wait", "soon"}, "--wait: \"soon\""},
        {{"read", "--port", "COM1", "--json=yes"}, "--json takes no value"},
        {{"set", "--port", "COM1", "--from", "x", "--quiet"}, "--quiet is not an option of set"},
        {{"station", "--from", "x.json", "--log", "l", "--quiet=no"}, "--quiet takes no value"},
        {{"read", "--port", "COM1", "extra"}, "unexpected argument \"extra\""},
        {{"set", "--port", "COM1"}, "set needs --from FILE or field options"},
        {{"set", "--port", "COM1", "--from", "x", "--timeout", "5"}, "not both"},
        {{"set", "--port", "COM1", "--com1", "9601"}, "--com1"},
        {{"set", "--port", "COM1", "--timeout", "10001"}, "--timeout"},
        {{"send", "--port", "COM1"}, "send needs the TEXT"},
        {{"send", "--port", "COM1", "a", "b"}, "send takes one TEXT"},
        {{"send", "--port", "COM1", ""}, "TEXT is empty"},
        {{"send", "--port", "COM1", "two\nlines"}, "one line"},
        {{"send", "--port", "COM1", std::string(901, 'x')}, "at most 900"},
        {{"send", "--port", "COM1", "\xF0\x9F\x98\x80"}, "cannot carry"}, // an emoji
        {{"ports", "--port", "COM1"}, "--port is not an option of ports"},
        {{"--help", "read"}, "takes nothing more"},
        {{"ports", "--trace", "t.txt"}, "--trace is not an option of ports"},
        {{"read", "--port", "COM1", "--trace"}, "--trace needs a value"},
        {{"read", "--port", "COM1", "--trace="}, "--trace needs a FILE"},
        {{"read", "--port", "COM1", "--trace", "a", "--trace", "b"}, "--trace is given twice"},
    };
    for (const auto &c : cases) {
        Request request;
        std::string error;
        // A refusal must come as a false return, and the fragment must appear in the error.
        EXPECT_FALSE(ParseArguments(c.arguments, request, error)) << c.said;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

} // namespace
