#pragma once

#include "ctl/Configuration.h"
#include "protocol/ConfigRecord.h"

#include <string>

// The field options of `tq5520ctl set`, each with one value:
//   --com1 .. --com4   BAUD,PARITY or BAUD or PARITY: 115200,even | 115200 | even
//   --timeout N        --interval N
// Values are written as in the configuration file: a baud rate exactly as in
// BaudTable, a parity in lower case, N an integer 0..10000 written as JSON
// writes it (digits, no sign but '-', no leading zero, no spaces: "1e3",
// "+5", " 5" and "05" are refused; "-0" is 0, as in the file). The baud rate comes first when both are
// given. Each option may be given once; --com1 115200 --com1 even is refused
// too, as one option with two meanings.

// Whether the option (with its dashes, without a value) is one of these.
bool IsFieldOption(const std::string &option);

// Adds the option's field(s) to change. False, change untouched, with a message
// that names the option, e.g. "--com2: 9601 is not one of 1200, 2400, ...".
bool ApplyFieldOption(const std::string &option, const std::string &value, ConfigurationChange &change,
                      std::string &error);
