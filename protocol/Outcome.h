#pragma once

#include "host/Text.h"

// How an operation on the device ended.
enum class Outcome {
    Done,         // it did what was asked; a command got its reply
    PortNotOpen,  // connecting: the port could not be opened
    Refused,      // the device answered the setting-mode command without "setting"
    NoAnswer,     // the device did not answer within the wait
    ReopenFailed, // the port did not open again before a command: the connection is dropped
    Closing,      // the window closed, or the run was interrupted, in the middle
};

// What the user did, for the message that tells how it ended.
enum class Operation { Connect, Reopen, Read, Set, Send, Disconnect };

// The text the information box shows when the operation has ended so; empty
// when the window says nothing. A device that refuses or does not answer
// while connecting is a failed connection; a READ or SET without a reply says
// "READ" and ten blanks, also when the port could not be opened for it.
Text MessageFor(Operation operation, Outcome outcome);
