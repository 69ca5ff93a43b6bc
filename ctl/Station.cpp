#include "ctl/Station.h"

#include "ctl/DeviceCommands.h"
#include "ctl/DeviceLine.h"
#include "ctl/EachPort.h"
#include "ctl/Files.h"
#include "ctl/Interruptions.h"
#include "host/HandleWait.h"
#include "host/PortDirectory.h"
#include "host/WatchedEvents.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A device accepts setting mode only within five seconds of being switched
// on. Once it is done it is not offered setting mode again until they are
// over, so that it is not taken twice; the half second is for the clocks.
constexpr auto HoldOff = 5500ms;
// How often a port that is not there is looked for, and the list of ports
// for new ones.
constexpr auto LookAgain = 1s;
constexpr auto ListAgain = 2s;

class Station
{
public:
    Station(const Request &request, const Configuration &fromFile, PortDirectory &ports, AppendFile &log)
        : m_request(request), m_fromFile(fromFile), m_ports(ports), m_log(log)
    {
        m_request.command = Request::Command::Station;
        // Offered on and on; the hour only bounds one round.
        m_request.wait = std::chrono::hours(1);
    }

    ~Station()
    {
        Stop(0);
        for (auto &[number, thread] : m_threads)
            thread.join();
    }

    void Take(int number)
    {
        if (m_threads.count(number) == 0)
            m_threads.emplace(number, std::thread([this, number] { Serve(number); }));
    }

    bool Has(int number) const { return m_threads.count(number) != 0; }

    // A signal, or 0 when a record could not be written.
    void Stop(int signal)
    {
        bool expected = false;
        if (m_stopping.compare_exchange_strong(expected, true)) {
            m_signal = signal == 0 ? -1 : signal;
            m_stop.Raise();
        }
    }
    bool Stopping() const { return m_stopping; }

    WaitHandle Finished() const { return m_finished.Handle(); }

    // What the ports have to say, lines for out and for err, since last time.
    void Report(std::ostream &out, std::ostream &err, bool &failed)
    {
        m_finished.Clear();
        std::vector<std::pair<bool, std::string>> said;
        {
            const std::lock_guard lock(m_mutex);
            said.swap(m_said);
            failed = failed || m_failed;
        }
        for (const auto &[toOut, line] : said)
            (toOut ? out : err) << line << std::flush;
    }

    void Join()
    {
        for (auto &[number, thread] : m_threads)
            thread.join();
        m_threads.clear();
    }

private:
    void Say(bool toOut, const std::string &line, bool failed = false)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_said.emplace_back(toOut, line);
            m_failed = m_failed || failed;
        }
        m_finished.Raise();
    }

    // Waits until the time or the stop.
    void Pause(Clock::time_point until) { WaitForHandles({m_stop.Handle()}, until); }

    void Serve(int number)
    {
        const OwnEvents events;
        const std::string name = "COM" + std::to_string(number);
        const StopRequest stop{m_stop.Handle(), [this] { return m_signal.load(); }, true};
        bool present = true;
        while (!m_stopping) {
            std::ostringstream messages;
            const DeviceResult result = WorkOnDevice(m_request, number, m_fromFile, m_ports, stop, nullptr, messages);
            if (!result.enteredSettingMode) {
                // No device came, or the port is not there (now).
                if (result.status == PortUnavailable) {
                    if (present)
                        Say(false, "tq5520ctl: " + name + " is gone; it is offered again when it is back\n");
                    present = false;
                    Pause(Clock::now() + LookAgain);
                }
                continue;
            }
            if (!present)
                Say(false, "tq5520ctl: " + name + " is back\n");
            present = true;
            DeviceResult device = result;
            // Its seconds count from the offer it took, not from when the port began offering.
            device.started = result.lastOffer;
            std::string error;
            bool recorded = false;
            {
                const std::lock_guard lock(m_logMutex);
                recorded = m_log.Append(StationRecord(device, UtcNow()), error);
            }
            Say(true, DeviceLine(device, false), device.status != Done);
            if (!recorded) {
                Say(false, "tq5520ctl: the record of the device on " + name + " could not be written (" + error +
                               "); the station stops\n", true);
                Stop(0);
            }
            Pause(result.connected + HoldOff);
        }
    }

    Request m_request;
    const Configuration &m_fromFile;
    PortDirectory &m_ports;
    AppendFile &m_log;
    std::mutex m_logMutex;

    Notice m_stop;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_signal{0}; // what the devices take as their stop; -1 without a signal
    Notice m_finished;
    std::mutex m_mutex;
    std::vector<std::pair<bool, std::string>> m_said; // true: for out
    bool m_failed = false;
    std::map<int, std::thread> m_threads;
};

} // namespace

int RunStation(const Request &request, const Configuration &fromFile, PortDirectory &ports, WaitHandle interruptions,
               std::ostream &out, std::ostream &err)
{
    AppendFile log;
    std::string error;
    if (!log.Open(request.logFile, error)) {
        err << "tq5520ctl: " << request.logFile << ": cannot be written: " << error << "\n";
        return BadInput;
    }
    // From here on a device may enter setting mode: a signal must not end
    // the program before it is sent back.
    DeferInterruptions();
    Station station(request, fromFile, ports, log);
    const std::vector<int> first = request.allPorts ? PresentPorts(ports, &err) : request.portNumbers;
    for (const int number : first)
        station.Take(number);
    const std::string names = PortNames(first);
    err << "tq5520ctl: station on " << (names.empty() ? "no port yet" : names) << (request.allPorts ? " and every port that appears" : "")
        << ", records to " << request.logFile << "; switch the devices on, Ctrl-C ends it\n" << std::flush;

    bool failed = false;
    Clock::time_point listed = Clock::now();
    while (!station.Stopping()) {
        const std::vector<bool> signalled = WaitForHandles({interruptions, station.Finished()}, listed + ListAgain);
        if (signalled[0]) {
            const int signal = TakeInterruption();
            if (signal != 0) {
                err << "tq5520ctl: interrupted; the devices in hand are finished first\n" << std::flush;
                station.Stop(signal);
            }
        }
        station.Report(out, err, failed);
        if (Clock::now() < listed + ListAgain)
            continue;
        listed = Clock::now();
        if (request.allPorts) {
            for (const int number : PresentPorts(ports)) {
                if (!station.Has(number)) {
                    err << "tq5520ctl: COM" << number << " joins\n" << std::flush;
                    station.Take(number);
                }
            }
        }
    }
    station.Join();
    station.Report(out, err, failed);
    if (!out) {
        err << "tq5520ctl: the lines could not be written\n";
        failed = true;
    }
    return failed ? DeviceFailed : Done;
}
