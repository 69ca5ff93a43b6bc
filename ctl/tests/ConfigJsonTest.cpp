/*
 * Checks both ways between a ConfigRecord and its JSON file. Writing puts the ten fields in a
 * fixed order with the version last, and writes null where a value cannot be expressed. Reading
 * takes any order, white space, line ends and escapes, and refuses each fault with its line, and
 * its column when the text is not JSON, leaving the record as it was. Whatever is written reads
 * back the same.
 */
#include "ctl/ConfigJson.h"

#include "Records.h"

#include <gtest/gtest.h>

namespace {

// One line per field, so that a case's line number is easy to check.
const std::string GoodFile = "{\n"
                             "  \"com1_baud\": 9600,\n"
                             "  \"com1_parity\": \"none\",\n"
                             "  \"com2_baud\": 19200,\n"
                             "  \"com2_parity\": \"odd\",\n"
                             "  \"com3_baud\": 38400,\n"
                             "  \"com3_parity\": \"even\",\n"
                             "  \"com4_baud\": 115200,\n"
                             "  \"com4_parity\": \"none\",\n"
                             "  \"timeout\": 500,\n"
                             "  \"interval\": 1000\n"
                             "}\n";

// The record GoodFile stands for: bauds as table indexes (9600 is 3, 115200 is 7), parities none,
// odd, even as 0, 1, 2, timeout and interval as numbers.
const ConfigRecord GoodConfig = Record({3, 4, 5, 7}, {0, 1, 2, 0}, 500, 1000);

std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    // Replaces the first occurrence only; a text without it fails the test and comes back
    // unchanged.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string WithLineEnds(std::string text, const std::string &lineEnd)
{
    // The search resumes after the inserted ending, so the \n inside \r\n is not replaced again.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + lineEnd.size()))
        text.replace(at, 1, lineEnd);
    return text;
}

} // namespace

TEST(ConfigJson, WritesTheFieldsInOrderWithTheVersionLast)
{
    EXPECT_EQ(ConfigurationToJson(GoodConfig, ""), GoodFile);
    // The version is escaped as JSON, quotes and newline included, and added after interval with a
    // comma before it.
    EXPECT_EQ(ConfigurationToJson(GoodConfig, "TQ-5520 \"V1.2\"\n"),
              Replaced(GoodFile, "\"interval\": 1000\n", "\"interval\": 1000,\n  \"version\": \"TQ-5520 \\\"V1.2\\\"\\n\"\n"));
    // A value the tables do not hold is written so that it cannot read back.
    ConfigRecord broken = GoodConfig;
    // Channels[3] holds com2's parity, as the replaced "odd" shows; 3 lies past the three
    // parities, so it is written as null.
    broken.Channels[3] = 3;
    EXPECT_EQ(ConfigurationToJson(broken, ""), Replaced(GoodFile, "\"odd\"", "null"));
    // Timeout is kept as text: empty, a leading zero, over 10000, a trailing space or a sign all
    // make it null.
    for (const Text timeout : {"", "0500", "10001", "5 ", "-1"}) {
        broken = GoodConfig;
        broken.Timeout = timeout;
        EXPECT_EQ(ConfigurationToJson(broken, ""), Replaced(GoodFile, "500", "null")) << timeout;
    }
}

TEST(ConfigJson, WhatIsWrittenReadsBackTheSame)
{
    // Baud indexes 0 and 8 are the ends of the nine-entry table, parities 0 to 2 all appear, and
    // timeout and interval reach both 0 and 10000.
    const ConfigRecord configs[] = {
        Record({0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0),
        Record({8, 8, 8, 8}, {2, 2, 2, 2}, 10000, 10000),
        Record({0, 8, 1, 7}, {2, 0, 1, 2}, 0, 1),
        GoodConfig,
    };
    // Versions with quotes, backslashes, control characters, multibyte text and bytes that are not
    // UTF-8 must all come back byte for byte.
    const std::string versions[] = {"", "V1.2", "quote \" backslash \\ tab \t line \r\n end", "\x01\x1f\x7f",
                                    "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", "not UTF-8 \xFF\xC3"};
    for (const ConfigRecord &config : configs) {
        for (const std::string &version : versions) {
            const std::string json = ConfigurationToJson(config, version);
            SCOPED_TRACE(json);
            ConfigRecord read = Record({1, 1, 1, 1}, {1, 1, 1, 1}, 1, 1);
            std::string error;
            EXPECT_TRUE(ConfigurationFromJson(json, read, error)) << error;
            EXPECT_EQ(read, config);
            // Every file ends with a newline.
            EXPECT_EQ(json.back(), '\n');
        }
    }
}

TEST(ConfigJson, ReadsWhatAPersonMightWriteToo)
{
    const std::string texts[] = {
        GoodFile,
        "\xEF\xBB\xBF" + GoodFile,
        WithLineEnds(GoodFile, "\r\n"),
        // Any order, any white space, a version.
        "{\"version\":\"x\",\"interval\":1000,\"timeout\":500,\"com4_parity\":\"none\",\"com4_baud\":115200,"
        "\"com3_parity\":\"even\",\"com3_baud\":38400,\"com2_parity\":\"odd\",\"com2_baud\":19200,"
        "\"com1_parity\":\"none\",\"com1_baud\":9600}",
        // Escapes decode before the names and values are compared.
        Replaced(GoodFile, "\"com1_parity\": \"none\"", "\"com1\\u005fparity\": \"n\\u006Fne\""),
    };
    for (const std::string &text : texts) {
        ConfigRecord read;
        std::string error;
        EXPECT_TRUE(ConfigurationFromJson(text, read, error)) << error << "\n" << text;
        EXPECT_EQ(read, GoodConfig) << text;
    }
}

TEST(ConfigJson, NamesTheLineAndTheFieldOfEachFault)
{
    const std::string bauds = "1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400";
    const std::string withVersion = Replaced(GoodFile, "1000\n", "1000,\n  \"version\": 12\n");
    struct Case
    {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        // Values outside their tables or range.
        {Replaced(GoodFile, "\"odd\"", "\"evn\""), "line 5: com2_parity: \"evn\" is not one of none, odd, even"},
        {Replaced(GoodFile, "\"odd\"", "\"ODD\""), "line 5: com2_parity: \"ODD\" is not one of none, odd, even"},
        {Replaced(GoodFile, "9600", "9601"), "line 2: com1_baud: 9601 is not one of " + bauds},
        {Replaced(GoodFile, "115200", "-115200"), "line 8: com4_baud: -115200 is not one of " + bauds},
        {Replaced(GoodFile, "500", "20000"), "line 10: timeout: 20000 is outside 0..10000"},
        {Replaced(GoodFile, "500", "-1"), "line 10: timeout: -1 is outside 0..10000"},
        {Replaced(GoodFile, "1000", "10001"), "line 11: interval: 10001 is outside 0..10000"},
        // Beyond int: no wrapping into range.
        {Replaced(GoodFile, "500", "4294967796"), "line 10: timeout: 4294967796 is outside 0..10000"},
        {Replaced(GoodFile, "500", "99999999999999999999999"), "line 10: timeout: 99999999999999999999999 is outside 0..10000"},
        // Values of the wrong type.
        {Replaced(GoodFile, "9600", "\"9600\""), "line 2: com1_baud: expected an integer, got \"9600\""},
        {Replaced(GoodFile, "9600", "9600.0"), "line 2: com1_baud: expected an integer, got 9600.0"},
        {Replaced(GoodFile, "\"none\"", "0"), "line 3: com1_parity: expected a string, got 0"},
        {Replaced(GoodFile, "500", "5e2"), "line 10: timeout: expected an integer, got 5e2"},
        {Replaced(GoodFile, "500", "\"500\""), "line 10: timeout: expected an integer, got \"500\""},
        {Replaced(GoodFile, "500", "null"), "line 10: timeout: expected an integer, got null"},
        {Replaced(GoodFile, "500", "[500]"), "line 10: timeout: expected an integer, got an array"},
        {Replaced(GoodFile, "1000", "{\"ms\": 1000}"), "line 11: interval: expected an integer, got an object"},
        {withVersion, "line 12: version: expected a string, got 12"},
        // Fields missing, unknown or twice.
        {Replaced(GoodFile, "500,\n  \"interval\": 1000", "500"), "line 1: missing field \"interval\""},
        {"\n\n{}", "line 3: missing field \"com1_baud\""},
        {Replaced(GoodFile, "\"timeout\"", "\"tiemout\""), "line 10: unknown field \"tiemout\""},
        {Replaced(GoodFile, "\"timeout\"", "\"Timeout\""), "line 10: unknown field \"Timeout\""},
        {Replaced(GoodFile, "\"com2_baud\"", "\"com1_baud\""), "line 4: duplicate field \"com1_baud\""},
        // Not JSON.
        {Replaced(GoodFile, "\"none\",", "\"none\";"), "line 3, column 24: expected ',' or '}'"},
        {Replaced(GoodFile, "\"none\",", "\"none\""), "line 4, column 3: expected ',' or '}'"},
        {Replaced(GoodFile, "1000\n", "1000,\n"), "line 12, column 1: expected a field name in double quotes"},
        {Replaced(GoodFile, "500", "0500"), "line 10, column 15: leading zero in a number"},
        {GoodFile + "}", "line 13, column 1: expected nothing after the object"},
        {"", "line 1, column 1: expected '{'"},
        {"[]", "line 1, column 1: expected '{'"},
    };
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        for (const Case &c : cases) {
            const std::string text = WithLineEnds(c.text, lineEnd);
            SCOPED_TRACE(text);
            // Timeout is set to "1" so that a reader writing GoodFile's valid fields before
            // failing would change the record.
            ConfigRecord read = GoodConfig;
            read.Timeout = "1";
            const ConfigRecord before = read;
            std::string error;
            EXPECT_FALSE(ConfigurationFromJson(text, read, error));
            EXPECT_EQ(error, c.error);
            // A refused file leaves the record exactly as it was, even when earlier fields were
            // valid.
            EXPECT_EQ(read, before);
        }
    }
}
