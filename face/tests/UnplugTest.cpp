#include "host/ports/PortDirectory.h"
#include "protocol/Commands.h"
#include "face/Operations.h"
#include "protocol/Link.h"
#include "face/Face.h"
#include "face/MemoryWindow.h"
#include "face/Messages.h"
#include "face/Clamp.h"
#include "sim/Simulator.h"
#include "FakeDeviceTree.h"

#include <gtest/gtest.h>

namespace {

bool AnyLine(const Simulator &sim)
{
    const std::vector<SimEvent> log = sim.Log();
    return std::any_of(log.begin(), log.end(), [](const SimEvent &e) { return e.kind == SimEvent::Kind::Line; });
}

// Two simulated adapters in a device tree of the test's own, each reached
// only through the tree: their port-folder links are taken away.
class Unplug : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (Simulator *sim : {&first, &second}) {
            sim->SetConnectWindow(false);
            sim->SetPaced(false);
            ASSERT_TRUE(sim->Start()) << sim->Error();
            sim->RemoveLink();
        }
    }

    void Plug(const Text &serial, const Simulator &sim)
    {
        UsbAttributes usb;
        usb.Product = "USB Serial";
        usb.SerialNumber = serial;
        tree.AddUsbSerial("ttyUSB0", usb, "usb1/1-1", sim.SlavePath());
    }

    Simulator first;
    Simulator second;
    FakeDeviceTree tree;
    PortDirectory ports{tree.Paths()};
    MemoryWindow window;
    Link link{ports};
    Face face{window.View(), link, ports};
};

} // namespace

// The adapter is unplugged and another one is plugged in under the same
// kernel name, in the same socket: the next READ fails rather than reach it.
TEST_F(Unplug, AnotherDeviceUnderTheSameNameIsNeverReached)
{
    Plug("A", first);
    std::vector<ComPortEntry> list;
    ports.EnumerateComPorts(list);
    ASSERT_EQ(list.size(), 1u);
    link.SerialPort.SetPortNumber(list[0].PortNumber);
    ToggleConnection(face);
    ASSERT_EQ(link.LinkOpen, 1);

    tree.Remove("ttyUSB0");
    Plug("B", second);
    OnReadClicked(face);

    EXPECT_EQ(window.Messages, (std::vector<Text>{ReopenFailedMessage, NoReplyMessage}));
    EXPECT_EQ(link.LinkOpen, 0);
    EXPECT_FALSE(link.SerialPort.IsOpen());
    EXPECT_FALSE(AnyLine(second));

    // The new adapter has a number of its own, and answers under it.
    ports.EnumerateComPorts(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].PortNumber, link.SerialPort.PortNumber());
    link.SerialPort.SetPortNumber(list[0].PortNumber);
    window.Messages.clear();
    ToggleConnection(face);
    EXPECT_EQ(link.LinkOpen, 1);
    EXPECT_TRUE(window.Messages.empty());
    EXPECT_TRUE(AnyLine(second));
}

// Plugged in again, the first adapter is reached under its old number.
TEST_F(Unplug, TheSameDeviceBackKeepsItsNumber)
{
    Plug("A", first);
    std::vector<ComPortEntry> list;
    ports.EnumerateComPorts(list);
    ASSERT_EQ(list.size(), 1u);
    const int number = list[0].PortNumber;
    link.SerialPort.SetPortNumber(number);
    ToggleConnection(face);
    ASSERT_EQ(link.LinkOpen, 1);

    tree.Remove("ttyUSB0");
    ports.EnumerateComPorts(list);
    EXPECT_TRUE(list.empty());
    Plug("A", first);
    first.ClearLog();
    OnReadClicked(face);

    EXPECT_TRUE(window.Messages.empty());
    EXPECT_EQ(link.LinkOpen, 1);
    EXPECT_EQ(first.Lines(), std::vector<Text>{ReadConfigCommand});
}
