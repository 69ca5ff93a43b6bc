#include "host/ports/PortDirectory.h"
#include "host/ports/PortFolder.h"
#include "host/TextHelpers.h"

#include "FakeDeviceTree.h"
#include "TempPortFolder.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct Adapter
{
    UsbAttributes Usb;
    std::string Socket; // the physical path of its USB device
};

// What the sequences plug in.
const std::map<std::string, Adapter> &Adapters()
{
    static const std::map<std::string, Adapter> adapters = {
        {"A", {{.Product = "A", .SerialNumber = "A1"}, "usb1/1-1"}},
        {"A moved", {{.Product = "A", .SerialNumber = "A1"}, "usb2/2-3"}},
        {"A's clone", {{.Product = "A", .SerialNumber = "A1"}, "usb2/2-4"}}, // the same serial number
        {"other model", {{.ProductId = "7523", .Product = "O"}, "usb1/1-4"}}, // in N's socket
        {"B", {{.Product = "B", .SerialNumber = "B2"}, "usb1/1-2"}},
        {"C", {{.Product = "C", .SerialNumber = "C3"}, "usb1/1-3"}},
        {"N", {{.Product = "N"}, "usb1/1-4"}},             // no serial number
        {"N elsewhere", {{.Product = "N"}, "usb1/1-5"}},   // the same model in another socket
        {"Q port 0", {{.SerialNumber = "Q", .PortNumber = 0}, "usb1/1-6"}},
        {"Q port 1", {{.SerialNumber = "Q", .PortNumber = 1}, "usb1/1-6"}},
        {"Q interface 1", {{.SerialNumber = "Q", .Interface = "1.1"}, "usb1/1-6"}},
        {"M", {{.ProductId = "0057", .SerialNumber = "M5"}, "usb1/1-7"}}, // cdc-acm
    };
    return adapters;
}

std::string LastComponent(const std::string &path)
{
    return std::filesystem::path(path).filename().string();
}

int ParsedNumber(const Text &friendlyName)
{
    return TextToInt(TextBetween(friendlyName, "COM", ")"));
}

// A pseudo-terminal, held open for the life of the object.
class Pty
{
public:
    Pty() : m_master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slave = ptsname(m_master);
    }
    ~Pty()
    {
        if (m_master >= 0)
            close(m_master);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    // Empty when no pseudo-terminal could be had.
    const std::string &Slave() const { return m_slave; }

private:
    int m_master;
    std::string m_slave;
};

// A port folder and a device tree of its own, and the directory over them.
class PortDirectoryTest : public ::testing::Test
{
protected:
    void Plug(const std::string &adapter, const std::string &name)
    {
        const Adapter &plugged = Adapters().at(adapter);
        m_tree.AddUsbSerial(name, plugged.Usb, plugged.Socket, m_tree.Node(name));
    }

    std::vector<ComPortEntry> List()
    {
        std::vector<ComPortEntry> list;
        m_ports.EnumerateComPorts(list);
        return list;
    }

    // The list as "N=name", the name being the last component of DevicePath.
    std::string Listed()
    {
        std::string shown;
        for (const ComPortEntry &entry : List())
            shown += (shown.empty() ? "" : " ") + std::to_string(entry.PortNumber) + "=" + LastComponent(entry.DevicePath);
        return shown;
    }

    // What COM1..COMhighest open now, "-" for nothing.
    std::string Resolved(int highest)
    {
        std::string shown;
        for (int number = 1; number <= highest; ++number) {
            const std::optional<PortTarget> target = m_ports.Resolve(number);
            shown += (number > 1 ? " " : "") + std::to_string(number) + "=" + (target ? LastComponent(target->DevicePath) : "-");
        }
        return shown;
    }

    void Unlink(int portNumber)
    {
        ASSERT_EQ(unlink((PortFolder() + "/com" + std::to_string(portNumber)).c_str()), 0);
    }

    TempPortFolder m_folder;
    FakeDeviceTree m_tree;
    PortDirectory m_ports{m_tree.Paths()};
};

// One step of plugging and unplugging, and what the directory shows after it.
struct Step
{
    std::string Plug;     // the adapter plugged in as Name; empty: Name is unplugged
    std::string Name;
    const char *Listed;   // the list after the step; nullptr: no list is asked for
    const char *Resolved; // what COM1..COM3 open after the step; nullptr: not asked
};

struct Sequence
{
    const char *Title;
    std::vector<Step> Steps;
};

const Sequence Sequences[] = {
    {"UnpluggedAdaptersKeepTheirNumbers",
     {
         {"A", "ttyUSB0", "1=ttyUSB0", "1=ttyUSB0 2=- 3=-"},
         {"B", "ttyUSB1", "1=ttyUSB0 2=ttyUSB1", "1=ttyUSB0 2=ttyUSB1 3=-"},
         {"", "ttyUSB0", "2=ttyUSB1", "1=- 2=ttyUSB1 3=-"},
         // A new adapter gets the old one's kernel name but not its number.
         {"C", "ttyUSB0", "2=ttyUSB1 3=ttyUSB0", "1=- 2=ttyUSB1 3=ttyUSB0"},
         {"A", "ttyUSB2", "1=ttyUSB2 2=ttyUSB1 3=ttyUSB0", "1=ttyUSB2 2=ttyUSB1 3=ttyUSB0"},
     }},
    {"OpeningFindsADeviceUnderItsNewNameWithoutAList",
     {
         {"A", "ttyUSB0", "1=ttyUSB0", nullptr},
         {"", "ttyUSB0", nullptr, "1=- 2=- 3=-"},
         {"A", "ttyUSB1", nullptr, "1=ttyUSB1 2=- 3=-"},
         // A number not given yet is given as a list would give it.
         {"B", "ttyUSB0", nullptr, "1=ttyUSB1 2=ttyUSB0 3=-"},
         {"", "ttyUSB1", "2=ttyUSB0", "1=- 2=ttyUSB0 3=-"},
     }},
    {"AnAdapterIsKnownByItsSocketAndWhatItIs",
     {
         {"A", "ttyUSB0", nullptr, nullptr},
         {"N", "ttyUSB1", "1=ttyUSB0 2=ttyUSB1", nullptr},
         // A clone with A's serial number, in another socket, is another device.
         {"A's clone", "ttyUSB2", "1=ttyUSB0 2=ttyUSB1 3=ttyUSB2", nullptr},
         {"", "ttyUSB0", nullptr, nullptr},
         {"", "ttyUSB2", nullptr, nullptr},
         {"", "ttyUSB1", "", "1=- 2=- 3=-"},
         // Moved to another socket, an adapter is a new device too.
         {"A moved", "ttyUSB1", "4=ttyUSB1", "1=- 2=- 3=-"},
         // Another model in N's socket is not N.
         {"other model", "ttyUSB0", "4=ttyUSB1 5=ttyUSB0", nullptr},
         {"", "ttyUSB0", nullptr, nullptr},
         {"N", "ttyUSB2", "2=ttyUSB2 4=ttyUSB1", "1=- 2=ttyUSB2 3=-"},
         {"A", "ttyUSB0", "1=ttyUSB0 2=ttyUSB2 4=ttyUSB1", "1=ttyUSB0 2=ttyUSB2 3=-"},
     }},
    {"PortsOfOneAdapterKeepTheirOwnNumbers",
     {
         {"Q port 0", "ttyUSB0", nullptr, nullptr},
         {"Q port 1", "ttyUSB1", nullptr, nullptr},
         {"Q interface 1", "ttyUSB2", "1=ttyUSB0 2=ttyUSB1 3=ttyUSB2", nullptr},
         {"", "ttyUSB0", nullptr, nullptr},
         {"", "ttyUSB1", nullptr, nullptr},
         {"", "ttyUSB2", "", nullptr},
         {"Q interface 1", "ttyUSB0", nullptr, nullptr},
         {"Q port 0", "ttyUSB1", nullptr, nullptr},
         {"Q port 1", "ttyUSB2", "1=ttyUSB1 2=ttyUSB2 3=ttyUSB0", "1=ttyUSB1 2=ttyUSB2 3=ttyUSB0"},
     }},
    {"AcmDevicesAreKnownAgainToo",
     {
         {"M", "ttyACM0", nullptr, nullptr},
         {"A", "ttyUSB0", "1=ttyUSB0 2=ttyACM0", nullptr},
         {"", "ttyACM0", nullptr, nullptr},
         {"M", "ttyACM1", "1=ttyUSB0 2=ttyACM1", "1=ttyUSB0 2=ttyACM1 3=-"},
     }},
};

void PrintTo(const Sequence &sequence, std::ostream *out)
{
    *out << sequence.Title;
}

class PortSequenceTest : public PortDirectoryTest, public ::testing::WithParamInterface<Sequence>
{
};

} // namespace

TEST_P(PortSequenceTest, NumbersStayWithTheirDevices)
{
    int index = 0;
    for (const Step &step : GetParam().Steps) {
        SCOPED_TRACE("step " + std::to_string(++index) + ": " + (step.Plug.empty() ? "unplug " : "plug " + step.Plug + " as ") + step.Name);
        if (step.Plug.empty())
            m_tree.Remove(step.Name);
        else
            Plug(step.Plug, step.Name);
        if (step.Listed)
            EXPECT_EQ(Listed(), step.Listed);
        if (step.Resolved)
            EXPECT_EQ(Resolved(3), step.Resolved);
    }
}

INSTANTIATE_TEST_SUITE_P(Plugging, PortSequenceTest, ::testing::ValuesIn(Sequences),
                         [](const ::testing::TestParamInfo<Sequence> &info) { return std::string(info.param.Title); });

TEST_F(PortDirectoryTest, LinksFirstThenSerialDevicesInFamilyOrder)
{
    m_tree.AddPlatformSerial("ttyS2", 4);
    m_tree.AddPlatformSerial("ttyS1", 0); // a placeholder without hardware
    m_tree.AddPlatformSerial("ttyS10", 4);
    m_tree.AddVirtual("tty1");
    m_tree.AddVirtual("ptmx");
    Plug("B", "ttyUSB1");
    Plug("A", "ttyUSB0");
    Plug("M", "ttyACM0");
    m_tree.AddPlatformSerial("ttyAMA0", 3);
    Plug("C", "ttyUSB5");

    m_folder.Link(1, m_tree.Node("pts1"));
    m_folder.Link(3, m_tree.Paths().Dev + "/ttyUSB5"); // a device listed as its link only
    m_folder.Link(2, m_tree.Node("pts1") + "-gone");   // dangling: holds no number
    for (const char *ignored : {"com0", "com-1", "comx", "com01", "com", "COM4", "tty5", "com1.new"})
        std::filesystem::create_symlink(m_tree.Node("pts1"), PortFolder() + "/" + ignored);
    std::filesystem::copy_file(m_tree.Node("pts1"), PortFolder() + "/com9"); // not a link

    const std::vector<ComPortEntry> list = List();
    EXPECT_EQ(Listed(), "1=pts1 3=ttyUSB5 2=ttyS2 4=ttyS10 5=ttyUSB0 6=ttyUSB1 7=ttyACM0 8=ttyAMA0");
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0].FriendlyName, "Serial port " + m_tree.Node("pts1") + " (COM1)");
    EXPECT_EQ(list[1].FriendlyName, "C (COM3)");
    EXPECT_EQ(list[1].SerialNumber, "C3");
    EXPECT_EQ(list[2].FriendlyName, "Serial port ttyS2 (COM2)");
    EXPECT_EQ(list[2].DevicePath, m_tree.Paths().Dev + "/ttyS2");

    // The dangling link's target turns up, but ttyS2 holds its number now.
    m_tree.Node("pts1-gone");
    EXPECT_EQ(Listed(), "1=pts1 3=ttyUSB5 2=ttyS2 4=ttyS10 5=ttyUSB0 6=ttyUSB1 7=ttyACM0 8=ttyAMA0");
    EXPECT_EQ(Resolved(3), "1=pts1 2=ttyS2 3=ttyUSB5");
}

// What --port all may take: no console of the kernel; and what a station
// may offer setting mode on unasked: serial adapters and links only.
TEST_F(PortDirectoryTest, EachPortSaysWhetherItIsAnAdapterOrAConsole)
{
    m_tree.AddPlatformSerial("ttyS0", 4);
    m_tree.AddPlatformSerial("ttyS1", 4);
    Plug("A", "ttyUSB0");
    m_tree.SetConsoles("tty0 ttyS0");
    m_folder.Link(9, m_tree.Node("pts1"));
    const struct
    {
        const char *name;
        bool adapter;
        bool console;
    } expected[] = {{"pts1", true, false}, {"ttyS0", false, true}, {"ttyS1", false, false}, {"ttyUSB0", true, false}};
    const std::vector<ComPortEntry> list = List();
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_TRUE(list[i].DevicePath.ends_with(expected[i].name)) << list[i].DevicePath;
        EXPECT_EQ(list[i].Adapter, expected[i].adapter);
        EXPECT_EQ(list[i].Console, expected[i].console);
        EXPECT_TRUE(list[i].MayOpen);
    }
}

TEST_F(PortDirectoryTest, ALinkKeepsItsNumberWhateverItPointsToAndNeverTakesADevicesNumber)
{
    m_folder.Link(2, m_tree.Node("pts1"));
    Plug("A", "ttyUSB0");
    EXPECT_EQ(Listed(), "2=pts1 1=ttyUSB0");
    const std::optional<PortTarget> first = m_ports.Resolve(2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->DevicePath, m_tree.Node("pts1"));
    EXPECT_EQ(first->Device, 0u);

    // The simulator reconnecting on a new pty is still COM2.
    m_folder.Link(2, m_tree.Node("pts2"));
    EXPECT_EQ(Listed(), "2=pts2 1=ttyUSB0");
    const std::optional<PortTarget> second = m_ports.Resolve(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->DevicePath, m_tree.Node("pts2"));
    EXPECT_EQ(second->Identity, first->Identity);

    // While the link is gone its number stays its own.
    Unlink(2);
    EXPECT_EQ(Resolved(2), "1=ttyUSB0 2=-");
    Plug("B", "ttyUSB1");
    EXPECT_EQ(Listed(), "1=ttyUSB0 3=ttyUSB1");
    m_folder.Link(2, m_tree.Node("pts3"));
    EXPECT_EQ(Listed(), "2=pts3 1=ttyUSB0 3=ttyUSB1");

    // A link on a device's number is left out, present device or not.
    m_folder.Link(1, m_tree.Node("pts4"));
    EXPECT_EQ(Listed(), "2=pts3 1=ttyUSB0 3=ttyUSB1");
    EXPECT_EQ(Resolved(3), "1=ttyUSB0 2=pts3 3=ttyUSB1");
    m_tree.Remove("ttyUSB0");
    EXPECT_EQ(Listed(), "2=pts3 3=ttyUSB1");
    EXPECT_EQ(Resolved(3), "1=- 2=pts3 3=ttyUSB1");
}

TEST_F(PortDirectoryTest, ResolveGivesTheNodeTheDeviceNumberAndAnIdentityWithoutTheKernelName)
{
    m_tree.AddUsbSerial("ttyUSB0", Adapters().at("A").Usb, Adapters().at("A").Socket, "/dev/null");
    m_tree.AddUsbSerial("ttyUSB1", Adapters().at("N").Usb, Adapters().at("N").Socket, m_tree.Node("plain"));
    m_tree.AddPlatformSerial("ttyS0", 4);
    EXPECT_EQ(Listed(), "1=ttyS0 2=ttyUSB0 3=ttyUSB1");

    const std::optional<PortTarget> target = m_ports.Resolve(2);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->DevicePath, m_tree.Paths().Dev + "/ttyUSB0");
    EXPECT_EQ(target->Device, makedev(1, 3));
    EXPECT_EQ(m_ports.Resolve(2), target);
    for (int number : {2, 3}) {
        const std::optional<PortTarget> usb = m_ports.Resolve(number);
        ASSERT_TRUE(usb);
        EXPECT_EQ(usb->Identity.find("ttyUSB"), std::string::npos) << usb->Identity;
    }
    EXPECT_NE(m_ports.Resolve(1)->Identity, m_ports.Resolve(3)->Identity);
    for (int never : {0, -1, 4, 1000})
        EXPECT_EQ(m_ports.Resolve(never), std::nullopt) << never;
}

TEST_F(PortDirectoryTest, DescriptionsAndUsbTextsComeFromTheUsbDevice)
{
    struct Case
    {
        UsbAttributes Usb;
        Text FriendlyName;
        Text Manufacturer;
    };
    const Case cases[] = {
        {{.Product = "FT232R USB UART", .Manufacturer = "FTDI", .SerialNumber = "A50285BI"}, "FT232R USB UART (COM1)", "FTDI"},
        {{.SerialNumber = "S2"}, "Serial port ttyUSB1 (COM2)", ""},
        {{.Product = "\xB4\xAE\xBF\xDA  x\x01", .Manufacturer = "\xFF\xFE"}, "\xB4\xAE\xBF\xDA  x\x01 (COM3)", "\xFF\xFE"},
        {{.Product = "USB COM adapter"}, "USB Com adapter (COM4)", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        m_tree.AddUsbSerial("ttyUSB" + std::to_string(i), cases[i].Usb, "usb1/1-" + std::to_string(i + 1),
                            m_tree.Node("ttyUSB" + std::to_string(i)));
    const std::vector<ComPortEntry> list = List();
    ASSERT_EQ(list.size(), std::size(cases));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(cases[i].FriendlyName);
        EXPECT_EQ(list[i].FriendlyName, cases[i].FriendlyName);
        EXPECT_EQ(list[i].Manufacturer, cases[i].Usb.Manufacturer);
        EXPECT_EQ(list[i].SerialNumber, cases[i].Usb.SerialNumber);
    }
}

TEST_F(PortDirectoryTest, FriendlyNamesParseBackWhateverTheDescription)
{
    const std::vector<Text> descriptions = {
        "USB COM adapter", // a COM of its own
        "COMCOM",
        "\xB4\xAE\xBF\xDA (x)", // Chinese with parentheses
        "\xB4\xAE" "COM",       // COM right after a double-byte character
        "\x81",                 // a lone lead byte
        "COM9)",
    };
    for (size_t i = 0; i < descriptions.size(); ++i) {
        const std::string name = "ttyUSB" + std::to_string(i);
        m_tree.AddUsbSerial(name, {.Product = descriptions[i]}, "usb1/1-" + std::to_string(i + 1), m_tree.Node(name));
    }
    m_folder.Link(7, m_tree.Paths().Dev + "/ttyUSB0"); // a link named after its device
    const std::vector<ComPortEntry> list = List();
    ASSERT_EQ(list.size(), descriptions.size());
    for (const ComPortEntry &entry : list) {
        SCOPED_TRACE(entry.FriendlyName);
        const Text ending = " (COM" + std::to_string(entry.PortNumber) + ")";
        ASSERT_GE(entry.FriendlyName.size(), ending.size());
        EXPECT_EQ(entry.FriendlyName.substr(entry.FriendlyName.size() - ending.size()), ending);
        EXPECT_EQ(ParsedNumber(entry.FriendlyName), entry.PortNumber);
    }
    EXPECT_EQ(list[0].PortNumber, 7);
}

TEST_F(PortDirectoryTest, FolderFollowsRuntimeDirectory)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(PortFolder(), "/run/user/4242/tq5520/ports");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(PortFolder(), "/tmp/tq5520-" + std::to_string(getuid()) + "/ports");
    qputenv("XDG_RUNTIME_DIR", "relative/path"); // to be ignored
    EXPECT_EQ(PortFolder(), "/tmp/tq5520-" + std::to_string(getuid()) + "/ports");
    qputenv("XDG_RUNTIME_DIR", saved);
}

// The list of the window's thread and the opening of the port's own thread
// share the directory.
TEST_F(PortDirectoryTest, ListingAndOpeningFromTwoThreads)
{
    Plug("A", "ttyUSB0");
    Plug("B", "ttyUSB1");
    m_folder.Link(3, m_tree.Node("pts1"));
    std::thread lister([this] {
        for (int i = 0; i < 100; ++i)
            List();
    });
    std::string opened;
    for (int i = 0; i < 100 && opened.empty(); ++i) {
        const std::string now = Resolved(3);
        if (now != "1=ttyUSB0 2=ttyUSB1 3=pts1")
            opened = now;
    }
    lister.join();
    EXPECT_EQ(opened, "");
}

// The machine's own serial devices: each listed port opens what the list
// shows. The time of a scan is printed, not judged.
TEST(PortDirectorySystemTest, EveryListedPortResolvesToItsDevice)
{
    // A pseudo-terminal's link, so that a machine without serial hardware
    // checks something too.
    TempPortFolder folder;
    const Pty pty;
    ASSERT_FALSE(pty.Slave().empty());
    folder.Link(9, pty.Slave());
    PortDirectory ports;
    std::vector<ComPortEntry> list;
    const auto start = std::chrono::steady_clock::now();
    ports.EnumerateComPorts(list);
    const auto first = std::chrono::steady_clock::now();
    ports.EnumerateComPorts(list);
    const auto second = std::chrono::steady_clock::now();
    std::optional<PortTarget> target;
    if (!list.empty())
        target = ports.Resolve(list.front().PortNumber);
    const auto resolved = std::chrono::steady_clock::now();
    const auto micro = [](auto duration) { return long(std::chrono::duration_cast<std::chrono::microseconds>(duration).count()); };
    std::printf("%zu ports; first scan %ld us, second %ld us, one Resolve %ld us\n", list.size(), micro(first - start),
                micro(second - first), micro(resolved - second));

    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().PortNumber, 9);
    EXPECT_EQ(list.front().DevicePath, pty.Slave());
    for (const ComPortEntry &entry : list) {
        SCOPED_TRACE(entry.FriendlyName);
        EXPECT_EQ(ParsedNumber(entry.FriendlyName), entry.PortNumber);
        const std::optional<PortTarget> opened = ports.Resolve(entry.PortNumber);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->DevicePath, entry.DevicePath);
    }
}

// Where XDG_RUNTIME_DIR is unset the folder lies in /tmp, where another user
// can make it first. A folder that is not wholly the user's is not used at
// all: the list shows no link from it and no number opens one.
TEST(PortFolderTest, AFolderAnotherUserCouldHaveMadeOrCouldChangeIsNotUsed)
{
    using Verdict = PortFolderCheck::Verdict;
    const auto writable = [](const std::string &level) { chmod(level.c_str(), 0757); };
    const auto groupWritable = [](const std::string &level) { chmod(level.c_str(), 0770); };
    const auto linked = [](const std::string &level) {
        std::filesystem::rename(level, level + "-real");
        std::filesystem::create_directory_symlink(level + "-real", level);
    };
    const auto plainFile = [](const std::string &level) {
        std::filesystem::remove_all(level);
        std::ofstream(level) << "x";
    };
    const auto givenAway = [](const std::string &level) { ASSERT_EQ(chown(level.c_str(), 4242, 4242), 0); };
    const struct
    {
        const char *what;
        int level; // 0 $XDG_RUNTIME_DIR, 1 tq5520, 2 ports
        std::function<void(const std::string &)> spoil;
        const char *why;
        bool needsRoot;
    } cases[] = {
        {"ports writable by others", 2, writable, "may be written by other users", false},
        {"tq5520 writable by its group", 1, groupWritable, "may be written by other users", false},
        {"the runtime folder writable by others", 0, writable, "may be written by other users", false},
        {"tq5520 a link to a folder of the user's", 1, linked, "is a symbolic link", false},
        {"ports a link", 2, linked, "is a symbolic link", false},
        {"tq5520 a file", 1, plainFile, "is not a directory", false},
        {"ports another user's", 2, givenAway, "belongs to user 4242", true},
        {"tq5520 another user's", 1, givenAway, "belongs to user 4242", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue; // only root can give a folder away; the seam below checks the owner anyway
        TempPortFolder folder;
        FakeDeviceTree tree;
        PortDirectory ports(tree.Paths());
        folder.Link(4, tree.Node("pts4"));
        const std::string top = std::filesystem::path(PortFolder()).parent_path().parent_path().string();
        const std::string levels[] = {top, top + "/tq5520", top + "/tq5520/ports"};
        ASSERT_EQ(CheckPortFolder().Result, Verdict::Usable);
        ASSERT_EQ(PortLinkTarget(4), tree.Node("pts4"));
        // The user's own folder, but for a user of another id.
        const PortFolderCheck foreign = CheckPortFolder(geteuid() + 1);
        EXPECT_EQ(foreign.Result, Verdict::Refused);
        EXPECT_EQ(foreign.Why, top + " belongs to user " + std::to_string(geteuid()));

        c.spoil(levels[c.level]);
        const PortFolderCheck check = CheckPortFolder();
        EXPECT_EQ(check.Result, Verdict::Refused);
        EXPECT_EQ(check.Why, levels[c.level] + " " + c.why);
        EXPECT_TRUE(PresentPortLinks().empty());
        EXPECT_EQ(PortLinkTarget(4), "");
        std::vector<ComPortEntry> list;
        ports.EnumerateComPorts(list);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(ports.Resolve(4), std::nullopt);
    }

    // A folder that is not there is missing, not refused.
    TempPortFolder folder;
    std::filesystem::remove(PortFolder());
    EXPECT_EQ(CheckPortFolder().Result, Verdict::Missing);
}

// XDG_RUNTIME_DIR=/tmp/link/: the slash at the end must not make the link's
// check look at the folder behind it.
TEST(PortFolderTest, ARuntimeFolderThatIsALinkIsRefusedAlsoWithSlashesAtTheEnd)
{
    TempPortFolder folder;
    const std::string top = std::filesystem::path(PortFolder()).parent_path().parent_path().string();
    std::filesystem::rename(top, top + "-real");
    std::filesystem::create_directory_symlink(top + "-real", top);
    for (const char *end : {"", "/", "//"}) {
        SCOPED_TRACE(end);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(top + end));
        EXPECT_EQ(PortFolder(), top + "/tq5520/ports");
        const PortFolderCheck check = CheckPortFolder();
        EXPECT_EQ(check.Result, PortFolderCheck::Verdict::Refused);
        EXPECT_EQ(check.Why, top + " is a symbolic link");
    }
    std::filesystem::remove(top);
    std::filesystem::rename(top + "-real", top);
}

// A killed simulator leaves comN -> /dev/pts/5 behind; the next terminal
// opened gets pts/5. The link, older than that terminal, opens nothing.
TEST_F(PortDirectoryTest, ALeftoverLinkToAPseudoTerminalOpensNothing)
{
    const Pty terminal;
    ASSERT_FALSE(terminal.Slave().empty());
    m_folder.Link(5, terminal.Slave());
    EXPECT_EQ(Listed(), "5=" + LastComponent(terminal.Slave()));

    // The same link, made a minute before the terminal.
    struct stat made{};
    ASSERT_EQ(stat(terminal.Slave().c_str(), &made), 0);
    const timespec earlier[2] = {{made.st_ctim.tv_sec - 60, 0}, {made.st_ctim.tv_sec - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, PortLinkPath(5).c_str(), earlier, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(Listed(), "");
    EXPECT_EQ(m_ports.Resolve(5), std::nullopt);
    EXPECT_EQ(PortLinkTarget(5), "");

    // Made again after the terminal, as the simulator does after a hang-up.
    m_folder.Link(5, terminal.Slave());
    EXPECT_EQ(Listed(), "5=" + LastComponent(terminal.Slave()));
    ASSERT_TRUE(m_ports.Resolve(5));
    EXPECT_EQ(m_ports.Resolve(5)->DevicePath, terminal.Slave());
}

// A link made by hand to a kernel name: when that name goes to another
// adapter, the link's number opens nothing rather than the other adapter.
TEST_F(PortDirectoryTest, ALinkNeverLeadsToAnotherDeviceThanTheOneItWasGivenFor)
{
    m_tree.AddUsbSerial("ttyUSB0", Adapters().at("A").Usb, Adapters().at("A").Socket, "/dev/null");
    m_folder.Link(7, m_tree.Paths().Dev + "/ttyUSB0");
    EXPECT_EQ(Listed(), "7=null");
    ASSERT_TRUE(m_ports.Resolve(7));
    EXPECT_EQ(m_ports.Resolve(7)->Device, makedev(1, 3));

    m_tree.Remove("ttyUSB0");
    m_tree.AddUsbSerial("ttyUSB0", Adapters().at("B").Usb, Adapters().at("B").Socket, "/dev/zero");
    EXPECT_EQ(m_ports.Resolve(7), std::nullopt);
    EXPECT_EQ(Listed(), "1=ttyUSB0");

    // Back under the link's path, the adapter it was given for opens again.
    m_tree.Remove("ttyUSB0");
    m_tree.AddUsbSerial("ttyUSB0", Adapters().at("A").Usb, Adapters().at("A").Socket, "/dev/null");
    EXPECT_TRUE(m_ports.Resolve(7));
    EXPECT_EQ(Listed(), "7=null");
}
