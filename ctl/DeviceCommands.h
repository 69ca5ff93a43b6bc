#pragma once

#include "ctl/Arguments.h"
#include "ctl/ExitStatus.h"
#include "host/Notice.h"

#include <ostream>

class PortDirectory;

// The ports, one a line: COMn, description, device path, separated by tabs.
ExitStatus ListPorts(PortDirectory &ports, std::ostream &out);

// read, set or send on the device at the request's port, through the same
// protocol routines as the window. Results go to out, messages to err. The
// device is always sent back to working mode once it has entered setting
// mode, also when interruptions is signalled (ctl/Interruptions.h); the
// run then ends with 128 and the signal's number. Returns the exit status.
int RunDeviceCommand(const Request &request, PortDirectory &ports, WaitHandle interruptions, std::ostream &out,
                     std::ostream &err);
