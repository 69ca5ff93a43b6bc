#pragma once

#include "ctl/Arguments.h"
#include "ctl/Configuration.h"
#include "ctl/ExitStatus.h"
#include "host/WaitHandle.h"

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

class PortDirectory;

// How the work on a device is told to stop: a handle that stays signalled,
// and what gives the signal's number then (0: not yet).
struct StopRequest
{
    WaitHandle handle = -1;
    std::function<int()> take;
    // A device that may be in setting mode (the command went out) is
    // finished, not cut short: the station leaves no device half configured.
    bool finishDeviceInHand = false;
};

// What became of one device.
struct DeviceResult
{
    int portNumber = 0;
    int status = Done;            // as the exit status; 128 + n when interrupted by signal n
    bool enteredSettingMode = false;
    bool refused = false;         // it answered the setting-mode command without "setting"
    bool portMissing = false;     // the port was not there
    std::string version;          // UTF-8, without the line end; empty when none came
    std::optional<ConfigRecord> found; // as the device gave it when connected
    std::optional<ConfigRecord> left;  // set: as read back, or as written without the read-back
    std::string message;          // why it failed; send: what the device answered
    std::chrono::steady_clock::time_point started, connected, finished;
    // When the setting-mode command that the device accepted went out: the
    // station's device began there, not when the port began offering.
    std::chrono::steady_clock::time_point lastOffer;
};

// The request's work on the device at portNumber. out: what read and send
// print, nothing when null; err gets the messages.
DeviceResult WorkOnDevice(const Request &request, int portNumber, const ConfigRecord &fromFile, PortDirectory &ports,
                          const StopRequest &stop, std::ostream *out, std::ostream &err);
