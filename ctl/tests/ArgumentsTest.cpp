#include "ctl/Arguments.h"

#include <gtest/gtest.h>

namespace {

using Command = Request::Command;

struct Good
{
    std::vector<std::string> arguments;
    Command command;
    int port;
};

TEST(Arguments, TakesEachCommandWithItsOptions)
{
    const Good cases[] = {
        {{"ports"}, Command::Ports, 0},
        {{"--help"}, Command::Help, 0},
        {{"--version"}, Command::Version, 0},
        {{"read", "--port", "COM3"}, Command::Read, 3},
        {{"read", "--port=com12", "--json", "--out", "x.json", "--wait", "2.5"}, Command::Read, 12},
        {{"set", "--port", "COM1", "--from", "x.json", "--no-verify"}, Command::Set, 1},
        {{"set", "--port", "COM1", "--com2", "115200,even", "--timeout=3000"}, Command::Set, 1},
        {{"send", "--port", "COM7", "hello device"}, Command::Send, 7},
        {{"send", "--port", "COM7", "--", "--not-an-option"}, Command::Send, 7},
    };
    for (const Good &c : cases) {
        Request request;
        std::string error;
        EXPECT_TRUE(ParseArguments(c.arguments, request, error)) << c.arguments.front() << ": " << error;
        EXPECT_EQ(request.command, c.command);
        EXPECT_EQ(request.portNumber, c.port);
    }

    Request request;
    std::string error;
    ASSERT_TRUE(ParseArguments({"read", "--port", "COM3", "--wait", "2.5", "--json"}, request, error));
    EXPECT_EQ(request.wait, std::chrono::milliseconds(2500));
    EXPECT_TRUE(request.json);
    ASSERT_TRUE(ParseArguments({"set", "--port", "COM3", "--com2", "115200,even", "--interval", "0"}, request, error));
    EXPECT_EQ(request.changes.Baud[1], 7);
    EXPECT_EQ(request.changes.Parity[1], 2);
    EXPECT_EQ(request.changes.Interval, 0);
    EXPECT_FALSE(request.changes.Timeout);
    EXPECT_TRUE(request.verify);
    ASSERT_TRUE(ParseArguments({"send", "--port", "COM3", "\xE4\xB8\xB2 1"}, request, error)); // "串 1" in UTF-8
    EXPECT_EQ(request.line, "\xB4\xAE 1");
}

TEST(Arguments, RefusesWhatCannotBeDoneNamingTheFault)
{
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
        {{"read", "--port", "COM1", "--port", "COM2"}, "--port is given twice"},
        {{"read", "--port", "COM1", "--from", "x"}, "--from is not an option of read"},
        {{"read", "--port", "COM1", "--wait", "soon"}, "--wait: \"soon\""},
        {{"read", "--port", "COM1", "--json=yes"}, "--json takes no value"},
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
    };
    for (const auto &c : cases) {
        Request request;
        std::string error;
        EXPECT_FALSE(ParseArguments(c.arguments, request, error)) << c.said;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

} // namespace
