#include "DeviceFixture.h"

#include "protocol/Commands.h"
#include "face/Operations.h"
#include "face/Clamp.h"

namespace {

// The device reads at the line's speed here: a line still on its way when
// the port is flushed at the next open would reach it cut short.
class LongLine : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        sim.SetPaced(true);
    }
};

TEST_F(LongLine, TheLongestTerminalLineGoesOutWholeAndTheNextReadWorks)
{
    ToggleConnection(face);
    ASSERT_EQ(link.LinkOpen, 1);
    Text line;
    for (size_t i = 0; i < LongestTerminalLine; ++i)
        line.push_back(char('a' + i % 26));
    window.SendTextEdit.SetContent(line);
    sim.SetConfig("2400,odd,2400,odd,2400,odd,2400,odd,12,34");
    sim.ClearLog();

    // READ at once: its reopen flushes the port, by then the line is through.
    OnSendClicked(face);
    OnReadClicked(face);
    EXPECT_TRUE(DeviceGot(ReadConfigCommand));
    EXPECT_EQ(DeviceLines(), (std::vector<Text>{line + "\r\n", ReadConfigCommand}));

    // Once the device's answers are over, READ shows its configuration.
    EXPECT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Reply && e.text.rfind(CommandPrefix, 0) == 0;
            });
        },
        std::chrono::seconds(20)));
    OnReadClicked(face);
    EXPECT_EQ(window.TimeoutEdit.Content(), "12");
    EXPECT_TRUE(window.Messages.empty());
    ExpectConnected();
}

} // namespace
