#pragma once

// tq5520ctl run as a script runs it: what it said and how it ended, and waits
// on what the device got.

#include "host/ports/PortDirectory.h"
#include "serial/PortClaim.h"
#include "sim/Simulator.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

struct Result
{
    int Status = -1;
    std::string Out;
    std::string Err;
};

inline QStringList Arguments(const std::vector<std::string> &arguments)
{
    QStringList list;
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    return list;
}

inline Result Collect(QProcess &program)
{
    Result result;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        return result;
    }
    result.Status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.Out = program.readAllStandardOutput().toStdString();
    result.Err = program.readAllStandardError().toStdString();
    return result;
}

inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Waits until the device got a line that is wanted.
inline bool GotLine(const Simulator &sim, const std::function<bool(const Text &)> &wanted,
                    std::chrono::milliseconds timeout = 30s)
{
    return sim.WaitForLog(
        [&](const std::vector<SimEvent> &log) {
            return std::any_of(log.begin(), log.end(),
                               [&](const SimEvent &e) { return e.kind == SimEvent::Kind::Line && wanted(e.text); });
        },
        timeout);
}


// The path of a file in the folder, written with the content when it has any.
inline std::string FileIn(const QTemporaryDir &folder, const std::string &name, const std::string &content = {})
{
    const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
    if (!content.empty())
        std::ofstream(path) << content;
    return path;
}

inline std::string Read(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Holds every serial port of the machine itself (all but the simulators'
// pseudo-terminals) for as long as the result lives, so that a test of
// --port all never reaches one, whatever the program does: the program finds
// each in use by this process. Tells each one's COM name and device path.
inline std::vector<std::unique_ptr<PortClaim>> HoldTheMachinesPorts(std::map<std::string, std::string> *held = nullptr)
{
    PortDirectory ports;
    std::vector<ComPortEntry> entries;
    ports.EnumerateComPorts(entries);
    std::vector<std::unique_ptr<PortClaim>> claims;
    for (const ComPortEntry &entry : entries) {
        if (entry.DevicePath.starts_with("/dev/pts/"))
            continue;
        claims.push_back(std::make_unique<PortClaim>());
        if (!claims.back()->Take(entry.DevicePath))
            throw std::runtime_error(entry.DevicePath + " cannot be held: " + claims.back()->Failure().detail);
        if (held != nullptr)
            (*held)["COM" + std::to_string(entry.PortNumber)] = entry.DevicePath;
    }
    return claims;
}
