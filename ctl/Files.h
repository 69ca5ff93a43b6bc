#pragma once

#include <cstddef>
#include <cstdint>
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

// A file that records are appended to, made when missing. Each record is on
// the disk when Append returns, so a crash or a power cut afterwards loses
// none of them.
class AppendFile
{
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    bool Open(const std::string &path, std::string &error);
    bool Append(const std::string &bytes, std::string &error);

private:
    std::intptr_t m_handle = -1; // a descriptor, or a HANDLE
};
