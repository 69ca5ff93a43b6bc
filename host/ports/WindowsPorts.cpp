/*
 * Builds the Windows COM port list from two sources: SetupAPI devices first, in their given order,
 * then the SERIALCOMM ports whose number is not yet listed, sorted by number. A set of numbers
 * shared by both passes keeps a SERIALCOMM port out when its number is already taken. Each entry's
 * path comes from ComPortPath, and its Bluetooth flag comes from a prefix of the instance ID or
 * device name.
 */
#include "host/ports/WindowsPorts.h"

#include "host/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// N of "COMN", 0 for anything else.
int32_t PortNameNumber(const Text &portName)
{
    // Only "COM" followed by digits alone passes, so "COM12" gives 12, while "COM", "COM1a" and
    // "com3" give 0.
    if (portName.size() < 4 || portName.compare(0, 3, "COM") != 0 ||
        portName.find_first_not_of("0123456789", 3) != Text::npos)
        return 0;
    return TextToInt(portName.substr(3));
}

// The friendly name less the " (COMN)" it ends in.
Text DescriptionOf(const Text &friendlyName)
{
    // The last " (COM" is taken, so "A (COMX) (COM4)" gives "A (COMX)".
    const size_t open = friendlyName.rfind(" (COM");
    if (open == Text::npos || friendlyName.back() != ')')
        return friendlyName;
    return friendlyName.substr(0, open);
}

bool StartsWithNoCase(const Text &text, const char *start)
{
    // Only text is upper-cased, so start must be written in capitals.
    for (size_t i = 0; start[i] != '\0'; ++i) {
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    }
    return true;
}

} // namespace

std::string ComPortPath(int portNumber)
{
    return "\\\\.\\COM" + std::to_string(portNumber);
}

std::vector<ComPortEntry> MergeComPorts(const std::vector<SetupApiPort> &devices,
                                        const std::vector<SerialCommPort> &serialComm)
{
    std::vector<ComPortEntry> list;
    std::set<int32_t> listed;
    for (const SetupApiPort &device : devices) {
        ComPortEntry entry;
        entry.FriendlyName = device.FriendlyName;
        entry.Description = DescriptionOf(device.FriendlyName);
        entry.PortNumber = PortNameNumber(device.PortName);
        // A device with no PortName takes its number from its friendly name.
        if (entry.PortNumber == 0)
            entry.PortNumber = TextToInt(TextBetween(device.FriendlyName, "COM", ")"));
        entry.DevicePath = ComPortPath(entry.PortNumber);
        entry.Bluetooth = StartsWithNoCase(device.InstanceId, "BTHENUM\\");
        listed.insert(entry.PortNumber);
        list.push_back(std::move(entry));
    }

    std::vector<std::pair<int32_t, const SerialCommPort *>> others;
    for (const SerialCommPort &port : serialComm) {
        const int32_t number = PortNameNumber(port.PortName);
        // insert reports false for a number already held, so repeats are dropped.
        if (number > 0 && listed.insert(number).second)
            others.emplace_back(number, &port);
    }
    std::sort(others.begin(), others.end());
    for (const auto &[number, port] : others) {
        ComPortEntry entry;
        // Only the part after the last backslash is kept, so \Device\Serial0 on COM3 becomes
        // "Serial port Serial0 (COM3)".
        const size_t slash = port->DeviceName.rfind('\\');
        const Text device = slash == Text::npos ? port->DeviceName : port->DeviceName.substr(slash + 1);
        entry.Description = device.empty() ? Text("Serial port") : "Serial port " + device;
        entry.FriendlyName = entry.Description + " (" + port->PortName + ")";
        entry.PortNumber = number;
        entry.DevicePath = ComPortPath(number);
        entry.Bluetooth = StartsWithNoCase(device, "BTHMODEM");
        list.push_back(std::move(entry));
    }
    return list;
}
