/*
 * Checks the helpers behind one trace line. QuotedBytes and HexBytes render raw bytes, TraceTime
 * renders a system_clock instant as UTC, and TraceLine builds a whole line that ParseTraceLine
 * must split back into time, port, kind and payload. Each test loops over a table of cases, so one
 * bad case does not hide the rest.
 */
#include "trace/TraceLine.h"
#include "TraceLines.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

TEST(TraceLine, BytesAreQuotedAsTheyCameAndInHex)
{
    // Printable ASCII, space and tilde stay as they are and quote and backslash are escaped.
    // Control bytes, DEL and the high bytes here become \x with two upper-case digits.
    const struct
    {
        std::string bytes;
        std::string quoted;
        std::string hex;
    } cases[] = {
        {"+++@@@AAA=setting\r\n", R"("+++@@@AAA=setting\r\n")", "2B2B2B4040404141413D73657474696E670D0A"},
        {"say \"hi\" \\ ~", R"("say \"hi\" \\ ~")", "7361792022686922205C207E"},
        {std::string("\t\0\x1B\x7F", 4), R"("\x09\x00\x1B\x7F")", "09001B7F"},
        {"\xC9\xE8\xD6\xC3 \x80\xFF", R"("\xC9\xE8\xD6\xC3 \x80\xFF")", "C9E8D6C32080FF"}, // GBK "设置" and high bytes
        {"", R"("")", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QuotedBytes(c.bytes), c.quoted) << c.hex;
        EXPECT_EQ(HexBytes(c.bytes), c.hex);
    }
}

// The last case is 999 ns past the shown microsecond, so the fraction is cut, not rounded;
// rounding would turn the leap day into 2024-03-01.
TEST(TraceLine, TimesAreUtcWithMicroseconds)
{
    const struct
    {
        system_clock::time_point when;
        std::string shown;
    } cases[] = {
        {system_clock::time_point(), "1970-01-01T00:00:00.000000Z"},
        {sys_days{2026y / 12 / 13} + 12h + 123456us, "2026-12-13T12:00:00.123456Z"},
        {sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999999us + 999ns, "2024-02-29T23:59:59.999999Z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TraceTime(c.when), c.shown);
}

// Every kind of line parses with the README's expression into what it says.
TEST(TraceLine, EveryKindParsesWithTheOneExpression)
{
    // Sets only the fields a kind uses; the time is passed to TraceLine on its own.
    const auto event = [](TraceEvent::Kind kind, int port, std::string text = {}, std::string outcome = {},
                          std::size_t number = 0) {
        TraceEvent e;
        e.What = kind;
        e.Port = port;
        e.Text = std::move(text);
        e.Outcome = std::move(outcome);
        e.Number = number;
        return e;
    };
    using Kind = TraceEvent::Kind;
    const struct
    {
        TraceEvent event;
        std::string kind;
        std::string rest; // or, for TX and RX, the bytes
    } cases[] = {
        {event(Kind::Start, 0, "tq5520ctl 1.0.0"), "START", R"("tq5520ctl 1.0.0")"},
        {event(Kind::Tx, 7, "+++@@@AAA=?\r\n"), "TX", "+++@@@AAA=?\r\n"},
        {event(Kind::Rx, 12, std::string("a\"\\\0\xB0\r", 6)), "RX", std::string("a\"\\\0\xB0\r", 6)},
        {event(Kind::Open, 7, "/dev/pts/3"), "OPEN", R"("/dev/pts/3")"},
        {event(Kind::NotOpen, 7, "it is in use by another program"), "NOTOPEN", R"("it is in use by another program")"},
        {event(Kind::Close, 7), "CLOSE", ""},
        {event(Kind::Silence, 7, {}, {}, 300), "SILENCE", "300"},
        {event(Kind::Cap, 7, {}, {}, 250), "CAP", "250"},
        {event(Kind::Begin, 7, "EnterSetting"), "BEGIN", "EnterSetting"},
        {event(Kind::End, 7, "EnterSetting", "NoAnswer"), "END", "EnterSetting NoAnswer"},
        {event(Kind::Offer, 7, {}, {}, 3), "OFFER", "3"},
    };
    const system_clock::time_point when = sys_days{2026y / 12 / 13} + 1h + 2min + 3s + 4us;
    for (const auto &c : cases) {
        const std::string line = TraceLine(c.event, when);
        ASSERT_EQ(line.back(), '\n');
        // ParseTraceLine takes one line without its newline.
        const std::optional<TracedLine> parsed = ParseTraceLine(line.substr(0, line.size() - 1));
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(parsed->Time, "2026-12-13T01:02:03.000004Z");
        // Port 0 shows as a dash and any other as COM with the number, so 7 gives COM7.
        EXPECT_EQ(parsed->Port, c.event.Port == 0 ? "-" : "COM" + std::to_string(c.event.Port));
        EXPECT_EQ(parsed->Kind, c.kind) << line;
        // TX and RX come back as the raw bytes, NUL included; END's text and outcome are joined by
        // one space.
        EXPECT_EQ(c.kind == "TX" || c.kind == "RX" ? parsed->Bytes : parsed->Rest, c.rest) << line;
    }
}

} // namespace
