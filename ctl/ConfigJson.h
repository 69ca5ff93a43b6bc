#pragma once

#include "ctl/Configuration.h"

#include <string>

// The configuration file of tq5520ctl: one JSON object, two-space indent, a
// final newline, the fields in FieldNames order; baud rates as integers
// (9600), parities as strings ("even"), timeout and interval as integers.
// "version" follows, the device's version text, when it is not empty:
//
//   {
//     "com1_baud": 9600,
//     "com1_parity": "none",
//     ...
//     "interval": 100,
//     "version": "V1.2"
//   }
//
// An index outside its table, or a timeout or interval that is not a plain
// number from 0 to 10000, is written as null, which the reader refuses: a
// configuration that could not be made sense of never reads back as a good one.
std::string ConfigurationToJson(const ConfigRecord &config, const std::string &versionUtf8);

// The same object without the version, on one line with no line end:
// {"com1_baud": 9600, "com1_parity": "none", ... "interval": 100}
std::string ConfigurationToJsonLine(const ConfigRecord &config);

// Reads a file as ConfigurationToJson writes it. All ten fields are required;
// "version" is allowed when it is a string and is ignored; any other field is
// an error. False, config untouched, with one message for the first fault:
//   line 4: com2_parity: "evn" is not one of none, odd, even
//   line 2: com1_baud: 9601 is not one of 1200, 2400, ... 230400
//   line 7: timeout: 20000 is outside 0..10000
//   line 2: com1_baud: expected an integer, got "9600"
//   line 9: unknown field "tiemout"
//   line 1: missing field "interval"        (the line of the opening brace)
//   line 5: duplicate field "com1_baud"
//   line 3, column 18: expected ',' or '}'   (not JSON; see ReadJsonObject)
// A field's line is the line of its name. Fields are checked in the order of
// the file, missing ones after that in FieldNames order.
bool ConfigurationFromJson(const std::string &text, ConfigRecord &config, std::string &error);
