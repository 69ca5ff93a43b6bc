#include "ctl/JsonObject.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <iterator>
#include <set>

namespace {

const std::string ByteOrderMark = "\xEF\xBB\xBF";

bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text as the parser reads it, byte by byte, counting what it has taken:
// an event of the parser comes right after the bytes of its token.
class CountingIterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    CountingIterator(const char *at, size_t *taken) : m_at(at), m_taken(taken) {}
    reference operator*() const { return *m_at; }
    CountingIterator &operator++()
    {
        ++m_at;
        ++*m_taken;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator &other) const { return m_at == other.m_at; }
    bool operator!=(const CountingIterator &other) const { return m_at != other.m_at; }

private:
    const char *m_at;
    size_t *m_taken;
};

// "line L, column C" of a byte of the text. Lines end at LF; a column counts
// characters, the first is 1; a byte-order mark is not counted.
std::string PlaceOf(const std::string &text, size_t offset)
{
    int line = 1;
    size_t lineStart = text.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0 ? ByteOrderMark.size() : 0;
    for (size_t i = lineStart; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    int column = 1;
    for (size_t i = lineStart; i < offset && i < text.size(); ++i) {
        const unsigned char c = text[i];
        if (c < 0x80 || c > 0xBF)
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

struct Fault
{
    std::string what;
    // A token that does not belong there, rather than a byte inside one.
    bool wholeToken = false;
};

// A fault in our words, from the parser's ("[json.exception.parse_error.101]
// parse error at line 1, column 9: syntax error while parsing object -
// unexpected number literal; expected '}'"); its own words where none fit.
Fault Translated(const std::string &what)
{
    std::string fault = what;
    if (fault.compare(0, 16, "[json.exception.") == 0 && fault.find("] ") != std::string::npos)
        fault.erase(0, fault.find("] ") + 2);
    const size_t column = fault.find(", column ");
    const size_t colon = column == std::string::npos ? std::string::npos : fault.find(": ", column);
    if (colon != std::string::npos)
        fault.erase(0, colon + 2);
    const size_t lastRead = fault.find("; last read:");
    if (lastRead != std::string::npos)
        fault.erase(lastRead);

    const std::string parsing = "syntax error while parsing ";
    const size_t dash = fault.find(" - ");
    if (fault.compare(0, parsing.size(), parsing) != 0 || dash == std::string::npos)
        return {fault};
    const std::string context = fault.substr(parsing.size(), dash - parsing.size());
    const std::string detail = fault.substr(dash + 3);
    const auto has = [&detail](const char *words) { return detail.find(words) != std::string::npos; };

    static const std::pair<const char *, const char *> strings[] = {
        {"control character", "control character in a string"},
        {"missing closing quote", "unterminated string"},
        {"UTF-8", "invalid UTF-8"},
        {"after backslash", "invalid escape"},
        {"hex digits", "expected four hex digits after \\u"},
        {"surrogate", "unpaired surrogate"},
    };
    if (has("invalid string")) {
        for (const auto &[words, ours] : strings) {
            if (has(words))
                return {ours};
        }
        return {detail};
    }
    if (has("invalid number"))
        return {"expected a digit"};
    // What cannot begin a token is as out of place as a token that can.
    if (!has("unexpected") && !has("invalid literal"))
        return {detail};
    if (has("; expected end of input"))
        return {"expected nothing after the object", true};
    static const std::pair<const char *, const char *> expected[] = {
        {"object key", "expected a field name in double quotes"},
        {"object separator", "expected ':'"},
        {"object", "expected ',' or '}'"},
        {"array", "expected ',' or ']'"},
        {"value", "expected a value"},
    };
    for (const auto &[where, ours] : expected) {
        if (context == where)
            return {ours, true};
    }
    return {detail};
}

// Takes the parser's events for the outermost object: its members are kept,
// what lies deeper is only counted.
class ObjectReader : public nlohmann::json_sax<nlohmann::json>
{
public:
    // The parser is given the text from start on.
    ObjectReader(const std::string &text, size_t start, JsonObject &object, std::string &error)
        : m_text(text), m_taken(start), m_start(start), m_object(object), m_error(error)
    {
    }

    CountingIterator Begin() { return {m_text.data() + m_taken, &m_taken}; }
    CountingIterator End() { return {m_text.data() + m_text.size(), &m_taken}; }

    bool null() override { return Literal("null"); }
    bool boolean(bool value) override { return Literal(value ? "true" : "false"); }
    bool number_integer(number_integer_t) override { return Number(); }
    bool number_unsigned(number_unsigned_t) override { return Number(); }
    bool number_float(number_float_t, const string_t &) override { return Number(); }

    bool string(string_t &value) override
    {
        if (m_depth == 1)
            Keep(JsonMember::Type::String, value);
        return true;
    }

    bool binary(binary_t &) override { return true; }

    bool start_object(std::size_t) override
    {
        if (m_depth == 0) {
            m_object.Line = LineTaken();
            m_depth = 1;
            return true;
        }
        return Enter(JsonMember::Type::Object);
    }

    bool key(string_t &name) override
    {
        if (m_depth != 1)
            return true;
        m_member = JsonMember();
        m_member.Name = name;
        m_member.Line = LineTaken();
        if (!m_names.insert(name).second) {
            m_error = "line " + std::to_string(m_member.Line) + ": duplicate field " + JsonQuoted(name);
            return false;
        }
        m_valueFrom = m_taken;
        return true;
    }

    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(JsonMember::Type::Array); }
    bool end_array() override { return Leave(); }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &failure) override
    {
        // The parser's position is past the last byte it read.
        Fault fault = Translated(failure.what());
        if (m_ended)
            fault = {"expected nothing after the object", true};
        const size_t last = m_start + (position > 0 ? position - 1 : 0);
        size_t at = fault.wholeToken ? TokenStart(last) : last;
        // The parser reads 01 as two numbers, 0 and 1.
        const size_t zero = at < m_text.size() && m_text[at] == '-' ? at + 1 : at;
        if (fault.wholeToken && zero + 1 < m_text.size() && m_text[zero] == '0' && std::isdigit(static_cast<unsigned char>(m_text[zero + 1]))) {
            at = zero + 1;
            fault.what = "leading zero in a number";
        }
        m_error = PlaceOf(m_text, at) + ": " + fault.what;
        return false;
    }

private:
    // Where the token that ends at the byte begins: a string at its opening
    // quote (the closing one is no escaped quote), a number or a word at its
    // first character, anything else is one byte.
    size_t TokenStart(size_t last) const
    {
        if (last >= m_text.size())
            return last;
        const auto escaped = [this](size_t quote) {
            size_t backslashes = 0;
            while (quote > backslashes + m_start && m_text[quote - backslashes - 1] == '\\')
                ++backslashes;
            return backslashes % 2 == 1;
        };
        if (m_text[last] == '"') {
            for (size_t i = last; i > m_start; --i) {
                if (m_text[i - 1] == '\n')
                    break;
                if (m_text[i - 1] == '"' && !escaped(i - 1))
                    return i - 1;
            }
            return last;
        }
        const auto word = [this](size_t i) { return std::isalnum(static_cast<unsigned char>(m_text[i])) || m_text[i] == '+' || m_text[i] == '-' || m_text[i] == '.'; };
        // A word cut short ("tru}") is the fault, not the byte after it.
        size_t start = !word(last) && last > m_start && word(last - 1) ? last - 1 : last;
        while (start > m_start && word(start) && word(start - 1))
            --start;
        return start;
    }

    // The line of the last byte taken; the parser only goes on.
    int LineTaken()
    {
        for (; m_counted < m_taken && m_counted < m_text.size(); ++m_counted)
            m_line += m_text[m_counted] == '\n';
        return m_line;
    }

    bool Literal(const char *word)
    {
        if (m_depth == 1)
            Keep(JsonMember::Type::Literal, word);
        return true;
    }

    // Kept as written: the parser gives an integer's value, not its token.
    bool Number()
    {
        if (m_depth != 1)
            return true;
        size_t from = m_valueFrom;
        while (from < m_text.size() && (IsJsonSpace(m_text[from]) || m_text[from] == ':'))
            ++from;
        size_t to = from;
        while (to < m_text.size() && std::string_view("+-.0123456789eE").find(m_text[to]) != std::string_view::npos)
            ++to;
        const std::string token = m_text.substr(from, to - from);
        const bool integer = token.find_first_of(".eE") == std::string::npos;
        Keep(integer ? JsonMember::Type::Integer : JsonMember::Type::Number, token);
        if (integer) {
            int value = 0;
            const auto [last, failure] = std::from_chars(token.data(), token.data() + token.size(), value);
            if (last == token.data() + token.size() && failure == std::errc())
                m_object.Members.back().Integer = value;
        }
        return true;
    }

    void Keep(JsonMember::Type kind, const std::string &value)
    {
        m_member.Kind = kind;
        m_member.Value = value;
        m_object.Members.push_back(std::move(m_member));
    }

    // The bracket was the last byte taken.
    bool Enter(JsonMember::Type kind)
    {
        if (m_depth == 1)
            Keep(kind, {});
        if (m_depth >= MaxJsonNesting) {
            m_error = PlaceOf(m_text, m_taken - 1) + ": nested too deeply";
            return false;
        }
        ++m_depth;
        return true;
    }

    bool Leave()
    {
        --m_depth;
        m_ended = m_depth == 0;
        return true;
    }

    const std::string &m_text;
    size_t m_taken;
    size_t m_start;
    size_t m_counted = 0;
    int m_line = 1;
    JsonObject &m_object;
    std::string &m_error;
    int m_depth = 0;
    bool m_ended = false; // the outermost object has been read
    std::set<std::string> m_names;
    JsonMember m_member;
    size_t m_valueFrom = 0;
};

} // namespace

bool ReadJsonObject(const std::string &text, JsonObject &object, std::string &error)
{
    if (text.size() > MaxJsonTextSize) {
        error = "line 1, column 1: longer than " + std::to_string(MaxJsonTextSize) + " bytes";
        return false;
    }
    // One byte-order mark may come first; then the object and nothing else.
    size_t start = text.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0 ? ByteOrderMark.size() : 0;
    size_t first = start;
    while (first < text.size() && IsJsonSpace(text[first]))
        ++first;
    if (first >= text.size() || text[first] != '{') {
        error = PlaceOf(text, first) + ": expected '{'";
        return false;
    }

    // The parser would take a zero byte for the end of the text.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        error = PlaceOf(text, zero) + ": a zero byte";
        return false;
    }

    JsonObject read;
    ObjectReader reader(text, start, read, error);
    if (!nlohmann::json::sax_parse(reader.Begin(), reader.End(), &reader, nlohmann::json::input_format_t::json, true,
                                   false))
        return false;
    object = std::move(read);
    return true;
}

std::string JsonQuoted(const std::string &utf8)
{
    return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
