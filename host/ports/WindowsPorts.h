#pragma once

#include "host/ports/PortDirectory.h"
#include "host/Text.h"

#include <vector>

// A present device of the COM-port interface class, as SetupAPI gives it.
struct SetupApiPort
{
    Text FriendlyName; // "<description> (COMN)"
    Text PortName;     // the device's PortName, "COMN"; empty when it has none
    Text InstanceId;   // the device's instance ID, "BTHENUM\{...}..." for Bluetooth's
};

// A value of HARDWARE\DEVICEMAP\SERIALCOMM: every port the system has, also
// those of drivers that register no device interface (virtual ports, Wine).
struct SerialCommPort
{
    Text DeviceName; // the value's name, such as \Device\Serial0
    Text PortName;   // its data, "COMN"
};

// The port list on Windows: SetupAPI's ports in its order, with their
// friendly names, then the SERIALCOMM ports it does not list, by number.
// The numbers are the system's own: the PortName, or where a device has
// none the number its friendly name ends in. A port of Windows' Bluetooth
// serial driver is marked so (its device comes from the BTHENUM enumerator;
// its SERIALCOMM name is \Device\BthModemN).
std::vector<ComPortEntry> MergeComPorts(const std::vector<SetupApiPort> &devices,
                                        const std::vector<SerialCommPort> &serialComm);

// The path that opens COMN: the device namespace, which numbers above 9 need.
std::string ComPortPath(int portNumber);
