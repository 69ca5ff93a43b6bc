#pragma once

#include "host/Text.h"

#include <string>

// GBK bytes and UTF-16 text, converted by the operating system: glibc's
// iconv on POSIX, code page 936 on Windows. A byte that starts no valid GBK
// character becomes U+FFFD; a character GBK lacks becomes "?".
std::u16string GbkToUtf16(const Text &bytes);
Text Utf16ToGbk(const std::u16string &text);
