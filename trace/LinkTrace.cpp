/*
 * Turns link-listener and port-tap callbacks into TraceEvents and hands them to a TraceWriter. The
 * constructor registers the object as both listener and tap, and the destructor undoes both.
 * Events told on the link's thread take the port number the serial port reports at that moment.
 * Events from the reader (Received, ReplyEnded, Capped) take m_readPort instead, which is stored
 * on Opened, or at construction if the port is already open. m_offers numbers setting-mode offers
 * within each EnterSetting step.
 */
#include "trace/LinkTrace.h"

#include "protocol/Commands.h"
#include "protocol/Link.h"
#include "trace/TraceWriter.h"

namespace {

// The time defaults to now. Byte and reply events pass the tap's own time instead.
TraceEvent Event(TraceEvent::Kind kind, PortTap::Clock::time_point when = PortTap::Clock::now())
{
    TraceEvent event;
    event.What = kind;
    event.Time = when;
    return event;
}

TraceEvent Bytes(TraceEvent::Kind kind, PortTap::Clock::time_point when, const uint8_t *bytes, std::size_t count)
{
    TraceEvent event = Event(kind, when);
    // The bytes are copied raw, NULs included. A count of zero gives empty text.
    event.Text.assign(reinterpret_cast<const char *>(bytes), count);
    return event;
}

TraceEvent Numbered(TraceEvent::Kind kind, PortTap::Clock::time_point when, std::size_t number)
{
    TraceEvent event = Event(kind, when);
    event.Number = number;
    return event;
}

} // namespace

const char *StepName(Step step)
{
    switch (step) {
    case Step::OpenPort: return "OpenPort";
    case Step::EnterSetting: return "EnterSetting";
    case Step::Version: return "Version";
    case Step::ReadConfiguration: return "ReadConfiguration";
    case Step::WriteConfiguration: return "WriteConfiguration";
    case Step::SendLine: return "SendLine";
    case Step::LeaveSetting: return "LeaveSetting";
    }
    // Reached only by a value outside the enumerators, for example one produced by a cast.
    return "?";
}

const char *OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return "Done";
    case Outcome::PortNotOpen: return "PortNotOpen";
    case Outcome::Refused: return "Refused";
    case Outcome::NoAnswer: return "NoAnswer";
    case Outcome::ReopenFailed: return "ReopenFailed";
    case Outcome::Closing: return "Closing";
    }
    return "?";
}

LinkTrace::LinkTrace(Link &link, TraceWriter &writer) : m_link(link), m_writer(writer)
{
    // A port already open: its reader's bytes carry its number too.
    if (m_link.SerialPort.IsOpen())
        m_readPort.store(m_link.SerialPort.PortNumber(), std::memory_order_relaxed);
    m_link.Listeners.Add(this);
    m_link.SerialPort.SetTap(this);
}

LinkTrace::~LinkTrace()
{
    // This undoes both registrations made in the constructor.
    m_link.SerialPort.SetTap(nullptr);
    m_link.Listeners.Remove(this);
}

void LinkTrace::Tell(TraceEvent event)
{
    event.Port = m_link.SerialPort.PortNumber();
    m_writer.Add(std::move(event));
}

void LinkTrace::TellFromReader(TraceEvent event)
{
    // The relaxed load gives the last stored port number. No other data depends on this ordering.
    event.Port = m_readPort.load(std::memory_order_relaxed);
    m_writer.Add(std::move(event));
}

void LinkTrace::StepBegan(Step step)
{
    // The count restarts at each EnterSetting step, so three sends of the command in one step are
    // traced as OFFER 1, 2 and 3.
    if (step == Step::EnterSetting)
        m_offers = 0;
    TraceEvent event = Event(TraceEvent::Kind::Begin);
    event.Text = StepName(step);
    Tell(std::move(event));
}

void LinkTrace::StepEnded(Step step, Outcome outcome)
{
    TraceEvent event = Event(TraceEvent::Kind::End);
    event.Text = StepName(step);
    event.Outcome = OutcomeName(outcome);
    Tell(std::move(event));
}

// The window offers setting mode once; --wait and the station again and
// again, each offer a command of its own.
void LinkTrace::CommandSent(const Text &command)
{
    // Any other command produces no event here. Its bytes still appear through Sent.
    if (command == EnterSettingCommand)
        Tell(Numbered(TraceEvent::Kind::Offer, PortTap::Clock::now(), ++m_offers));
}

void LinkTrace::Opened(const std::string &path)
{
    // Before the reader starts on the port: its bytes carry this number.
    m_readPort.store(m_link.SerialPort.PortNumber(), std::memory_order_relaxed);
    TraceEvent event = Event(TraceEvent::Kind::Open);
    event.Text = path;
    Tell(std::move(event));
}

void LinkTrace::OpenFailed(const PortFailure &why)
{
    TraceEvent event = Event(TraceEvent::Kind::NotOpen);
    event.Text = Describe(why);
    Tell(std::move(event));
}

void LinkTrace::Closed()
{
    Tell(Event(TraceEvent::Kind::Close));
}

void LinkTrace::Sent(Clock::time_point when, const uint8_t *bytes, std::size_t count)
{
    Tell(Bytes(TraceEvent::Kind::Tx, when, bytes, count));
}

void LinkTrace::Received(Clock::time_point when, const uint8_t *bytes, std::size_t count)
{
    TellFromReader(Bytes(TraceEvent::Kind::Rx, when, bytes, count));
}

// Number carries the reply's length in bytes, and Capped carries the longest length allowed.
void LinkTrace::ReplyEnded(Clock::time_point when, std::size_t length)
{
    TellFromReader(Numbered(TraceEvent::Kind::Silence, when, length));
}

void LinkTrace::Capped(Clock::time_point when, std::size_t longest)
{
    TellFromReader(Numbered(TraceEvent::Kind::Cap, when, longest));
}
