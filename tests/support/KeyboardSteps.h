#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What a keyboard test saw of one press of an action button, in either
// window: the operation began (the buttons disabled), the focus stayed on a
// control that takes keys, the buttons came back, and so did the focus.
struct KeyboardStep
{
    std::string step;
    bool disabled = false;
    bool focusOnEnabledControl = false;
    bool enabledAgain = false;
    bool focusBack = false;
};

// Each of the four buttons pressed by a click, Space and Enter: twelve steps,
// each whole.
inline void ExpectEveryStepWhole(const std::vector<KeyboardStep> &seen)
{
    ASSERT_EQ(seen.size(), 12u) << "stopped after " << (seen.empty() ? std::string("none") : seen.back().step);
    for (const KeyboardStep &step : seen) {
        SCOPED_TRACE(step.step);
        EXPECT_TRUE(step.disabled);
        EXPECT_TRUE(step.focusOnEnabledControl);
        EXPECT_TRUE(step.enabledAgain);
        EXPECT_TRUE(step.focusBack);
    }
}
