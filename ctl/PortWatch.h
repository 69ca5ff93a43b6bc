#pragma once

#include "ctl/Board.h"
#include "ctl/DeviceWork.h"
#include "protocol/LinkListener.h"

#include <chrono>
#include <optional>
#include <string>

class PortDirectory;

// Why a device failed, in short, and what the operator does next.
struct FailureAdvice
{
    std::string Reason;
    std::string Advice;
    bool operator==(const FailureAdvice &) const = default;
};

// The first step of a device's work that did not end Done, and how it ended.
struct StepFailure
{
    Step Failed;
    Outcome How;
    bool AfterWrite = false; // the configuration write had begun: a read is the read-back
};

// Decided from the kind of failure: a device that refused, gave a wrong or
// incomplete configuration or was left in setting mode is switched off and
// on again; one that fell silent or whose adapter went away points at the
// cable.
FailureAdvice AdviceFor(const DeviceResult &result, const std::optional<StepFailure> &first);

// The adapter's description as `ports` shows it; empty when the port is not
// listed now.
std::string PortDescription(PortDirectory &ports, int number);

// One port's row on the board, kept from what its devices' links tell and
// from how each device ended. Added to every link the port's thread runs,
// and used on that thread alone.
class PortWatch : public LinkListener
{
public:
    PortWatch(Board &board, int number, PortDirectory &ports);

    void StepBegan(Step step) override;
    void StepEnded(Step step, Outcome outcome) override;
    void CommandSent(const Text &command) override;

    // A device was done or failed, and recorded.
    void Finished(const DeviceResult &device);
    // A run in which no device came: the port may be gone, or another program's.
    void NoDevice(const DeviceResult &result);

private:
    Board &m_board;
    const int m_number;
    PortDirectory &m_ports;
    std::chrono::steady_clock::time_point m_offered; // the last offer of setting mode
    bool m_written = false;                          // the device's configuration write began
    std::optional<StepFailure> m_firstFailure;
};
