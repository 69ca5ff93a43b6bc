#pragma once

#include "BareReader.h"
#include "Bench.h"
#include "host/Text.h"
#include "sim/Simulator.h"

#include <memory>
#include <vector>

// The floor of a click: the same commands to a simulator of its own, with the
// same timed waits as the protocol (the reopen's pause, the send, the reply
// wait's 20 ms steps) waited on the calling thread, and the reply's end told
// by a bare reader. What it takes beyond the protocol's floor is the
// machine's part; what the tool takes beyond that is its own.
class BareClient
{
public:
    // raised: the simulator's thread starts with the caller's priority.
    BareClient();
    ~BareClient();

    void SetConfig(const Text &record) { m_sim.SetConfig(record); }
    // Sends the commands one exchange after the other as a click would;
    // connecting: a reopen's pause before the first. Returns the time taken in
    // ms, or a negative value when the simulator paused inside a reply long
    // enough to end it (the device side cut it).
    double Click(const std::vector<Text> &commands, bool connecting);

private:
    Simulator m_sim;
    int m_fd = -1;
    std::unique_ptr<BareReader> m_reader;
};
