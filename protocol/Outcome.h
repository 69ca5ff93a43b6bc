#pragma once

// How an operation on the device ended.
enum class Outcome {
    Done,         // it did what was asked; a command got its reply
    PortNotOpen,  // connecting: the port could not be opened
    Refused,      // the device answered the setting-mode command without "setting"
    NoAnswer,     // the device did not answer within the wait
    ReopenFailed, // the port did not open again before a command: the connection is dropped
    Closing,      // the window closed, or the run was interrupted, in the middle
};
