#pragma once

#include "host/Text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Where a POSIX system's serial devices are looked for (host/ports/SysfsPorts.h).
struct SystemPaths;

struct ComPortEntry
{
    Text FriendlyName;      // "<description> (COMN)", e.g. "FT232R USB UART (COM3)"
    Text Description;       // the description as FriendlyName shows it, e.g. "FT232R USB UART"
    int32_t PortNumber = 0; // parsed back from FriendlyName
    std::string DevicePath; // what opening COMN opens: /dev/ttyUSB0, or a port-folder link's target
    Text Manufacturer;      // USB manufacturer string, empty when unknown
    Text SerialNumber;      // USB serial number, empty when unknown
    // A serial adapter (on USB) or a port-folder link: something plugged in
    // or named for the purpose, not a port built into the machine.
    bool Adapter = true;
    // The kernel writes its messages to it (POSIX: /sys/class/tty/console/active).
    bool Console = false;
    // The user may open it for reading and writing.
    bool MayOpen = true;
    // A serial port over a Bluetooth link (Windows): opening one waits for
    // its remote device, seconds when that is off, so --port all leaves it out.
    bool Bluetooth = false;
};

// The device that COMN stands for right now.
struct PortTarget
{
    std::string DevicePath; // the path to open
    std::string Identity;   // what the number is bound to for the run
    dev_t Device = 0;       // the device number sysfs gives ("dev" attribute); 0 for a link
    bool operator==(const PortTarget &) const = default;
};

// The COM numbers of one run of the tool. A number once given stays with its
// device (or port-folder link) until the object goes, and is never given to
// anything else, so that COMN never opens another device than the one the
// user chose. Safe to use from several threads.
//
// The port folder's links comN come first and keep their N, unless a device
// already holds N. Devices get, in the order ttyS, ttyUSB, ttyACM (each by
// number), then the rest by name, the lowest number nothing holds. A device
// is known again by its identity (USB serial number, or where it is plugged
// in), never by its kernel name.
//
// On Windows the numbers are the system's own, and COMN opens \\.\COMN
// (PortDirectoryWin32.cpp; the list in host/ports/WindowsPorts.h).
class PortDirectory
{
public:
    PortDirectory();
    // POSIX: the serial devices looked for under paths; tests give a fake tree.
    explicit PortDirectory(const SystemPaths &paths);
    ~PortDirectory();
    PortDirectory(const PortDirectory &) = delete;
    PortDirectory &operator=(const PortDirectory &) = delete;

    // The ports present now, in list order (links first by number, then
    // devices by number), each numbered.
    void EnumerateComPorts(std::vector<ComPortEntry> &list);

    // What COMN opens now: the link's target, or the present device that
    // holds N. nullopt when N is held by nothing present (unplugged, or never
    // given). A number not given yet is given first, as a list would.
    std::optional<PortTarget> Resolve(int portNumber);

private:
    // What the platform keeps from one list to the next: on POSIX the
    // numbers given so far.
    struct Numbering;
    std::unique_ptr<Numbering> m_numbering;
};
