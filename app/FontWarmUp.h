#pragma once

#include <thread>

// Reads the machine's font configuration on a thread of its own: every window
// that shows text pays for it before it can show, and the window toolkit's
// own start-up meanwhile has the other core. Join it before the first widget
// is made.
std::thread WarmUpFonts();
