#include "ctl/EachPort.h"
#include "host/PortDirectory.h"

#include <gtest/gtest.h>

// --port all: every port listed, each once, but a Bluetooth one, which is
// told instead.
TEST(AllPorts, LeaveOutBluetoothPorts)
{
    std::vector<ComPortEntry> list(6);
    const int numbers[] = {3, 5, 4, 3, 0, 9};
    for (size_t i = 0; i < list.size(); ++i)
        list[i].PortNumber = numbers[i];
    list[1].Bluetooth = true;
    list[5].Bluetooth = true;
    std::vector<int> leftOut;
    EXPECT_EQ(PortsOfAll(list, leftOut), (std::vector<int>{3, 4}));
    EXPECT_EQ(leftOut, (std::vector<int>{5, 9}));
}
