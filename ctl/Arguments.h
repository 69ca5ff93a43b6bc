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
        Station,
    };
    Command command = Command::Help;
    // The ports in the order given, each once; empty with allPorts.
    std::vector<int> portNumbers;
    // --port all: every port present when the run starts (for the station,
    // also those that appear while it runs).
    bool allPorts = false;
    bool json = false;
    std::string outFile;
    // How long to keep offering the setting-mode command; none: offer it once.
    std::optional<std::chrono::milliseconds> wait;
    std::string fromFile;
    std::string logFile; // the station's record of every device
    ConfigurationChange changes;
    bool verify = true;
    Text line; // the terminal line for send, in the device's code page

    // More than one device: each on its own connection, one line of result
    // per device.
    bool SeveralPorts() const { return allPorts || portNumbers.size() > 1; }
};

extern const char *const Usage;

// The command line without the program's name. False with a message that
// names the option or argument at fault.
bool ParseArguments(const std::vector<std::string> &arguments, Request &request, std::string &error);
