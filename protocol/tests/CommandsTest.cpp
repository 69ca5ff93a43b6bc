/*
 * Pins each device command's exact text and byte length, so that any change to a command,
 * including its CR LF ending, fails here.
 */
#include "protocol/Commands.h"

#include <gtest/gtest.h>

TEST(CommandTexts, AreExact)
{
    EXPECT_EQ(CommandPrefix, "+++@@@AAA=");
    EXPECT_EQ(EnterSettingCommand, "+++@@@AAA=setting\r\n");
    EXPECT_EQ(VersionCommand, "+++@@@AAA=Ver\r\n");
    EXPECT_EQ(ReadConfigCommand, "+++@@@AAA=?\r\n");
    EXPECT_EQ(LeaveSettingCommand, "+++@@@AAA=working\r\n");
    EXPECT_EQ(EnterSettingCommand.size(), 19u);
    EXPECT_EQ(VersionCommand.size(), 15u);
    EXPECT_EQ(ReadConfigCommand.size(), 13u);
    EXPECT_EQ(LeaveSettingCommand.size(), 19u);
}
