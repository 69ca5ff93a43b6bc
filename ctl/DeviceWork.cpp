#include "ctl/DeviceWork.h"

#include "ctl/ConfigJson.h"
#include "host/Files.h"
#include "ctl/Interruptions.h"
#include "ctl/Printable.h"
#include "host/Encoding.h"
#include "host/Events.h"
#include "host/ports/PortDirectory.h"
#include "host/TextHelpers.h"
#include "host/Utf8.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "protocol/Link.h"
#include "protocol/Operations.h"
#include "trace/LinkTrace.h"

#include <algorithm>

namespace {

std::string WithoutLineEnd(Text text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Why a port could not be had, and where the ports are listed.
std::string Why(const PortFailure &failure)
{
    return Describe(failure) + (failure.problem == PortProblem::NoSuchPort && failure.detail.empty()
                                    ? " (tq5520ctl ports lists them)"
                                    : "");
}

// A device's record as the window would hold it (the number boxes clamp),
// whole as the files hold it; else why not.
bool Whole(const ConfigRecord &record, ConfigRecord &config, std::string &why)
{
    for (size_t i = 0; i < ChannelFieldCount; ++i) {
        if (record.Channels[i] < 0) {
            why = FieldNames[i] + " holds nothing the tables know";
            return false;
        }
        config.Channels[i] = record.Channels[i];
    }
    const Text numbers[] = {record.Timeout, record.Interval};
    for (size_t i = 0; i < 2; ++i) {
        const Text text = WithoutLineEnd(ClampedNumber(numbers[i]));
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != Text::npos) {
            why = FieldNames[TimeoutField + i] + " is \"" + DeviceText(text) + "\", not a number from 0 to " +
                  std::to_string(NumberFieldMaximum);
            return false;
        }
        SetFieldValue(config, TimeoutField + i, TextToInt(text));
    }
    return true;
}

// The configuration the device gave last, or why there is none usable.
bool Received(const Link &link, ConfigRecord &config, std::string &why)
{
    if (!link.Configuration) {
        why = "its reply was no whole configuration reply";
        return false;
    }
    return Whole(*link.Configuration, config, why);
}

// The tool's work on one device, on the engine.
class Session : public LinkListener
{
public:
    Session(const Request &request, int portNumber, const ConfigRecord &fromFile, PortDirectory &ports,
            const StopRequest &stop, std::ostream *out, std::ostream &err)
        : m_request(request), m_out(out), m_err(err), m_ports(ports), m_link(ports), m_stop(stop),
          m_fromFile(fromFile)
    {
        m_result.PortNumber = portNumber;
        m_link.Listeners.Add(this);
        if (request.Trace != nullptr)
            m_trace.emplace(m_link, *request.Trace);
        m_link.SerialPort.SetPortNumber(portNumber);
        SetLineSettings(m_link);
        // The station offers setting mode on every port all day: the reopen,
        // half a second for the answer, then a second's rest. One offer every
        // 1.7 s still hits a device's first five seconds twice, and the reply
        // wait's 20-ms steps, the station's main cost, run a third of the time.
        if (request.Command == Request::Kind::Station)
            m_link.OfferRestMs = 1000;
        // An interruption ends the waits of what runs, like a closing window;
        // then the device is still sent back to working mode.
        ThreadEvents().Watch(m_stop.Handle, [this] {
            const int signal = m_stop.Take();
            if (signal == 0 || m_interrupted != 0 || m_finishing)
                return;
            // The stop stays signalled: it is acted on once.
            ThreadEvents().Unwatch(m_stop.Handle);
            // A device that has the setting-mode command is in hand: its
            // answer is awaited, and it is finished; no other is offered it.
            if (m_stop.FinishDeviceInHand && m_link.MayBeInSettingMode) {
                m_finishing = true;
                m_link.OfferSettingUntil = std::chrono::steady_clock::now();
                return;
            }
            m_interrupted = signal;
            BeginClosing(m_link);
        });
    }

    ~Session() override { ThreadEvents().Unwatch(m_stop.Handle); }

    // Told what happens on the link, after the session itself.
    void Watch(LinkListener *listener) { m_link.Listeners.Add(listener); }

    // Each offer of setting mode, as it goes out.
    void CommandSent(const Text &command) override
    {
        if (command == EnterSettingCommand)
            m_result.LastOffer = std::chrono::steady_clock::now();
    }

    DeviceResult Run()
    {
        m_result.Started = std::chrono::steady_clock::now();
        // The port is this run's from here to the end, across the closes
        // before each exchange: no other program gets in between.
        if (!m_link.SerialPort.Hold()) {
            m_result.PortMissing = !m_ports.Resolve(m_result.PortNumber);
            m_result.Connected = m_result.Finished = std::chrono::steady_clock::now();
            m_result.Status = Fail(PortUnavailable, PortName() + " cannot be opened: " + Why(LastPortFailure()));
            return m_result;
        }
        ExitStatus status = Connect();
        m_result.EnteredSettingMode = m_link.InSettingMode;
        // Log-off and shutdown wait for it to be sent back (Windows).
        if (m_result.EnteredSettingMode)
            DeviceInSettingMode(true);
        m_result.Connected = std::chrono::steady_clock::now();
        m_result.Version = Utf16ToUtf8(GbkToUtf16(WithoutLineEnd(m_link.Version)));
        if (status == Done && m_interrupted == 0)
            status = Work();
        const bool back = LeaveSettingMode();
        m_link.SerialPort.Release();
        if (m_result.EnteredSettingMode)
            DeviceInSettingMode(false);
        m_result.Finished = std::chrono::steady_clock::now();
        // Decided once the device is back: a signal, also one during the way
        // back, then a failed return, then what could not be written. What
        // failed because of the signal is not told.
        if (m_interrupted != 0) {
            m_result.Message = "interrupted" + (back ? std::string() : "; " + m_stranded);
            m_err << "tq5520ctl: interrupted\n";
            m_result.Status = 128 + m_interrupted;
            return m_result;
        }
        if (!back && status == Done)
            status = DeviceFailed;
        if (m_out != nullptr) {
            m_out->flush();
            if (!*m_out || !m_err) {
                Fail(DeviceFailed, !*m_out ? "the result could not be written" : "a message could not be written");
                if (status == Done)
                    status = DeviceFailed;
            }
        }
        m_result.Status = status;
        return m_result;
    }

private:
    std::string PortName() const { return "COM" + std::to_string(m_result.PortNumber); }

    ExitStatus Fail(ExitStatus status, const std::string &why)
    {
        // A run cut short by a signal fails for that reason alone.
        if (m_interrupted != 0)
            return status;
        m_err << "tq5520ctl: " << why << "\n";
        // The first reason is the one that tells: later ones follow from it.
        if (m_result.Message.empty() || status == Done)
            m_result.Message = why;
        return status;
    }

    PortFailure LastPortFailure() const { return m_link.SerialPort.Failure(); }

    // Ends the run badly when a port that was open could not be opened again.
    ExitStatus PortLost()
    {
        return Fail(PortUnavailable, PortName() + " could not be opened again: " + Why(LastPortFailure()));
    }

    // A command that got no answer: the port may have been lost while it
    // waited (an adapter pulled out), which then is the reason.
    ExitStatus NoAnswer(const std::string &why)
    {
        if (LastPortFailure().problem != PortProblem::None)
            return Fail(PortUnavailable, PortName() + " was lost: " + Why(LastPortFailure()));
        return Fail(DeviceFailed, why);
    }

    ExitStatus Connect()
    {
        if (m_request.Wait) {
            m_link.OfferSettingUntil = std::chrono::steady_clock::now() + *m_request.Wait;
            m_err << "tq5520ctl: waiting up to " << m_request.Wait->count() / 1000.0 << " s for the device on "
                  << PortName() << "; it may be switched on now\n" << std::flush;
        }
        Outcome outcome = OpenPort(m_link);
        if (outcome == Outcome::Done) {
            const HandshakeOutcome handshake = Handshake(m_link);
            outcome = handshake.Connection;
            // A configuration read for which the port could not be opened
            // again loses the port.
            if (outcome == Outcome::Done && handshake.Configuration == Outcome::ReopenFailed)
                outcome = Outcome::ReopenFailed;
        }
        if (outcome != Outcome::Done)
            CloseLink(m_link);
        if (m_link.Configuration) {
            ConfigRecord found;
            std::string why;
            if (Whole(*m_link.Configuration, found, why))
                m_result.Found = found;
        }
        if (m_interrupted != 0)
            return DeviceFailed;
        switch (outcome) {
        case Outcome::Done:
            return Done;
        case Outcome::PortNotOpen:
            return Fail(PortUnavailable, PortName() + " cannot be opened: " + Why(LastPortFailure()));
        case Outcome::ReopenFailed:
            // Also when the connection stands: only its configuration read failed.
            return PortLost();
        case Outcome::Refused:
            // It may have entered setting mode all the same: it is sent back.
            m_result.Refused = true;
            return Fail(DeviceFailed, "the device on " + PortName() +
                                          " did not answer the setting-mode command with \"setting\"; it was sent back "
                                          "to working mode");
        case Outcome::NoAnswer:
            if (!m_link.InSettingMode)
                return NoAnswer("the device on " + PortName() +
                                " did not answer the setting-mode command; it accepts it "
                                "only within five seconds of being switched on (see --wait)");
            return NoAnswer("the device on " + PortName() + " entered setting mode but did not answer for its version");
        case Outcome::Closing:
            break;
        }
        return DeviceFailed;
    }

    ExitStatus Work()
    {
        switch (m_request.Command) {
        case Request::Kind::Read: return Read();
        case Request::Kind::Set:
        case Request::Kind::Station: return Set();
        case Request::Kind::Send: return Send();
        default: return BadInput;
        }
    }

    ExitStatus Read()
    {
        ConfigRecord config;
        std::string why;
        if (!Received(m_link, config, why))
            return Fail(DeviceFailed, "the device gave an incomplete configuration: " + why);
        const Text version = WithoutLineEnd(m_link.Version);
        const std::string json = ConfigurationToJson(config, Utf16ToUtf8(GbkToUtf16(version)));
        std::string error;
        if (!m_request.OutFile.empty() && !SaveFileAtomically(m_request.OutFile, json, error))
            return Fail(DeviceFailed, m_request.OutFile + ": " + error);
        if (m_out == nullptr)
            return Done;
        if (m_request.Json) {
            *m_out << json;
        } else {
            *m_out << "version: " << DeviceText(version) << "\n";
            for (size_t k = 0; k < 4; ++k)
                *m_out << "com" << k + 1 << ": " << ChannelText(2 * k, config.Channels[2 * k]) << ","
                       << ChannelText(2 * k + 1, config.Channels[2 * k + 1]) << "\n";
            *m_out << "timeout: " << config.Timeout << "\n" << "interval: " << config.Interval << "\n";
        }
        return Done;
    }

    ExitStatus Set()
    {
        ConfigRecord current;
        std::string why;
        if (!Received(m_link, current, why))
            return Fail(DeviceFailed, "the device gave an incomplete configuration, so nothing was written: " + why);
        const ConfigRecord wanted = m_request.FromFile.empty() ? m_request.Changes.AppliedTo(current) : m_fromFile;
        const Outcome written = WriteConfiguration(m_link, [&wanted] { return wanted; });
        if (written == Outcome::ReopenFailed)
            return PortLost();
        if (written != Outcome::Done)
            return NoAnswer("the device did not answer the configuration write");
        if (!m_request.Verify && m_request.Command != Request::Kind::Station) {
            m_result.Left = wanted;
            return Done;
        }

        const Outcome read = ReadConfiguration(m_link);
        if (read == Outcome::ReopenFailed)
            return PortLost();
        if (read != Outcome::Done)
            return NoAnswer("the device did not answer when the configuration was read back");
        ConfigRecord stored;
        if (!Received(m_link, stored, why))
            return Fail(DeviceFailed, "the configuration read back is incomplete: " + why);
        m_result.Left = stored;
        const std::vector<std::string> differing = DifferingFields(wanted, stored);
        if (differing.empty())
            return Done;
        std::string fields;
        for (const std::string &field : differing)
            fields += (fields.empty() ? "" : ", ") + field;
        return Fail(ReadBackDiffers, "the device holds something else than was set: " + fields);
    }

    ExitStatus Send()
    {
        m_link.Framer.ResponseReady = false;
        if (SendLine(m_link, [this] { return m_request.Line; }) == Outcome::ReopenFailed)
            return PortLost();
        WaitForReply(m_link);
        if (!m_link.Framer.ResponseReady)
            return NoAnswer("the device did not answer within two seconds");
        m_result.Message = DeviceText(m_link.Framer.Reply());
        if (m_out != nullptr)
            *m_out << m_result.Message;
        return Done;
    }

    // Back to working mode, if the device may be in setting mode: it
    // accepted the command, or it had the command and answered it otherwise,
    // or the run was interrupted before its answer was examined. A device
    // that stayed silent to it undisturbed did not take it. False when it
    // could not be sent back.
    bool LeaveSettingMode()
    {
        const bool mayBe = m_link.InSettingMode ||
                           (m_link.MayBeInSettingMode && (m_result.Refused || m_interrupted != 0));
        if (!mayBe)
            return true;
        // Nothing cuts this exchange short, a signal included: it is what
        // sends the device back. A signal meanwhile is taken afterwards.
        ThreadEvents().Unwatch(m_stop.Handle);
        m_link.Closing = false;
        Disconnect(m_link);
        CloseLink(m_link);
        const int signal = m_stop.FinishDeviceInHand ? 0 : m_stop.Take();
        if (signal != 0 && m_interrupted == 0)
            m_interrupted = signal;
        if (!m_link.MayBeInSettingMode)
            return true;
        const PortFailure lost = LastPortFailure();
        m_stranded = "the device could not be sent back to working mode: " +
                     (lost.problem != PortProblem::None
                          ? PortName() + " could not be opened again: " + Why(lost)
                          : "the command could not be sent");
        // Told also after a signal: it is what the signal must not hide.
        m_err << "tq5520ctl: " << m_stranded << "\n";
        m_result.Message += (m_result.Message.empty() ? "" : "; ") + m_stranded;
        return false;
    }

    const Request &m_request;
    std::ostream *m_out;
    std::ostream &m_err;
    PortDirectory &m_ports;
    Link m_link;
    std::optional<LinkTrace> m_trace; // with --trace
    const StopRequest &m_stop;
    int m_interrupted = 0; // the signal that interrupted the run
    bool m_finishing = false; // asked to stop once this device is done
    std::string m_stranded;   // why the device could not be sent back
    const ConfigRecord &m_fromFile;
    DeviceResult m_result;
};

} // namespace

DeviceResult WorkOnDevice(const Request &request, int portNumber, const ConfigRecord &fromFile, PortDirectory &ports,
                          const StopRequest &stop, std::ostream *out, std::ostream &err, LinkListener *watch)
{
    Session session(request, portNumber, fromFile, ports, stop, out, err);
    if (watch != nullptr)
        session.Watch(watch);
    return session.Run();
}

