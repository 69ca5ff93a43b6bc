#pragma once

#include <string>

// UTF-8, the command line's and the terminal's text, and UTF-16. A byte
// that starts no valid UTF-8 sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string &text);
std::string Utf16ToUtf8(const std::u16string &text);
