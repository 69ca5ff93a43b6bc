/*
 * Checks ParseWindowOptions over a table of argument lists. It covers the --trace file in both
 * spellings, the fault text for a missing or repeated file, and the help and version flags. It
 * also checks that unknown or toolkit arguments such as -platform are passed over without a fault.
 */
#include "face/WindowOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowOptions, TakesTheTraceFileAndLeavesTheToolkitsArgumentsAlone)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string file;
        std::string fault;
        // Cases that leave these two out expect neither flag.
        bool help = false;
        bool version = false;
    } cases[] = {
        {{}, "", ""},
        {{"--trace", "t.txt"}, "t.txt", ""},
        {{"--trace=C:\\logs\\t.txt"}, "C:\\logs\\t.txt", ""},
        {{"-platform", "offscreen", "--trace", "-"}, "-", ""},
        {{"--trace"}, "", "--trace needs a FILE"},
        {{"--trace="}, "", "--trace needs a FILE"},
        {{"--trace", "a", "--trace", "b"}, "", "--trace is given twice"},
        {{"--something", "else"}, "", ""},
        {{"--help"}, "", "", true},
        {{"-h", "--trace", "t.txt"}, "t.txt", "", true},
        {{"--version"}, "", "", false, true},
        {{"--trace", "--help"}, "--help", ""}, // a file of that name
    };
    for (const auto &c : cases) {
        const WindowOptions options = ParseWindowOptions(c.arguments);
        EXPECT_EQ(options.TraceFile, c.file);
        EXPECT_EQ(options.Fault, c.fault);
        EXPECT_EQ(options.Help, c.help);
        EXPECT_EQ(options.Version, c.version);
    }
}

} // namespace
