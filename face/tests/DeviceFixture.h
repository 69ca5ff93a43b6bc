#pragma once

#include "host/ports/PortDirectory.h"
#include "host/Text.h"
#include "face/Face.h"
#include "protocol/Link.h"
#include "face/Messages.h"
#include "face/MemoryWindow.h"
#include "sim/Simulator.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

// The window's routines on the in-memory window, linked to a simulated device that
// answers at once (no connect window), over a real pty. Messages are recorded
// in window.Messages.
class DeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The lines the device received, without the open and close events.
    std::vector<Text> DeviceLines() const;
    // Waits until the device has received the given line.
    bool DeviceGot(const Text &line) const;
    // True when each received line came right after a close and a reopen.
    bool EachLineAfterReopen() const;
    std::string DescribeLog() const;
    // The eight channel boxes' selections, COM1 baud first.
    std::vector<int> Selections();
    // Connects; the device's log is empty afterwards.
    void Connect();
    // None of the four buttons is disabled.
    void ExpectButtonsUsable();
    void ExpectIdleDisconnected();
    void ExpectConnected();

    Simulator sim;
    PortDirectory ports;
    MemoryWindow window;
    Link link{ports};
    Face face{window.View(), link, ports};
};
