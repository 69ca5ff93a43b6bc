#include "ctl/EachPort.h"
#include "host/ports/PortDirectory.h"

#include <gtest/gtest.h>

// --port all: every port listed, each once, but a Bluetooth one, whose
// opening waits seconds for its remote device: that one is told instead.
TEST(AllPorts, LeaveOutBluetoothPorts)
{
    std::vector<ComPortEntry> list(6);
    const int numbers[] = {3, 5, 4, 3, 0, 9};
    for (size_t i = 0; i < list.size(); ++i)
        list[i].PortNumber = numbers[i];
    list[1].Bluetooth = true;
    list[5].Bluetooth = true;
    std::map<int, std::string> leftOut;
    EXPECT_EQ(PortsOfAll(list, false, &leftOut), (std::vector<int>{3, 4}));
    ASSERT_EQ(leftOut.size(), 2U);
    for (const int number : {5, 9})
        EXPECT_NE(leftOut[number].find("is left out: it is a Bluetooth port"), std::string::npos) << leftOut[number];
}
