#include "host/ports/SysfsPorts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// An attribute's bytes without the newline sysfs ends it with.
std::optional<std::string> ReadAttribute(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    if (n < 0)
        return std::nullopt;
    if (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    return bytes;
}

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

std::string Parent(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string LastComponent(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "major:minor" as a device number.
std::optional<dev_t> ParseDevice(const std::string &text)
{
    unsigned major = 0;
    unsigned minor = 0;
    const char *end = text.data() + text.size();
    auto [colon, error] = std::from_chars(text.data(), end, major);
    if (error != std::errc() || colon == end || *colon != ':')
        return std::nullopt;
    auto [last, minorError] = std::from_chars(colon + 1, end, minor);
    if (minorError != std::errc() || last != end)
        return std::nullopt;
    return makedev(major, minor);
}

// The USB device above a tty's device: the first ancestor with idVendor.
// Empty when the port sits on no USB device.
std::string UsbDeviceAbove(const std::string &device)
{
    for (std::string dir = device; dir.size() > 1 && LastComponent(dir) != "devices"; dir = Parent(dir)) {
        if (Exists(dir + "/idVendor"))
            return dir;
    }
    return {};
}

} // namespace

std::optional<SystemPort> ReadSystemPort(const SystemPaths &paths, const std::string &name, PortDetail detail)
{
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
        return std::nullopt;
    const std::string entry = paths.SysClassTty + "/" + name;

    // Virtual consoles and ptys have no device link; one readlink tells.
    char target[PATH_MAX];
    if (readlink((entry + "/device").c_str(), target, sizeof target) < 0)
        return std::nullopt;
    char resolved[PATH_MAX];
    if (!realpath((entry + "/device").c_str(), resolved))
        return std::nullopt;
    const std::string device = resolved;
    if (!Exists(device + "/driver") || ReadAttribute(entry + "/type") == "0")
        return std::nullopt;
    const std::optional<std::string> dev = ReadAttribute(entry + "/dev");
    const std::optional<dev_t> number = dev ? ParseDevice(*dev) : std::nullopt;
    if (!number)
        return std::nullopt;

    SystemPort port;
    port.Name = name;
    port.Device = *number;

    const std::string usb = UsbDeviceAbove(device);
    port.OnUsb = !usb.empty();
    if (!usb.empty())
        port.SerialNumber = ReadAttribute(usb + "/serial").value_or(Text());

    // A usb-serial port has a device of its own named after the tty; the
    // name goes, as the next adapter plugged in gets it. Its port_number
    // tells the ports of one interface apart (the name stands in only where
    // a driver gives none). Ports of a card that is not on
    // USB may share one device; their names stay with the card.
    const bool ownDevice = LastComponent(device) == name;
    const std::string where = ownDevice ? Parent(device) : device;
    std::string portWithin;
    if (ownDevice)
        portWithin = ReadAttribute(device + "/port_number").value_or(name);
    else if (usb.empty())
        portWithin = name;

    // Where it is plugged in, and for a USB device what it is: another
    // adapter in the same socket, or the same model's clone with the same
    // serial number in another, is another device.
    if (!usb.empty()) {
        port.Identity = "usb " + ReadAttribute(usb + "/idVendor").value_or("") + ":"
                        + ReadAttribute(usb + "/idProduct").value_or("")
                        + (port.SerialNumber.empty() ? std::string() : " serial " + port.SerialNumber) + " at " + where;
    } else {
        port.Identity = where;
    }
    if (!portWithin.empty())
        port.Identity += " port " + portWithin;

    if (detail == PortDetail::Full && !usb.empty()) {
        port.Description = ReadAttribute(usb + "/product").value_or(Text());
        port.Manufacturer = ReadAttribute(usb + "/manufacturer").value_or(Text());
    }
    return port;
}

std::vector<SystemPort> ListSystemPorts(const SystemPaths &paths, PortDetail detail)
{
    std::vector<SystemPort> ports;
    DIR *directory = opendir(paths.SysClassTty.c_str());
    if (!directory)
        return ports;
    while (const dirent *entry = readdir(directory)) {
        if (std::optional<SystemPort> port = ReadSystemPort(paths, entry->d_name, detail))
            ports.push_back(std::move(*port));
    }
    closedir(directory);
    return ports;
}

std::vector<std::string> ConsoleNames(const SystemPaths &paths)
{
    std::vector<std::string> names;
    const std::string active = ReadAttribute(paths.SysClassTty + "/console/active").value_or("");
    size_t start = 0;
    while (start < active.size()) {
        const size_t end = std::min(active.find(' ', start), active.size());
        if (end > start)
            names.push_back(active.substr(start, end - start));
        start = end + 1;
    }
    return names;
}
