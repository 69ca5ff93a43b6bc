/*
 * Checks the text conversions in both directions: each case pairs UTF-16 text with the bytes
 * expected in GBK, and the UTF-8 helpers must round-trip and replace whatever is not valid UTF-8.
 */
#include "host/Encoding.h"
#include "host/Utf8.h"

#include <gtest/gtest.h>

TEST(Encoding, ConvertsGbkBothWays)
{
    struct Case
    {
        std::u16string shown;
        Text bytes;
    };
    const Case cases[] = {
        {u"COM1", "COM1"},
        {u"串口CONN失败", "\xB4\xAE\xBF\xDA" "CONN" "\xCA\xA7\xB0\xDC"},
        {u"<错误>", "<\xB4\xED\xCE\xF3>"},
        {u"５００", "\xA3\xB5\xA3\xB0\xA3\xB0"},
        {u"　", "\xA1\xA1"},
        {u"微软雅黑", "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA"},
        {u"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Utf16ToGbk(c.shown), c.bytes) << c.bytes;
        EXPECT_EQ(GbkToUtf16(c.bytes), c.shown) << c.bytes;
    }
}

// What GBK cannot say is neither dropped nor allowed to swallow what follows.
TEST(Encoding, MarksWhatCannotBeConverted)
{
    EXPECT_EQ(Utf16ToGbk(u"a\u0E01b"), "a?b"); // Thai has no GBK code
    // This ends in a lead byte with no second byte. The two letters before it survive, and at
    // least one unit stands for the cut character.
    const std::u16string cut = GbkToUtf16("ab\xB4");
    EXPECT_EQ(cut.substr(0, 2), u"ab");
    EXPECT_GE(cut.size(), 3u);
    EXPECT_EQ(GbkToUtf16("\xB4\xAE" "ok").substr(1), u"ok");
}

TEST(Encoding, Utf8BothWaysAndWhatIsNoUtf8)
{
    const std::u16string text = u"串口 COM1 \U0001F600 ok";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9\u4E32"), "\xC3\xA9\xE4\xB8\xB2");
    // Each rejected byte gets its own U+FFFD: one, then two, then three.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b\xC0\xAF" "c\xED\xA0\x80"), u"a\xFFFD" "b\xFFFD\xFFFD" "c\xFFFD\xFFFD\xFFFD");
}
