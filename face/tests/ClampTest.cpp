/*
 * Checks that the interval and timeout boxes each clamp a written number to 0..10000 with one
 * corrective write. Text that is not a plain number stays as written, and the other box is never
 * touched. A run count of 2 means the clamp wrote its correction back once; 1 means the content
 * was left alone.
 */
#include "face/MemoryWindow.h"
#include "face/Clamp.h"
#include "face/Operations.h"

#include <gtest/gtest.h>

TEST(Clamp, HoldsBothBoxesToZeroTo10000WithOneCorrectiveWrite)
{
    struct Case
    {
        Text written;
        Text expected;
        int runs; // how often the handler ran for the one write
    };
    const Case cases[] = {
        {"-1", "0", 2},
        {"-5", "0", 2},
        {"10001", "10000", 2},
        {"20000", "10000", 2},
        {"99999999999", "10000", 2},
        {"-99999999999", "0", 2},
        {"", "", 1},
        {"abc", "abc", 1},
        {"5abc", "5abc", 1},
        {"0", "0", 1},
        {"10000", "10000", 1},
        {" 7\r\n", " 7\r\n", 1},
        {"\xA3\xB5\xA3\xB0\xA3\xB0", "\xA3\xB5\xA3\xB0\xA3\xB0", 1},
        {"\xA3\xB2\xA3\xB0\xA3\xB0\xA3\xB0\xA3\xB0", "10000", 2},
        {"\xA3\xAD" "5", "0", 2},
    };
    MemoryWindow window;
    int runs = 0;
    // Each box's own OnChanged, as MemoryWindow sets it up, is wrapped so that every run is
    // counted before the clamp itself runs.
    for (MemoryEdit *box : {&window.IntervalEdit, &window.TimeoutEdit})
        box->OnChanged = [&runs, clamp = box->OnChanged] { ++runs; clamp(); };
    for (MemoryEdit *box : {&window.IntervalEdit, &window.TimeoutEdit}) {
        MemoryEdit *other = box == &window.IntervalEdit ? &window.TimeoutEdit : &window.IntervalEdit;
        // The other box holds 123, so a write that spilled over into it would show.
        other->SetContent("123");
        for (const Case &c : cases) {
            runs = 0;
            box->SetContent(c.written);
            EXPECT_EQ(box->Content(), c.expected) << c.written;
            EXPECT_EQ(runs, c.runs) << c.written;
            EXPECT_EQ(other->Content(), "123");
        }
    }
}
