#include "protocol/Operations.h"

#include "protocol/Commands.h"
#include "protocol/Link.h"
#include "protocol/Parsing.h"

namespace {

// While the device may be about to be powered on, the setting-mode command is
// offered at this many 20-ms steps, so that its first five seconds are hit.
constexpr int OfferingSteps = 25;

// Tells a step's beginning and its end around it.
template <typename Work>
Outcome Told(Link &link, Step step, Work work)
{
    link.Listeners.StepBegan(step);
    const Outcome outcome = work();
    link.Listeners.StepEnded(step, outcome);
    return outcome;
}

} // namespace

Outcome OpenPort(Link &link)
{
    return Told(link, Step::OpenPort, [&link] {
        link.SerialPort.Close();
        Wait(link, 200);
        if (link.Closing)
            return Outcome::Closing;
        // The port is held from here until the connection is dropped.
        if (!link.HoldsPort)
            link.HoldsPort = link.SerialPort.Hold();
        return link.HoldsPort && link.SerialPort.Open() ? Outcome::Done : Outcome::PortNotOpen;
    });
}

HandshakeOutcome Handshake(Link &link)
{
    link.Version.clear();

    const Outcome entered = EnterSettingMode(link);
    if (entered != Outcome::Done)
        return {entered, entered};

    Text reply;
    const Outcome version =
        Told(link, Step::Version, [&link, &reply] { return RunExchange(link, VersionCommand, reply); });
    if (version != Outcome::Done)
        return {version, version};
    link.Version = reply;
    link.Listeners.VersionRead(reply);

    return {Outcome::Done, ReadConfiguration(link)};
}

Outcome EnterSettingMode(Link &link)
{
    return Told(link, Step::EnterSetting, [&link] {
        for (;;) {
            const bool offering = std::chrono::steady_clock::now() < link.OfferSettingUntil;
            Text reply;
            const Outcome outcome =
                RunExchange(link, EnterSettingCommand, reply, offering ? OfferingSteps : ReplySteps);
            if (outcome == Outcome::Done && FindText(reply, "setting") != -1) {
                link.InSettingMode = true;
                return Outcome::Done;
            }
            // An answer without "setting" is a refusal, also while offering:
            // the device may have entered setting mode all the same, and is
            // not offered it again before it has been sent back. A port that
            // could not be opened again has dropped the connection.
            if (outcome == Outcome::Done)
                return Outcome::Refused;
            if (!offering || outcome == Outcome::Closing || outcome == Outcome::ReopenFailed ||
                std::chrono::steady_clock::now() >= link.OfferSettingUntil)
                return outcome;
            Wait(link, link.OfferRestMs);
        }
    });
}

Outcome ReadConfiguration(Link &link)
{
    return Told(link, Step::ReadConfiguration, [&link] {
        link.Configuration.reset();
        Text reply;
        const Outcome outcome = RunExchange(link, ReadConfigCommand, reply);
        if (outcome == Outcome::Done && FindText(reply, CommandPrefix) != -1) {
            link.Configuration = ParseConfigRecord(reply);
            if (link.Configuration)
                link.Listeners.ConfigurationRead(*link.Configuration);
        }
        return outcome;
    });
}

Outcome WriteConfiguration(Link &link, const std::function<ConfigRecord()> &compose)
{
    return Told(link, Step::WriteConfiguration, [&link, &compose] {
        Text reply;
        return RunExchange(link, [&compose] { return BuildSetCommand(compose()); }, reply);
    });
}

Outcome SendLine(Link &link, const std::function<Text()> &line)
{
    return Told(link, Step::SendLine, [&link, &line] {
        const Outcome outcome = ReopenPort(link);
        const Text text = line();
        if (!text.empty() && !link.Closing) {
            link.Listeners.LineSent(text);
            link.SerialPort.Send(text + "\r\n");
        }
        return outcome;
    });
}

Outcome Disconnect(Link &link)
{
    return Told(link, Step::LeaveSetting, [&link] {
        Text ignored;
        const Outcome outcome = RunExchange(link, LeaveSettingCommand, ignored);
        // Whether and what the device answers does not matter; only that the
        // command went out whole.
        if (!link.InSettingMode)
            return Outcome::Done;
        return outcome == Outcome::Done ? Outcome::NoAnswer : outcome;
    });
}
