/*
 * Builds a fake sysfs and /dev tree inside a temporary folder, so port-finding code can be tested
 * against it without real hardware. The constructor makes the class/tty and dev roots and the
 * driver folders that "driver" links point at. Each Add method writes a device's attribute files
 * and then calls AddTty, which links the tty's folder into class/tty and its node into /dev.
 * m_removedWith records, for each tty name, the folder that Remove deletes along with the class
 * entry and the /dev link.
 */
#include "FakeDeviceTree.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// Creates the parent folders and replaces any earlier content, so writing the same attribute twice
// overwrites it. The value ends in a newline.
void WriteAttribute(const std::string &path, const std::string &value)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << value << '\n';
}

// An attribute the device may lack: no file when the value is empty.
void WriteOptional(const std::string &path, const std::string &value)
{
    if (value.empty())
        fs::remove(path);
    else
        WriteAttribute(path, value);
}

// The old link is removed first because create_symlink throws when the link path exists, so adding
// a port of the same name again replaces its links.
void Link(const std::string &target, const std::string &link)
{
    fs::create_directories(fs::path(link).parent_path());
    fs::remove(link);
    fs::create_symlink(target, link);
}

std::string LastComponent(const std::string &path)
{
    return fs::path(path).filename().string();
}

} // namespace

FakeDeviceTree::FakeDeviceTree()
{
    if (!m_temporary.isValid())
        throw std::runtime_error("no temporary folder for the device tree");
    // Canonical resolves any symlinks in the temporary location, so every path built from m_root
    // has no symlinked component above the tree.
    m_root = fs::canonical(m_temporary.path().toStdString()).string();
    fs::create_directories(m_root + "/sys/class/tty");
    fs::create_directories(m_root + "/dev");
    // These folders exist before any port is added, so each "driver" link points at an existing
    // folder.
    for (const char *driver : {"bus/usb/drivers/cdc_acm", "bus/usb/drivers/ftdi_sio", "bus/usb-serial/drivers/ftdi_sio",
                               "bus/pnp/drivers/serial", "bus/platform/drivers/serial8250"})
        fs::create_directories(m_root + "/sys/" + driver);
}

SystemPaths FakeDeviceTree::Paths() const
{
    return SystemPaths{m_root + "/sys/class/tty", m_root + "/dev"};
}

// A node that already exists is kept as it is, not truncated, so repeated calls for the same name
// return the same file.
std::string FakeDeviceTree::Node(const std::string &name)
{
    const std::string path = m_root + "/nodes/" + name;
    if (!fs::exists(path)) {
        fs::create_directories(m_root + "/nodes");
        std::ofstream(path, std::ios::binary);
    }
    return path;
}

void FakeDeviceTree::AddUsbSerial(const std::string &name, const UsbAttributes &usb, const std::string &physicalPath,
                                  const std::string &nodeTarget)
{
    const std::string usbDevice = m_root + "/sys/devices/" + physicalPath;
    WriteAttribute(usbDevice + "/idVendor", usb.VendorId);
    WriteAttribute(usbDevice + "/idProduct", usb.ProductId);
    WriteOptional(usbDevice + "/product", usb.Product);
    WriteOptional(usbDevice + "/manufacturer", usb.Manufacturer);
    WriteOptional(usbDevice + "/serial", usb.SerialNumber);

    // For physicalPath "usb1/1-2" and Interface "1.0" this is <tree>/sys/devices/usb1/1-2/1-2:1.0.
    const std::string usbInterface = usbDevice + "/" + LastComponent(physicalPath) + ":" + usb.Interface;
    std::string device;
    // This is a prefix test. A ttyACM name gets its tty directly under the interface with the
    // cdc_acm driver. Any other name gets a port device of its own name under the interface, with
    // ftdi_sio linked at both levels and a port_number attribute.
    if (name.rfind("ttyACM", 0) == 0) {
        device = usbInterface;
        Link(m_root + "/sys/bus/usb/drivers/cdc_acm", usbInterface + "/driver");
    } else {
        device = usbInterface + "/" + name;
        Link(m_root + "/sys/bus/usb/drivers/ftdi_sio", usbInterface + "/driver");
        Link(m_root + "/sys/bus/usb-serial/drivers/ftdi_sio", device + "/driver");
        WriteAttribute(device + "/port_number", std::to_string(usb.PortNumber));
    }

    // Only a character device supplies major:minor. A plain file, or a target that stat cannot
    // reach, leaves "0:0".
    struct stat info{};
    std::string dev = "0:0";
    if (stat(nodeTarget.c_str(), &info) == 0 && S_ISCHR(info.st_mode))
        dev = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    AddTty(name, device, dev, nodeTarget);
    // Remove deletes only this folder, which for ttyACM is the interface itself. The USB device
    // folder and its attribute files stay behind.
    m_removedWith[name] = device;
}

void FakeDeviceTree::AddPlatformSerial(const std::string &name, int type)
{
    // Placeholders share the platform device; a real port has one of its own.
    const bool placeholder = type == 0;
    // A placeholder (type 0) uses the shared platform/serial8250 folder. Any other type gets
    // pnp0/port-<name>.
    const std::string device = m_root + (placeholder ? "/sys/devices/platform/serial8250" : "/sys/devices/pnp0/port-" + name);
    Link(m_root + (placeholder ? "/sys/bus/platform/drivers/serial8250" : "/sys/bus/pnp/drivers/serial"), device + "/driver");
    // Every platform port reports the same "4:64" dev value, and its /dev link points at a plain
    // file from Node.
    AddTty(name, device, "4:64", Node(name));
    WriteAttribute(device + "/tty/" + name + "/type", std::to_string(type));
    // For a placeholder only its own tty folder goes on Remove, since the platform folder is
    // shared with other placeholders. A real port takes its whole device folder.
    m_removedWith[name] = placeholder ? device + "/tty/" + name : device;
}

void FakeDeviceTree::AddVirtual(const std::string &name)
{
    // The class entry links straight to this folder, and no device link is made. The dev value is
    // fixed at "4:1".
    const std::string tty = m_root + "/sys/devices/virtual/tty/" + name;
    WriteAttribute(tty + "/dev", "4:1");
    Link(tty, m_root + "/sys/class/tty/" + name);
    Link(Node(name), m_root + "/dev/" + name);
    m_removedWith[name] = tty;
}

void FakeDeviceTree::SetConsoles(const std::string &names)
{
    // Calling this again replaces the whole list of names.
    WriteAttribute(m_root + "/sys/devices/virtual/tty/console/active", names);
    Link(m_root + "/sys/devices/virtual/tty/console", m_root + "/sys/class/tty/console");
}

void FakeDeviceTree::Remove(const std::string &name)
{
    // fs::remove deletes the symlinks themselves, not their targets. An unknown name finds nothing
    // to delete and leaves the map unchanged.
    fs::remove(m_root + "/sys/class/tty/" + name);
    fs::remove(m_root + "/dev/" + name);
    const auto owned = m_removedWith.find(name);
    if (owned != m_removedWith.end()) {
        fs::remove_all(owned->second);
        m_removedWith.erase(owned);
    }
}

void FakeDeviceTree::AddTty(const std::string &name, const std::string &device, const std::string &dev,
                            const std::string &nodeTarget)
{
    // The "../.." link placed in <device>/tty/<name> resolves back to <device>.
    const std::string tty = device + "/tty/" + name;
    WriteAttribute(tty + "/dev", dev);
    Link("../..", tty + "/device");
    Link(tty, m_root + "/sys/class/tty/" + name);
    Link(nodeTarget, m_root + "/dev/" + name);
}
