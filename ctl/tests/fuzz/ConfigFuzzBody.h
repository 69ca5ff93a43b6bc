#pragma once

#include <string>

// Runs arbitrary bytes through the JSON reader, the configuration reader and
// writer and the field options, and holds the reader against QJsonDocument.
// Empty when every rule held, else which rule broke.
std::string CheckConfigBytes(const std::string &bytes);
