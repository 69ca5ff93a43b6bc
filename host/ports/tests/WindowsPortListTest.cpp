// The port list as this Windows (Wine) gives it: the system's numbers, each
// opened through the device namespace.

#include "host/ports/PortDirectory.h"
#include "host/ports/WindowsPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

TEST(WindowsPortList, EveryPortIsListedWithItsOwnNumberAndPath)
{
    PortDirectory ports;
    std::vector<ComPortEntry> list;
    ports.EnumerateComPorts(list);
    for (const ComPortEntry &entry : list) {
        EXPECT_GT(entry.PortNumber, 0) << entry.FriendlyName;
        EXPECT_EQ(entry.DevicePath, ComPortPath(entry.PortNumber));
        const Text suffix = "(COM" + std::to_string(entry.PortNumber) + ")";
        EXPECT_EQ(entry.FriendlyName.substr(entry.FriendlyName.size() - std::min(entry.FriendlyName.size(), suffix.size())), suffix);
    }
    // A port mapped for the test run (scripts/wine-run --com) is among them.
    if (const char *mapped = std::getenv("TQ5520_MAPPED_COM")) {
        const int number = std::atoi(mapped);
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const ComPortEntry &e) { return e.PortNumber == number; }))
            << "COM" << number;
    }
    EXPECT_EQ(ports.Resolve(12)->DevicePath, "\\\\.\\COM12");
    EXPECT_FALSE(ports.Resolve(0).has_value());
}
