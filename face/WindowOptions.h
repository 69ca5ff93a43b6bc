#pragma once

#include <string>
#include <vector>

// What the window is started with: tq5520 [--trace FILE] (also --trace=FILE),
// or --help or --version alone. Arguments it does not know are the
// toolkit's, and left alone.
struct WindowOptions
{
    std::string TraceFile; // UTF-8; empty: no trace
    std::string Fault;     // what was wrong with --trace, for the information box
    bool Help = false;     // --help or -h: the usage is shown, no window
    bool Version = false;  // --version: the version is shown, no window
};

// The arguments after the program's name, in UTF-8.
WindowOptions ParseWindowOptions(const std::vector<std::string> &arguments);

// What --help shows (lines ending in a line feed).
std::string WindowUsage();
// What --version shows, without a line feed.
std::string WindowVersion();
