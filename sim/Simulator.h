#pragma once

#include "sim/DeviceModel.h"
#include "sim/Pace.h"
#include "host/Text.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Something the simulated device saw or did.
struct SimEvent
{
    enum class Kind
    {
        Opened, // somebody opened the port (seen from the pty master)
        Closed, // everybody has closed the port again (a reopen within a few
                // milliseconds may go unseen)
        Line,   // a received line, bytes up to and including its LF, once
                // its last byte has come through
        Reply,  // the bytes of a reply, logged once they are sent
        HungUp, // the device hung up; text is the new slave path
    };
    Kind kind;
    std::chrono::steady_clock::time_point time;
    Text text; // Line, Reply and HungUp only
    // Reply only: the longest time between two of its writes. From 40 ms on
    // the line fell silent inside the reply, and a reader rightly ends it
    // there: a benchmark tells its own thread's stalls from the tool's.
    std::chrono::nanoseconds longestPause{0};
};

// A TQ-5520 on a pseudo-terminal, for running the tool without the hardware.
//
// Start() opens a pty and links its slave as comN in PortFolder(); the tool
// opens it like any port. A thread of its own answers every line that ends
// in LF (or reaches 4096 bytes without one) after a turn-around of 3 ms:
//   "+++@@@AAA=setting\r\n" -> "setting ok\r\n" (see the connect window)
//   "+++@@@AAA=Ver\r\n"     -> "TQ-5520 V1.00 (simulator)\r\n"
//   "+++@@@AAA=?\r\n"       -> "+++@@@AAA=" + Config() + "\r\n"
//   "+++@@@AAA=" + ten comma-separated fields + "\r\n"
//                           -> stores the fields, answers like "?"
//   "+++@@@AAA=working\r\n" -> "working ok\r\n"
//   any other line          -> "echo: " + the line without its end + "\r\n"
//
// The connect window (on by default): the setting command is answered only
// within 5 s of Start() or PowerCycle(), or while the device is still in
// setting mode (until "working"); later it meets silence.
//
// Paced (the default), the pty behaves like a 9600-baud line both ways: byte
// k of a reply is due k byte times (10 bits, about 1.04 ms) after the
// turn-around, and a received byte reaches the device one byte time after the
// one before it. Both keep to their deadlines: after a stall the overdue
// bytes go at once. So a long line takes its time to come through, and the
// part of it that the tool flushes from its port (tcflush of its output)
// before it is through never reaches the device, as on a real line; closing
// the port loses nothing, as a real port's close waits for its output (a
// close that a reopen hides within a few milliseconds is not seen as one).
// Unpaced, replies go out in one piece after the turn-around and received
// bytes are taken at once, for tests that check what is said, not when.
// The misbehaviours' own pauses (cut, trickle) hold in both.
//
// Start() and Stop() belong to the owner; the other members may be called
// from any thread. Start() returns once the link is in place and the device
// listens, so a test can open the port at once.
//
//     Simulator sim;
//     sim.SetConnectWindow(false);
//     ASSERT_TRUE(sim.Start()) << sim.Error();
//     ... open "COM" + sim.PortNumber(), or sim.SlavePath() ...
//     sim.WaitForLog([](const auto &log) { return !log.empty() && ...; }, 5s);
//     sim.Stop(); // also done by the destructor
class Simulator
{
public:
    Simulator() = default;
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens the pty, links it as comN (0: the lowest free N from 1), starts
    // the thread and powers the device on. False with Error() on failure.
    bool Start(int portNumber = 0);
    // Ends the thread, closes the pty and removes the link. Cuts a reply short.
    void Stop();
    bool IsRunning() const;
    std::string Error() const;

    int PortNumber() const;
    std::string SlavePath() const; // changes after a hang-up
    std::string LinkPath() const;
    // Removes the link now, as if the port vanished; the pty stays open.
    void RemoveLink();

    // Paced (true, the default) or unpaced, see above; from the next byte on.
    void SetPaced(bool paced);

    void SetConnectWindow(bool on, std::chrono::milliseconds length = std::chrono::seconds(5));
    // Power-on again: the connect window restarts and setting mode ends.
    void PowerCycle();

    // The ten stored fields, comma-separated, as the configuration reply
    // carries them after the prefix.
    void SetConfig(const Text &record);
    Text Config() const;

    // From now on; onlyFor, when given, limits it to the reply to that line
    // (for example "+++@@@AAA=Ver\r\n"), after, to the lines it would
    // misbehave for after so many of them have been answered soundly.
    void SetMisbehaviour(Misbehaviour m, const Text &onlyFor = {}, int after = 0);
    // What the device answers the version command with, before its CR LF.
    void SetVersion(const Text &version);
    // Whether the device is in setting mode now: it entered it on receiving
    // the setting command within its connect window, whatever it answered,
    // and left it on receiving "working" or being powered on again.
    bool InSettingMode() const;

    std::vector<SimEvent> Log() const;
    std::vector<Text> Lines() const; // the texts of the Line events
    Text Bytes(SimEvent::Kind kind) const; // the texts of the events of one kind, end to end
    std::vector<SimEvent> TakeLog(); // returns the log and empties it
    void ClearLog();
    // Waits until done(log) holds, at most timeout; done runs under the
    // log's lock and must not call the simulator.
    bool WaitForLog(const std::function<bool(const std::vector<SimEvent> &)> &done,
                    std::chrono::milliseconds timeout) const;
    // Waits until the log holds at least count events of the kind.
    bool WaitForEvents(SimEvent::Kind kind, std::size_t count = 1,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    void Step(Clock::time_point until);
    bool WaitUntil(Clock::time_point when);
    void Pump(bool hungUpMeanwhile);
    void TakeIn(const char *bytes, std::size_t count, Clock::time_point now);
    void Deliver(Clock::time_point now);
    void Flushed(Clock::time_point now);
    void TakeByte(char byte);
    void Send(const Reply &reply);
    bool SendPaced(const char *bytes, std::size_t count, const Pace &pace);
    void HangUp();
    void Record(SimEvent::Kind kind, const Text &text = {}, std::chrono::nanoseconds longestPause = {});
    void RemoveLinkLocked();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_; // the log grew
    DeviceState device_;
    std::vector<SimEvent> log_;
    std::string error_;
    std::string slavePath_;
    std::string linkPath_;
    int portNumber_ = 0;
    bool linked_ = false;
    bool running_ = false;
    std::atomic<bool> paced_{true};

    // Used by the device's thread only, between Start() and Stop().
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int master_ = -1;
    int wake_[2] = {-1, -1};
    bool peerOpen_ = false;
    // Received bytes on their way to the device: wire_[wireNext_] is the next
    // to arrive, at wirePace_.Due(wireNext_). The first committed_ bytes were
    // sent before the port was closed, and no flush takes them back.
    Text wire_;
    std::size_t wireNext_ = 0;
    std::size_t committed_ = 0;
    Pace wirePace_;
    Clock::time_point wireFree_; // when the line is free for the next byte
    Text pending_;
    Clock::time_point lastWrite_;            // of the reply being sent
    std::chrono::nanoseconds longestPause_{0}; // between its writes so far
    std::deque<std::pair<Text, Clock::time_point>> lines_;
};
