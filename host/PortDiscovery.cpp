/*
 * Builds the list of COM-style serial ports on POSIX from two sources: the symbolic links comN in
 * a per-user port folder, and the devices Qt SerialPort reports. NumberComPorts gives each link
 * its own number. It gives the devices that no link resolves to the lowest numbers no link holds,
 * in a fixed family order. Links and devices are compared by canonical path, so a link and the
 * device it points to count as one port. MakeEntry builds the shown name and reads the number back
 * out of it, and DevicePathForPort tries the link before falling back to a full enumeration.
 */
#include "host/PortDiscovery.h"

#include "host/Gbk.h"
#include "host/TextHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include <unistd.h>

namespace {

// N of a link name comN: decimal digits without a leading zero, at least 1.
// 0 for any other name.
int LinkNumber(const QString &name)
{
    if (!name.startsWith(QLatin1String("com")))
        return 0;
    const QString digits = name.mid(3);
    // A leading zero rejects names such as com01 and com0, so each number has one spelling.
    if (digits.isEmpty() || digits.front() == QLatin1Char('0'))
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    // toInt fails on a number too large for int, and such a name then counts as no link.
    return ok ? number : 0;
}

// ttyS first, then ttyUSB, then ttyACM, each by number; the rest by name.
std::tuple<int, long long, std::string> DeviceOrder(const std::string &name)
{
    static const std::vector<std::string> families = {"ttyS", "ttyUSB", "ttyACM"};
    for (size_t rank = 0; rank < families.size(); ++rank) {
        const std::string &family = families[rank];
        // The name must be longer than the family prefix, so at least one digit follows it.
        if (name.size() <= family.size() || name.compare(0, family.size(), family) != 0)
            continue;
        const std::string digits = name.substr(family.size());
        // At most nine digits keep stoll within range; a name such as ttyUSB1a drops to the last
        // rank.
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Tuples compare rank, then number, then name: ttyUSB2 (1, 2) sorts before ttyUSB10 (1,
        // 10), and both sort after ttyS5 (0, 5).
        return {int(rank), std::stoll(digits), name};
    }
    return {int(families.size()), 0, name};
}

std::string Canonical(const std::string &path)
{
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    // canonicalFilePath is empty when the path does not exist, and the path is then kept as given.
    return canonical.isEmpty() ? path : canonical.toStdString();
}

// A name as Windows gives it, "<description> (COMN)". A "COM" inside the
// description would be taken for the port name, so it is spelt otherwise.
ComPortEntry MakeEntry(const Text &description, int number, const std::string &devicePath)
{
    Text shown;
    size_t i = 0;
    while (i < description.size()) {
        // Matching steps by whole characters, so a "COM" that starts at a trail byte is never
        // rewritten.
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
    ComPortEntry entry;
    // A description "USB COM bridge" with number 3 gives "USB Com bridge (COM3)". The only "COM"
    // left is the one added here, so the number read back is 3.
    entry.FriendlyName = shown + " (COM" + std::to_string(number) + ")";
    entry.PortNumber = TextToInt(TextBetween(entry.FriendlyName, "COM", ")"));
    entry.DevicePath = devicePath;
    return entry;
}

Text DescribeDevice(const Text &description, const std::string &name)
{
    // A device Qt lists without a description is shown by its name, such as Serial port ttyUSB0.
    return description.empty() ? "Serial port " + name : description;
}

} // namespace

std::string PortFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime.toStdString() + "/tq5520/ports";
    return "/tmp/tq5520-" + std::to_string(getuid()) + "/ports";
}

std::vector<SerialDevice> SystemSerialDevices()
{
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        devices.push_back({info.portName().toStdString(), info.systemLocation().toStdString(),
                           QStringToGbk(info.description())});
    }
    return devices;
}

void NumberComPorts(const std::vector<SerialDevice> &devices, std::vector<ComPortEntry> &list)
{
    list.clear();

    // The links, by number; a link whose target is missing holds no number.
    std::map<int, std::string> links;
    // A missing folder gives no links, and every device is then numbered from 1.
    const QDir folder(QString::fromStdString(PortFolder()));
    for (const QFileInfo &link : folder.entryInfoList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const int number = LinkNumber(link.fileName());
        // An entry that is not a symbolic link, or whose target is missing, holds no number, so
        // that number may go to an unlinked device.
        if (number < 1 || !link.isSymLink() || !link.exists())
            continue;
        // The map keeps the links in ascending number, which is the order they are listed in.
        links[number] = link.canonicalFilePath().toStdString();
    }

    std::set<std::string> linked;
    for (const auto &[number, path] : links)
        linked.insert(path);

    for (const auto &[number, path] : links) {
        Text description;
        // When several devices resolve to the link's target, the last one with a description wins.
        for (const SerialDevice &device : devices) {
            if (Canonical(device.DevicePath) == path && !device.Description.empty())
                description = device.Description;
        }
        if (description.empty())
            description = "Serial port " + (path.rfind("/dev/", 0) == 0 ? path.substr(5) : path);
        list.push_back(MakeEntry(description, number, path));
    }

    std::vector<SerialDevice> rest;
    for (const SerialDevice &device : devices) {
        if (!linked.count(Canonical(device.DevicePath)))
            rest.push_back(device);
    }
    // The sort is stable, so devices with equal keys keep the order Qt gave them.
    std::stable_sort(rest.begin(), rest.end(), [](const SerialDevice &a, const SerialDevice &b) {
        return DeviceOrder(a.Name) < DeviceOrder(b.Name);
    });

    int next = 1;
    for (const SerialDevice &device : rest) {
        // Numbers held by links are skipped: with links com1 and com3 and two unlinked devices,
        // those devices get COM2 and COM4.
        while (links.count(next))
            ++next;
        list.push_back(MakeEntry(DescribeDevice(device.Description, device.Name), next, Canonical(device.DevicePath)));
        ++next;
    }
}

void EnumerateComPorts(std::vector<ComPortEntry> &list)
{
    NumberComPorts(SystemSerialDevices(), list);
}

std::optional<std::string> DevicePathForPort(int portNumber)
{
    // A link comN holds its number whatever else is present, so the system's
    // devices (a slow scan) are asked only for a number without a link.
    const QFileInfo link(QString::fromStdString(PortFolder() + "/com" + std::to_string(portNumber)));
    // A number below 1 never has a link and goes straight to enumeration.
    if (portNumber >= 1 && link.isSymLink() && link.exists())
        return link.canonicalFilePath().toStdString();
    std::vector<ComPortEntry> list;
    EnumerateComPorts(list);
    for (const ComPortEntry &entry : list) {
        if (entry.PortNumber == portNumber)
            return entry.DevicePath;
    }
    return std::nullopt;
}
