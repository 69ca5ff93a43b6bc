#pragma once

#include "ctl/Board.h"

#include <chrono>
#include <string>
#include <vector>

// The board as the lines a terminal shows, without line ends: the header
// (what is written, the log, the tally and the rate an hour), then a row per
// port: its name and adapter, its devices done and failed, and its state in
// words with what goes with it. Every line fits in columns - 1, so that none
// wraps; with lines given (0: any number), rows that do not fit are
// summed up in the last line. With colour, done shows green and failed red.
std::vector<std::string> BoardLines(const BoardView &view, std::chrono::steady_clock::time_point now, int columns,
                                    int lines, bool colour);

// The tally since the start, as the board ends with it: "The station ran
// 1 h 05 min: 14 done, 1 failed."
std::string TallyLine(const BoardView &view, std::chrono::steady_clock::time_point now);

// The state's words: waiting, configuring, done, failed, gone, busy.
const char *StateWord(PortState state);
