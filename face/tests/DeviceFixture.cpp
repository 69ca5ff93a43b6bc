/*
 * Sets up each device test with a simulator that answers at once on its own pty, with the
 * fixture's link pointed at it. The helpers read the simulator's event log. The reopen check walks
 * that log once, tracking the last close and open.
 */
#include "DeviceFixture.h"

#include "face/Operations.h"

#include <QCoreApplication>

#include <thread>

void DeviceFixture::SetUp()
{
    sim.SetConnectWindow(false);
    sim.SetPaced(false);
    // Far above the system's own ports, so that no real port takes the
    // number over when the simulator's link goes.
    ASSERT_TRUE(sim.Start(40)) << sim.Error();
    // The link only learns the port number here; the port stays closed until a routine opens it.
    link.SerialPort.SetPortNumber(sim.PortNumber());
}

void DeviceFixture::TearDown()
{
    // Closes any port a test left open.
    link.SerialPort.Close();
}

std::vector<Text> DeviceFixture::DeviceLines() const
{
    return sim.Lines();
}

bool DeviceFixture::DeviceGot(const Text &line) const
{
    // Waits up to ten seconds for a Line event with exactly this text, and returns false if none
    // arrives.
    return sim.WaitForLog(
        [&line](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [&line](const SimEvent &event) {
                return event.kind == SimEvent::Kind::Line && event.text == line;
            });
        },
        std::chrono::seconds(10));
}

bool DeviceFixture::EachLineAfterReopen() const
{
    const std::vector<SimEvent> log = sim.Log();
    // The port starts closed; the open of Connect and the close right after
    // it are too close together to be seen apart.
    bool closed = true;
    bool reopened = false;
    // Example: Closed, Opened, Line passes. A second Line with no new Closed and Opened before it
    // fails, because the first Line cleared both flags.
    for (const SimEvent &event : log) {
        switch (event.kind) {
        case SimEvent::Kind::Closed:
            closed = true;
            reopened = false;
            break;
        case SimEvent::Kind::Opened:
            // An open counts as a reopen only if a close came before it.
            reopened = closed;
            break;
        case SimEvent::Kind::Line:
            if (!reopened)
                return false;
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
    const std::vector<SimEvent> log = sim.Log();
    // Times are measured from the first event; on an empty log nothing is written, so start goes
    // unused.
    const auto start = log.empty() ? std::chrono::steady_clock::now() : log.front().time;
    for (const SimEvent &event : log) {
        // Indexed by the Kind's value, so this list must follow the order of SimEvent::Kind.
        static const char *const names[] = {"opened", "closed", "line", "reply", "hung up"};
        out += std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(event.time - start).count());
        out += " ms ";
        out += names[int(event.kind)];
        out += " ";
        // Carriage returns and line feeds are written as escapes so that each event stays on one
        // output line.
        for (char c : event.text)
            out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        out += "\n";
    }
    return out;
}

std::vector<int> DeviceFixture::Selections()
{
    std::vector<int> selections;
    for (const ComboControl *combo : ChannelCombos(window.View()))
        selections.push_back(combo->Selection());
    return selections;
}

void DeviceFixture::ExpectIdleDisconnected()
{
    EXPECT_EQ(link.LinkOpen, 0);
    EXPECT_FALSE(link.SerialPort.IsOpen());
    EXPECT_EQ(window.ConnButton.Caption, "CONN");
    EXPECT_EQ(window.SendButton.Caption, "SEND");
    // "SET " with its trailing blank is the set button's idle caption.
    EXPECT_EQ(window.SetButton.Caption, "SET ");
    EXPECT_EQ(window.ReadButton.Caption, "READ");
    ExpectButtonsUsable();
}

void DeviceFixture::Connect()
{
    ToggleConnection(face);
    // A failed ASSERT here returns only from Connect; callers wrap Connect in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_EQ(link.LinkOpen, 1);
    // Clearing the log after the handshake leaves only what the test itself causes.
    sim.ClearLog();
}

void DeviceFixture::ExpectButtonsUsable()
{
    for (const MemoryButton *button : {&window.ConnButton, &window.SendButton, &window.SetButton, &window.ReadButton})
        EXPECT_FALSE(button->Disabled);
}

void DeviceFixture::ExpectConnected()
{
    EXPECT_EQ(link.LinkOpen, 1);
    // Four blanks are the connect button's caption while connected.
    EXPECT_EQ(window.ConnButton.Caption, "    ");
    ExpectButtonsUsable();
}
