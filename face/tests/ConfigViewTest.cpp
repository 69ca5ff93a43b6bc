/*
 * Tests the two translations between the window's controls and the device's configuration line.
 * BuildSetCommand reads the eight channel combos and the timeout and interval boxes, then joins
 * them after the set prefix with commas and a CRLF. ParseConfigReply writes such a line back onto
 * the same controls, and the boxes' clamps run on the numbers it writes. Each fixture resets its
 * window before a case, so no case leaks into the next.
 */
#include "face/ConfigView.h"
#include "face/MemoryWindow.h"
#include "protocol/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class BuildSetCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Selection 0 is each table's first item, which composes as 1200 and none in the first
        // expected command.
        for (MemoryCombo *combo : Channels())
            combo->SetSelection(0);
    }

    std::vector<MemoryCombo *> Channels()
    {
        // The order is the command's field order, from COM1 baud through COM4 parity.
        return {&window.Com1BaudCombo, &window.Com1ParityCombo, &window.Com2BaudCombo, &window.Com2ParityCombo,
                &window.Com3BaudCombo, &window.Com3ParityCombo, &window.Com4BaudCombo, &window.Com4ParityCombo};
    }

    MemoryWindow window;
};

// A window whose number boxes clamp, as the tool's do, and which starts
// from values that no case below writes, so that "unchanged" shows.
class ParseConfigReplyTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }

    void Reset()
    {
        // Every channel is set to selection 1, with 111 and 222 in the boxes. No case's reply
        // carries these values, so a control left untouched can be told apart from one that was
        // written.
        for (ComboControl *combo : ChannelCombos(window.View()))
            combo->SetSelection(1);
        window.TimeoutEdit.SetContent("111");
        window.IntervalEdit.SetContent("222");
    }

    std::vector<int> Selections()
    {
        std::vector<int> selections;
        for (ComboControl *combo : ChannelCombos(window.View()))
            selections.push_back(combo->Selection());
        return selections;
    }

    MemoryWindow window;
};

// What Selections returns right after Reset, and so what any reply that writes nothing must leave
// behind.
const std::vector<int> Untouched = {1, 1, 1, 1, 1, 1, 1, 1};

} // namespace

TEST_F(BuildSetCommandTest, ComposesTheControlsInFieldOrder)
{
    struct Case
    {
        std::vector<int> selections; // COM1 baud, COM1 parity, ... COM4 parity
        Text timeout;
        Text interval;
        Text expected;
    };
    // In the second case, selections 3,1,4,2,7,0,8,1 give
    // 9600,odd,19200,even,115200,none,230400,odd. A selection of -1 gives an empty field, but the
    // field and its comma stay in place.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, "", "", "+++@@@AAA=1200,none,1200,none,1200,none,1200,none,,\r\n"},
        {{3, 1, 4, 2, 7, 0, 8, 1}, "500", "1000",
         "+++@@@AAA=9600,odd,19200,even,115200,none,230400,odd,500,1000\r\n"},
        {{-1, 0, 0, 0, 0, 0, 0, 0}, "1", "2", "+++@@@AAA=,none,1200,none,1200,none,1200,none,1,2\r\n"},
        {{0, 0, 0, 0, 0, -1, 0, -1}, "1", "2", "+++@@@AAA=1200,none,1200,none,1200,,1200,,1,2\r\n"},
        // Values go out unchanged: blanks, letters, full-width digits, line ends.
        {{0, 0, 0, 0, 0, 0, 0, 0}, " 50x", "\xA3\xB5\r\n",
         "+++@@@AAA=1200,none,1200,none,1200,none,1200,none, 50x,\xA3\xB5\r\n\r\n"},
    };
    for (const Case &c : cases) {
        // Selections are applied by index into Channels, so each case's vector must follow that
        // order.
        for (size_t i = 0; i < c.selections.size(); ++i)
            Channels()[i]->SetSelection(c.selections[i]);
        window.TimeoutEdit.SetContent(c.timeout);
        window.IntervalEdit.SetContent(c.interval);
        const Text command = BuildSetCommand(window.View());
        EXPECT_EQ(command, c.expected);
        // Ten fields always make nine commas, even when some values are empty.
        EXPECT_EQ(std::count(command.begin(), command.end(), ','), 9) << command;
    }
}

TEST_F(ParseConfigReplyTest, WritesTheFieldsOntoTheControls)
{
    struct Case
    {
        Text reply;
        std::vector<int> selections;
        Text timeout;
        Text interval;
    };
    // In the second case each field takes the first table item it contains. The field evenodd
    // holds both even and odd and gets odd at index 1, because odd comes first. NONE and Odd match
    // nothing, since matching goes by exact case, and their combos show -1.
    const Case cases[] = {
        {"+++@@@AAA=9600,none,19200,odd,38400,even,115200,none,500,1000\r\n",
         {3, 0, 4, 1, 5, 2, 7, 0}, "500", "1000\r\n"},
        // Containment, first table entry wins; no entry leaves no selection.
        {"+++@@@AAA=12000,NONE,1152000,xoddx,230400,Odd,2400,evenodd,0,10000",
         {0, -1, 7, 1, 8, -1, 1, 1}, "0", "10000"},
        // Leading bytes stay in the first field and are tolerated.
        {"\r\nnoise+++@@@AAA=1200,none,1200,none,1200,none,1200,none,1,2\r\n",
         {0, 0, 0, 0, 0, 0, 0, 0}, "1", "2\r\n"},
        // The clamps run on each written number.
        {"+++@@@AAA=9600,none,9600,none,9600,none,9600,none,20000,-5\r\n",
         {3, 0, 3, 0, 3, 0, 3, 0}, "10000", "0"},
        {"+++@@@AAA=9600,none,9600,none,9600,none,9600,none,99999999999,\xA3\xB2\xA3\xB0\xA3\xB0\xA3\xB0\xA3\xB0\r\n",
         {3, 0, 3, 0, 3, 0, 3, 0}, "10000", "10000"},
        {"+++@@@AAA=9600,none,9600,none,9600,none,9600,none,5abc,\xA3\xB5\xA3\xB0\xA3\xB0\r\n",
         {3, 0, 3, 0, 3, 0, 3, 0}, "5abc", "\xA3\xB5\xA3\xB0\xA3\xB0\r\n"},
        // Fields after the tenth are ignored.
        {"+++@@@AAA=9600,none,9600,none,9600,none,9600,none,500,1000,extra,4800\r\n",
         {3, 0, 3, 0, 3, 0, 3, 0}, "500", "1000"},
        // Fewer than ten fields: a missing value or a reply cut short changes nothing.
        {"+++@@@AAA=9600,,19200,odd,38400,even,115200,none,500,1000\r\n", Untouched, "111", "222"},
        {"+++@@@AAA=9600,none,19200,odd,38400,even,115200,none,50", Untouched, "111", "222"},
        {"+++@@@AAA=", Untouched, "111", "222"},
        {"", Untouched, "111", "222"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        // A reset is needed before each case, because ParseConfigReply writes only what a reply
        // holds.
        Reset();
        // A reply that leaves everything untouched says so.
        EXPECT_EQ(ParseConfigReply(window.View(), c.reply), c.timeout != "111");
        EXPECT_EQ(Selections(), c.selections);
        EXPECT_EQ(window.TimeoutEdit.Content(), c.timeout);
        EXPECT_EQ(window.IntervalEdit.Content(), c.interval);
    }
}

TEST_F(ParseConfigReplyTest, WritesCombosThenTimeoutThenInterval)
{
    std::vector<int> selectionsAtTimeout;
    Text intervalAtTimeout;
    // The wrapper runs inside the timeout write, so it records what the other controls hold at
    // that moment. It then calls the original clamp so that the timeout still clamps.
    window.TimeoutEdit.OnChanged = [&, clamp = window.TimeoutEdit.OnChanged] {
        selectionsAtTimeout = Selections();
        intervalAtTimeout = window.IntervalEdit.Content();
        clamp();
    };
    ParseConfigReply(window.View(), "+++@@@AAA=9600,none,19200,odd,38400,even,115200,none,500,1000");
    // The combos already hold the reply's values while the interval still shows 222 from Reset.
    // That proves the order: combos first, then timeout, then interval.
    EXPECT_EQ(selectionsAtTimeout, (std::vector<int>{3, 0, 4, 1, 5, 2, 7, 0}));
    EXPECT_EQ(intervalAtTimeout, "222");
}
