// A port's row on the station's board, kept from the engine's events on the
// port's links and from how each device ended.

#include "ctl/PortWatch.h"
#include "FakeDeviceTree.h"
#include "TempPortFolder.h"
#include "host/HandleWait.h"
#include "host/ports/PortDirectory.h"
#include "protocol/Commands.h"

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Port = 5;

class PortWatchTest : public ::testing::Test
{
protected:
    PortWatchTest()
    {
        m_folder.Link(Port, m_tree.Node("adapter"));
        m_board.AddPort(Port, "FT232R USB UART");
    }

    PortRow Row()
    {
        const BoardView view = m_board.View();
        return view.Rows.at(0);
    }

    bool Changed() const { return WaitForHandles({m_board.Changed()}, Clock::now())[0]; }

    // What the engine tells while it offers setting mode until a device
    // answers it.
    void Offer(Outcome answer)
    {
        m_watch.StepBegan(Step::OpenPort);
        m_watch.StepEnded(Step::OpenPort, Outcome::Done);
        m_watch.StepBegan(Step::EnterSetting);
        m_watch.CommandSent(EnterSettingCommand);
        m_watch.CommandSent(EnterSettingCommand);
        m_watch.StepEnded(Step::EnterSetting, answer);
    }

    // The steps of a station's device after it took setting mode; the first
    // that fails ends it.
    void Work(Step failing = Step::OpenPort, Outcome how = Outcome::Done)
    {
        for (const Step step : {Step::Version, Step::ReadConfiguration, Step::WriteConfiguration,
                                Step::ReadConfiguration, Step::LeaveSetting}) {
            m_watch.StepBegan(step);
            const bool fails = step == failing && (how != Outcome::Done);
            m_watch.StepEnded(step, fails ? how : Outcome::Done);
            if (fails)
                break;
        }
    }

    static DeviceResult Result(int status)
    {
        DeviceResult result;
        result.PortNumber = Port;
        result.Status = status;
        result.EnteredSettingMode = true;
        result.Version = "TQ-5520 V1.00";
        result.Finished = Clock::now();
        result.Started = result.Finished - 2500ms;
        return result;
    }

    TempPortFolder m_folder;
    FakeDeviceTree m_tree;
    PortDirectory m_ports{m_tree.Paths()};
    Board m_board{BoardView{}};
    PortWatch m_watch{m_board, Port, m_ports};
};

} // namespace

TEST_F(PortWatchTest, ADeviceIsConfiguringStepByStepThenDoneUntilTheNextOneIsFound)
{
    EXPECT_EQ(Row().State, PortState::Waiting);
    const Clock::time_point before = Clock::now();
    Offer(Outcome::Done);
    EXPECT_EQ(Row().State, PortState::Configuring);
    EXPECT_EQ(Row().Step, "setting mode");
    EXPECT_GE(Row().Since, before);
    const std::pair<Step, const char *> steps[] = {{Step::Version, "version"},
                                                   {Step::ReadConfiguration, "read"},
                                                   {Step::WriteConfiguration, "write"},
                                                   {Step::ReadConfiguration, "read-back"},
                                                   {Step::LeaveSetting, "working mode"}};
    for (const auto &[step, words] : steps) {
        m_watch.StepBegan(step);
        EXPECT_EQ(Row().Step, words);
        m_watch.StepEnded(step, Outcome::Done);
    }
    m_watch.Finished(Result(Done));
    PortRow row = Row();
    EXPECT_EQ(row.State, PortState::Done);
    EXPECT_EQ(row.Version, "TQ-5520 V1.00");
    EXPECT_DOUBLE_EQ(row.Seconds, 2.5);
    EXPECT_EQ(row.DoneCount, 1);

    // The port offers again: the row stays done, and nothing wakes the board.
    m_watch.StepBegan(Step::OpenPort);
    m_watch.StepEnded(Step::OpenPort, Outcome::Done);
    m_watch.CommandSent(EnterSettingCommand);
    m_watch.StepEnded(Step::EnterSetting, Outcome::NoAnswer);
    EXPECT_FALSE(Changed());
    EXPECT_EQ(Row().State, PortState::Done);

    // The next device: a write it does not answer.
    Offer(Outcome::Done);
    EXPECT_EQ(Row().State, PortState::Configuring);
    Work(Step::WriteConfiguration, Outcome::NoAnswer);
    m_watch.Finished(Result(DeviceFailed));
    row = Row();
    EXPECT_EQ(row.State, PortState::Failed);
    EXPECT_EQ(row.Reason, "no answer to the write");
    EXPECT_EQ(row.Advice, "check the cable");
    EXPECT_EQ(row.DoneCount, 1);
    EXPECT_EQ(row.FailedCount, 1);
}

// Each device is judged by its own steps: one that failed before does not
// colour the next one's failure.
TEST_F(PortWatchTest, EachDeviceIsJudgedByItsOwnSteps)
{
    Offer(Outcome::Done);
    Work(Step::Version, Outcome::NoAnswer);
    m_watch.Finished(Result(DeviceFailed));
    EXPECT_EQ(Row().Reason, "no answer for its version");

    Offer(Outcome::Done);
    Work(Step::ReadConfiguration, Outcome::NoAnswer);
    m_watch.Finished(Result(DeviceFailed));
    EXPECT_EQ(Row().Reason, "no answer to the read");

    Offer(Outcome::Done);
    Work();
    m_watch.Finished(Result(ReadBackDiffers));
    EXPECT_EQ(Row().Reason, "read-back differs");
    EXPECT_EQ(Row().Advice, "switch it off and on again");
    EXPECT_EQ(Row().FailedCount, 3);
}

// A device that refuses setting mode is sent back at once: it is shown with
// its result, never as configuring.
TEST_F(PortWatchTest, ARefusingDeviceGoesStraightToFailed)
{
    Offer(Outcome::Refused);
    EXPECT_EQ(Row().State, PortState::Waiting);
    m_watch.StepBegan(Step::LeaveSetting);
    m_watch.StepEnded(Step::LeaveSetting, Outcome::Done);
    EXPECT_EQ(Row().State, PortState::Waiting);
    DeviceResult refused = Result(DeviceFailed);
    refused.EnteredSettingMode = false;
    refused.Refused = true;
    m_watch.Finished(refused);
    EXPECT_EQ(Row().State, PortState::Failed);
    EXPECT_EQ(Row().Reason, "refused setting mode");
}

// A port that cannot be had is gone (unplugged) or busy (another program
// has it); once it opens again it waits, with what is plugged in now.
TEST_F(PortWatchTest, APortAwayIsGoneOrBusyAndWaitsOnceItOpensAgain)
{
    DeviceResult away;
    away.PortNumber = Port;
    away.Status = PortUnavailable;
    away.Message = "COM5 cannot be opened: it is in use by another program (process 42)";
    m_watch.NoDevice(away);
    EXPECT_EQ(Row().State, PortState::Busy);
    EXPECT_EQ(Row().Reason, "cannot be opened: it is in use by another program (process 42)");

    away.PortMissing = true;
    m_watch.NoDevice(away);
    EXPECT_EQ(Row().State, PortState::Gone);
    EXPECT_EQ(Row().Reason, "");

    // Lost in the middle of its offers, and not there any more: gone too.
    ASSERT_EQ(unlink((std::string(getenv("XDG_RUNTIME_DIR")) + "/tq5520/ports/com5").c_str()), 0);
    away.PortMissing = false;
    away.Message = "COM5 could not be opened again: the adapter is gone, or another program has it";
    m_watch.NoDevice(away);
    EXPECT_EQ(Row().State, PortState::Gone);

    // No device came on a port that is there: nothing changes.
    DeviceResult none;
    none.PortNumber = Port;
    none.Status = DeviceFailed;
    m_board.View();
    m_watch.NoDevice(none);
    EXPECT_FALSE(Changed());

    m_folder.Link(Port, m_tree.Node("another"));
    m_watch.StepBegan(Step::OpenPort);
    m_watch.StepEnded(Step::OpenPort, Outcome::Done);
    EXPECT_EQ(Row().State, PortState::Waiting);
    EXPECT_TRUE(Row().Description.ends_with("another")) << Row().Description;
}
