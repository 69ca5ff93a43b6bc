/*
 * Checks the framer that gathers serial bytes one by one and, when told the line is silent, hands
 * the gathered reply to the callback it was built with and then raises ResponseReady. The fixture
 * feeds each byte of a text separately and records every published reply together with the flag's
 * value seen inside the callback, so a test can tell that the reply was in place before the flag
 * rose to 1.
 */
#include "serial/ReplyFramer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ReplyFramerTest : public ::testing::Test
{
protected:
    void Feed(const Text &bytes)
    {
        // Cast through unsigned char so bytes above 0x7F, such as 0xB4 or 0xFF, reach the framer
        // as 128 to 255 rather than negative values.
        for (char byte : bytes)
            framer.OnSerialByte(static_cast<unsigned char>(byte));
    }

    std::vector<Text> published;
    int readyWhenPublished = -1;
    // Reads the flag while publishing: 0 here and 1 afterwards shows the publish came first.
    ReplyFramer framer{[this](const Text &reply) {
        published.push_back(reply);
        readyWhenPublished = framer.ResponseReady;
    }};
};

} // namespace

TEST_F(ReplyFramerTest, PublishesTheReplyWithoutZeroBytesThenSetsTheFlag)
{
    const struct
    {
        Text received;
        Text shown;
    } cases[] = {
        {"setting ok\r\n", "setting ok\r\n"},
        {Text("\0\0\0", 3), ""},
        {Text("A\0B\0", 4), "AB"},
        {"\xB4\xAE\xBF\xDA\x80\xFF", "\xB4\xAE\xBF\xDA\x80\xFF"},
    };
    for (const auto &c : cases) {
        published.clear();
        Feed(c.received);
        EXPECT_EQ(framer.ResponseReady, 0);
        framer.OnLineSilent();
        EXPECT_EQ(published, std::vector<Text>{c.shown});
        EXPECT_EQ(framer.Reply(), c.shown);
        // The reply is in place before the flag says so.
        EXPECT_EQ(readyWhenPublished, 0);
        EXPECT_EQ(framer.ResponseReady, 1);
    }
}

TEST_F(ReplyFramerTest, KeepsTheFirst250BytesAndStartsEachReplyAfresh)
{
    Text all;
    for (int i = 0; i < 300; ++i)
        all.push_back(static_cast<char>('A' + i % 26));
    // 300 bytes go in, but only the first 250 are expected out; "next" then shows the cap does not
    // carry over.
    Feed(all);
    framer.OnLineSilent();
    Feed("next");
    framer.OnLineSilent();
    EXPECT_EQ(published, (std::vector<Text>{all.substr(0, 250), "next"}));
}

TEST_F(ReplyFramerTest, SilenceWithoutABytePublishesNothing)
{
    framer.ResponseReady = 0;
    framer.OnLineSilent();
    Feed("x");
    framer.OnLineSilent();
    // A second silence after the reply was published adds nothing, so exactly one reply is
    // expected.
    framer.OnLineSilent();
    EXPECT_EQ(published, std::vector<Text>{"x"});
}
