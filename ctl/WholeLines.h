#pragma once

#include <ostream>
#include <streambuf>
#include <string>

// Hands what a stream is given to the C standard error a whole line at a
// time, each in one write: lines that another thread writes there (a trace
// on "-") then never land inside one of the program's messages, which are
// written in pieces (and flushed after each piece, as the standard error is).
// Takes the stream over until it is destroyed, which hands on what is left;
// used by one thread at a time, as the stream is.
class WholeLines final : public std::streambuf
{
public:
    explicit WholeLines(std::ostream &stream);
    ~WholeLines() override;
    WholeLines(const WholeLines &) = delete;
    WholeLines &operator=(const WholeLines &) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *text, std::streamsize count) override;
    int sync() override;

private:
    // Writes what is whole, or everything; false when the write failed.
    bool Hand(bool everything);

    std::ostream &m_stream;
    std::streambuf *m_was;
    std::string m_waiting;
};
