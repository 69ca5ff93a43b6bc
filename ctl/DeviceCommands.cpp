#include "ctl/DeviceCommands.h"

#include "ctl/ConfigJson.h"
#include "ctl/Files.h"
#include "ctl/Interruptions.h"
#include "ctl/EachPort.h"
#include "ctl/Printable.h"
#include "ctl/Station.h"
#include "host/Encoding.h"
#include "host/Events.h"
#include "host/PortDirectory.h"
#include "host/TextHelpers.h"
#include "host/Utf8.h"
#include "protocol/Commands.h"
#include "protocol/Connection.h"
#include "protocol/Link.h"
#include "protocol/MemoryWindow.h"
#include "protocol/Operations.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace {

// For the terminal: the device's bytes in UTF-8. Control characters other
// than the line ends and tabs are written as \xHH, so that a device cannot
// send escape sequences to the terminal.
std::string Local(const Text &bytes)
{
    std::string shown;
    std::u16string plain;
    for (const char16_t c : GbkToUtf16(bytes)) {
        const bool control = c < 0x20 && c != u'\r' && c != u'\n' && c != u'\t';
        if (!control && c != 0x7F && (c < 0x80 || c >= 0xA0)) {
            plain.push_back(c);
            continue;
        }
        shown += Utf16ToUtf8(plain);
        plain.clear();
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, control ? "\\x%02X" : "\\u%04X", unsigned(c));
        shown += escaped;
    }
    return shown + Utf16ToUtf8(plain);
}

std::string WithoutLineEnd(Text text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Why a port could not be opened, or was lost, for people.
std::string PortProblemText(const PortFailure &failure)
{
    // A claim's own words name the lock file and its holder.
    if (!failure.detail.empty())
        return failure.detail;
    switch (failure.problem) {
    case PortProblem::NoSuchPort: return "there is no such port (tq5520ctl ports lists them)";
    case PortProblem::InUse: return "it is in use by another program";
    case PortProblem::NoPermission: return "permission denied (serial ports belong to the group dialout)";
    case PortProblem::RemoteNotAnswering:
        return "it is a Bluetooth port whose device does not answer (switched off, or out of reach)";
    case PortProblem::DriverFault: return "its driver reports a fault (unplug the adapter and plug it in again)";
    case PortProblem::NotConnected: return "its device is not connected";
    case PortProblem::NotASerialPort: return "it is no serial port";
    case PortProblem::SettingsRefused: return "its driver refuses 9600 baud, 8 data bits, no parity, one stop bit";
    case PortProblem::Unplugged: return "the adapter was unplugged";
    case PortProblem::HungUp: return "the line was hung up (the adapter was unplugged, or the other side closed)";
    case PortProblem::Other: return "the system refused it with error " + std::to_string(failure.code);
    case PortProblem::None: break;
    }
    return "there is no such port, or another program has it";
}

// The configuration in a record as the window would hold it (the number
// boxes clamp), when the files can hold it; else why not.
bool FromRecord(const ConfigRecord &record, Configuration &config, std::string &why)
{
    for (size_t i = 0; i < ChannelFieldCount; ++i) {
        if (record.Channels[i] < 0) {
            why = FieldNames[i] + " holds nothing the tables know";
            return false;
        }
        FieldValue(config, i) = record.Channels[i];
    }
    const Text numbers[] = {record.Timeout, record.Interval};
    for (size_t i = 0; i < 2; ++i) {
        const Text text = WithoutLineEnd(ClampedNumber(numbers[i]));
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != Text::npos) {
            why = FieldNames[TimeoutField + i] + " is \"" + Local(text) + "\", not a number from 0 to " +
                  std::to_string(NumberFieldMaximum);
            return false;
        }
        FieldValue(config, TimeoutField + i) = TextToInt(text);
    }
    return true;
}

ConfigRecord ToRecord(const Configuration &config)
{
    ConfigRecord record;
    for (size_t i = 0; i < ChannelFieldCount; ++i)
        record.Channels[i] = FieldValue(config, i);
    record.Timeout = std::to_string(config.Timeout);
    record.Interval = std::to_string(config.Interval);
    return record;
}

// The configuration the device gave last, or why there is none usable.
bool Received(const Link &link, Configuration &config, std::string &why)
{
    if (!link.Configuration) {
        why = "its reply was no whole configuration reply";
        return false;
    }
    return FromRecord(*link.Configuration, config, why);
}

// The tool's work on one device: the protocol on a window kept in memory.
class Session
{
public:
    Session(const Request &request, int portNumber, const Configuration &fromFile, PortDirectory &ports,
            const StopRequest &stop, std::ostream *out, std::ostream &err)
        : m_request(request), m_out(out), m_err(err), m_ports(ports), m_link(m_window.View(), ports), m_stop(stop),
          m_fromFile(fromFile)
    {
        m_result.portNumber = portNumber;
        m_link.SerialPort.SetPortNumber(portNumber);
        SetLineSettings(m_link);
        // The station offers setting mode on every port all day: the reopen,
        // half a second for the answer, then a second's rest. One offer every
        // 1.7 s still hits a device's first five seconds twice, and the reply
        // wait's 20-ms steps, the station's main cost, run a third of the time.
        if (request.command == Request::Command::Station)
            m_link.OfferRestMs = 1000;
        // Every command is shown in SendTextEdit just before it goes out.
        m_window.SendTextEdit.OnChanged = [this] {
            if (m_window.SendTextEdit.Content() == EnterSettingCommand)
                m_result.lastOffer = std::chrono::steady_clock::now();
        };
        // An interruption ends the waits of what runs, like a closing window;
        // then the device is still sent back to working mode.
        ThreadEvents().Watch(m_stop.handle, [this] {
            const int signal = m_stop.take();
            if (signal == 0 || m_interrupted != 0 || m_finishing)
                return;
            // The stop stays signalled: it is acted on once.
            ThreadEvents().Unwatch(m_stop.handle);
            // A device that has the setting-mode command is in hand: its
            // answer is awaited, and it is finished; no other is offered it.
            if (m_stop.finishDeviceInHand && m_link.MayBeInSettingMode) {
                m_finishing = true;
                m_link.OfferSettingUntil = std::chrono::steady_clock::now();
                return;
            }
            m_interrupted = signal;
            BeginClosing(m_link);
        });
    }

    ~Session() { ThreadEvents().Unwatch(m_stop.handle); }

    DeviceResult Run()
    {
        m_result.started = std::chrono::steady_clock::now();
        // The port is this run's from here to the end, across the closes
        // before each exchange: no other program gets in between.
        if (!m_link.SerialPort.Hold()) {
            m_result.portMissing = !m_ports.Resolve(m_result.portNumber);
            m_result.connected = m_result.finished = std::chrono::steady_clock::now();
            m_result.status = Fail(PortUnavailable, PortName() + " cannot be opened: " + PortProblemText(LastPortFailure()));
            return m_result;
        }
        ExitStatus status = Connect();
        m_result.enteredSettingMode = m_link.InSettingMode;
        if (m_result.enteredSettingMode)
            DeviceInSettingMode(true);
        m_result.connected = std::chrono::steady_clock::now();
        m_result.version = Utf16ToUtf8(GbkToUtf16(WithoutLineEnd(m_link.Version)));
        if (status == Done && m_interrupted == 0)
            status = Work();
        const bool back = LeaveSettingMode();
        m_link.SerialPort.Release();
        if (m_result.enteredSettingMode)
            DeviceInSettingMode(false);
        m_result.finished = std::chrono::steady_clock::now();
        // Decided once the device is back: a signal, also one during the way
        // back, then a failed return, then what could not be written. What
        // failed because of the signal is not told.
        if (m_interrupted != 0) {
            m_result.message = "interrupted" + (back ? std::string() : "; " + m_stranded);
            m_err << "tq5520ctl: interrupted\n";
            m_result.status = 128 + m_interrupted;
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
        m_result.status = status;
        return m_result;
    }

private:
    std::string PortName() const { return "COM" + std::to_string(m_result.portNumber); }

    ExitStatus Fail(ExitStatus status, const std::string &why)
    {
        // A run cut short by a signal fails for that reason alone.
        if (m_interrupted != 0)
            return status;
        m_err << "tq5520ctl: " << why << "\n";
        // The first reason is the one that tells: later ones follow from it.
        if (m_result.message.empty() || status == Done)
            m_result.message = why;
        return status;
    }

    PortFailure LastPortFailure() const { return m_link.SerialPort.Failure(); }

    // Ends the run badly when a port that was open could not be opened again.
    ExitStatus PortLost()
    {
        return Fail(PortUnavailable, PortName() + " could not be opened again: " + PortProblemText(LastPortFailure()));
    }

    // A command that got no answer: the port may have been lost while it
    // waited (an adapter pulled out), which then is the reason.
    ExitStatus NoAnswer(const std::string &why)
    {
        if (LastPortFailure().problem != PortProblem::None)
            return Fail(PortUnavailable, PortName() + " was lost: " + PortProblemText(LastPortFailure()));
        return Fail(DeviceFailed, why);
    }

    ExitStatus Connect()
    {
        if (m_request.wait) {
            m_link.OfferSettingUntil = std::chrono::steady_clock::now() + *m_request.wait;
            m_err << "tq5520ctl: waiting up to " << m_request.wait->count() / 1000.0 << " s for the device on "
                  << PortName() << "; it may be switched on now\n" << std::flush;
        }
        const Outcome outcome = ToggleConnection(m_link);
        if (m_link.Configuration) {
            Configuration found;
            std::string why;
            if (FromRecord(*m_link.Configuration, found, why))
                m_result.found = found;
        }
        if (m_interrupted != 0)
            return DeviceFailed;
        switch (outcome) {
        case Outcome::Done:
            return Done;
        case Outcome::PortNotOpen:
            return Fail(PortUnavailable, PortName() + " cannot be opened: " + PortProblemText(LastPortFailure()));
        case Outcome::ReopenFailed:
            // Also when the connection stands: only its configuration read failed.
            return PortLost();
        case Outcome::Refused:
            // It may have entered setting mode all the same: it is sent back.
            m_result.refused = true;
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
        switch (m_request.command) {
        case Request::Command::Read: return Read();
        case Request::Command::Set:
        case Request::Command::Station: return Set();
        case Request::Command::Send: return Send();
        default: return BadInput;
        }
    }

    ExitStatus Read()
    {
        Configuration config;
        std::string why;
        if (!Received(m_link, config, why))
            return Fail(DeviceFailed, "the device gave an incomplete configuration: " + why);
        const Text version = WithoutLineEnd(m_link.Version);
        const std::string json = ConfigurationToJson(config, Utf16ToUtf8(GbkToUtf16(version)));
        std::string error;
        if (!m_request.outFile.empty() && !SaveFileAtomically(m_request.outFile, json, error))
            return Fail(DeviceFailed, m_request.outFile + ": " + error);
        if (m_out == nullptr)
            return Done;
        if (m_request.json) {
            *m_out << json;
        } else {
            *m_out << "version: " << Local(version) << "\n";
            for (size_t k = 0; k < 4; ++k)
                *m_out << "com" << k + 1 << ": " << BaudTable[size_t(config.Baud[k])] << ","
                       << ParityTable[size_t(config.Parity[k])] << "\n";
            *m_out << "timeout: " << config.Timeout << "\n" << "interval: " << config.Interval << "\n";
        }
        return Done;
    }

    ExitStatus Set()
    {
        Configuration current;
        std::string why;
        if (!Received(m_link, current, why))
            return Fail(DeviceFailed, "the device gave an incomplete configuration, so nothing was written: " + why);
        const Configuration wanted = m_request.fromFile.empty() ? m_request.changes.AppliedTo(current) : m_fromFile;
        // The command is composed from the window, as the window's SET does.
        ShowConfiguration(m_window.View(), ToRecord(wanted));
        const Outcome written = OnSetClicked(m_link);
        if (written == Outcome::ReopenFailed)
            return PortLost();
        if (written != Outcome::Done)
            return NoAnswer("the device did not answer the configuration write");
        if (!m_request.verify && m_request.command != Request::Command::Station) {
            m_result.left = wanted;
            return Done;
        }

        const Outcome read = OnReadClicked(m_link);
        if (read == Outcome::ReopenFailed)
            return PortLost();
        if (read != Outcome::Done)
            return NoAnswer("the device did not answer when the configuration was read back");
        Configuration stored;
        if (!Received(m_link, stored, why))
            return Fail(DeviceFailed, "the configuration read back is incomplete: " + why);
        m_result.left = stored;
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
        m_window.SendTextEdit.SetContent(m_request.line);
        m_link.Framer.ResponseReady = false;
        if (OnSendClicked(m_link) == Outcome::ReopenFailed)
            return PortLost();
        WaitForReply(m_link);
        if (!m_link.Framer.ResponseReady)
            return NoAnswer("the device did not answer within two seconds");
        m_result.message = Local(m_link.Framer.Reply());
        if (m_out != nullptr)
            *m_out << m_result.message;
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
                           (m_link.MayBeInSettingMode && (m_result.refused || m_interrupted != 0));
        if (!mayBe)
            return true;
        // Nothing cuts this exchange short, a signal included: it is what
        // sends the device back. A signal meanwhile is taken afterwards.
        ThreadEvents().Unwatch(m_stop.handle);
        m_link.Closing = false;
        Disconnect(m_link);
        CloseLink(m_link);
        const int signal = m_stop.finishDeviceInHand ? 0 : m_stop.take();
        if (signal != 0 && m_interrupted == 0)
            m_interrupted = signal;
        if (!m_link.MayBeInSettingMode)
            return true;
        const PortFailure lost = LastPortFailure();
        m_stranded = "the device could not be sent back to working mode: " +
                     (lost.problem != PortProblem::None
                          ? PortName() + " could not be opened again: " + PortProblemText(lost)
                          : "the command could not be sent");
        // Told also after a signal: it is what the signal must not hide.
        m_err << "tq5520ctl: " << m_stranded << "\n";
        m_result.message += (m_result.message.empty() ? "" : "; ") + m_stranded;
        return false;
    }

    const Request &m_request;
    std::ostream *m_out;
    std::ostream &m_err;
    PortDirectory &m_ports;
    MemoryWindow m_window;
    Link m_link;
    const StopRequest &m_stop;
    int m_interrupted = 0; // the signal that interrupted the run
    bool m_finishing = false; // asked to stop once this device is done
    std::string m_stranded;   // why the device could not be sent back
    const Configuration &m_fromFile;
    DeviceResult m_result;
};

} // namespace

ExitStatus ListPorts(PortDirectory &ports, std::ostream &out)
{
    std::vector<ComPortEntry> entries;
    ports.EnumerateComPorts(entries);
    for (const ComPortEntry &entry : entries)
        out << "COM" << entry.PortNumber << "\t" << Local(entry.Description) << "\t" << Printable(entry.DevicePath)
            << "\n";
    return Done;
}

bool CheckRequestFiles(const Request &request, Configuration &fromFile, std::ostream &err)
{
    std::string error;
    if (!request.fromFile.empty()) {
        std::string bytes;
        if (!ReadWholeFile(request.fromFile, 1 << 20, bytes, error) || !ConfigurationFromJson(bytes, fromFile, error)) {
            err << "tq5520ctl: " << request.fromFile << ": " << error << "\n";
            return false;
        }
    }
    if (!request.outFile.empty() && !CanWriteFile(request.outFile, error)) {
        err << "tq5520ctl: " << request.outFile << ": " << error << "\n";
        return false;
    }
    return true;
}

DeviceResult WorkOnDevice(const Request &request, int portNumber, const Configuration &fromFile, PortDirectory &ports,
                          const StopRequest &stop, std::ostream *out, std::ostream &err)
{
    Session session(request, portNumber, fromFile, ports, stop, out, err);
    return session.Run();
}

int RunDeviceCommand(const Request &request, PortDirectory &ports, WaitHandle interruptions, std::ostream &out,
                     std::ostream &err)
{
    Configuration fromFile;
    if (!CheckRequestFiles(request, fromFile, err))
        return BadInput;
    if (request.command == Request::Command::Station)
        return RunStation(request, fromFile, ports, interruptions, out, err);
    // From here on a device may enter setting mode: a signal must not end
    // the program before it is sent back.
    DeferInterruptions();
    if (request.SeveralPorts() || (request.json && request.command != Request::Command::Read))
        return RunOnEachPort(request, fromFile, ports, interruptions, out, err);
    const StopRequest stop{interruptions, TakeInterruption};
    try {
        return WorkOnDevice(request, request.portNumbers.front(), fromFile, ports, stop, &out, err).status;
    } catch (const std::system_error &error) {
        // No thread for the port's reader: nothing was sent.
        err << "tq5520ctl: no thread could be made for the port (" << error.what() << ")\n";
        return DeviceFailed;
    }
}
