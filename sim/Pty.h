#pragma once

#include <string>

// Opens a pseudo-terminal whose slave is set raw at 9600 baud. Returns the
// non-blocking master, or -1 with error set. The slave has been opened and
// closed once, so the master reports a hang-up until somebody opens it.
//
// The master is in packet mode (TIOCPKT): each read gives either one status
// byte (TIOCPKT_FLUSHWRITE: the slave's output was flushed, ...) or
// TIOCPKT_DATA followed by the data. A status is read before any data still
// waiting, so the data read before it was written before the flush.
int OpenRawPty(std::string &slavePath, std::string &error);
