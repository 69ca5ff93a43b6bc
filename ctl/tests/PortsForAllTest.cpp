// What --port all stands for: never a console of the kernel; and for a
// station, which offers setting mode on and on unasked, serial adapters and
// port-folder links only.

#include "ctl/EachPort.h"
#include "FakeDeviceTree.h"
#include "host/ports/PortDirectory.h"
#include "TempPortFolder.h"

#include <gtest/gtest.h>

TEST(PortsForAll, LeavesOutTheConsolesAndForAStationWhatIsNoAdapter)
{
    FakeDeviceTree tree;
    tree.AddPlatformSerial("ttyS0", 4);
    tree.AddPlatformSerial("ttyS1", 4);
    tree.AddUsbSerial("ttyUSB0", {.Product = "A", .SerialNumber = "A1"}, "usb1/1-1", tree.Node("ttyUSB0"));
    tree.SetConsoles("tty0 ttyS0");
    TempPortFolder folder;
    folder.Link(9, tree.Node("pts9"));
    PortDirectory ports(tree.Paths());

    // Without a station only the console listed by SetConsoles is left out: ttyS0, which is COM1.
    // For a station, ttyS1 (COM2) is also left out as a built-in port. That leaves the USB adapter
    // at COM3 and the port-folder link at COM9, in the order PortsForAll returns them.
    const struct
    {
        bool station;
        std::vector<int> taken;
        std::map<int, std::string> why;
    } cases[] = {
        {false, {9, 2, 3}, {{1, "it is the system's console"}}},
        {true, {9, 3}, {{1, "it is the system's console"}, {2, "it is built into the machine, not a serial adapter"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.station ? "station" : "read, set, send");
        std::map<int, std::string> leftOut;
        // leftOut receives one message per port that is dropped, keyed by COM number.
        EXPECT_EQ(PortsForAll(ports, c.station, &leftOut), c.taken);
        ASSERT_EQ(leftOut.size(), c.why.size());
        for (const auto &[number, why] : c.why) {
            const std::string said = leftOut[number];
            // Each message starts with the COM name and the device path under the fake tree's
            // device folder.
            EXPECT_TRUE(said.starts_with("COM" + std::to_string(number) + " (" + tree.Paths().Dev + "/ttyS")) << said;
            EXPECT_NE(said.find("is left out: " + why), std::string::npos) << said;
        }
    }
}
