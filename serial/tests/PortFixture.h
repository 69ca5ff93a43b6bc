#pragma once

#include "host/ports/PortDirectory.h"
#include "serial/SerialPortUnit.h"
#include "TempPortFolder.h"
#include "TestPty.h"

#include <gtest/gtest.h>

#include <vector>

// The port unit for the other side of a pty linked as COM<devicePort>, in a
// port folder of its own, and what the unit hands out: each byte as it comes
// and each reply once the line has gone silent after it.
class PortFixture : public ::testing::Test
{
protected:
    explicit PortFixture(int devicePort) : devicePort(devicePort), device(devicePort) {}

    void SetUp() override
    {
        ASSERT_TRUE(device.Ready());
        port.DataReceived.Add([this](int byte) {
            received.push_back(char(byte));
            ++events;
        });
        port.LineSilent.Add([this] {
            replies.push_back(received.substr(repliesEnd));
            repliesEnd = received.size();
        });
        port.SetPortNumber(devicePort);
    }

    const int devicePort;
    TempPortFolder folder;
    TestPty device;
    PortDirectory ports;
    SerialPortUnit port{ports};
    Text received;
    size_t events = 0;          // data events, one a byte
    std::vector<Text> replies;  // what each reply brought
    size_t repliesEnd = 0;
};
