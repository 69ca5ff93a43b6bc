#pragma once

#include "host/Text.h"

#include <string>

// UTF-8 text as the terminal may be given it: control characters (C0, DEL,
// C1) and bytes that are no UTF-8 as \xHH, so that a device's text or a
// link's target, anybody's choice of bytes, cannot send the terminal an
// escape sequence.
std::string Printable(const std::string &utf8);

// The same kept on one line: CR and LF as \r and \n.
std::string PrintableLine(const std::string &utf8);

// A device's GBK text for the terminal, in UTF-8: control characters other
// than the line ends and tabs as \xHH, the C1 ones as \u00HH, so that a
// device cannot send the terminal escape sequences.
std::string DeviceText(const Text &gbk);
