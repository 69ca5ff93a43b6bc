#pragma once

#include "BareReader.h"
#include "Bench.h"
#include "host/Text.h"
#include "sim/Simulator.h"

#include <memory>
#include <vector>

// The floor of a click: the same commands to a simulator of its own, with the
// same timed waits as the protocol (the reopen's pause, the send, the reply
// wait's 20 ms steps) waited on the calling thread, the port opened again
// before each command, and the reply's end told by a bare reader. What it takes beyond the protocol's floor is the
// machine's part; what the tool takes beyond that is its own.
class BareClient
{
public:
    // Its simulator's thread runs above the tool's priority where allowed.
    BareClient();
    ~BareClient();

    void SetConfig(const Text &record) { m_sim.SetConfig(record); }
    // Sends the commands one exchange after the other as a click would;
    // connecting: a reopen's pause before the first. Returns the time taken in
    // ms, or a negative value when the simulator paused inside a reply long
    // enough to end it (the device side cut it).
    double Click(const std::vector<Text> &commands, bool connecting);

private:
    void Reopen();

    Simulator m_sim;
    int m_fd = -1;
    std::unique_ptr<BareReader> m_reader;
};
