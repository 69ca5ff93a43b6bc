#include "ctl/JsonObject.h"

#include <charconv>
#include <cstdint>
#include <set>

namespace {

// Length of the well-formed UTF-8 sequence that starts at text[at], 0 when
// there is none: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t Utf8Length(const std::string &text, size_t at)
{
    const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

void AppendUtf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Recursive descent over the text; the nesting limit bounds the recursion.
// Every read looks at the text through Peek, which gives -1 past the end.
class Reader
{
public:
    Reader(const std::string &text, std::string &error) : text(text), error(error) {}

    bool ReadDocument(JsonObject &object)
    {
        if (text.size() > MaxJsonTextSize)
            return Fail("longer than " + std::to_string(MaxJsonTextSize) + " bytes");
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            pos = 3;
            lineStart = 3;
        }
        SkipSpace();
        if (Peek() != '{')
            return Fail("expected '{'");
        object.Line = line;
        if (!ReadObject(&object, 1))
            return false;
        SkipSpace();
        if (pos != text.size())
            return Fail("expected nothing after the object");
        return true;
    }

private:
    int Peek() const { return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1; }

    bool Fail(const std::string &what)
    {
        int column = 1;
        for (size_t i = lineStart; i < pos && i < text.size(); ++i) {
            const unsigned char c = text[i];
            if (c < 0x80 || c > 0xBF)
                ++column;
        }
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }

    void SkipSpace()
    {
        for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = Peek()) {
            ++pos;
            if (c == '\n') {
                ++line;
                lineStart = pos;
            }
        }
    }

    // At '{'. With into, the members are kept (only the outermost object).
    bool ReadObject(JsonObject *into, int depth)
    {
        ++pos;
        SkipSpace();
        if (Peek() == '}') {
            ++pos;
            return true;
        }
        std::set<std::string> names;
        while (true) {
            if (Peek() != '"')
                return Fail("expected a field name in double quotes");
            JsonMember member;
            member.Line = line;
            if (!ReadString(into ? &member.Name : nullptr))
                return false;
            if (into && !names.insert(member.Name).second) {
                error = "line " + std::to_string(member.Line) + ": duplicate field " + JsonQuoted(member.Name);
                return false;
            }
            SkipSpace();
            if (Peek() != ':')
                return Fail("expected ':'");
            ++pos;
            SkipSpace();
            if (!ReadValue(into ? &member : nullptr, depth))
                return false;
            if (into)
                into->Members.push_back(std::move(member));
            SkipSpace();
            if (Peek() == '}') {
                ++pos;
                return true;
            }
            if (Peek() != ',')
                return Fail("expected ',' or '}'");
            ++pos;
            SkipSpace();
        }
    }

    // At '['.
    bool SkipArray(int depth)
    {
        ++pos;
        SkipSpace();
        if (Peek() == ']') {
            ++pos;
            return true;
        }
        while (true) {
            if (!ReadValue(nullptr, depth))
                return false;
            SkipSpace();
            if (Peek() == ']') {
                ++pos;
                return true;
            }
            if (Peek() != ',')
                return Fail("expected ',' or ']'");
            ++pos;
            SkipSpace();
        }
    }

    // A value inside a container at the given depth.
    bool ReadValue(JsonMember *into, int depth)
    {
        const int c = Peek();
        if (c == '[' || c == '{') {
            if (depth >= MaxJsonNesting)
                return Fail("nested too deeply");
            if (into)
                into->Kind = c == '[' ? JsonMember::Type::Array : JsonMember::Type::Object;
            return c == '[' ? SkipArray(depth + 1) : ReadObject(nullptr, depth + 1);
        }
        if (c == '"') {
            if (into)
                into->Kind = JsonMember::Type::String;
            return ReadString(into ? &into->Value : nullptr);
        }
        if (c == '-' || IsDigit(c))
            return ReadNumber(into);
        for (const char *literal : {"true", "false", "null"}) {
            const std::string word = literal;
            if (text.compare(pos, word.size(), word) == 0) {
                pos += word.size();
                if (into) {
                    into->Kind = JsonMember::Type::Literal;
                    into->Value = word;
                }
                return true;
            }
        }
        return Fail("expected a value");
    }

    bool ReadNumber(JsonMember *into)
    {
        const size_t start = pos;
        if (Peek() == '-')
            ++pos;
        if (Peek() == '0') {
            ++pos;
            if (IsDigit(Peek()))
                return Fail("leading zero in a number");
        } else if (!SkipDigits()) {
            return false;
        }
        bool integer = true;
        if (Peek() == '.') {
            ++pos;
            integer = false;
            if (!SkipDigits())
                return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos;
            integer = false;
            if (Peek() == '+' || Peek() == '-')
                ++pos;
            if (!SkipDigits())
                return false;
        }
        if (!into)
            return true;
        into->Kind = integer ? JsonMember::Type::Integer : JsonMember::Type::Number;
        into->Value = text.substr(start, pos - start);
        if (integer) {
            int value = 0;
            const char *end = text.data() + pos;
            const auto [last, failure] = std::from_chars(text.data() + start, end, value);
            if (last == end && failure == std::errc())
                into->Integer = value;
        }
        return true;
    }

    bool SkipDigits()
    {
        if (!IsDigit(Peek()))
            return Fail("expected a digit");
        while (IsDigit(Peek()))
            ++pos;
        return true;
    }

    // At '"'. Decodes into out when given.
    bool ReadString(std::string *out)
    {
        ++pos;
        std::string decoded;
        while (true) {
            const int c = Peek();
            if (c == '"') {
                ++pos;
                break;
            }
            if (c == -1 || c == '\n' || c == '\r')
                return Fail("unterminated string");
            if (c < 0x20)
                return Fail("control character in a string");
            if (c == '\\') {
                if (!ReadEscape(decoded))
                    return false;
                continue;
            }
            const size_t length = Utf8Length(text, pos);
            if (length == 0)
                return Fail("invalid UTF-8");
            decoded.append(text, pos, length);
            pos += length;
        }
        if (out)
            *out = std::move(decoded);
        return true;
    }

    // At '\\'.
    bool ReadEscape(std::string &out)
    {
        const int c = pos + 1 < text.size() ? static_cast<unsigned char>(text[pos + 1]) : -1;
        char simple = 0;
        switch (c) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        }
        if (simple) {
            out += simple;
            pos += 2;
            return true;
        }
        if (c != 'u')
            return Fail("invalid escape");
        const int first = ReadHex4(pos);
        if (first < 0)
            return Fail("expected four hex digits after \\u");
        if (first >= 0xDC00 && first <= 0xDFFF)
            return Fail("unpaired surrogate");
        if (first < 0xD800 || first > 0xDBFF) {
            AppendUtf8(out, uint32_t(first));
            pos += 6;
            return true;
        }
        const int second = text.compare(pos + 6, 2, "\\u") == 0 ? ReadHex4(pos + 6) : -1;
        if (second < 0xDC00 || second > 0xDFFF)
            return Fail("unpaired surrogate");
        AppendUtf8(out, 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(second) - 0xDC00));
        pos += 12;
        return true;
    }

    // The value of \uXXXX at text[at], -1 when it is not one.
    int ReadHex4(size_t at) const
    {
        if (at + 6 > text.size())
            return -1;
        int value = 0;
        for (size_t i = at + 2; i < at + 6; ++i) {
            const int digit = HexValue(static_cast<unsigned char>(text[i]));
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    const std::string &text;
    std::string &error;
    size_t pos = 0;
    int line = 1;
    size_t lineStart = 0;
};

} // namespace

bool ReadJsonObject(const std::string &text, JsonObject &object, std::string &error)
{
    JsonObject read;
    if (!Reader(text, error).ReadDocument(read))
        return false;
    object = std::move(read);
    return true;
}

std::string JsonQuoted(const std::string &utf8)
{
    std::string quoted = "\"";
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = utf8[i];
        const size_t length = Utf8Length(utf8, i);
        if (length == 0) {
            quoted += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\b': quoted += "\\b"; break;
        case '\f': quoted += "\\f"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (c < 0x20) {
                const char *const hex = "0123456789abcdef";
                quoted += "\\u00";
                quoted += hex[c >> 4];
                quoted += hex[c & 0xF];
            } else {
                quoted.append(utf8, i, length);
            }
        }
        i += length;
    }
    return quoted + "\"";
}
