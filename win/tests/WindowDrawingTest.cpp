// The controls leave the drawing of a write to the window's next paint: each
// written control shows what was written, stays visible, and is due to be
// drawn again.

#include "WindowFixture.h"

#include <functional>

namespace {

using DrawingTest = WindowFixture;

bool DueToBeDrawn(HWND control)
{
    RECT due{};
    return GetUpdateRect(control, &due, FALSE) && !IsRectEmpty(&due);
}

} // namespace

TEST_F(DrawingTest, AWrittenControlIsDrawnAgainWithTheNextPaint)
{
    const ToolWindow view = window->View();
    const struct
    {
        const char *control;
        std::function<void()> write;
        std::function<bool()> shown;
    } cases[] = {
        {"ReadButton", [&] { view.ReadButton->SetCaption("READ  "); },
         [&] { return Shown("ReadButton") == L"READ  "; }},
        {"ReadButton", [&] { view.ReadButton->SetDisabled(true); },
         [&] { return !IsWindowEnabled(Control("ReadButton")); }},
        {"TimeoutEdit", [&] { view.TimeoutEdit->SetContent("4321"); },
         [&] { return Shown("TimeoutEdit") == L"4321"; }},
        {"Com2ParityCombo", [&] { view.Com2ParityCombo->SetSelection(2); },
         [&] { return SendMessageW(Control("Com2ParityCombo"), CB_GETCURSEL, 0, 0) == 2; }},
    };
    for (const auto &c : cases) {
        const HWND control = Control(c.control);
        UpdateWindow(GetParent(control));
        ValidateRect(control, nullptr);
        c.write();
        EXPECT_TRUE(c.shown()) << c.control;
        EXPECT_TRUE(IsWindowVisible(control)) << c.control;
        EXPECT_TRUE(DueToBeDrawn(control)) << c.control;
    }
}
