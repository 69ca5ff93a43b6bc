#include "ctl/Station.h"

#include "ctl/Board.h"
#include "ctl/DeviceWork.h"
#include "ctl/DeviceLine.h"
#include "ctl/EachPort.h"
#include "host/Files.h"
#include "ctl/Interruptions.h"
#include "ctl/PortWatch.h"
#include "ctl/StationScreen.h"
#include "host/Notice.h"
#include "host/HandleWait.h"
#include "host/ports/PortDirectory.h"
#include "host/WatchedEvents.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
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
    Station(const Request &request, const ConfigRecord &fromFile, PortDirectory &ports, AppendFile &log, Board &board)
        : m_request(request), m_fromFile(fromFile), m_ports(ports), m_log(log), m_board(board)
    {
        m_request.Command = Request::Kind::Station;
        // Offered on and on; the hour only bounds one round.
        m_request.Wait = std::chrono::hours(1);
    }

    ~Station()
    {
        Stop(0);
        for (auto &[number, thread] : m_threads)
            thread.join();
    }

    // False when the system refused a thread for the port (a limit on
    // processes): the port is left out, the others go on.
    bool Take(int number, std::ostream &err)
    {
        if (Has(number))
            return true;
        m_board.AddPort(number, PortDescription(m_ports, number));
        try {
            m_threads.emplace(number, std::thread([this, number] { Serve(number); }));
            return true;
        } catch (const std::system_error &error) {
            m_refused.insert(number);
            LeftOut(number);
            err << "tq5520ctl: COM" << number << " is left out: no thread could be made for it (" << error.what()
                << ")\n" << std::flush;
            return false;
        }
    }

    bool Has(int number) const { return m_threads.count(number) != 0 || m_refused.count(number) != 0; }

    // A signal, or 0 when a record could not be written.
    void Stop(int signal)
    {
        bool expected = false;
        if (m_stopping.compare_exchange_strong(expected, true)) {
            m_signal = signal == 0 ? -1 : signal;
            m_stop.Raise();
            m_board.Stop();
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

    // Joins the threads of ports that went away, so that they can be taken
    // again when they are back.
    void Reap()
    {
        std::set<int> gone;
        {
            const std::lock_guard lock(m_mutex);
            gone.swap(m_gone);
        }
        for (const int number : gone) {
            m_threads.at(number).join();
            m_threads.erase(number);
        }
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

    void LeftOut(int number)
    {
        m_board.Update(number, [](PortRow &row) {
            row.State = PortState::Busy;
            row.Reason = "left out: no thread could be made for it";
        });
    }

    // Waits until the time or the stop.
    void Pause(Clock::time_point until) { WaitForHandles({m_stop.Handle()}, until); }

    void Serve(int number)
    {
        const std::string name = "COM" + std::to_string(number);
        try {
            const OwnEvents events;
            Offer(number, name);
        } catch (const std::system_error &error) {
            // No thread for the port's reader: nothing was sent to it.
            LeftOut(number);
            Say(false, "tq5520ctl: " + name + " is left out: no thread could be made for it (" + error.what() + ")\n");
        }
    }

    // Offers setting mode on the port until the station stops; records each
    // device that takes it.
    void Offer(int number, const std::string &name)
    {
        const StopRequest stop{m_stop.Handle(), [this] { return m_signal.load(); }, true};
        std::string away;       // why the port could not be had, as said; empty while it is there
        bool refusalRecorded = false; // the device there refused, and has been recorded
        PortWatch watch(m_board, number, m_ports);
        while (!m_stopping) {
            std::ostringstream messages;
            const DeviceResult result = WorkOnDevice(m_request, number, m_fromFile, m_ports, stop, nullptr, messages, &watch);
            if (!result.EnteredSettingMode && !result.Refused) {
                watch.NoDevice(result);
                // No device came, or the port is not there (now), or
                // another program has it. Taken unasked (--port all), a port
                // that went away is taken again by the list when it is back:
                // its thread ends.
                if (result.Status == PortUnavailable && result.PortMissing && m_request.AllPorts) {
                    Say(false, "tq5520ctl: " + name + " is gone; it joins again when it is back\n");
                    const std::lock_guard lock(m_mutex);
                    m_gone.insert(number);
                    return;
                }
                if (result.Status == PortUnavailable) {
                    const std::string why = result.PortMissing ? name + " is gone" : result.Message;
                    if (away != why)
                        Say(false, "tq5520ctl: " + why + "; it is offered again when it is back\n");
                    away = why;
                    Pause(Clock::now() + LookAgain);
                } else {
                    refusalRecorded = false;
                }
                continue;
            }
            if (!away.empty())
                Say(false, "tq5520ctl: " + name + " is back\n");
            away.clear();
            // A device that refuses setting mode is sent back each time, and
            // recorded once, not at every offer: one that still refuses
            // answers the first offer after the hold-off, one that answers
            // after offers met silence was switched on again.
            const bool refusedAgain = result.Refused && refusalRecorded && result.LastOffer - result.Started < 1s;
            refusalRecorded = result.Refused;
            if (refusedAgain) {
                Pause(result.Connected + HoldOff);
                continue;
            }
            DeviceResult device = result;
            // Its seconds count from the offer it took, not from when the port began offering.
            device.Started = result.LastOffer;
            std::string error;
            bool recorded = false;
            {
                const std::lock_guard lock(m_logMutex);
                recorded = m_log.Append(StationRecord(device, UtcNow()), error);
            }
            Say(true, DeviceLine(device, false), device.Status != Done);
            watch.Finished(device);
            if (!recorded) {
                Say(false, "tq5520ctl: the record of the device on " + name + " could not be written (" + error +
                               "); the station stops\n", true);
                Stop(0);
            }
            Pause(result.Connected + HoldOff);
        }
    }

    Request m_request;
    const ConfigRecord &m_fromFile;
    PortDirectory &m_ports;
    AppendFile &m_log;
    std::mutex m_logMutex;
    Board &m_board;

    Notice m_stop;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_signal{0}; // what the devices take as their stop; -1 without a signal
    Notice m_finished;
    std::mutex m_mutex;
    std::vector<std::pair<bool, std::string>> m_said; // true: for out
    bool m_failed = false;
    std::map<int, std::thread> m_threads;
    std::set<int> m_refused; // ports no thread could be made for
    std::set<int> m_gone;    // under m_mutex: ports whose thread ended as they went away
};

} // namespace

int RunStation(const Request &request, const ConfigRecord &fromFile, PortDirectory &ports, WaitHandle interruptions,
               std::ostream &standardOut, std::ostream &standardErr)
{
    // On a terminal what the station says scrolls above its board.
    Board board(BoardHeader(request.FromFile, fromFile, request.LogFile));
    StationScreen screen(board, request.Quiet, standardOut, standardErr);
    std::ostream &out = screen.Out();
    std::ostream &err = screen.Err();
    AppendFile log;
    std::string error;
    if (!log.Open(request.LogFile, error)) {
        err << "tq5520ctl: " << request.LogFile << ": cannot be written: " << error << "\n";
        return BadInput;
    }
    if (log.CutOff() > 0)
        err << "tq5520ctl: " << request.LogFile << " ended in a partial record (" << log.CutOff()
            << " bytes, left by a run that could not finish it), which was cut off\n";
    // From here on a device may enter setting mode: a signal must not end
    // the program before it is sent back.
    DeferInterruptions();
    Station station(request, fromFile, ports, log, board);
    // Unasked, setting mode is offered only on serial adapters and links:
    // never to a console, nor to whatever a built-in port has on it.
    std::map<int, std::string> leftOut;
    const std::vector<int> first = request.AllPorts ? PortsForAll(ports, true, &leftOut) : request.PortNumbers;
    for (const auto &[number, why] : leftOut)
        err << "tq5520ctl: " << why << "\n";
    std::vector<int> taken;
    for (const int number : first) {
        if (station.Take(number, err))
            taken.push_back(number);
    }
    const std::string names = PortNames(taken);
    err << "tq5520ctl: station on " << (names.empty() ? "no port yet" : names)
        << (request.AllPorts ? " and every serial adapter that appears" : "") << ", records to " << request.LogFile
        << "; switch the devices on, Ctrl-C ends it\n" << std::flush;

    bool failed = false;
    Clock::time_point listed = Clock::now();
    while (!station.Stopping()) {
        const std::vector<bool> signalled = WaitForHandles({interruptions, station.Finished(), screen.Changed()},
                                                           std::min(listed + ListAgain, screen.Due()));
        if (signalled[0]) {
            const int signal = TakeInterruption();
            if (signal != 0) {
                err << "tq5520ctl: interrupted; the devices in hand are finished first\n" << std::flush;
                station.Stop(signal);
            }
        }
        station.Report(out, err, failed);
        screen.Show();
        if (Clock::now() < listed + ListAgain)
            continue;
        listed = Clock::now();
        if (request.AllPorts) {
            station.Reap();
            std::map<int, std::string> now;
            for (const int number : PortsForAll(ports, true, &now)) {
                if (!station.Has(number)) {
                    err << "tq5520ctl: COM" << number << " joins\n" << std::flush;
                    station.Take(number, err);
                }
            }
            for (const auto &[number, why] : now) {
                if (leftOut.emplace(number, why).second)
                    err << "tq5520ctl: " << why << "\n" << std::flush;
            }
        }
    }
    station.Join();
    station.Report(out, err, failed);
    screen.End();
    if (screen.OutputFailed()) {
        err << "tq5520ctl: the lines could not be written\n";
        failed = true;
    }
    return failed ? DeviceFailed : Done;
}
