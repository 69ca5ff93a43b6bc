#pragma once

// A trace of the line as a script reads it: each line parsed with the one
// regular expression the README gives (it reads the same in ECMAScript, POSIX
// ERE and Python), the quoted bytes taken back and held against the hex.

#include <cctype>
#include <cstddef>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

inline const char *const TraceLinePattern =
    R"re(^([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}Z) (COM[0-9]+|-) (([TR]X) ([0-9]+) "(([^"\\]|\\.)*)" ([0-9A-F]*)|([A-Z]+)( (.*))?)$)re";

struct TracedLine
{
    std::string Time; // as written
    std::string Port; // COMn, or "-"
    std::string Kind; // TX, RX, OPEN, ...
    std::string Bytes; // TX and RX: the bytes, from the hex
    std::string Rest;  // the others: what follows the kind
    // Microseconds since midnight UTC, for gaps within a day.
    long long Micros() const
    {
        return ((std::stoll(Time.substr(11, 2)) * 60 + std::stoll(Time.substr(14, 2))) * 60 +
                std::stoll(Time.substr(17, 2))) * 1000000 + std::stoll(Time.substr(20, 6));
    }
};

// The quoted text taken back to bytes; nothing when an escape is unknown.
inline std::optional<std::string> Unquoted(const std::string &quoted)
{
    std::string bytes;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            bytes += quoted[i];
            continue;
        }
        const char c = quoted[++i];
        if (c == 'r' || c == 'n' || c == '"' || c == '\\')
            bytes += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        else if (c == 'x' && i + 2 < quoted.size() && std::isxdigit(static_cast<unsigned char>(quoted[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(quoted[i + 2])))
            bytes += char(std::stoi(quoted.substr(i + 1, 2), nullptr, 16)), i += 2;
        else
            return std::nullopt;
    }
    return bytes;
}

// The line as a script reads it; nothing when it does not parse, or its
// count, quoted bytes and hex disagree.
inline std::optional<TracedLine> ParseTraceLine(const std::string &line)
{
    static const std::regex pattern(TraceLinePattern);
    std::smatch m;
    if (!std::regex_match(line, m, pattern))
        return std::nullopt;
    TracedLine parsed{m[1], m[2], m[4].matched ? std::string(m[4]) : std::string(m[9]), {}, m[11]};
    if (!m[4].matched)
        return parsed;
    const std::string hex = m[8];
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        parsed.Bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    if (hex.size() % 2 != 0 || parsed.Bytes.size() != std::stoul(m[5]) || Unquoted(m[6]) != parsed.Bytes)
        return std::nullopt;
    return parsed;
}

// Every line of a trace; those that do not parse go to unparsed.
inline std::vector<TracedLine> ParseTrace(const std::string &text, std::vector<std::string> &unparsed)
{
    std::vector<TracedLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (const std::optional<TracedLine> parsed = ParseTraceLine(line))
            lines.push_back(*parsed);
        else
            unparsed.push_back(line);
    }
    return lines;
}

// The bytes of one direction ("TX" or "RX") on one port, in the trace's order.
inline std::string TracedBytes(const std::vector<TracedLine> &lines, const std::string &kind,
                               const std::string &port = {})
{
    std::string bytes;
    for (const TracedLine &line : lines) {
        if (line.Kind == kind && (port.empty() || line.Port == port))
            bytes += line.Bytes;
    }
    return bytes;
}
