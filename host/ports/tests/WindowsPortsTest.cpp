// The Windows port list from what SetupAPI and the SERIALCOMM key say, given
// here instead of the system's.

#include "host/ports/WindowsPorts.h"

#include <gtest/gtest.h>

namespace {

struct Expected
{
    int32_t number;
    Text friendlyName;
    Text description;
};

void ExpectList(const std::vector<ComPortEntry> &list, const std::vector<Expected> &expected)
{
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].PortNumber, expected[i].number) << i;
        EXPECT_EQ(list[i].FriendlyName, expected[i].friendlyName) << i;
        EXPECT_EQ(list[i].Description, expected[i].description) << i;
        EXPECT_EQ(list[i].DevicePath, "\\\\.\\COM" + std::to_string(expected[i].number)) << i;
    }
}

} // namespace

// SetupAPI's order is kept (COM4 before COM2), its friendly names shown as
// they are; the ports only SERIALCOMM knows follow by number.
TEST(WindowsPorts, SetupApiFirstInItsOrderThenTheOtherSerialCommPorts)
{
    const std::vector<SetupApiPort> devices = {
        {"USB-SERIAL CH340 (COM4)", "COM4"},
        {"Communications Port (COM2)", "COM2"},
        {"\xB4\xAE\xBF\xDA (COM10)", "COM10"},
    };
    const std::vector<SerialCommPort> serialComm = {
        {"\\Device\\Serial1", "COM2"},
        {"\\Device\\VSerial9", "COM12"},
        {"\\Device\\USBSER000", "COM4"},
        {"\\Device\\Serial0", "COM7"},
        {"\\Device\\Serial10", "COM10"},
    };
    ExpectList(MergeComPorts(devices, serialComm), {
        {4, "USB-SERIAL CH340 (COM4)", "USB-SERIAL CH340"},
        {2, "Communications Port (COM2)", "Communications Port"},
        {10, "\xB4\xAE\xBF\xDA (COM10)", "\xB4\xAE\xBF\xDA"},
        {7, "Serial port Serial0 (COM7)", "Serial port Serial0"},
        {12, "Serial port VSerial9 (COM12)", "Serial port VSerial9"},
    });
}

// The number is the system's own: the device's PortName, whatever its
// friendly name says; without a PortName, the number the name ends in, read
// as the window reads it (a "COM" inside the description wins, giving 0).
TEST(WindowsPorts, TheNumberIsThePortNameOrElseReadFromTheFriendlyName)
{
    const std::vector<SetupApiPort> devices = {
        {"Bluetooth COM link (COM5)", "COM5"},
        {"Bluetooth COM link (COM6)", ""},
        {"Communications Port (COM1)", ""},
        {"No port name at all", ""},
    };
    const std::vector<ComPortEntry> list = MergeComPorts(devices, {});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].PortNumber, 5);
    EXPECT_EQ(list[1].PortNumber, 0);
    EXPECT_EQ(list[2].PortNumber, 1);
    EXPECT_EQ(list[3].PortNumber, 0);
    EXPECT_EQ(list[3].Description, "No port name at all");
}

// Under Wine SetupAPI lists nothing; the SERIALCOMM ports are the list. A
// value that names no COM port is left out.
TEST(WindowsPorts, WithoutSetupApiTheSerialCommPortsAreTheList)
{
    ExpectList(MergeComPorts({}, {{"COM7", "COM7"}, {"\\Device\\Parallel0", "LPT1"}, {"", "COM3"}}), {
        {3, "Serial port (COM3)", "Serial port"},
        {7, "Serial port COM7 (COM7)", "Serial port COM7"},
    });
    EXPECT_TRUE(MergeComPorts({}, {}).empty());
}

// Windows' Bluetooth serial ports are known by their enumerator, BTHENUM,
// whatever the friendly name says in the system's language; in SERIALCOMM
// by their device name.
TEST(WindowsPorts, BluetoothPortsAreMarked)
{
    const struct
    {
        SetupApiPort device;
        bool bluetooth;
    } devices[] = {
        {{"Standard Serial over Bluetooth link (COM5)", "COM5", "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&1D1A3C2B&0&000000000000_00000000"}, true},
        {{"\xC0\xB6\xD1\xC0 (COM6)", "COM6", "bthenum\\{00001101-0000-1000-8000-00805f9b34fb}\\8&2b"}, true},
        {{"USB-SERIAL CH340 (COM4)", "COM4", "USB\\VID_1A86&PID_7523\\5&2E0B6E5F&0&2"}, false},
        {{"Bluetooth adapter's own serial (COM8)", "COM8", "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000"}, false},
        {{"Communications Port (COM1)", "COM1", ""}, false},
    };
    std::vector<SetupApiPort> given;
    for (const auto &d : devices)
        given.push_back(d.device);
    const std::vector<ComPortEntry> list =
        MergeComPorts(given, {{"\\Device\\BthModem0", "COM9"}, {"\\Device\\Serial0", "COM2"}});
    ASSERT_EQ(list.size(), std::size(devices) + 2);
    for (size_t i = 0; i < std::size(devices); ++i)
        EXPECT_EQ(list[i].Bluetooth, devices[i].bluetooth) << devices[i].device.FriendlyName;
    EXPECT_FALSE(list[5].Bluetooth) << list[5].FriendlyName;
    EXPECT_TRUE(list[6].Bluetooth) << list[6].FriendlyName;
}
