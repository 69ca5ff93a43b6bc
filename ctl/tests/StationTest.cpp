// tq5520ctl station: devices switched on one after another at a bench.

#include "ProgramRun.h"
#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Wanted = "115200,even,4800,odd,1200,none,230400,even,3000,250";
const char *const WantedJson = R"({"com1_baud": 115200, "com1_parity": "even", "com2_baud": 4800,
"com2_parity": "odd", "com3_baud": 1200, "com3_parity": "none", "com4_baud": 230400,
"com4_parity": "even", "timeout": 3000, "interval": 250})";

// The lines of the device that are configuration writes.
size_t Writes(const Simulator &sim)
{
    const std::vector<Text> lines = sim.Lines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [](const Text &line) { return line.starts_with(CommandPrefix + "1"); }));
}

// The device was sent back to working mode and has been offered setting mode
// in vain since: the station let it be until its first seconds were over.
bool OfferedInVainAfterwards(const Simulator &sim)
{
    return sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            auto back = std::find_if(log.rbegin(), log.rend(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Line && e.text == LeaveSettingCommand;
            });
            return back != log.rend() && std::count_if(log.rbegin(), back, [](const SimEvent &e) {
                                             return e.kind == SimEvent::Kind::Line && e.text == EnterSettingCommand;
                                         }) >= 1;
        },
        60s);
}

// Devices answer at once; each accepts setting mode within 5 s of being
// switched on, which starting it does.
class Station : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        std::ofstream(Path("wanted.json")) << WantedJson;
    }

    void TearDown() override
    {
        if (station.state() != QProcess::NotRunning) {
            station.kill();
            station.waitForFinished();
        }
    }

    std::string Path(const char *name) const { return folder.filePath(name).toStdString(); }

    void StartStation(const std::vector<std::string> &ports)
    {
        std::vector<std::string> arguments = {"station", "--from", Path("wanted.json"), "--log", Path("bench.log")};
        for (const std::string &port : ports)
            arguments.insert(arguments.end(), {"--port", port});
        station.start(QStringLiteral(TQ5520CTL), Arguments(arguments));
        ASSERT_TRUE(station.waitForStarted());
    }

    Simulator &Device(int port)
    {
        auto sim = std::make_unique<Simulator>();
        sim->SetPaced(false);
        EXPECT_TRUE(sim->Start(port)) << sim->Error();
        sims.push_back(std::move(sim));
        return *sims.back();
    }

    std::vector<QJsonObject> Records() const
    {
        std::ifstream file(Path("bench.log"));
        std::vector<QJsonObject> records;
        for (std::string line; std::getline(file, line);)
            records.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        return records;
    }

    bool WaitForRecords(size_t count) const
    {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (Records().size() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        return Records().size() >= count;
    }

    // What the station said on stderr so far holds the text.
    bool WaitForMessage(const std::string &text)
    {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (said.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            station.waitForReadyRead(100);
            said += station.readAllStandardError().toStdString();
        }
        return said.find(text) != std::string::npos;
    }

    Result Stop()
    {
        station.terminate(); // SIGTERM
        return Collect(station);
    }

    static QJsonObject WantedObject()
    {
        QJsonObject wanted = QJsonDocument::fromJson(WantedJson).object();
        return wanted;
    }

    QTemporaryDir folder;
    QProcess station;
    std::string said; // stderr, as far as WaitForMessage read it
    std::vector<std::unique_ptr<Simulator>> sims;
};

} // namespace

TEST_F(Station, DevicesSwitchedOnAtDifferentMomentsAreEachConfiguredAndLoggedOnce)
{
    // No port is there yet: each joins as its adapter appears.
    StartStation({"COM60,COM61", "COM62"});
    Simulator &first = Device(60);
    ASSERT_TRUE(WaitForRecords(1));
    Simulator &second = Device(61);
    std::this_thread::sleep_for(1s);
    Simulator &third = Device(62);
    ASSERT_TRUE(WaitForRecords(3));
    for (const Simulator *sim : {&first, &second, &third})
        ASSERT_TRUE(OfferedInVainAfterwards(*sim));

    const Result r = Stop();
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<QJsonObject> records = Records();
    ASSERT_EQ(records.size(), 3u);
    std::set<QString> ports;
    for (const QJsonObject &record : records) {
        ports.insert(record.value("port").toString());
        EXPECT_EQ(record.value("result").toString(), "done");
        EXPECT_EQ(record.value("version").toString(), "TQ-5520 V1.00 (simulator)");
        EXPECT_EQ(record.value("found").toObject().value("com1_baud").toInt(), 9600);
        EXPECT_EQ(record.value("left").toObject(), WantedObject());
        // When it was done, in UTC.
        const QDateTime time = QDateTime::fromString(record.value("time").toString(), Qt::ISODateWithMs);
        EXPECT_TRUE(time.isValid() && time.timeSpec() == Qt::UTC) << record.value("time").toString().toStdString();
        EXPECT_LE(std::abs(time.secsTo(QDateTime::currentDateTimeUtc())), 120)
            << record.value("time").toString().toStdString();
    }
    EXPECT_EQ(ports, (std::set<QString>{"COM60", "COM61", "COM62"}));
    for (const Simulator *sim : {&first, &second, &third}) {
        EXPECT_EQ(sim->Config(), Wanted);
        EXPECT_EQ(Writes(*sim), 1u);
    }
    // A line per device, as it was done.
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 3u) << r.Out;
    EXPECT_TRUE(lines[0].starts_with("COM60\tTQ-5520 V1.00 (simulator)\tdone\t")) << lines[0];
}

// Switched on again, a device is taken again; an adapter unplugged and
// plugged in again is offered setting mode again.
TEST_F(Station, ADeviceSwitchedOnAgainAndAPortThatComesBackAreTakenAgain)
{
    auto sim = std::make_unique<Simulator>();
    sim->SetPaced(false);
    ASSERT_TRUE(sim->Start(63)) << sim->Error();
    StartStation({"COM63"});
    ASSERT_TRUE(WaitForRecords(1));
    ASSERT_TRUE(OfferedInVainAfterwards(*sim));
    sim->SetConfig(DefaultConfig);
    sim->PowerCycle();
    ASSERT_TRUE(WaitForRecords(2));
    EXPECT_EQ(sim->Config(), Wanted);

    ASSERT_TRUE(OfferedInVainAfterwards(*sim));
    sim.reset(); // the adapter is unplugged
    ASSERT_TRUE(WaitForMessage("COM63 is gone"));
    Simulator &back = Device(63);
    ASSERT_TRUE(WaitForRecords(3));
    EXPECT_EQ(back.Config(), Wanted);

    const Result r = Stop();
    EXPECT_EQ(r.Status, 0) << r.Err;
    for (const QJsonObject &record : Records()) {
        EXPECT_EQ(record.value("port").toString(), "COM63");
        EXPECT_EQ(record.value("result").toString(), "done");
    }
    EXPECT_NE((said + r.Err).find("COM63 is back"), std::string::npos) << said + r.Err;
}

// Interrupted in the middle of a device: the device is finished, sent back
// to working mode and recorded, then the station ends.
TEST_F(Station, AnInterruptionFinishesTheDeviceInHand)
{
    Simulator &sim = Device(64);
    // A slow answer to the write: time to interrupt in. Cut by a stall of
    // the device's side it is still an answer.
    sim.SetMisbehaviour(Misbehaviour::Trickle, CommandPrefix + Wanted + "\r\n");
    StartStation({"COM64"});
    ASSERT_TRUE(GotLine(sim, [](const Text &line) { return line.starts_with(CommandPrefix + "1"); }));
    const Result r = Stop();
    EXPECT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].value("result").toString(), "done") << Records()[0].value("message").toString().toStdString();
    EXPECT_EQ(sim.Config(), Wanted);
    EXPECT_EQ(sim.Lines().back(), LeaveSettingCommand);
}

// A log that cannot be written stops the station before anything is sent, and
// so does one that is no regular file: a FIFO whose reader stops reading, a
// terminal or a device would hold the station up for ever.
TEST_F(Station, ALogThatCannotBeWrittenFailsAtOnce)
{
    Simulator &sim = Device(65);
    const std::string folderAsLog = Path("folder");
    std::filesystem::create_directory(folderAsLog);
    const std::string fifo = Path("fifo.log");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const std::string &log : {Path("missing/bench.log"), folderAsLog, fifo, std::string("/dev/full")}) {
        QProcess program;
        program.start(QStringLiteral(TQ5520CTL),
                      Arguments({"station", "--from", Path("wanted.json"), "--log", log, "--port", "COM65"}));
        const Result r = Collect(program);
        EXPECT_EQ(r.Status, 2) << log;
        EXPECT_NE(r.Err.find(log + ": cannot be written"), std::string::npos) << r.Err;
    }
    close(reader);
    EXPECT_TRUE(sim.Lines().empty());
}

// A record is in the log whole or not at all. The disk full in the middle of
// a record: what went in of it is cut back off, and the station stops once
// the device in hand is back in working mode. With room again, the next run
// goes on after the last whole record; a log that an earlier run left ending
// in a partial record has it cut off before the first new one.
TEST_F(Station, ARecordIsInTheLogWholeOrNotAtAll)
{
    // A real small file system, full: /dev/full never writes short.
    const std::string disk = Path("disk");
    std::filesystem::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here (it needs root): " << std::strerror(errno);
    const std::shared_ptr<void> unmount(nullptr, [&disk](void *) { umount2(disk.c_str(), MNT_DETACH); });

    // One whole record of 4000 bytes, then the rest of the disk filled: the
    // next record begins in the page that is there and does not fit.
    const std::string log = disk + "/bench.log";
    const std::string first = "{\"padding\": \"" + std::string(4000 - 16, 'x') + "\"}\n";
    std::ofstream(log) << first;
    const std::string filler = disk + "/filler";
    const int fill = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fill, 0);
    const std::string block(4096, 'y');
    while (write(fill, block.data(), block.size()) > 0) {
    }
    close(fill);

    const auto run = [&](bool stopsItself) {
        QProcess program;
        program.start(QStringLiteral(TQ5520CTL),
                      Arguments({"station", "--from", Path("wanted.json"), "--log", log, "--port", "COM66"}));
        if (!stopsItself) {
            const auto end = std::chrono::steady_clock::now() + 60s;
            const auto records = [&log] {
                const std::string content = Read(log);
                return std::count(content.begin(), content.end(), '\n');
            };
            while (records() < 2 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(50ms);
            program.terminate();
        }
        return Collect(program);
    };
    const auto wholeRecords = [&log] {
        const std::string content = Read(log);
        for (const std::string &line : Lines(content)) {
            if (!QJsonDocument::fromJson(QByteArray::fromStdString(line)).isObject())
                return false;
        }
        return !content.empty() && content.back() == '\n';
    };

    Simulator &sim = Device(66);
    const Result full = run(true);
    EXPECT_EQ(full.Status, 1) << full.Err;
    EXPECT_NE(full.Err.find("the record of the device on COM66 could not be written (No space left on device)"),
              std::string::npos)
        << full.Err;
    EXPECT_EQ(Read(log), first);
    EXPECT_EQ(Writes(sim), 1u);
    EXPECT_FALSE(sim.InSettingMode());
    EXPECT_EQ(sim.Lines().back(), LeaveSettingCommand);

    // Room again, and a partial record at the end, as a run that could not
    // cut its record back would leave it.
    std::filesystem::remove(filler);
    const std::string partial = "{\"time\": \"2026-";
    std::ofstream(log, std::ios::app) << partial;
    sim.SetConfig(DefaultConfig);
    sim.PowerCycle();
    const Result again = run(false);
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_NE(again.Err.find(log + " ended in a partial record (" + std::to_string(partial.size()) + " bytes"),
              std::string::npos)
        << again.Err;
    EXPECT_TRUE(wholeRecords()) << Read(log);
    EXPECT_EQ(Lines(Read(log)).size(), 2u);
    EXPECT_TRUE(Read(log).starts_with(first));
}

// A device that answers the setting-mode command without "setting" may be
// in setting mode all the same: it is sent back each time, and recorded once
// as refused, not at every offer; switched on again, it is recorded again.
TEST_F(Station, ARefusingDeviceIsSentBackEachTimeAndRecordedOnce)
{
    Simulator &sim = Device(67);
    sim.SetConnectWindow(false); // it answers at every offer
    sim.SetMisbehaviour(Misbehaviour::CapitalSetting);
    StartStation({"COM67"});
    const auto sentBack = [&sim](long times) {
        return sim.WaitForLog(
            [times](const std::vector<SimEvent> &log) {
                return std::count_if(log.begin(), log.end(), [](const SimEvent &e) {
                           return e.kind == SimEvent::Kind::Line && e.text == LeaveSettingCommand;
                       }) >= times;
            },
            60s);
    };
    ASSERT_TRUE(sentBack(2));
    EXPECT_EQ(Records().size(), 1u);
    // Switched off: two offers without a way back between them, so one at
    // least met silence. Then switched on again.
    sim.SetConnectWindow(true, 2s);
    ASSERT_TRUE(sim.WaitForLog(
        [](const std::vector<SimEvent> &log) {
            const auto back = std::find_if(log.rbegin(), log.rend(), [](const SimEvent &e) {
                return e.kind == SimEvent::Kind::Line && e.text == LeaveSettingCommand;
            });
            return std::count_if(log.rbegin(), back, [](const SimEvent &e) {
                       return e.kind == SimEvent::Kind::Line && e.text == EnterSettingCommand;
                   }) >= 2;
        },
        60s));
    sim.PowerCycle();
    ASSERT_TRUE(WaitForRecords(2));
    const Result r = Stop();
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_FALSE(sim.InSettingMode());
    EXPECT_EQ(sim.Lines().back(), LeaveSettingCommand);
    EXPECT_EQ(Writes(sim), 0u);
    const std::vector<QJsonObject> records = Records();
    ASSERT_EQ(records.size(), 2u);
    for (const QJsonObject &record : records) {
        EXPECT_EQ(record.value("result").toString(), "failed");
        EXPECT_TRUE(record.value("message").toString().contains("did not answer the setting-mode command with \"setting\""))
            << record.value("message").toString().toStdString();
    }
    EXPECT_EQ(Lines(r.Out).size(), 2u) << r.Out;
}

// Stopped while the devices answer the setting-mode command: each one that
// has the command is in hand, and is finished (configured, recorded, sent
// back); none is left in setting mode. A device's texts reach the terminal
// escaped.
TEST_F(Station, AStopWhileDevicesAnswerFinishesEachOfThem)
{
    std::vector<Simulator *> devices;
    for (int port = 68; port < 72; ++port) {
        devices.push_back(&Device(port));
        devices.back()->SetMisbehaviour(Misbehaviour::Trickle, EnterSettingCommand); // 120 ms for "setting ok"
    }
    devices[0]->SetVersion("\x1b]0;PWNED\x07\x1b[2J");
    StartStation({"COM68,COM69,COM70,COM71"});
    for (const Simulator *sim : devices)
        ASSERT_TRUE(GotLine(*sim, [](const Text &line) { return line == EnterSettingCommand; }));
    const Result r = Stop();
    // On a busy machine the device's side may stall for 40 ms inside its
    // answer: the line falls silent there, and the station is right to
    // take the half for a refusal. Such a device is sent back all the same.
    bool stalled = false;
    for (const Simulator *sim : devices) {
        const std::vector<SimEvent> log = sim->Log();
        const bool cut = std::any_of(log.begin(), log.end(), [](const SimEvent &e) {
            return e.kind == SimEvent::Kind::Reply && e.longestPause >= 40ms;
        });
        stalled = stalled || cut;
        EXPECT_FALSE(sim->InSettingMode());
        EXPECT_EQ(sim->Lines().back(), LeaveSettingCommand);
        if (!cut)
            EXPECT_EQ(sim->Config(), Wanted);
    }
    if (!stalled)
        EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Records().size(), devices.size());
    EXPECT_EQ((r.Out + r.Err).find_first_of("\x1b\x07"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("COM68\t\\x1B]0;PWNED\\x07\\x1B[2J\tdone\t"), std::string::npos) << r.Out;
}

// The system refuses new threads (a limit on processes, here of a control
// group): the ports that need one are left out with a message, the device in
// hand is finished, and the station goes on.
TEST_F(Station, APortWithoutAThreadIsLeftOutAndTheDeviceInHandFinished)
{
    const std::string group = "/sys/fs/cgroup/pids/tq5520-station-" + std::to_string(getpid());
    if (mkdir(group.c_str(), 0700) != 0)
        GTEST_SKIP() << "no control group of processes can be made here (" << group << ": " << std::strerror(errno)
                     << ")";
    const auto limit = [&group](const std::string &value) { std::ofstream(group + "/pids.max") << value; };
    const std::shared_ptr<void> removeGroup(nullptr, [&](void *) {
        limit("max");
        station.kill();
        station.waitForFinished();
        for (int attempt = 0; attempt < 100 && rmdir(group.c_str()) != 0; ++attempt)
            std::this_thread::sleep_for(50ms);
    });

    Simulator &inHand = Device(72);
    // Its answer to the write comes slowly: about two seconds in hand. Cut by
    // a stall of the device's side it is still an answer.
    inHand.SetMisbehaviour(Misbehaviour::Trickle, CommandPrefix + Wanted + "\r\n");
    // COM73 is not there: its port's thread looks for it every second, with
    // a new thread for its reader each time.
    station.start("/bin/sh", Arguments({"-c", "echo $$ > " + group + "/cgroup.procs && exec \"$0\" \"$@\"", TQ5520CTL,
                                        "station", "--from", Path("wanted.json"), "--log", Path("bench.log"), "--port",
                                        "COM72,COM73"}));
    ASSERT_TRUE(station.waitForStarted());
    ASSERT_TRUE(GotLine(inHand, [](const Text &line) { return line == EnterSettingCommand; }));
    limit("1"); // no new thread at all
    ASSERT_TRUE(WaitForMessage("COM73 is left out: no thread could be made for it"));
    ASSERT_TRUE(WaitForRecords(1));
    limit("max");
    const Result r = Stop();
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Records()[0].value("result").toString(), "done");
    EXPECT_EQ(inHand.Config(), Wanted);
    EXPECT_FALSE(inHand.InSettingMode());
    EXPECT_EQ(inHand.Lines().back(), LeaveSettingCommand);
}

// The threads of a station under --port all, from /proc: a port that went
// away leaves none behind, and is taken again when it is back.
TEST_F(Station, APortThatGoesAwayUnderAllLeavesNoThreadAndJoinsAgain)
{
    const auto held = HoldTheMachinesPorts();
    const auto threads = [this] {
        std::ifstream status("/proc/" + std::to_string(station.processId()) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Threads:"))
                return std::stoi(line.substr(8));
        }
        return -1;
    };
    const auto settlesAt = [&threads](int count) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (threads() != count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        return threads() == count;
    };
    StartStation({});
    ASSERT_TRUE(WaitForMessage("station on no port yet and every serial adapter that appears"));
    auto sim = std::make_unique<Simulator>();
    sim->SetPaced(false);
    ASSERT_TRUE(sim->Start(74)) << sim->Error();
    ASSERT_TRUE(WaitForRecords(1));
    // The device is done and left alone for its five seconds: the port's
    // thread waits, its reader is gone.
    const int withPort = threads();
    sim.reset(); // the adapter is unplugged
    ASSERT_TRUE(WaitForMessage("COM74 is gone"));
    EXPECT_TRUE(settlesAt(withPort - 1)) << threads() << " threads, " << withPort << " with the port";

    Simulator &back = Device(74);
    ASSERT_TRUE(WaitForRecords(2));
    EXPECT_EQ(back.Config(), Wanted);
    const Result r = Stop();
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string all = said + r.Err;
    const size_t joined = all.find("COM74 joins");
    ASSERT_NE(joined, std::string::npos) << all;
    EXPECT_NE(all.find("COM74 joins", joined + 1), std::string::npos) << all;
}
