#pragma once

#include "host/Text.h"
#include "protocol/Outcome.h"

#include <string>

// Every message the window shows in the information box.
inline const Text PortNotOpenMessage =
    "Port not open!                               \r\n\r\n"
    "1.USB is busy  \r\n"
    "2.PORT N not correct  \r\n"
    "3.COM port is busy";
inline const Text ConnectionFailedMessage =
    "Connection failed!                        \r\n\r\n"
    "1.Check port num. \r\n"
    "2.Check power supply        ";
// "串口CONN失败": the port did not open again before a command.
inline const Text ReopenFailedMessage = "\xB4\xAE\xBF\xDA" "CONN" "\xCA\xA7\xB0\xDC";
// READ or SET got no reply.
inline const Text NoReplyMessage = "READ          ";

// What the user did, for the message that tells how it ended.
enum class Operation { Connect, Reopen, Read, Set, Send, Disconnect };

// The text the information box shows when the operation has ended so; empty
// when the window says nothing. A device that refuses or does not answer
// while connecting is a failed connection; a READ or SET without a reply says
// "READ" and ten blanks, also when the port could not be opened for it.
Text MessageFor(Operation operation, Outcome outcome);

// The trace of --trace could not be had at the start, or stopped since
// (stopped); why in UTF-8. The work goes on without it.
Text TraceMessage(bool stopped, const std::string &why);
