#pragma once

#include "ctl/Arguments.h"
#include "ctl/Configuration.h"
#include "ctl/ExitStatus.h"
#include "host/Notice.h"

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>

class PortDirectory;

// The ports, one a line: COMn, description, device path, separated by tabs.
ExitStatus ListPorts(PortDirectory &ports, std::ostream &out);

// read, set or send on the device at the request's port, through the same
// protocol routines as the window. Results go to out, messages to err. The
// port is held from the start to the end (no other program gets it, nor
// another run of this one: PortUnavailable at once). The device is always
// sent back to working mode once it has entered setting mode, also when it
// answered the setting-mode command without "setting", and once the command
// went out when interruptions is signalled (ctl/Interruptions.h); the run
// then ends with 128 and the signal's number. Returns the exit status.
// With several ports (or --json for set and send) each device is worked on
// at once on a thread of its own, and out gets one line per device.
int RunDeviceCommand(const Request &request, PortDirectory &ports, WaitHandle interruptions, std::ostream &out,
                     std::ostream &err);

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
    std::optional<Configuration> found; // as the device gave it when connected
    std::optional<Configuration> left;  // set: as read back, or as written without the read-back
    std::string message;          // why it failed; send: what the device answered
    std::chrono::steady_clock::time_point started, connected, finished;
    // When the setting-mode command that the device accepted went out: the
    // station's device began there, not when the port began offering.
    std::chrono::steady_clock::time_point lastOffer;
};

// What the files of the request hold, checked before anything is sent.
// False (BadInput) with the message on err.
bool CheckRequestFiles(const Request &request, Configuration &fromFile, std::ostream &err);

// The request's work on the device at portNumber. out: what read and send
// print, nothing when null; err gets the messages.
DeviceResult WorkOnDevice(const Request &request, int portNumber, const Configuration &fromFile, PortDirectory &ports,
                          const StopRequest &stop, std::ostream *out, std::ostream &err);
