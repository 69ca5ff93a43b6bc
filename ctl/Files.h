#pragma once

#include <cstddef>
#include <string>

// The files of tq5520ctl, named in UTF-8. False with the reason in error.

// The whole file, refused when it is longer than limit bytes.
bool ReadWholeFile(const std::string &path, std::size_t limit, std::string &bytes, std::string &error);

// Whether the file could be written: its folder exists and may be written
// to, and it is no folder and not read-only itself.
bool CanWriteFile(const std::string &path, std::string &error);

// Writes the file whole or not at all: a temporary file beside it, flushed to
// the disk, then renamed over it.
bool SaveFileAtomically(const std::string &path, const std::string &bytes, std::string &error);
