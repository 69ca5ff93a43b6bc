// READ and SET, over and over, against the simulated device: every
// configuration written must be the one the device stores, every one read
// must be the one the window shows, and resident memory must not grow.
//
//     tq5520_soak [cycles]     (default 1000; about 0.8 s a cycle)

#include "app/MainWindow.h"
#include "app/QtEvents.h"
#include "host/ports/PortDirectory.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"
#include "face/Face.h"
#include "face/Operations.h"
#include "protocol/Link.h"
#include "protocol/Operations.h"
#include "sim/Simulator.h"

#include <QApplication>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Reads the VmRSS line of Linux's /proc status file; stol skips the spaces after "VmRSS:" and
// stops before "kB". Returns -1 if the line is absent.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Eight selections alternate baud and parity for Com1 to Com4, as indexes into BaudTable and
// ParityTable.
struct Config
{
    int selections[8];
    int timeout;
    int interval;

    // Builds the ten-field record the simulator stores: each selection's table text plus a comma,
    // then timeout and interval, like "1200,none,…,2500,750".
    Text Record() const
    {
        Text record;
        for (int i = 0; i < 8; ++i) {
            record += i % 2 == 0 ? BaudTable[size_t(selections[i])] : ParityTable[size_t(selections[i])];
            record += ",";
        }
        return record + std::to_string(timeout) + "," + std::to_string(interval);
    }
};

// Even slots draw from BaudTable, odd slots from ParityTable; timeout and interval range from 0 to
// 10000 inclusive.
Config RandomConfig(std::mt19937 &random)
{
    Config config{};
    for (int i = 0; i < 8; ++i)
        config.selections[i] = int(random() % (i % 2 == 0 ? BaudTable.size() : ParityTable.size()));
    config.timeout = int(random() % 10001);
    config.interval = int(random() % 10001);
    return config;
}

// Keeps printable ASCII as it is and writes every other byte as \xHH, so "\r\n" becomes
// "\x0D\x0A".
std::string Escaped(const Text &text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 32 && c < 127) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The largest step between neighbouring times; fewer than two times give 0.
long long LongestGapMilliseconds(const std::vector<std::chrono::steady_clock::time_point> &times)
{
    std::chrono::steady_clock::duration longest{};
    for (size_t i = 1; i < times.size(); ++i)
        longest = std::max(longest, times[i] - times[i - 1]);
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication exists, so the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QtEvents events;
    // A non-numeric argument gives 0 cycles: the loop is skipped and growth stays 0.
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;

    // A port folder of our own, so that no other link is picked.
    char folder[] = "/tmp/tq5520-soak-XXXXXX";
    if (!mkdtemp(folder))
        return 2;
    // Set before PortDirectory is built, so that it looks only in the new folder.
    setenv("XDG_RUNTIME_DIR", folder, 1);

    Simulator sim;
    sim.SetConnectWindow(false);
    if (!sim.Start(40)) {
        std::fprintf(stderr, "simulator: %s\n", sim.Error().c_str());
        return 2;
    }
    int messages = 0;
    int failures = 0;
    long warmKilobytes = 0;
    long finalKilobytes = 0;
    {
        MainWindow mainWindow([&messages](const Text &text) {
            ++messages;
            std::fprintf(stderr, "message: %s\n", text.c_str());
        });
        PortDirectory ports;
        Link link(ports);
        Face face(mainWindow.View(), link, ports);
        mainWindow.WireTo(face);
        const ToolWindow &window = face.View;
        link.SerialPort.SetPortNumber(sim.PortNumber());
        ToggleConnection(face);
        if (link.LinkOpen != 1) {
            std::fprintf(stderr, "could not connect\n");
            return 1;
        }

        // When each byte of a READ reply was handled: a reply cut in two shows
        // as a gap of 40 ms or more here.
        std::vector<std::chrono::steady_clock::time_point> byteTimes;
        // Records one time per DataReceived event; the event's argument is ignored.
        link.SerialPort.DataReceived.Add([&byteTimes](int) { byteTimes.push_back(std::chrono::steady_clock::now()); });
        // A fixed seed makes every run go through the same configurations.
        std::mt19937 random(5520);
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            // SET: the window's configuration goes into the device.
            const Config written = RandomConfig(random);
            const std::array<ComboControl *, 8> combos = ChannelCombos(window);
            for (int i = 0; i < 8; ++i)
                combos[size_t(i)]->SetSelection(written.selections[i]);
            window.TimeoutEdit->SetContent(std::to_string(written.timeout));
            window.IntervalEdit->SetContent(std::to_string(written.interval));
            OnSetClicked(face);
            // SET has worked only if the device now stores exactly the record built from the
            // window's values.
            if (sim.Config() != written.Record()) {
                ++failures;
                std::fprintf(stderr, "cycle %d: SET stored %s, not %s\n", cycle, sim.Config().c_str(), written.Record().c_str());
            }

            // READ: a configuration changed on the device shows in the window.
            const Config stored = RandomConfig(random);
            sim.SetConfig(stored.Record());
            byteTimes.clear();
            OnReadClicked(face);
            // As in the handshake, the interval field keeps the reply's line end.
            bool same = window.TimeoutEdit->Content() == std::to_string(stored.timeout)
                && window.IntervalEdit->Content() == std::to_string(stored.interval) + "\r\n";
            for (int i = 0; i < 8; ++i)
                same = same && combos[size_t(i)]->Selection() == stored.selections[i];
            if (!same) {
                ++failures;
                std::fprintf(stderr, "cycle %d: READ showed something else than %s; the reply was %s; longest gap between bytes %lld ms\n",
                             cycle, stored.Record().c_str(), Escaped(window.ReceiveTextEdit->Content()).c_str(),
                             LongestGapMilliseconds(byteTimes));
            }
            if (link.LinkOpen != 1) {
                ++failures;
                std::fprintf(stderr, "cycle %d: disconnected\n", cycle);
                // Reconnects so the following cycles can still run; the drop itself is already
                // counted.
                ToggleConnection(face);
            }
            sim.ClearLog();

            // Memory is first measured at cycle 50, or at the last cycle if there are fewer, so
            // warm-up allocations are not counted as growth.
            if (cycle == std::min(50, cycles))
                warmKilobytes = ResidentKilobytes();
            if (cycle == cycles)
                finalKilobytes = ResidentKilobytes();
            if (cycle % 100 == 0 || cycle == cycles)
                std::printf("cycle %d: resident %ld kB, failures %d\n", cycle, ResidentKilobytes(), failures);
            std::fflush(stdout);
        }
        ToggleConnection(face);
    }
    const long growth = finalKilobytes - warmKilobytes;
    sim.Stop();
    std::filesystem::remove_all(folder);

    std::printf("%d cycles, %d failures, %d messages, resident memory growth after warm-up %ld kB\n",
                cycles, failures, messages, growth);
    // Passes only with no failures, no information boxes and at most 1024 kB of growth.
    return failures == 0 && messages == 0 && growth <= 1024 ? 0 : 1;
}
