/*
 * Keeps one port's row on the board in step with the device work on that port. CommandSent,
 * StepBegan and StepEnded follow a device through its steps, and Finished or NoDevice set the
 * row's outcome. Between calls it remembers when setting mode was offered, whether the
 * configuration was written (which makes a later read the read-back), and the first failing step.
 * AdviceFor turns that failure into a reason and a remedy. A device entering setting mode resets
 * the written flag and the failure.
 */
#include "ctl/PortWatch.h"

#include "ctl/Printable.h"
#include "host/ports/PortDirectory.h"
#include "protocol/Commands.h"

#include <vector>

namespace {

const char *const SwitchOffAndOn = "switch it off and on again";
const char *const CheckTheCable = "check the cable";

// Names the step that got no answer; a read after a write is named as the read-back.
std::string NoAnswerTo(Step step, bool written)
{
    switch (step) {
    case Step::Version: return "no answer for its version";
    case Step::ReadConfiguration: return written ? "no answer to the read-back" : "no answer to the read";
    case Step::WriteConfiguration: return "no answer to the write";
    default: return "no answer";
    }
}

} // namespace

FailureAdvice AdviceFor(const DeviceResult &result, const std::optional<StepFailure> &first)
{
    // Checks run from the broadest cause down: a status above 128 (an ending signal), a refusal, a
    // lost port, not leaving setting mode, a missing answer, a differing read-back, and anything
    // else counts as an incomplete configuration.
    if (result.Status > 128)
        return {"interrupted", SwitchOffAndOn};
    if (result.Refused)
        return {"refused setting mode", SwitchOffAndOn};
    // The port counts as lost either from the result's status or from a first failure in which the
    // port could not be reopened or was not open.
    const bool portLost = result.Status == PortUnavailable ||
                          (first && (first->How == Outcome::ReopenFailed || first->How == Outcome::PortNotOpen));
    if (portLost)
        return {"the adapter went away", CheckTheCable};
    if (first && first->Failed == Step::LeaveSetting)
        return {"not back in working mode", SwitchOffAndOn};
    if (first && first->How == Outcome::NoAnswer)
        return {NoAnswerTo(first->Failed, first->AfterWrite), CheckTheCable};
    if (result.Status == ReadBackDiffers)
        return {"read-back differs", SwitchOffAndOn};
    return {"incomplete configuration", SwitchOffAndOn};
}

std::string PortDescription(PortDirectory &ports, int number)
{
    std::vector<ComPortEntry> entries;
    ports.EnumerateComPorts(entries);
    for (const ComPortEntry &entry : entries) {
        if (entry.PortNumber == number)
            return PrintableLine(DeviceText(entry.Description));
    }
    // Empty when the port is not among those listed now.
    return {};
}

PortWatch::PortWatch(Board &board, int number, PortDirectory &ports) : m_board(board), m_number(number), m_ports(ports) {}

void PortWatch::CommandSent(const Text &command)
{
    // Only the setting-mode command restarts the clock that becomes the row's Since.
    if (command == EnterSettingCommand)
        m_offered = std::chrono::steady_clock::now();
}

void PortWatch::StepBegan(Step step)
{
    if (step == Step::WriteConfiguration)
        m_written = true;
    const char *words = nullptr;
    switch (step) {
    case Step::Version: words = "version"; break;
    case Step::ReadConfiguration: words = m_written ? "read-back" : "read"; break;
    case Step::WriteConfiguration: words = "write"; break;
    case Step::LeaveSetting: words = "working mode"; break;
    default: return;
    }
    m_board.Update(m_number, [words](PortRow &row) {
        // Only a row still configuring takes the step; a row in any other state keeps what it
        // shows.
        if (row.State == PortState::Configuring)
            row.Step = words;
    });
}

void PortWatch::StepEnded(Step step, Outcome outcome)
{
    if (step == Step::OpenPort && outcome == Outcome::Done) {
        // The port is there and ours: a row that said otherwise waits again,
        // with the description of what is plugged in now.
        bool away = false;
        m_board.Update(m_number, [&away](PortRow &row) {
            away = row.State == PortState::Gone || row.State == PortState::Busy;
            if (away || row.State == PortState::Configuring) {
                row.State = PortState::Waiting;
                row.Reason.clear();
            }
        });
        // The description is looked up only when the row had been gone or busy, outside the first
        // update.
        if (away) {
            const std::string description = PortDescription(m_ports, m_number);
            m_board.Update(m_number, [&description](PortRow &row) {
                if (!description.empty())
                    row.Description = description;
            });
        }
        return;
    }
    if (step == Step::EnterSetting && (outcome == Outcome::Done || outcome == Outcome::Refused)) {
        // A device answered: its work begins. One that refused is sent back
        // and shown with its result.
        m_written = false;
        m_firstFailure.reset();
        if (outcome == Outcome::Refused)
            return;
        const auto since = m_offered;
        m_board.Update(m_number, [since](PortRow &row) {
            row.State = PortState::Configuring;
            row.Step = "setting mode";
            row.Since = since;
        });
        return;
    }
    // Only the first failure is kept. Done and Closing are not failures, and EnterSetting outcomes
    // are never kept. For example, NoAnswer on the read after a write is stored with AfterWrite
    // true and later reads "no answer to the read-back".
    if (outcome != Outcome::Done && outcome != Outcome::Closing && step != Step::EnterSetting && !m_firstFailure)
        m_firstFailure = StepFailure{step, outcome, m_written};
}

void PortWatch::Finished(const DeviceResult &device)
{
    // Seconds as a fraction, so a run of 2500 ms gives 2.5.
    const double seconds = std::chrono::duration<double>(device.Finished - device.Started).count();
    const FailureAdvice advice = device.Status == Done ? FailureAdvice{} : AdviceFor(device, m_firstFailure);
    m_board.Update(m_number, [&](PortRow &row) {
        row.State = device.Status == Done ? PortState::Done : PortState::Failed;
        row.Step.clear();
        row.Version = device.Version.empty() ? "-" : PrintableLine(device.Version);
        row.Seconds = seconds;
        row.Reason = advice.Reason;
        row.Advice = advice.Advice;
        // The counts add up over every device finished on this port.
        ++(device.Status == Done ? row.DoneCount : row.FailedCount);
    });
}

void PortWatch::NoDevice(const DeviceResult &result)
{
    // Only an unavailable port changes the row; any other status leaves it as it is.
    if (result.Status != PortUnavailable)
        return;
    // The port is gone when the result says it is missing or its number no longer resolves;
    // otherwise it is there but busy, and the reason is shown.
    const bool gone = result.PortMissing || !m_ports.Resolve(m_number);
    // "COM5 cannot be opened: ..." on the row of COM5 is said without its name.
    std::string why = result.Message;
    const std::string name = "COM" + std::to_string(m_number) + " ";
    if (why.starts_with(name))
        why.erase(0, name.size());
    m_board.Update(m_number, [&](PortRow &row) {
        row.State = gone ? PortState::Gone : PortState::Busy;
        row.Step.clear();
        row.Reason = gone ? std::string() : why;
    });
}
