#pragma once

#include "host/Text.h"
#include "protocol/Outcome.h"

#include <vector>

struct ConfigRecord;

// The steps of the work on a device.
enum class Step {
    OpenPort,           // the port closed, the pause, opened for a connection
    EnterSetting,       // the setting-mode command, offered until answered or given up
    Version,            // the version command
    ReadConfiguration,  // the configuration read
    WriteConfiguration, // the configuration write
    SendLine,           // a terminal line
    LeaveSetting,       // the working-mode command
};

// What happens on a link, told as it happens to whoever shows it or keeps
// it: a window's controls, the command line's runs, a trace. Called on the
// link's thread, in order; a listener does not call the link back.
class LinkListener
{
public:
    virtual ~LinkListener() = default;

    virtual void StepBegan(Step) {}
    virtual void StepEnded(Step, Outcome) {}
    // A device command, about to go out.
    virtual void CommandSent(const Text & /*command*/) {}
    // A terminal line, about to go out, without its CR LF; no reply is awaited.
    virtual void LineSent(const Text & /*line*/) {}
    // A reply that silence ended, as framed (zero bytes left out); told
    // before the link counts it as come.
    virtual void ReplyFramed(const Text & /*reply*/) {}
    // The port did not open again before a command; the connection is
    // dropped right after.
    virtual void ReopenFailed() {}
    // The connection was dropped: the port closed and no longer held.
    virtual void LinkClosed() {}
    // The device's answer to the version command, as it came.
    virtual void VersionRead(const Text & /*version*/) {}
    // A configuration reply that held all ten fields.
    virtual void ConfigurationRead(const ConfigRecord & /*record*/) {}
};

// Whoever listens to one link: a window or a run of the command line, and a
// trace or a station's board beside them. Each is told, in the order they
// began to listen.
class LinkListeners final : public LinkListener
{
public:
    void Add(LinkListener *listener) { m_listeners.push_back(listener); }
    void Remove(LinkListener *listener) { std::erase(m_listeners, listener); }

    void StepBegan(Step step) override { Tell(&LinkListener::StepBegan, step); }
    void StepEnded(Step step, Outcome outcome) override { Tell(&LinkListener::StepEnded, step, outcome); }
    void CommandSent(const Text &command) override { Tell(&LinkListener::CommandSent, command); }
    void LineSent(const Text &line) override { Tell(&LinkListener::LineSent, line); }
    void ReplyFramed(const Text &reply) override { Tell(&LinkListener::ReplyFramed, reply); }
    void ReopenFailed() override { Tell(&LinkListener::ReopenFailed); }
    void LinkClosed() override { Tell(&LinkListener::LinkClosed); }
    void VersionRead(const Text &version) override { Tell(&LinkListener::VersionRead, version); }
    void ConfigurationRead(const ConfigRecord &record) override { Tell(&LinkListener::ConfigurationRead, record); }

private:
    template <typename... Parameters, typename... Arguments>
    void Tell(void (LinkListener::*event)(Parameters...), const Arguments &...arguments)
    {
        for (LinkListener *listener : m_listeners)
            (listener->*event)(arguments...);
    }

    std::vector<LinkListener *> m_listeners;
};
