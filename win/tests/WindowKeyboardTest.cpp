// The window against the simulated device as a person uses it, with the
// real keyboard and mouse (SendInput): the keyboard after each click, Escape
// during a wait, the window after a box, and what the device sends while a
// box is up. The person acts on a thread of the test's own while this thread
// handles the window's messages.

#include "face/Messages.h"
#include "DeviceWindowFixture.h"
#include "KeyboardSteps.h"
#include "UserInput.h"
#include "WaitUntil.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

using KeyboardTest = DeviceWindowFixture;

// Runs what the person does until it has done, handling the window's
// messages meanwhile.
void AsTheUser(const std::function<void()> &act)
{
    std::atomic<bool> done{false};
    std::thread user([&] {
        act();
        done = true;
    });
    WaitUntil([&] { return done.load(); }, std::chrono::minutes(3));
    user.join();
}

HWND VisibleBox()
{
    const HWND box = FindWindowW(L"#32770", L"Info: ");
    return box != nullptr && IsWindowVisible(box) ? box : nullptr;
}

} // namespace

// Each button pressed with the mouse, then with Space, then with Enter: the
// focus waits on another control while the button is disabled, and is back
// on the button when the operation is over, so that the keys go on working.
TEST_F(KeyboardTest, TheKeyboardWorksAfterEveryOperation)
{
    const HWND main = window->Handle();
    std::vector<KeyboardStep> seen;
    const char *const buttons[] = {"ConnButton", "ReadButton", "SetButton", "SendButton"};
    std::vector<HWND> actionButtons;
    for (const char *name : buttons)
        actionButtons.push_back(Control(name));
    // The operation is over once all four are enabled again.
    const auto allEnabled = [&] {
        return std::all_of(actionButtons.begin(), actionButtons.end(), [](HWND b) { return IsWindowEnabled(b) != FALSE; });
    };
    SetWindowTextW(Control("SendTextEdit"), L"+++@@@AAA=Ver");
    AsTheUser([&] {
        for (const char *name : buttons) {
            const HWND button = Control(name);
            const std::pair<const char *, std::function<void()>> presses[] = {
                {"click", [button] { ClickOn(button); }},
                {"Space", [] { PressKey(VK_SPACE); }},
                {"Enter", [] { PressKey(VK_RETURN); }},
            };
            for (const auto &[how, press] : presses) {
                KeyboardStep step;
                step.step = std::string(name) + " by " + how;
                press();
                step.disabled = SeeWithin([&] { return !IsWindowEnabled(button); });
                const HWND focus = FocusOf(main);
                step.focusOnEnabledControl = focus != nullptr && focus != main && IsWindowEnabled(focus);
                step.enabledAgain = SeeWithin(allEnabled);
                step.focusBack = SeeWithin([&] { return FocusOf(main) == button; }, 10000);
                seen.push_back(step);
                if (!step.focusBack)
                    return;
            }
        }
    });
    ExpectEveryStepWhole(seen);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(link->LinkOpen); // CONN three times: connected
}

// Escape while READ waits for a device that says nothing: the window closes
// at once, as its close box would.
TEST_F(KeyboardTest, SilentDeviceEscapeDuringAWaitClosesTheWindow)
{
    const HWND read = Control("ReadButton");
    bool waiting = false;
    AsTheUser([&] {
        ClickOn(read);
        waiting = SeeWithin([&] { return !IsWindowEnabled(read); });
        Sleep(300); // well inside the wait
        PressKey(VK_ESCAPE);
    });
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(WaitUntil([&] { return window->Closed(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(messages.empty());
}

// The box of a failed connection, closed with Enter: it shows over the
// window, and afterwards the window is active with the focus on CONN.
TEST_F(KeyboardTest, SilentDeviceAfterTheBoxTheWindowIsActiveWithItsFocus)
{
    ShowRealBoxes();
    const HWND main = window->Handle();
    const HWND conn = Control("ConnButton");
    // Away from the middle of the screen, where a box shows by itself.
    SetWindowPos(main, nullptr, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT windowPlace;
    GetWindowRect(main, &windowPlace);
    RECT boxPlace{};
    bool boxShown = false;
    bool foreground = false;
    HWND focus = nullptr;
    AsTheUser([&] {
        ClickOn(conn);
        boxShown = SeeWithin([] { return VisibleBox() != nullptr; }, 60000);
        if (!boxShown)
            return;
        GetWindowRect(VisibleBox(), &boxPlace);
        PressKey(VK_RETURN);
        foreground = SeeWithin([&] { return GetForegroundWindow() == main && FocusOf(main) == conn; }, 5000);
        focus = FocusOf(main);
    });
    ASSERT_TRUE(boxShown);
    EXPECT_TRUE(foreground) << "foreground " << GetForegroundWindow() << ", focus " << focus;
    EXPECT_EQ(focus, conn);
    // Centred over the window, to a pixel or two.
    EXPECT_NEAR((boxPlace.left + boxPlace.right) / 2, (windowPlace.left + windowPlace.right) / 2, 2);
    EXPECT_NEAR((boxPlace.top + boxPlace.bottom) / 2, (windowPlace.top + windowPlace.bottom) / 2, 2);
    EXPECT_FALSE(link->LinkOpen);
}

// The device answers SEND while a box is up: the answer shows at once, not
// only after OK.
TEST_F(KeyboardTest, WhatTheDeviceSendsShowsWhileABoxIsUp)
{
    ShowRealBoxes();
    Click("ConnButton");
    ASSERT_TRUE(link->LinkOpen);
    const std::wstring version = Shown("VersionEdit");
    SetWindowTextW(Control("SendTextEdit"), L"+++@@@AAA=Ver");
    const HWND receive = Control("ReceiveTextEdit");
    bool boxShown = false;
    std::wstring shownWithTheBoxUp;
    std::thread user([&] {
        boxShown = SeeWithin([] { return VisibleBox() != nullptr; });
        SeeWithin([&] { return GetWindowTextLengthW(receive) > 0; }, 5000);
        shownWithTheBoxUp = WindowTextOf(receive);
        PressKey(VK_RETURN);
    });
    // SEND awaits no answer: the box is up before the answer is handled.
    Click("SendButton");
    window->View().ShowInfo("after SEND");
    user.join();
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(shownWithTheBoxUp, version);
    EXPECT_EQ(Shown("ReceiveTextEdit"), version);
}
