// The window against the simulated device, which Wine maps to the COM port
// named in TQ5520_DEVICE_COM (scripts/wine-with-sim): the user's clicks as
// the window receives them, the outcome on the controls and in the boxes.

#include "host/Delay.h"
#include "protocol/Commands.h"
#include "face/Messages.h"
#include "face/WindowTrace.h"
#include "DeviceWindowFixture.h"
#include "TraceLines.h"
#include "WaitUntil.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {
using DeviceTest = DeviceWindowFixture;
} // namespace

TEST_F(DeviceTest, ConnectReadSetSendAndDisconnect)
{
    // Connecting reads the version and the configuration into the window.
    Click("ConnButton");
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(link->LinkOpen);
    EXPECT_NE(Shown("VersionEdit"), L"");
    EXPECT_EQ(Selected("Com1BaudCombo"), "9600");
    EXPECT_EQ(Selected("Com4ParityCombo"), "none");
    EXPECT_EQ(Shown("TimeoutEdit"), L"1000");
    EXPECT_EQ(face->View.IntervalEdit->Content(), "500\r\n"); // the last field as the device sent it
    ExpectIdleButtons();

    // SET sends what the window shows; the user picks and types it.
    SendMessageW(Control("Com2BaudCombo"), CB_SETCURSEL, 7, 0); // 115200
    SendMessageW(Control("Com3ParityCombo"), CB_SETCURSEL, 2, 0); // even
    SendMessageW(Control("TimeoutEdit"), EM_SETSEL, 0, -1);
    for (const wchar_t key : std::wstring(L"2500"))
        SendMessageW(Control("TimeoutEdit"), WM_CHAR, key, 0);
    Click("SetButton");
    EXPECT_TRUE(messages.empty());
    ExpectIdleButtons();

    // READ brings the device's configuration back over what the window shows.
    SendMessageW(Control("Com2BaudCombo"), CB_SETCURSEL, 0, 0);
    SendMessageW(Control("Com3ParityCombo"), CB_SETCURSEL, WPARAM(-1), 0);
    face->View.TimeoutEdit->SetContent("7");
    Click("ReadButton");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Selected("Com2BaudCombo"), "115200");
    EXPECT_EQ(Selected("Com3ParityCombo"), "even");
    EXPECT_EQ(Shown("TimeoutEdit"), L"2500");
    ExpectIdleButtons();

    // SEND puts the line out; the answer shows when it comes.
    SetWindowTextW(Control("SendTextEdit"), L"+++@@@AAA=Ver");
    Click("SendButton");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(WaitUntil([&] { return !Shown("ReceiveTextEdit").empty(); }));
    EXPECT_EQ(Shown("ReceiveTextEdit"), Shown("VersionEdit"));

    // Disconnecting sends the device back to working mode.
    Click("ConnButton");
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(link->LinkOpen);
    EXPECT_FALSE(link->InSettingMode);
    EXPECT_EQ(Shown("ConnButton"), L"CONN");
    ExpectIdleButtons();
}

// Run against a device that answers nothing (wine-with-sim ... --misbehave silent).
TEST_F(DeviceTest, SilentDeviceSaysTheConnectionFailed)
{
    Click("ConnButton");
    EXPECT_EQ(messages, std::vector<Text>{ConnectionFailedMessage});
    EXPECT_FALSE(link->LinkOpen);
    EXPECT_EQ(Shown("ConnButton"), L"CONN");
    ExpectIdleButtons();
}

// Closed while it waits for the silent device: the connection unwinds
// without a message, and the window is gone.
TEST_F(DeviceTest, SilentDeviceClosingWhileConnectingShowsNothing)
{
    const HWND main = window->Handle();
    std::thread user([main] {
        Sleep(500);
        PostMessageW(main, WM_CLOSE, 0, 0);
    });
    Click("ConnButton");
    user.join();
    EXPECT_TRUE(window->Closed());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(link->LinkOpen);
}

// With --trace, every byte of the connection is in the trace, in order, on
// its port; each reply ended by silence with its length.
TEST_F(DeviceTest, TheTraceHoldsTheConnectionByteForByte)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring wide = std::wstring(folder) + L"tq5520-trace-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(wide.c_str());
    WindowOptions options;
    options.TraceFile = std::string(wide.begin(), wide.end()); // ASCII
    std::optional<WindowTrace> trace(std::in_place, *face, options);
    Click("ConnButton");
    ASSERT_TRUE(link->LinkOpen);
    Click("ReadButton");
    Click("ConnButton");
    EXPECT_TRUE(messages.empty());
    trace.reset();

    std::ifstream file(wide.c_str());
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> unparsed;
    const std::vector<TracedLine> lines = ParseTrace(text.str(), unparsed);
    EXPECT_TRUE(unparsed.empty()) << unparsed.front();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().Rest.rfind("\"tq5520 ", 0), 0u);
    const std::string port = "COM" + std::string(std::getenv("TQ5520_DEVICE_COM"));
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].Port, port);
    EXPECT_EQ(TracedBytes(lines, "TX"),
              EnterSettingCommand + VersionCommand + ReadConfigCommand + ReadConfigCommand + LeaveSettingCommand);
    const std::string received = TracedBytes(lines, "RX");
    EXPECT_EQ(received.rfind("setting ok\r\n", 0), 0u) << received;
    EXPECT_EQ(received.substr(received.size() - 12), "working ok\r\n");
    // Each reply: its reads, then its end with their length.
    std::size_t replies = 0;
    std::size_t length = 0;
    for (const TracedLine &line : lines) {
        if (line.Kind == "RX")
            length += line.Bytes.size();
        if (line.Kind == "SILENCE") {
            EXPECT_EQ(line.Rest, std::to_string(length));
            length = 0;
            ++replies;
        }
    }
    EXPECT_EQ(replies, 5u);
    DeleteFileW(wide.c_str());
}
