#pragma once

// Waits the given time on the GUI thread while the GUI thread's events keep
// being handled. Nests; returns at once for 0 or less; uses no processor
// while nothing happens. The wait ends early once *cutShort is true: a
// closing window ends the waits of an operation in progress.
void Delay(int milliseconds, const bool *cutShort = nullptr);
