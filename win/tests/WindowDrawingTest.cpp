// The controls leave the drawing of a write to the window's next paint: each
// written control shows what was written, stays visible, and is due to be
// drawn again. A button's write reaches it with the window's next posted
// message, which comes before any input or paint.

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
        bool waits; // for the window's next posted message
    } cases[] = {
        {"ReadButton", [&] { view.ReadButton->SetCaption("READ  "); },
         [&] { return Shown("ReadButton") == L"READ  "; }, true},
        {"ReadButton", [&] { view.ReadButton->SetDisabled(true); },
         [&] { return !IsWindowEnabled(Control("ReadButton")); }, true},
        {"TimeoutEdit", [&] { view.TimeoutEdit->SetContent("4321"); },
         [&] { return Shown("TimeoutEdit") == L"4321"; }, false},
        {"ReceiveTextEdit", [&] { view.ReceiveTextEdit->SetContent("#1,2"); },
         [&] { return Shown("ReceiveTextEdit") == L"#1,2"; }, true},
        {"Com2ParityCombo", [&] { view.Com2ParityCombo->SetSelection(2); },
         [&] { return SendMessageW(Control("Com2ParityCombo"), CB_GETCURSEL, 0, 0) == 2; }, false},
    };
    for (const auto &c : cases) {
        const HWND control = Control(c.control);
        HandlePosted();
        UpdateWindow(GetParent(control));
        ValidateRect(control, nullptr);
        c.write();
        EXPECT_EQ(c.shown(), !c.waits) << c.control;
        HandlePosted();
        EXPECT_TRUE(c.shown()) << c.control;
        EXPECT_TRUE(IsWindowVisible(control)) << c.control;
        EXPECT_TRUE(DueToBeDrawn(control)) << c.control;
    }
}
