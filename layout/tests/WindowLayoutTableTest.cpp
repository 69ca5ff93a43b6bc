#include "layout/WindowLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Each control sits inside a frame that the table holds, or on the window,
// within its parent's bounds, under a name of its own.
TEST(WindowLayoutTable, EveryControlHasAPlaceInsideItsParent)
{
    const WindowSettings &window = MainWindowSettings();
    std::set<std::string> names;
    for (const ControlLayout &control : MainWindowLayout()) {
        SCOPED_TRACE(control.Name);
        EXPECT_TRUE(names.insert(control.Name).second);
        int width = window.OuterWidth;
        int height = window.OuterHeight;
        if (control.Parent) {
            const ControlLayout *parent = FindControlLayout(control.Parent);
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(parent->Kind, ControlKind::Frame);
            width = parent->Width;
            height = parent->Height;
        }
        EXPECT_GE(control.X, 0);
        EXPECT_GE(control.Y, 0);
        EXPECT_LE(control.X + control.Width, width);
        EXPECT_LE(control.Y + control.Height, height);
        EXPECT_EQ(control.TabStop, control.Kind != ControlKind::Label && control.Kind != ControlKind::Frame);
    }
    EXPECT_EQ(FindControlLayout("NoSuchControl"), nullptr);
}
