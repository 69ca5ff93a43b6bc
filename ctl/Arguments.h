#pragma once

#include "ctl/Configuration.h"
#include "host/Text.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class TraceWriter;

// What one run of tq5520ctl is asked to do.
struct Request
{
    enum class Kind
    {
        Help,
        Version,
        Ports,
        Read,
        Set,
        Send,
        Station,
    };
    Kind Command = Kind::Help;
    // The ports in the order given, each once; empty with AllPorts.
    std::vector<int> PortNumbers;
    // --port all: every port present when the run starts (for the station,
    // also those that appear while it runs).
    bool AllPorts = false;
    bool Json = false;
    std::string OutFile;
    // How long to keep offering the setting-mode command; none: offer it once.
    std::optional<std::chrono::milliseconds> Wait;
    std::string FromFile;
    std::string LogFile; // the station's record of every device
    bool Quiet = false;  // the station's board rings no bell
    ConfigurationChange Changes;
    bool Verify = true;
    Text Line; // the terminal line for send, in the device's code page
    // --trace: the line traced to this file ("-": the standard error).
    std::string TraceFile;
    // Where every link of the run is traced once the file is open; none
    // without --trace.
    TraceWriter *Trace = nullptr;

    // More than one device: each on its own connection, one line of result
    // per device.
    bool SeveralPorts() const { return AllPorts || PortNumbers.size() > 1; }
};

extern const char *const Usage;

// The command line without the program's name. False with a message that
// names the option or argument at fault.
bool ParseArguments(const std::vector<std::string> &arguments, Request &request, std::string &error);
