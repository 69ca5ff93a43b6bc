// The window read back from its live controls against the layout table:
// every control's class, place, size, text, font, colour, settings, and the
// order in which Tab visits them.

#include "layout/WindowLayout.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "WindowFixture.h"
#include "WaitUntil.h"

#include <cwctype>
#include <string>

namespace {

using LayoutTest = WindowFixture;

std::wstring ClassOf(HWND control)
{
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    std::wstring lower = name;
    for (wchar_t &c : lower)
        c = wchar_t(std::towlower(c));
    return lower;
}

const wchar_t *ClassFor(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Label:
    case ControlKind::Frame:
        return L"static";
    case ControlKind::Button:
    case ControlKind::Check:
        return L"button";
    case ControlKind::Edit:
        return L"edit";
    case ControlKind::Combo:
        return L"combobox";
    }
    return L"";
}

// The control's outer rectangle in the client area of what the table calls
// its parent: the window, or a frame.
RECT PlaceIn(HWND control, HWND parent)
{
    RECT rect;
    GetWindowRect(control, &rect);
    RECT origin;
    GetWindowRect(parent, &origin);
    if (GetParent(control) == parent) {
        POINT zero{0, 0};
        ClientToScreen(parent, &zero);
        origin.left = zero.x;
        origin.top = zero.y;
    }
    return {rect.left - origin.left, rect.top - origin.top, rect.right - origin.left, rect.bottom - origin.top};
}

std::wstring ActualFace(HFONT font)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    DeleteDC(dc);
    return face;
}

// The left edge of a box, half-way down, drawn darker than the window, once
// the window has drawn what is due (a box's frame may come a little after
// the window's own paint). Read from the screen, where Wine puts what was
// drawn once the thread handles its messages.
bool HasEdge(HWND control)
{
    const auto brightness = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
    return WaitUntil([&] {
        UpdateWindow(GetParent(control));
        RECT rect;
        GetWindowRect(control, &rect);
        const HDC screen = GetDC(nullptr);
        const COLORREF edge = GetPixel(screen, rect.left, (rect.top + rect.bottom) / 2);
        ReleaseDC(nullptr, screen);
        return brightness(edge) < brightness(GetSysColor(COLOR_BTNFACE));
    }, std::chrono::seconds(5));
}

// A recessed edge: above and left darker than below and right, where a flat
// one is one grey all round. Read once HasEdge has found it on the screen.
bool IsSunken(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    const auto brightness = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
    const LONG middleX = (rect.left + rect.right) / 2;
    const LONG middleY = (rect.top + rect.bottom) / 2;
    const HDC screen = GetDC(nullptr);
    const int top = brightness(GetPixel(screen, middleX, rect.top));
    const int left = brightness(GetPixel(screen, rect.left, middleY));
    const int bottom = brightness(GetPixel(screen, middleX, rect.bottom - 1));
    const int right = brightness(GetPixel(screen, rect.right - 1, middleY));
    ReleaseDC(nullptr, screen);
    return top < bottom && left < right;
}

} // namespace

// Every control against its row of the table, at the window's DPI.
static void ExpectLayout(Win32Window &window)
{
    const HWND main = window.Handle();
    const auto Control = [&](const char *name) { return window.Control(name); };
    for (const ControlLayout &layout : MainWindowLayout()) {
        SCOPED_TRACE(layout.Name);
        const HWND control = Control(layout.Name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), ClassFor(layout.Kind));
        EXPECT_TRUE(IsWindowVisible(control));

        const HWND parent = layout.Parent ? Control(layout.Parent) : main;
        const RECT place = PlaceIn(control, parent);
        EXPECT_EQ(place.left, window.Scaled(layout.X));
        EXPECT_EQ(place.top, window.Scaled(layout.Y));
        EXPECT_EQ(place.right - place.left, window.Scaled(layout.Width));
        EXPECT_EQ(place.bottom - place.top, window.Scaled(layout.Height));

        const LONG style = GetWindowLongW(control, GWL_STYLE);
        const LONG extended = GetWindowLongW(control, GWL_EXSTYLE);
        EXPECT_EQ((style & WS_TABSTOP) != 0, layout.TabStop);
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, layout.Enabled);

        switch (layout.Kind) {
        case ControlKind::Label:
        case ControlKind::Button:
        case ControlKind::Check:
            EXPECT_EQ(WindowTextOf(control), GbkToWide(layout.StartText));
            break;
        case ControlKind::Edit:
            EXPECT_EQ(WindowTextOf(control), L"");
            EXPECT_EQ((style & ES_CENTER) != 0, layout.Align == TextAlign::Centre);
            // The edit control draws a single-line border itself.
            EXPECT_EQ((extended & WS_EX_CLIENTEDGE) != 0, layout.Border == EditBorder::Sunken);
            ASSERT_TRUE(HasEdge(control));
            // Also where the system's visual style would draw it flat (as
            // Wine's does).
            EXPECT_EQ(IsSunken(control), layout.Border == EditBorder::Sunken);
            break;
        case ControlKind::Combo:
            EXPECT_EQ(style & 3, CBS_DROPDOWNLIST);
            EXPECT_EQ(style & CBS_SORT, 0);
            break;
        case ControlKind::Frame:
            break;
        }
        if (layout.Kind == ControlKind::Check)
            EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0), layout.Checked ? BST_CHECKED : BST_UNCHECKED);
        if (layout.Items == ComboItems::Baud || layout.Items == ComboItems::Parity) {
            const auto &table = layout.Items == ComboItems::Baud ? std::span<const Text>(BaudTable)
                                                                 : std::span<const Text>(ParityTable);
            ASSERT_EQ(SendMessageW(control, CB_GETCOUNT, 0, 0), LRESULT(table.size()));
            for (size_t i = 0; i < table.size(); ++i) {
                wchar_t item[32] = {};
                SendMessageW(control, CB_GETLBTEXT, i, LPARAM(item));
                EXPECT_EQ(std::wstring(item), GbkToWide(table[i]));
            }
            EXPECT_EQ(SendMessageW(control, CB_GETCURSEL, 0, 0), CB_ERR);
        }

        if (layout.Kind != ControlKind::Frame) {
            const HFONT font = HFONT(SendMessageW(control, WM_GETFONT, 0, 0));
            ASSERT_NE(font, nullptr);
            LOGFONTW asked{};
            GetObjectW(font, sizeof asked, &asked);
            EXPECT_EQ(asked.lfHeight, -window.Scaled(layout.FontPixels));
            EXPECT_EQ(asked.lfWeight, FW_NORMAL);
            EXPECT_FALSE(asked.lfItalic);
            EXPECT_FALSE(asked.lfUnderline);
            EXPECT_EQ(asked.lfCharSet, GB2312_CHARSET);
            EXPECT_EQ(std::wstring(asked.lfFaceName), window.FontFace());
            // The face asked for is the one drawn with, not a stand-in
            // without Chinese.
            EXPECT_EQ(ActualFace(font), window.FontFace());

            // The colour the window gives the text of a label or check box.
            if (layout.Kind != ControlKind::Edit && layout.Kind != ControlKind::Combo) {
                const HDC dc = CreateCompatibleDC(nullptr);
                SendMessageW(main, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(control));
                const COLORREF colour = GetTextColor(dc);
                DeleteDC(dc);
                EXPECT_EQ(colour, RGB(layout.TextColour >> 16, (layout.TextColour >> 8) & 0xFF, layout.TextColour & 0xFF));
            }
        }
    }
}

TEST_F(LayoutTest, EveryControlStandsAsTheTableSays)
{
    ExpectLayout(*window);
}

// Moved to a monitor of 144 DPI, the window scales every place, size and
// font by half again.
TEST_F(LayoutTest, OnAMonitorOfAnotherDpiEverythingIsScaled)
{
    RECT outer;
    GetWindowRect(window->Handle(), &outer);
    const WindowSettings &settings = MainWindowSettings();
    RECT suggested{outer.left, outer.top, outer.left + settings.OuterWidth * 3 / 2,
                   outer.top + settings.OuterHeight * 3 / 2};
    SendMessageW(window->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(&suggested));
    ASSERT_EQ(window->Dpi(), 144);
    EXPECT_EQ(window->Scaled(16), 24);
    ExpectLayout(*window);
    GetWindowRect(window->Handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, settings.OuterWidth * 3 / 2);
    EXPECT_EQ(outer.bottom - outer.top, settings.OuterHeight * 3 / 2);
}

TEST_F(LayoutTest, TheWindowHasItsTitleFixedOuterSizeAndPlace)
{
    const WindowSettings &settings = MainWindowSettings();
    const HWND main = window->Handle();
    EXPECT_EQ(WindowTextOf(main), GbkToWide(settings.Title));
    EXPECT_EQ(WindowTextOf(main).size(), 21u);
    RECT outer;
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.right - outer.left, window->Scaled(settings.OuterWidth));
    EXPECT_EQ(outer.bottom - outer.top, window->Scaled(settings.OuterHeight));

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_NEAR((outer.left + outer.right) / 2, (monitor.rcWork.left + monitor.rcWork.right) / 2, 1);
    EXPECT_NEAR((outer.top + outer.bottom) / 2, (monitor.rcWork.top + monitor.rcWork.bottom) / 2, 1);

    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_SYSMENU, 0);

    // The face is the table's, or one of the faces that stand in for it.
    bool known = window->FontFace() == GbkToWide(settings.FontFace);
    for (const char *face : settings.FallbackFaces)
        known = known || window->FontFace() == GbkToWide(face);
    EXPECT_TRUE(known);
}

// Tab goes from each tab stop that takes input to the next in the table's
// order, and from the last back to the first; Shift+Tab goes back.
TEST_F(LayoutTest, TabVisitsTheEnabledTabStopsInTableOrder)
{
    std::vector<HWND> stops;
    for (const ControlLayout &layout : MainWindowLayout()) {
        if (layout.TabStop && layout.Enabled)
            stops.push_back(Control(layout.Name));
    }
    ASSERT_GT(stops.size(), 2u);
    SetFocus(stops.front());
    ASSERT_EQ(GetFocus(), stops.front());
    for (size_t i = 1; i <= stops.size(); ++i) {
        SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
        EXPECT_EQ(GetFocus(), stops[i % stops.size()]) << "after the tab stop " << i - 1;
    }

    // With Shift held, back the other way.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    for (size_t i = stops.size(); i > 0; --i) {
        SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
        EXPECT_EQ(GetFocus(), stops[i - 1]) << "back from the tab stop " << i % stops.size();
    }
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}
