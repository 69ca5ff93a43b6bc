#pragma once

#include "host/Text.h"

// Every message the protocol shows in the information box.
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
