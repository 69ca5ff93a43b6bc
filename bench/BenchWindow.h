#pragma once

#include "app/MainWindow.h"
#include "host/ports/PortDirectory.h"
#include "host/Text.h"
#include "face/Face.h"
#include "face/WindowTrace.h"
#include "protocol/Link.h"

#include <chrono>
#include <functional>
#include <vector>

// The tool's window wired as in the program, on the first port of the list,
// shown. Information boxes are answered at once and kept: a benchmark that
// meets one has not measured what it meant to.
struct BenchWindow
{
    BenchWindow();
    ~BenchWindow();

    std::vector<Text> messages;
    PortDirectory ports;
    MainWindow window{[this](const Text &text) { messages.push_back(text); }};
    Link link{ports};
    Face face{window.View(), link, ports};
};

// The window's link traced while it lives, as --trace does, to a file in
// the run's folder (XDG_RUNTIME_DIR, else /tmp); a trace that stops ends the
// benchmark.
class BenchTrace
{
public:
    explicit BenchTrace(BenchWindow &bench);
    ~BenchTrace();

private:
    BenchWindow &m_bench;
    std::string m_file;
    WindowTrace m_trace;
};

// A control of the window by its name.
template <typename Control>
Control *Find(MainWindow &window, const char *name)
{
    return window.findChild<Control *>(QLatin1String(name));
}

// Handles events until done() holds; false when the timeout passes first.
bool HandleEventsUntil(const std::function<bool()> &done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Clicks ConnButton and checks that the tool is connected, or ends the
// benchmark.
void ConnectOrFail(BenchWindow &bench);
