/*
 * Implements the shared fixture of the end-to-end tests. SetUp starts a simulator that answers at
 * once and routes information boxes into `messages`. It then builds the window and application
 * state in the same order the program uses. TearDown undoes that work in reverse. The helpers poll
 * the Qt event loop, read back the simulator's log and check the buttons, so each test can drive
 * the window and judge what happened.
 */
#include "DeviceFixture.h"

#include "host/Delay.h"
#include "serial/Framer.h"
#include "app/InfoBox.h"
#include "serial/SerialPortUnit.h"
#include "app/Startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <thread>

void DeviceFixture::SetUp()
{
    // No connect window, so the device answers from its first byte.
    sim.SetConnectWindow(false);
    // Far above the system's own ports, so that no real port takes the
    // number over when the simulator's link goes.
    ASSERT_TRUE(sim.Start(40)) << sim.Error();
    // No box is ever shown: each text is recorded instead.
    SetInfoBoxAnswerer([this](const Text &text) { messages.push_back(text); });
    // The receive buffer is allocated before wiring and window creation, which may already use it.
    AllocRxBuffer(state);
    WireMainWindow(state, window);
    OnMainWindowCreated(state, window);
    // Window creation must have picked the simulator's port, or every test would talk to the wrong
    // device.
    ASSERT_EQ(window.SerialPort->PortNumber(), sim.PortNumber());
}

void DeviceFixture::TearDown()
{
    // Stops the watch thread before closing the port and freeing the buffer it may read into.
    StopWatchThread(state);
    window.SerialPort->Close();
    SetInfoBoxAnswerer(nullptr);
    FreeRxBuffer(state);
}

// Runs `done` before each check of the clock, so a condition that already holds returns true even
// with a zero timeout. Each round handles events for up to 5 ms and then sleeps 2 ms.
bool DeviceFixture::WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<Text> DeviceFixture::DeviceLines() const
{
    return sim.Lines();
}

// A line passes only if an Opened came after a Closed since the previous line. For example:
// opened, line passes; closed, opened, line passes; line, line fails at the second line.
bool DeviceFixture::EachLineAfterReopen() const
{
    const std::vector<SimEvent> log = sim.Log();
    // The port starts closed; the open of Connect and the close right after
    // it are too close together to be seen apart.
    bool closed = true;
    bool reopened = false;
    for (const SimEvent &event : log) {
        switch (event.kind) {
        case SimEvent::Kind::Closed:
            closed = true;
            reopened = false;
            break;
        case SimEvent::Kind::Opened:
            reopened = closed;
            break;
        case SimEvent::Kind::Line:
            if (!reopened)
                return false;
            // A line uses up the reopen, so the next line needs a fresh close and open.
            closed = reopened = false;
            break;
        default:
            break;
        }
    }
    return true;
}

std::string DeviceFixture::DescribeLog() const
{
    std::string out;
    // The first event's time is the zero point; with an empty log the loop never runs.
    const auto start = sim.Log().empty() ? std::chrono::steady_clock::now() : sim.Log().front().time;
    for (const SimEvent &event : sim.Log()) {
        // Indexed by the kind's integer value.
        static const char *const names[] = {"opened", "closed", "line", "reply", "hung up"};
        out += std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(event.time - start).count());
        out += " ms ";
        out += names[int(event.kind)];
        out += " ";
        // Line ends are escaped so that each event stays on one output line.
        for (char c : event.text)
            out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        out += "\n";
    }
    return out;
}

void DeviceFixture::ChoosePort(int index)
{
    window.PortCombo->setCurrentIndex(index);
    // Qt emits activated only for user interaction, not for setCurrentIndex, so it is emitted here
    // by hand.
    emit window.PortCombo->activated(index);
    // The choice is handled through the event queue, and the reopen takes 200 ms.
    QCoreApplication::processEvents();
}

void DeviceFixture::ExpectIdleDisconnected() const
{
    EXPECT_EQ(state.LinkOpen, 0);
    EXPECT_FALSE(window.SerialPort->IsOpen());
    EXPECT_EQ(window.ConnButton->Caption(), "CONN");
    EXPECT_EQ(window.SendButton->Caption(), "SEND");
    EXPECT_EQ(window.SetButton->Caption(), "SET ");
    EXPECT_EQ(window.ReadButton->Caption(), "READ");
    for (const Button *button : {window.ConnButton, window.SendButton, window.SetButton, window.ReadButton})
        EXPECT_TRUE(button->isEnabled());
}

void DeviceFixture::ExpectConnected() const
{
    EXPECT_EQ(state.LinkOpen, 1);
    // The connect button's caption while connected is four spaces.
    EXPECT_EQ(window.ConnButton->Caption(), "    ");
    for (const Button *button : {window.ConnButton, window.SendButton, window.SetButton, window.ReadButton})
        EXPECT_TRUE(button->isEnabled());
}
