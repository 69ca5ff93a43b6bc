#include "host/ports/PortDirectory.h"

#include "host/ports/PortFolder.h"
#include "host/ports/SysfsPorts.h"
#include "host/TextHelpers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ttyS first, then ttyUSB, then ttyACM, each by number; the rest by name.
std::tuple<int, long long, std::string> FamilyOrder(const std::string &name)
{
    static const std::vector<std::string> families = {"ttyS", "ttyUSB", "ttyACM"};
    for (size_t rank = 0; rank < families.size(); ++rank) {
        const std::string &family = families[rank];
        if (name.size() <= family.size() || name.compare(0, family.size(), family) != 0)
            continue;
        const std::string digits = name.substr(family.size());
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        return {int(rank), std::stoll(digits), name};
    }
    return {int(families.size()), 0, name};
}

std::string Canonical(const std::string &path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

dev_t CharacterDevice(const std::string &path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) ? info.st_rdev : 0;
}

// The description as a port's name shows it: a "COM" inside it would be
// taken for the port's name, so it is spelt "Com".
Text ShownDescription(const Text &description)
{
    Text shown;
    size_t i = 0;
    while (i < description.size()) {
        if (description.compare(i, 3, "COM") == 0) {
            shown += "Com";
            i += 3;
        } else {
            // A double-byte character is copied whole.
            const size_t length = static_cast<unsigned char>(description[i]) >= 0x80 ? 2 : 1;
            shown += description.substr(i, length);
            i += length;
        }
    }
    return shown;
}

ComPortEntry MakeEntry(const Text &description, int number, const std::string &devicePath)
{
    ComPortEntry entry;
    entry.Description = ShownDescription(description);
    entry.FriendlyName = entry.Description + " (COM" + std::to_string(number) + ")";
    entry.PortNumber = TextToInt(TextBetween(entry.FriendlyName, "COM", ")"));
    entry.DevicePath = devicePath;
    return entry;
}

std::string LinkIdentity(int number)
{
    return "link com" + std::to_string(number);
}

} // namespace

struct PortDirectory::Numbering
{
    // What holds a number.
    struct Holder
    {
        std::string Identity; // "link comN", or the device's identity
        bool IsLink = false;
        std::string Name;     // the device's kernel name when last seen
        std::string Behind;   // a link: the identity of the device behind it when it got its number; empty for a pty
    };

    explicit Numbering(SystemPaths paths) : m_paths(std::move(paths)) {}

    std::optional<PortTarget> Resolve(int portNumber);
    std::vector<ComPortEntry> Scan();
    // The identity of the serial device with that device number; empty when
    // none of the system's serial devices has it (a pseudo-terminal).
    static std::string IdentityOf(dev_t device, const std::vector<SystemPort> &devices);
    int NumberFor(const std::string &identity, const std::string &name);
    std::string NodePath(const std::string &name) const;

    const SystemPaths m_paths;
    std::mutex m_mutex;
    std::map<int, Holder> m_holders;            // by number
    std::map<std::string, int> m_deviceNumbers; // by device identity
};

PortDirectory::PortDirectory() : PortDirectory(SystemPaths{}) {}

PortDirectory::PortDirectory(const SystemPaths &paths) : m_numbering(std::make_unique<Numbering>(paths)) {}

PortDirectory::~PortDirectory() = default;

void PortDirectory::EnumerateComPorts(std::vector<ComPortEntry> &list)
{
    const std::lock_guard lock(m_numbering->m_mutex);
    list = m_numbering->Scan();
}

std::optional<PortTarget> PortDirectory::Resolve(int portNumber)
{
    return m_numbering->Resolve(portNumber);
}

std::optional<PortTarget> PortDirectory::Numbering::Resolve(int portNumber)
{
    if (portNumber < 1)
        return std::nullopt;
    const std::lock_guard lock(m_mutex);
    auto held = m_holders.find(portNumber);
    if (held == m_holders.end()) {
        Scan();
        held = m_holders.find(portNumber);
        if (held == m_holders.end())
            return std::nullopt;
    }
    Holder &holder = held->second;

    if (holder.IsLink) {
        // A link names a path; the device at that path must still be the one
        // that was there when the link got its number (a kernel name such as
        // ttyUSB0 goes to the next adapter plugged in).
        const std::string target = PortLinkTarget(portNumber);
        if (target.empty())
            return std::nullopt;
        const dev_t device = CharacterDevice(target);
        if (IdentityOf(device, ListSystemPorts(m_paths, PortDetail::Identity)) != holder.Behind)
            return std::nullopt;
        return PortTarget{target, holder.Identity, device};
    }

    // Where the device was last seen first; a device plugged back may have
    // another name.
    std::optional<SystemPort> port = ReadSystemPort(m_paths, holder.Name, PortDetail::Identity);
    if (!port || port->Identity != holder.Identity) {
        port.reset();
        for (SystemPort &present : ListSystemPorts(m_paths, PortDetail::Identity)) {
            if (present.Identity == holder.Identity) {
                port = std::move(present);
                break;
            }
        }
        if (!port)
            return std::nullopt;
        holder.Name = port->Name;
    }
    return PortTarget{NodePath(port->Name), holder.Identity, port->Device};
}

std::vector<ComPortEntry> PortDirectory::Numbering::Scan()
{
    // What a listed link points to, and the device behind it if one is present.
    struct Link
    {
        std::string Target;
        dev_t Device = 0;
        const SystemPort *Port = nullptr;
    };

    std::vector<SystemPort> devices = ListSystemPorts(m_paths, PortDetail::Full);
    std::sort(devices.begin(), devices.end(),
              [](const SystemPort &a, const SystemPort &b) { return FamilyOrder(a.Name) < FamilyOrder(b.Name); });

    // A link keeps its own number unless a device holds it: a link made
    // later must not turn COMN into another device. Nor may a link whose
    // path now leads to another device than when it got its number.
    std::map<int, Link> links;
    for (const auto &[number, target] : PresentPortLinks()) {
        const dev_t device = CharacterDevice(target);
        const std::string behind = IdentityOf(device, devices);
        const auto held = m_holders.try_emplace(number, Holder{LinkIdentity(number), true, {}, behind}).first;
        if (held->second.IsLink && held->second.Behind == behind)
            links[number] = Link{target, device};
    }

    std::vector<std::pair<int, const SystemPort *>> listed;
    std::set<std::string> seen;
    for (const SystemPort &device : devices) {
        // Two devices that cannot be told apart would share a number.
        if (!seen.insert(device.Identity).second)
            continue;
        // A device a link points to is listed as the link only.
        bool linked = false;
        if (!links.empty()) {
            const std::string canonical = Canonical(NodePath(device.Name));
            for (auto &[number, link] : links) {
                if (link.Target == canonical || (device.Device != 0 && link.Device == device.Device)) {
                    if (!link.Port)
                        link.Port = &device;
                    linked = true;
                }
            }
        }
        if (linked) {
            const auto known = m_deviceNumbers.find(device.Identity);
            if (known != m_deviceNumbers.end())
                m_holders[known->second].Name = device.Name;
            continue;
        }
        listed.emplace_back(NumberFor(device.Identity, device.Name), &device);
    }
    std::sort(listed.begin(), listed.end());

    const std::vector<std::string> consoles = ConsoleNames(m_paths);
    const auto isConsole = [&consoles](const SystemPort *port) {
        return port != nullptr && std::find(consoles.begin(), consoles.end(), port->Name) != consoles.end();
    };
    std::vector<ComPortEntry> list;
    for (const auto &[number, link] : links) {
        Text description = link.Port ? link.Port->Description : Text();
        if (description.empty()) {
            const std::string dev = m_paths.Dev + "/";
            const bool inDev = link.Target.compare(0, dev.size(), dev) == 0;
            description = "Serial port " + (inDev ? link.Target.substr(dev.size()) : link.Target);
        }
        ComPortEntry entry = MakeEntry(description, number, link.Target);
        if (link.Port) {
            entry.Manufacturer = link.Port->Manufacturer;
            entry.SerialNumber = link.Port->SerialNumber;
        }
        entry.Console = isConsole(link.Port);
        list.push_back(std::move(entry));
    }
    for (const auto &[number, device] : listed) {
        const Text description = device->Description.empty() ? "Serial port " + device->Name : device->Description;
        ComPortEntry entry = MakeEntry(description, number, NodePath(device->Name));
        entry.Manufacturer = device->Manufacturer;
        entry.SerialNumber = device->SerialNumber;
        entry.Adapter = device->OnUsb;
        entry.Console = isConsole(device);
        list.push_back(std::move(entry));
    }
    for (ComPortEntry &entry : list)
        entry.MayOpen = faccessat(AT_FDCWD, entry.DevicePath.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
    return list;
}

std::string PortDirectory::Numbering::IdentityOf(dev_t device, const std::vector<SystemPort> &devices)
{
    if (device == 0)
        return {};
    for (const SystemPort &port : devices) {
        if (port.Device == device)
            return port.Identity;
    }
    return {};
}

int PortDirectory::Numbering::NumberFor(const std::string &identity, const std::string &name)
{
    const auto known = m_deviceNumbers.find(identity);
    if (known != m_deviceNumbers.end()) {
        m_holders[known->second].Name = name;
        return known->second;
    }
    // Numbers of absent devices and links stay theirs.
    int number = 1;
    while (m_holders.count(number))
        ++number;
    m_holders[number] = Holder{identity, false, name};
    m_deviceNumbers[identity] = number;
    return number;
}

std::string PortDirectory::Numbering::NodePath(const std::string &name) const
{
    return m_paths.Dev + "/" + name;
}
