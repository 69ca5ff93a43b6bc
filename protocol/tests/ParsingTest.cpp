#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "protocol/Parsing.h"

#include <gtest/gtest.h>

// The record keeps the numbers as the device sent them; only the window's
// boxes clamp. The command built from a record sends its texts unchanged.
TEST(ConfigRecord, KeepsTheNumbersAsSentAndGoesBackOutUnchanged)
{
    const std::optional<ConfigRecord> record =
        ParseConfigRecord("+++@@@AAA=9600,none,19200,odd,38400,even,115200,none,20000,-5\r\n");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Channels, (std::array<int, 8>{3, 0, 4, 1, 5, 2, 7, 0}));
    EXPECT_EQ(record->Timeout, "20000");
    EXPECT_EQ(record->Interval, "-5\r\n");
    EXPECT_EQ(BuildSetCommand(*record), "+++@@@AAA=9600,none,19200,odd,38400,even,115200,none,20000,-5\r\n\r\n");

    EXPECT_FALSE(ParseConfigRecord("+++@@@AAA=9600,none,19200,odd,38400,even,115200,none,20000").has_value());
}

TEST(SplitFields, CutsByCharactersAndDropsEmptyPieces)
{
    struct Case
    {
        Text text;
        Text delimiter;
        std::vector<Text> fields;
    };
    const Case cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {",a,,b,", ",", {"a", "b"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {"ab::cd::", "::", {"ab", "cd"}},
        // A comma that is the second byte of a double-byte character does not cut.
        {"x\x81,y,z", ",", {"x\x81,y", "z"}},
        {"\xB4\xAE,\xBF\xDA", ",", {"\xB4\xAE", "\xBF\xDA"}},
        {"a,\x81", ",", {"a", "\x81"}},
    };
    for (const Case &c : cases) {
        std::vector<Text> fields = {"left over"};
        EXPECT_EQ(SplitFields(c.text, c.delimiter, fields), int(c.fields.size())) << c.text;
        EXPECT_EQ(fields, c.fields) << c.text;
    }
}

TEST(FindText, GivesTheFirstBytePositionOrMinusOne)
{
    struct Case
    {
        Text text;
        Text sought;
        int position;
    };
    const Case cases[] = {
        {"abc", "a", 1},
        {"abcabc", "c", 3},
        {"xx+++@@@AAA=?", "+++@@@AAA=", 3},
        {"abc", "", -1},
        {"", "a", -1},
        {"", "", -1},
        {"Setting", "setting", -1},
        {"ab", "abc", -1},
        {"\x81\x41", "A", 2}, // plain bytes, as the device's replies are
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindText(c.text, c.sought), c.position) << c.text << " / " << c.sought;
}
