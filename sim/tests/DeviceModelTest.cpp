/*
 * Checks the device's answer logic without a pty. Each test builds a DeviceState and feeds
 * AnswerLine whole lines, each with an arrival time counted from state.poweredOn, then compares
 * the reply bytes and the state left behind. The cases cover when the connect window lets the
 * setting command through, how setting mode and "working" bear on it, which configuration writes
 * are stored, and the round trip of misbehaviour names.
 */
#include "sim/DeviceModel.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const Text Setting = "+++@@@AAA=setting\r\n";
const Text Working = "+++@@@AAA=working\r\n";

struct WindowCase
{
    const char *what;
    bool windowOn;
    std::chrono::milliseconds length;
    std::chrono::milliseconds after; // since power-on
    bool inSettingMode;
    bool answered;
};

TEST(DeviceModel, ConnectWindowGatesTheSettingCommandOnly)
{
    // 5000 ms is answered and 5001 ms is not, so the window includes its last instant. Being in
    // setting mode, or having the window off, gets an answer long after it.
    const WindowCase cases[] = {
        {"right after power-on", true, 5s, 0ms, false, true},
        {"at the end of the window", true, 5s, 5000ms, false, true},
        {"after the window", true, 5s, 5001ms, false, false},
        {"after a shorter window", true, 300ms, 301ms, false, false},
        {"after the window, already in setting mode", true, 5s, 60s, true, true},
        {"window switched off", false, 5s, 60s, false, true},
    };
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceState state;
        state.connectWindow = c.windowOn;
        state.windowLength = c.length;
        state.settingMode = c.inSettingMode;
        const auto arrived = state.poweredOn + c.after;
        EXPECT_EQ(AnswerLine(state, Setting, arrived).bytes, c.answered ? "setting ok\r\n" : "");
        // In every row setting mode afterwards equals whether an answer came: a refusal leaves it
        // off, and a row that starts in it stays in it.
        EXPECT_EQ(state.settingMode, c.answered);
        // The version is answered in every row, because the window gates the setting command
        // alone.
        EXPECT_FALSE(AnswerLine(state, "+++@@@AAA=Ver\r\n", arrived).bytes.empty());
    }
}

TEST(DeviceModel, WorkingLeavesSettingModeSoTheWindowCountsAgain)
{
    DeviceState state;
    const auto late = state.poweredOn + 10s;
    state.settingMode = true;
    EXPECT_EQ(AnswerLine(state, Setting, late).bytes, "setting ok\r\n");
    EXPECT_FALSE(AnswerLine(state, Working, late).bytes.empty());
    // At 10 s only setting mode had let the command through, so once "working" ends it, the same
    // command is refused.
    EXPECT_EQ(AnswerLine(state, Setting, late).bytes, "");
}

TEST(DeviceModel, OnlyATenFieldWriteIsStored)
{
    DeviceState state;
    const auto now = state.poweredOn;
    // Empty fields are stored as sent: judging them is the device's business.
    EXPECT_EQ(AnswerLine(state, "+++@@@AAA=1200,odd,,even,9600,none,9600,none,0,\r\n", now).bytes,
              "+++@@@AAA=1200,odd,,even,9600,none,9600,none,0,\r\n");
    EXPECT_EQ(state.config, "1200,odd,,even,9600,none,9600,none,0,");

    const Text nine = "+++@@@AAA=1200,odd,2400,even,9600,none,9600,none,0\r\n";
    // Nine fields are not a write: the line is echoed and the stored record stays as it was.
    EXPECT_EQ(AnswerLine(state, nine, now).bytes, "echo: +++@@@AAA=1200,odd,2400,even,9600,none,9600,none,0\r\n");
    EXPECT_EQ(state.config, "1200,odd,,even,9600,none,9600,none,0,");
}

TEST(DeviceModel, MisbehaviourNamesRoundTrip)
{
    for (const char *name : {"none", "silent", "capital", "noprefix", "noconfig", "cut", "long", "binary", "trickle",
                             "hangup", "unlink", "nowrite"}) {
        Misbehaviour m;
        ASSERT_TRUE(MisbehaviourFromName(name, m)) << name;
        EXPECT_STREQ(MisbehaviourName(m), name);
    }
    Misbehaviour m;
    // Names match case-sensitively.
    EXPECT_FALSE(MisbehaviourFromName("Silent", m));
}

} // namespace
