#pragma once

#include "ctl/Arguments.h"
#include "ctl/Configuration.h"
#include "ctl/ExitStatus.h"
#include "host/WaitHandle.h"

#include <ostream>

class PortDirectory;

// The ports, one a line: COMn, description, device path, separated by tabs.
ExitStatus ListPorts(PortDirectory &ports, std::ostream &out);

// read, set or send on the device at the request's port, through the engine
// (DeviceWork.h), or the station. Results go to out, messages to err. The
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

// What the files of the request hold, checked before anything is sent.
// False (BadInput) with the message on err.
bool CheckRequestFiles(const Request &request, ConfigRecord &fromFile, std::ostream &err);
