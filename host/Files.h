#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Files named in UTF-8. False with the reason in error.

// The whole file, refused when it is longer than limit bytes.
bool ReadWholeFile(const std::string &path, std::size_t limit, std::string &bytes, std::string &error);

// Whether the file could be written: its folder exists and may be written
// to, and it is a regular file or missing. A symbolic link is followed; one
// that leads nowhere is refused, as is a folder, a read-only file and a
// special file (a device, a FIFO, a socket: /dev/null must never be replaced).
bool CanWriteFile(const std::string &path, std::string &error);

// Writes the file whole or not at all: a temporary file beside it (beside
// the file a link leads to), flushed to the disk, then renamed over it. A
// file that was there keeps its mode and owner (sudo ... --out ~/x.json
// leaves the user's file the user's); when its owner cannot be kept, it is
// not replaced.
bool SaveFileAtomically(const std::string &path, const std::string &bytes, std::string &error);

// A file that records or lines are appended to, made when missing. A regular
// file is written by one writer at a time, and a record is there whole or
// not at all: one that does not fit (the disk is full) is cut back off, and
// a last line left partial by an earlier run is cut off when the file is
// opened.
class AppendFile
{
public:
    enum class Use
    {
        // Records kept for good: a regular file only (a FIFO nobody reads, a
        // terminal or a device could hold the writer up for ever), each
        // record on the disk when Append returns, so that a crash or a power
        // cut afterwards loses none of them.
        Records,
        // Lines read as they come: also a FIFO, a pipe or a terminal; not
        // synced. A regular file removed meanwhile fails the next Append:
        // what went on would reach nobody.
        Lines,
    };

    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    bool Open(const std::string &path, std::string &error, Use use = Use::Records);
    // The standard error as it is, for lines; fails where there is none (a
    // window program on Windows).
    bool OpenStandardError(std::string &error);
    // A write to a reader that went away fails (EPIPE); it never ends the
    // program with SIGPIPE.
    bool Append(const std::string &bytes, std::string &error);
    // How many bytes of a partial last line Open cut off.
    std::size_t CutOff() const { return m_cutOff; }

private:
    std::intptr_t m_handle = -1; // a descriptor, or a HANDLE
    std::size_t m_cutOff = 0;
    Use m_use = Use::Records;
    bool m_regular = false; // a file on the disk
};
