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

class LinkListener;
class PortDirectory;

// How the work on a device is told to stop: a handle that stays signalled,
// and what gives the signal's number then (0: not yet).
struct StopRequest
{
    WaitHandle Handle = -1;
    std::function<int()> Take;
    // A device that may be in setting mode (the command went out) is
    // finished, not cut short: the station leaves no device half configured.
    bool FinishDeviceInHand = false;
};

// What became of one device.
struct DeviceResult
{
    int PortNumber = 0;
    int Status = Done;            // as the exit status; 128 + n when interrupted by signal n
    bool EnteredSettingMode = false;
    bool Refused = false;         // it answered the setting-mode command without "setting"
    bool PortMissing = false;     // the port was not there
    std::string Version;          // UTF-8, without the line end; empty when none came
    std::optional<ConfigRecord> Found; // as the device gave it when connected
    std::optional<ConfigRecord> Left;  // set: as read back, or as written without the read-back
    std::string Message;          // why it failed; send: what the device answered
    std::chrono::steady_clock::time_point Started, Connected, Finished;
    // When the setting-mode command that the device accepted went out: the
    // station's device began there, not when the port began offering.
    std::chrono::steady_clock::time_point LastOffer;
};

// The request's work on the device at portNumber. out: what read and send
// print, nothing when null; err gets the messages. watch, when given, is
// told what happens on the device's link.
DeviceResult WorkOnDevice(const Request &request, int portNumber, const ConfigRecord &fromFile, PortDirectory &ports,
                          const StopRequest &stop, std::ostream *out, std::ostream &err, LinkListener *watch = nullptr);
