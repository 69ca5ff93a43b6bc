#include "ctl/WholeLines.h"

#include <cstdio>

WholeLines::WholeLines(std::ostream &stream) : m_stream(stream), m_was(stream.rdbuf(this)) {}

WholeLines::~WholeLines()
{
    Hand(true);
    m_stream.rdbuf(m_was);
}

WholeLines::int_type WholeLines::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize WholeLines::xsputn(const char *text, std::streamsize count)
{
    m_waiting.append(text, std::size_t(count));
    // A line that could not be written fails the stream, as a write there would.
    return Hand(false) ? count : 0;
}

// The standard error flushes after every insertion (unitbuf), so a flush
// hands on the whole lines only; the rest waits for its line end or for the
// end of the program.
int WholeLines::sync()
{
    return Hand(false) ? 0 : -1;
}

bool WholeLines::Hand(bool everything)
{
    const std::size_t end = everything ? m_waiting.size() : m_waiting.rfind('\n') + 1;
    if (end == 0)
        return true;
    const bool written = std::fwrite(m_waiting.data(), 1, end, stderr) == end && std::fflush(stderr) == 0;
    m_waiting.erase(0, end);
    return written;
}
