#pragma once

#include "ctl/Arguments.h"
#include "ctl/Configuration.h"
#include "host/Notice.h"

#include <ostream>
#include <string>
#include <vector>

class PortDirectory;
struct ComPortEntry;

// read, set or send on every port of the request at once, each device on its
// own connection and thread with its own wait: a device that fails holds up
// none of the others. out gets one line per device as it finishes
// (DeviceLine); an interruption cuts every device short, and each one in
// setting mode is still sent back to working mode. The exit status: 0 when
// every device is done, else the highest status of one that failed.
int RunOnEachPort(const Request &request, const Configuration &fromFile, PortDirectory &ports, WaitHandle interruptions,
                  std::ostream &out, std::ostream &err);

// The ports of --port all in a list: their numbers in list order, each
// once. A Bluetooth port is left out (opening one waits seconds for its
// remote device), its number put in leftOut.
std::vector<int> PortsOfAll(const std::vector<ComPortEntry> &list, std::vector<int> &leftOut);
// The ports of --port all present now; when told is given, what they leave
// out is said there.
std::vector<int> PresentPorts(PortDirectory &ports, std::ostream *told = nullptr);

// "COM3, COM4" for people; empty for no port.
std::string PortNames(const std::vector<int> &numbers);
