#pragma once

#include <string>

// Why a port could not be opened, or was lost while open, as the operating
// system said it. The window shows its own fixed texts whatever the reason;
// tq5520ctl tells the reason.
enum class PortProblem {
    None,
    NoSuchPort,         // nothing by that name (or the number stands for nothing now)
    InUse,              // another program has it
    NoPermission,       // the user may not open it
    RemoteNotAnswering, // a Bluetooth port whose remote device is off or out of reach
    DriverFault,        // the driver reports a fault of its own
    NotConnected,       // its device is not connected
    NotASerialPort,     // what the name opens is no serial port
    SettingsRefused,    // the driver refuses the line settings
    Unplugged,          // lost while open: the device was removed
    HungUp,             // lost while open: the other side hung up
    Other,              // anything else: the system's error number tells
};

struct PortFailure
{
    PortProblem problem = PortProblem::None;
    int code = 0; // the system's error number (errno, or GetLastError()); 0 where none
    // What the claim on the port found, in words, where the reason alone does
    // not tell a person what to do: which lock file, which process holds it.
    std::string detail;
    bool operator==(const PortFailure &) const = default;
};

// The failure an open that the system refused with this error number
// stands for: errno on POSIX, GetLastError() on Windows.
PortFailure OpenFailureFor(int systemError);
// The same for a read that failed on an open port: the port is lost.
PortFailure LossFor(int systemError);
// The failure in words, for tq5520ctl's messages and the trace: the claim's
// own words where it has them, else the reason's ("it is in use by another
// program"). The windows show their own fixed texts instead.
std::string Describe(const PortFailure &failure);
