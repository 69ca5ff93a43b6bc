/*
 * Turns a PortFailure into a reason for people. A non-empty detail wins. Otherwise each problem
 * has a fixed sentence, and only Other adds the system's error code.
 */
#include "serial/PortFailure.h"

std::string Describe(const PortFailure &failure)
{
    // A claim's own words name the lock file and its holder.
    if (!failure.detail.empty())
        return failure.detail;
    switch (failure.problem) {
    case PortProblem::NoSuchPort: return "there is no such port";
    case PortProblem::InUse: return "it is in use by another program";
    case PortProblem::NoPermission: return "permission denied (serial ports belong to the group dialout)";
    case PortProblem::RemoteNotAnswering:
        return "it is a Bluetooth port whose device does not answer (switched off, or out of reach)";
    case PortProblem::DriverFault: return "its driver reports a fault (unplug the adapter and plug it in again)";
    case PortProblem::NotConnected: return "its device is not connected";
    case PortProblem::NotASerialPort: return "it is no serial port";
    case PortProblem::SettingsRefused: return "its driver refuses 9600 baud, 8 data bits, no parity, one stop bit";
    case PortProblem::Unplugged: return "the adapter was unplugged";
    case PortProblem::HungUp: return "the line was hung up (the adapter was unplugged, or the other side closed)";
    // Example: code 5 gives "the system refused it with error 5".
    case PortProblem::Other: return "the system refused it with error " + std::to_string(failure.code);
    case PortProblem::None: break;
    }
    // Reached for None, and for any value none of the cases name.
    return "there is no such port, or it is in use by another program";
}
