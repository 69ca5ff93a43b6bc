// The window's events as the protocol relies on them: content-changed inside
// every write, the number boxes' key filter and input limits, the port list
// refilled before it opens and a choice handled through the queue, Escape
// and the close box closing from anywhere.

#include "host/Delay.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "UserInput.h"
#include "WindowFixture.h"
#include "WaitUntil.h"

#include <map>
#include <string>
#include <thread>

#include <commctrl.h>
#include <imm.h>

namespace {

using EventsTest = WindowFixture;

Win32Edit &EditOf(const ToolWindow &view, EditControl *edit)
{
    (void)view;
    return dynamic_cast<Win32Edit &>(*edit);
}

void Paste(HWND control, const std::wstring &text)
{
    ASSERT_TRUE(OpenClipboard(control));
    EmptyClipboard();
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t *>(GlobalLock(memory)));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    SendMessageW(control, EM_SETSEL, 0, -1);
    SendMessageW(control, WM_PASTE, 0, 0);
}

void Type(HWND control, const std::wstring &keys)
{
    for (const wchar_t key : keys)
        SendMessageW(control, WM_CHAR, key, 0);
}

} // namespace

// Each write raises the handler once, before it returns, with the new text
// already shown; the clamp's own write raises it once more.
TEST_F(EventsTest, ContentChangedRunsInsideEveryWriteAndTheClampWritesOnce)
{
    const ToolWindow view = face->View;
    Win32Edit &interval = EditOf(view, view.IntervalEdit);
    std::vector<std::wstring> seen;
    const std::function<void()> clamp = interval.OnContentChanged;
    interval.OnContentChanged = [&] {
        seen.push_back(Shown("IntervalEdit"));
        clamp();
    };
    struct Case
    {
        Text written;
        std::vector<std::wstring> seen; // what each run of the handler found shown
        Text kept;
    };
    const Case cases[] = {
        {"20000", {L"20000", L"10000"}, "10000"},
        {"-5", {L"-5", L"0"}, "0"},
        {"500", {L"500"}, "500"},
        {"500", {L"500"}, "500"}, // the same text again still raises it
        {"", {L""}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        seen.clear();
        view.IntervalEdit->SetContent(c.written);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(view.IntervalEdit->Content(), c.kept);
        EXPECT_EQ(Shown("IntervalEdit"), GbkToWide(c.kept));
    }

    // What the user types raises it once per key.
    seen.clear();
    SendMessageW(Control("IntervalEdit"), EM_SETSEL, 0, -1);
    Type(Control("IntervalEdit"), L"25");
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"2", L"25"}));
    Type(Control("IntervalEdit"), L"000");
    EXPECT_EQ(view.IntervalEdit->Content(), "10000");
}

// Bytes a write gives read back as they were, also those that are no text.
TEST_F(EventsTest, AWriteReadsBackByteForByte)
{
    const ToolWindow view = face->View;
    const Text bytes[] = {"+++@@@AAA=setting\r\n", "\xC9\xE8\xD6\xC3", "\xB4\xC5\xA5 x", std::string("a\0b", 3)};
    for (const Text &written : bytes) {
        view.ReceiveTextEdit->SetContent(written);
        HandlePosted();
        EXPECT_EQ(view.ReceiveTextEdit->Content(), written);
    }
}

// A write still waiting for the window's turn is on the box before the
// user's key or paste reaches it, and neither is lost.
TEST_F(EventsTest, TheUsersInputMeetsTheProgramsLastWrite)
{
    const HWND send = Control("SendTextEdit");
    face->View.SendTextEdit->SetContent("+++@@@AAA=?");
    Type(send, L"x");
    HandlePosted();
    const Text content = face->View.SendTextEdit->Content();
    EXPECT_EQ(content.size(), 12u) << content;
    EXPECT_NE(content.find("+++@@@AAA=?"), Text::npos) << content;
    EXPECT_NE(content.find('x'), Text::npos) << content;
    EXPECT_EQ(Shown("SendTextEdit"), GbkToWide(content));
}

// A button the running routine has disabled is not pressed, also before the
// window has made that write (a click sent from another thread comes before
// the posted message that makes it).
TEST_F(EventsTest, AButtonDisabledByTheProgramIsNotPressedBeforeItsWriteIsMade)
{
    const HWND read = Control("ReadButton");
    face->View.ReadButton->SetDisabled(true);
    SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(read), BN_CLICKED), LPARAM(read));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(link->LinkOpen);
}

TEST_F(EventsTest, NumberBoxesTakeDigitsAndMinusFromTheKeyboardOnly)
{
    struct Case
    {
        const char *box;
        std::wstring typed;
        std::wstring shown;
    };
    const Case cases[] = {
        {"TimeoutEdit", L"a1b2 -3.x", L"12-3"},
        {"IntervalEdit", L"\x4E00" L"9", L"9"},
        {"TimeoutEdit", L"123\b", L"12"},   // Backspace edits
        {"SendTextEdit", L"a1 b", L"a1 b"}, // any input
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        const HWND box = Control(c.box);
        SetWindowTextW(box, L"");
        Type(box, c.typed);
        EXPECT_EQ(Shown(c.box), c.shown);
    }

    // Delete is an editing key: the character after the caret goes.
    const HWND timeout = Control("TimeoutEdit");
    SetWindowTextW(timeout, L"");
    Type(timeout, L"456");
    SendMessageW(timeout, EM_SETSEL, 0, 0);
    SendMessageW(timeout, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Shown("TimeoutEdit"), L"56");

    // A paste is not filtered; the clamp finds no number above the range.
    Paste(timeout, L"abc");
    EXPECT_EQ(face->View.TimeoutEdit->Content(), "abc");
}

namespace {

// The characters that reach the edit controls themselves, behind the
// window's own handling of their messages.
std::map<HWND, std::wstring> Reached;

LRESULT CALLBACK RecordCharacters(HWND control, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR)
{
    if (message == WM_CHAR)
        Reached[control] += wchar_t(w);
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(control, RecordCharacters, 7);
    return DefSubclassProc(control, message, w, l);
}

// Put on each edit control as it is made, so before the window's own.
LRESULT CALLBACK WatchEditsBeingMade(int code, WPARAM w, LPARAM l)
{
    wchar_t kind[16] = {};
    if (code == HCBT_CREATEWND && GetClassNameW(HWND(w), kind, 16) && _wcsicmp(kind, L"Edit") == 0)
        SetWindowSubclass(HWND(w), RecordCharacters, 7, 0);
    return CallNextHookEx(nullptr, code, w, l);
}

} // namespace

// From the real keyboard, a number box passes on digits, minus and editing
// keys; not letters, and not the character 0x7F that Ctrl+Backspace types
// (a plain edit control would show it as a box). Input methods are off for
// the number boxes, so that none composes text past this filter.
TEST_F(EventsTest, NumberBoxesGetDigitsMinusAndEditingKeysFromTheKeyboard)
{
    const HHOOK hook = SetWindowsHookExW(WH_CBT, WatchEditsBeingMade, nullptr, GetCurrentThreadId());
    Close();
    Open();
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window->Handle(); }));

    const HWND timeout = Control("TimeoutEdit");
    SetFocus(timeout);
    Reached.clear();
    for (const WORD key : {WORD('1'), WORD('A'), WORD(VK_OEM_MINUS), WORD('2')})
        PressKey(key);
    EXPECT_TRUE(WaitUntil([&] { return Reached[timeout].size() >= 3; }));
    // Windows' keyboard types 0x7F for Ctrl+Backspace, Wine's a backspace.
    PostMessageW(timeout, WM_CHAR, 0x7F, 0);
    PressKey(VK_BACK);
    PressKey('3');
    EXPECT_TRUE(WaitUntil([&] { return Reached[timeout].size() >= 5; }));
    EXPECT_EQ(Reached[timeout], L"1-2\b3");
    EXPECT_EQ(Shown("TimeoutEdit"), L"1-3");

    struct Case
    {
        const char *box;
        bool inputMethod;
    };
    const Case cases[] = {{"VersionEdit", false}, {"TimeoutEdit", false}, {"IntervalEdit", false},
                          {"SendTextEdit", true}, {"ReceiveTextEdit", true}};
    for (const Case &c : cases) {
        const HIMC context = ImmGetContext(Control(c.box));
        EXPECT_EQ(context != nullptr, c.inputMethod) << c.box;
        if (context != nullptr)
            ImmReleaseContext(Control(c.box), context);
    }
}

TEST_F(EventsTest, WhatTheUserPutsInIsCutToTheLongestInputInBytes)
{
    const HWND timeout = Control("TimeoutEdit");
    Paste(timeout, std::wstring(LongestNumberText + 40, L'0'));
    EXPECT_EQ(face->View.TimeoutEdit->Content().size(), LongestNumberText);

    // Two bytes each in GBK: the line holds half as many of them.
    const HWND send = Control("SendTextEdit");
    Paste(send, std::wstring(LongestTerminalLine, L'\x4E2D'));
    EXPECT_EQ(face->View.SendTextEdit->Content().size(), LongestTerminalLine);
    EXPECT_EQ(Shown("SendTextEdit").size(), LongestTerminalLine / 2);

    // The program's own writes are never cut.
    const Text longReply(LongestTerminalLine * 2, 'x');
    face->View.SendTextEdit->SetContent(longReply);
    HandlePosted();
    EXPECT_EQ(face->View.SendTextEdit->Content(), longReply);
}

TEST_F(EventsTest, OpeningThePortListRefillsItFirst)
{
    ComboControl &combo = *face->View.PortCombo;
    combo.Clear();
    combo.AddItem("COM99", 99);
    combo.SetSelection(0);
    link->SerialPort.SetPortNumber(99);

    const HWND list = Control("PortCombo");
    SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
    std::vector<ComPortEntry> present;
    ports->EnumerateComPorts(present);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), LRESULT(present.size()));
    for (size_t i = 0; i < present.size(); ++i) {
        EXPECT_EQ(combo.ItemValue(int(i)), present[i].PortNumber);
        EXPECT_EQ(combo.ItemText(int(i)), "COM" + std::to_string(present[i].PortNumber));
    }
    EXPECT_EQ(combo.Selection(), present.empty() ? -1 : 0);

    // Dismissed without a choice: the port keeps its number.
    SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
    Delay(100);
    EXPECT_EQ(link->SerialPort.PortNumber(), 99);
}

TEST_F(EventsTest, AChoiceInThePortListIsHandledThroughTheQueue)
{
    const HWND list = Control("PortCombo");
    SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
    if (face->View.PortCombo->Selection() < 0)
        GTEST_SKIP() << "Wine lists no COM port";
    link->SerialPort.SetPortNumber(250);
    // Enter in the opened list accepts the item under the cursor.
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(link->SerialPort.PortNumber(), 250) << "handled inside the notification";
    EXPECT_TRUE(WaitUntil([&] { return link->SerialPort.PortNumber() != 250; }));
    EXPECT_EQ(link->SerialPort.PortNumber(), face->View.PortCombo->ItemValue(0));

    // A program's selection raises nothing.
    link->SerialPort.SetPortNumber(250);
    face->View.PortCombo->SetSelection(0);
    Delay(100);
    EXPECT_EQ(link->SerialPort.PortNumber(), 250);
}

// Escape closes the window whichever control has the keyboard, as the close
// box does; closing starts the link's way out.
TEST_F(EventsTest, EscapeAndTheCloseBoxCloseTheWindowFromAnywhere)
{
    // One control of each kind that takes the keyboard, and the window.
    const char *const focused[] = {nullptr, "PortCombo", "ConnButton", "TimeoutEdit", "SendTextEdit"};
    for (const char *name : focused) {
        SCOPED_TRACE(name ? name : "the window");
        const HWND target = name ? Control(name) : window->Handle();
        SetFocus(target);
        SendMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(WaitUntil([&] { return window->Closed(); }));
        EXPECT_TRUE(link->Closing);
        Close();
        Open();
    }
    SendMessageW(window->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WaitUntil([&] { return window->Closed(); }));
    EXPECT_TRUE(link->Closing);
}

// Escape from the real keyboard also while no control has the focus, when
// Windows hands the keys to the window as system keys.
TEST_F(EventsTest, EscapeClosesTheWindowAlsoWithTheFocusNowhere)
{
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window->Handle(); }));
    SetFocus(nullptr);
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return window->Closed(); }));
}

// Once the window is gone an operation that unwinds touches nothing, and
// what it writes still reads back.
TEST_F(EventsTest, ControlsOfAClosedWindowAreHarmless)
{
    SendMessageW(window->Handle(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(window->Closed());
    const ToolWindow view = face->View;
    view.ReadButton->SetCaption("READ  ");
    view.ReadButton->SetDisabled(true);
    view.TimeoutEdit->SetContent("20000");
    EXPECT_EQ(view.TimeoutEdit->Content(), "10000");
    view.Com1BaudCombo->SetSelection(99);
    EXPECT_EQ(view.Com1BaudCombo->Selection(), int(BaudTable.size()) - 1);
    view.ShowInfo("not shown");
    EXPECT_TRUE(messages.empty());
}

// The information box as the window shows it: the text, the caption
// "Info: ", OK alone, no icon, no owner, and the window disabled meanwhile.
TEST(InfoBox, IsATaskModalBoxWithOkAloneAndNoIcon)
{
    MessageEvents events;
    {
        Win32Window window;
        window.ShowCentred();
        struct Seen
        {
            std::wstring text;
            int buttons = 0;
            bool okButton = false;
            bool icon = false;
            HWND owner = nullptr;
            bool windowEnabled = true;
            bool found = false;
        } seen;
        const HWND main = window.Handle();
        std::thread user([&seen, main] {
            HWND box = nullptr;
            for (int i = 0; i < 3000 && box == nullptr; ++i) {
                box = FindWindowW(L"#32770", L"Info: ");
                if (box == nullptr || !IsWindowVisible(box)) {
                    box = nullptr;
                    Sleep(10);
                }
            }
            if (box == nullptr)
                return;
            seen.found = true;
            wchar_t text[256] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 256);
            seen.text = text;
            seen.owner = GetWindow(box, GW_OWNER);
            seen.windowEnabled = IsWindowEnabled(main);
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t kind[32] = {};
                GetClassNameW(child, kind, 32);
                const LONG style = GetWindowLongW(child, GWL_STYLE);
                if (_wcsicmp(kind, L"Button") == 0 && IsWindowVisible(child)) {
                    ++seen.buttons;
                    seen.okButton = seen.okButton || GetDlgCtrlID(child) == IDOK;
                }
                if (_wcsicmp(kind, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child)
                    && SendMessageW(child, STM_GETICON, 0, 0) != 0)
                    seen.icon = true;
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        window.View().ShowInfo("READ          ");
        user.join();
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.text, L"READ          ");
        EXPECT_EQ(seen.buttons, 1);
        EXPECT_TRUE(seen.okButton);
        EXPECT_FALSE(seen.icon);
        EXPECT_EQ(seen.owner, nullptr);
        EXPECT_FALSE(seen.windowEnabled);
        EXPECT_TRUE(IsWindowEnabled(main));
    }
}
