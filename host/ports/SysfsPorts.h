#pragma once

#include "host/Text.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Where the system's serial devices are looked for; tests point these at a fake tree.
struct SystemPaths
{
    std::string SysClassTty = "/sys/class/tty";
    std::string Dev = "/dev";
};

// A serial device as sysfs shows it.
struct SystemPort
{
    std::string Name;     // the kernel's name, ttyUSB0; the next device plugged in may get it
    std::string Identity; // the same whenever this device (or port of a multi-port one) comes back
    dev_t Device = 0;     // the "dev" attribute
    Text Description;     // the USB product string; empty when there is none
    Text Manufacturer;    // the USB manufacturer string; empty when there is none
    Text SerialNumber;    // the USB serial number; empty when there is none
    bool OnUsb = false;   // a serial adapter on USB
};

// Opening a port needs the identity and the device number only; the list
// needs the texts as well.
enum class PortDetail { Identity, Full };

// The serial devices present now, in no particular order: the tty entries
// with a device link that has a driver, except the serial core's
// placeholders (type 0).
std::vector<SystemPort> ListSystemPorts(const SystemPaths &paths, PortDetail detail);

// The tty entry of that name, if it is a serial device by the rule of
// ListSystemPorts.
std::optional<SystemPort> ReadSystemPort(const SystemPaths &paths, const std::string &name, PortDetail detail);

// The names of the ttys the kernel writes its messages to (its consoles).
std::vector<std::string> ConsoleNames(const SystemPaths &paths);
