#pragma once

#include "protocol/LinkListener.h"
#include "serial/PortTap.h"
#include "trace/TraceLine.h"

#include <atomic>

class Link;
class TraceWriter;

// A link traced: its port's bytes both ways with their own times, the port
// opened and closed, each reply's end and the cap, and from the link each
// step with its outcome and each offer of setting mode, all to the writer.
// Listens from construction to destruction; the link must outlive it.
class LinkTrace final : public LinkListener, public PortTap
{
public:
    LinkTrace(Link &link, TraceWriter &writer);
    ~LinkTrace() override;
    LinkTrace(const LinkTrace &) = delete;
    LinkTrace &operator=(const LinkTrace &) = delete;

    void StepBegan(Step step) override;
    void StepEnded(Step step, Outcome outcome) override;
    void CommandSent(const Text &command) override;

    void Opened(const std::string &path) override;
    void OpenFailed(const PortFailure &why) override;
    void Closed() override;
    void Sent(Clock::time_point when, const uint8_t *bytes, std::size_t count) override;
    void Received(Clock::time_point when, const uint8_t *bytes, std::size_t count) override;
    void ReplyEnded(Clock::time_point when, std::size_t length) override;
    void Capped(Clock::time_point when, std::size_t longest) override;

private:
    // On the link's thread: the port as the link has it now.
    void Tell(TraceEvent event);
    // On the reader's thread: the port it reads.
    void TellFromReader(TraceEvent event);

    Link &m_link;
    TraceWriter &m_writer;
    std::atomic<int> m_readPort{0}; // the port opened last, for the reader's events
    std::size_t m_offers = 0;       // of the setting-mode command in the step that offers it
};

// The names the trace gives steps and outcomes: as in the code.
const char *StepName(Step step);
const char *OutcomeName(Outcome outcome);
