#pragma once

#include "ctl/Arguments.h"
#include "ctl/Configuration.h"
#include "host/WaitHandle.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

class PortDirectory;
struct ComPortEntry;

// read, set or send on every port of the request at once, each device on its
// own connection and thread with its own wait: a device that fails holds up
// none of the others. out gets one line per device as it finishes
// (DeviceLine); an interruption cuts every device short, and each one in
// setting mode is still sent back to working mode. A port for which no
// thread can be made fails alone. The exit status: 0 when every device is
// done, else the highest status of one that failed.
int RunOnEachPort(const Request &request, const ConfigRecord &fromFile, PortDirectory &ports, WaitHandle interruptions,
                  std::ostream &out, std::ostream &err);

// The ports that all stands for in a list, in list order, each once: every
// port present but the kernel's consoles, those the user may not open and,
// on Windows, Bluetooth ports (opening one waits seconds for its remote
// device); for a station (adaptersOnly), which offers setting mode on and on
// unasked, only serial adapters and port-folder links. Each port left out,
// with why, goes to leftOut.
std::vector<int> PortsOfAll(const std::vector<ComPortEntry> &list, bool adaptersOnly,
                            std::map<int, std::string> *leftOut = nullptr);
// The same for the ports present now.
std::vector<int> PortsForAll(PortDirectory &ports, bool adaptersOnly, std::map<int, std::string> *leftOut = nullptr);

// "COM3, COM4" for people; empty for no port.
std::string PortNames(const std::vector<int> &numbers);
