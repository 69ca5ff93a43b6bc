#pragma once

#include "host/ports/PortDirectory.h"
#include "host/ports/SysfsPorts.h"
#include "host/Text.h"

#include <QTemporaryDir>

#include <map>
#include <string>

// The USB device a fake serial port sits under. An empty text leaves its
// attribute file out, as a device without that string descriptor does.
struct UsbAttributes
{
    std::string VendorId = "0403";
    std::string ProductId = "6001";
    Text Product;
    Text Manufacturer;
    Text SerialNumber;
    std::string Interface = "1.0"; // configuration.interface of the port's interface
    int PortNumber = 0;            // the port within the interface (usb-serial ports)
};

// A temporary folder laid out like /sys/class/tty and /dev, gone with the
// object; a PortDirectory built on Paths() sees only what the tree holds.
//
// USB ports are laid out as the kernel does: under the USB device at
// <tree>/sys/devices/<physicalPath>, its interface "<last component>:<Interface>",
// and for usb-serial names (ttyUSB0) a port device of the tty's name with
// port_number; ttyACM names have their tty under the interface itself.
// Identities follow: a port with a serial number is the same wherever it is
// plugged in; one without is the same as whatever is plugged in at the same
// physical path and interface.
class FakeDeviceTree
{
public:
    FakeDeviceTree();
    FakeDeviceTree(const FakeDeviceTree &) = delete;
    FakeDeviceTree &operator=(const FakeDeviceTree &) = delete;

    // The tree's /sys/class/tty and /dev.
    SystemPaths Paths() const;

    // The canonical path of a plain file <tree>/nodes/<name>, made if missing:
    // something for device nodes and port-folder links to point at.
    std::string Node(const std::string &name);

    // A USB serial port: sysfs entry <name> whose device sits under a USB
    // device with the given attributes at the given physical path (e.g.
    // "usb1/1-2"). Dev/<name> is a symlink to nodeTarget (a pty slave in
    // end-to-end tests, any existing file in unit tests) and the "dev"
    // attribute is nodeTarget's st_rdev as major:minor (0:0 for a plain file).
    void AddUsbSerial(const std::string &name, const UsbAttributes &usb, const std::string &physicalPath,
                      const std::string &nodeTarget);

    // A ttyS-like port on the serial core; type 0 is a placeholder without
    // hardware. Dev/<name> is a plain file.
    void AddPlatformSerial(const std::string &name, int type);

    // A tty1-like entry without a device link.
    void AddVirtual(const std::string &name);

    // The kernel's consoles, as console/active names them ("tty0 ttyS0").
    void SetConsoles(const std::string &names);

    // Unplug: the sysfs entry, its device and the /dev node go.
    void Remove(const std::string &name);

private:
    // The tty's own folder <device>/tty/<name>, its class entry and its /dev node.
    void AddTty(const std::string &name, const std::string &device, const std::string &dev,
                const std::string &nodeTarget);

    QTemporaryDir m_temporary;
    std::string m_root;
    std::map<std::string, std::string> m_removedWith; // tty name -> the folder that goes with it
};
