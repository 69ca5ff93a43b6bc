#pragma once

#include "app/MainWindow.h"
#include "host/ports/PortDirectory.h"
#include "host/Text.h"
#include "face/Face.h"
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
