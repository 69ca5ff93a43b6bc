// The window against the simulated device as a person uses it, with the
// real keyboard and mouse (SendInput): the keyboard after each click, Escape
// during a wait, the window after a box, and what the device sends while a
// box is up. The person acts on a thread of the test's own while this thread
// handles the window's messages.

#include "protocol/Messages.h"
#include "DeviceWindowFixture.h"
#include "UserInput.h"
#include "WaitUntil.h"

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
