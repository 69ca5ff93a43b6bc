#pragma once

#include "ctl/Configuration.h"
#include "host/Text.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What one run of tq5520ctl is asked to do.
struct Request
{
    enum class Command
    {
        Help,
        Version,
        Ports,
        Read,
        Set,
        Send,
    };
    Command command = Command::Help;
    int portNumber = 0;
    bool json = false;
    std::string outFile;
    // How long to keep offering the setting-mode command; none: offer it once.
    std::optional<std::chrono::milliseconds> wait;
    std::string fromFile;
    ConfigurationChange changes;
    bool verify = true;
    Text line; // the terminal line for send, in the device's code page
};

extern const char *const Usage;

// The command line without the program's name. False with a message that
// names the option or argument at fault.
bool ParseArguments(const std::vector<std::string> &arguments, Request &request, std::string &error);
