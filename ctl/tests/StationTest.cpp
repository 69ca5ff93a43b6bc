// tq5520ctl station: devices switched on one after another at a bench.

#include "ProgramRun.h"
#include "protocol/Commands.h"
#include "sim/Simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <memory>
#include <thread>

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
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<QJsonObject> records = Records();
    ASSERT_EQ(records.size(), 3u);
    std::set<QString> ports;
    for (const QJsonObject &record : records) {
        ports.insert(record.value("port").toString());
        EXPECT_EQ(record.value("result").toString(), "done");
        EXPECT_EQ(record.value("version").toString(), "TQ-5520 V1.00 (simulator)");
        EXPECT_EQ(record.value("found").toObject().value("com1_baud").toInt(), 9600);
        EXPECT_EQ(record.value("left").toObject(), WantedObject());
        EXPECT_TRUE(record.value("time").toString().endsWith('Z')) << record.value("time").toString().toStdString();
    }
    EXPECT_EQ(ports, (std::set<QString>{"COM60", "COM61", "COM62"}));
    for (const Simulator *sim : {&first, &second, &third}) {
        EXPECT_EQ(sim->Config(), Wanted);
        EXPECT_EQ(Writes(*sim), 1u);
    }
    // A line per device, as it was done.
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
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
    EXPECT_EQ(r.status, 0) << r.err;
    for (const QJsonObject &record : Records()) {
        EXPECT_EQ(record.value("port").toString(), "COM63");
        EXPECT_EQ(record.value("result").toString(), "done");
    }
    EXPECT_NE((said + r.err).find("COM63 is back"), std::string::npos) << said + r.err;
}

// Interrupted in the middle of a device: the device is finished, sent back
// to working mode and recorded, then the station ends.
TEST_F(Station, AnInterruptionFinishesTheDeviceInHand)
{
    Simulator &sim = Device(64);
    sim.SetMisbehaviour(Misbehaviour::Trickle); // slow answers: time to interrupt in
    StartStation({"COM64"});
    ASSERT_TRUE(GotLine(sim, [](const Text &line) { return line.starts_with(CommandPrefix + "1"); }));
    const Result r = Stop();
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].value("result").toString(), "done");
    EXPECT_EQ(sim.Config(), Wanted);
    EXPECT_EQ(sim.Lines().back(), LeaveSettingCommand);
}

// A log that cannot be written stops the station before anything is sent.
TEST_F(Station, ALogThatCannotBeWrittenFailsAtOnce)
{
    Simulator &sim = Device(65);
    const std::string folderAsLog = Path("folder");
    std::filesystem::create_directory(folderAsLog);
    for (const std::string &log : {Path("missing/bench.log"), folderAsLog}) {
        QProcess program;
        program.start(QStringLiteral(TQ5520CTL),
                      Arguments({"station", "--from", Path("wanted.json"), "--log", log, "--port", "COM65"}));
        const Result r = Collect(program);
        EXPECT_EQ(r.status, 2) << log;
        EXPECT_NE(r.err.find(log + ": cannot be written"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(sim.Lines().empty());
}

// A record that cannot be written (the disk is full) stops the station once
// the device in hand is back in working mode: no device is taken without its
// record.
TEST_F(Station, ARecordThatCannotBeWrittenStopsTheStation)
{
    Simulator &sim = Device(66);
    QProcess program;
    program.start(QStringLiteral(TQ5520CTL),
                  Arguments({"station", "--from", Path("wanted.json"), "--log", "/dev/full", "--port", "COM66"}));
    const Result r = Collect(program);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the record of the device on COM66 could not be written"), std::string::npos) << r.err;
    EXPECT_EQ(Writes(sim), 1u);
    EXPECT_EQ(sim.Lines().back(), LeaveSettingCommand);
}
