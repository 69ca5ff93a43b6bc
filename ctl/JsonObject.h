#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One member of a JSON object as the text holds it.
struct JsonMember
{
    // Number is one written with a fraction or an exponent (1.5, 1e3, 9600.0);
    // Literal is true, false or null.
    enum class Type { String, Integer, Number, Literal, Array, Object };

    std::string Name; // UTF-8, escapes decoded
    Type Kind = Type::Literal;
    // String: the decoded UTF-8 text. Integer, Number, Literal: the token as
    // written ("-12", "1.5e3", "true"). Array, Object: empty; their content is
    // checked and skipped.
    std::string Value;
    std::optional<int> Integer; // an Integer's value when it fits into an int
    int Line = 0;               // where the name starts, from 1
};

// A flat object: its members in the order of the text, no two with the same
// name.
struct JsonObject
{
    int Line = 0; // of the opening brace
    std::vector<JsonMember> Members;
};

// Reads a text that is one JSON object and nothing else but white space, in
// UTF-8, after an optional byte-order mark, with nlohmann-json's parser.
// Strict JSON: no comments, no trailing commas, no raw control characters in
// strings, no unknown escapes, no unpaired surrogates, no invalid UTF-8, no
// zero byte, no number beyond the range of a double. Values inside arrays
// and objects are checked and skipped; they may be nested at most
// MaxJsonNesting deep. A text longer than MaxJsonTextSize bytes is refused at
// line 1, column 1.
// Lines end at LF (CR LF included); a column counts characters, the first is
// 1, a byte-order mark is not counted. A token out of place is named at its
// first character, a fault inside a string or number where reading stopped.
// False with "line L, column C: <what>" for a text that is not such an object
// and "line L: duplicate field \"<name>\"" for a name given twice.
bool ReadJsonObject(const std::string &text, JsonObject &object, std::string &error);

// The object's own braces count as the first level.
inline constexpr int MaxJsonNesting = 64;

// Longer texts are refused whole; a configuration file is well under 1 KiB.
inline constexpr size_t MaxJsonTextSize = 1 << 20;

// A JSON string literal for UTF-8 text, quotes included: '"', '\\' and the
// control characters escaped, all else as it is. A byte that is not part of
// well-formed UTF-8 becomes U+FFFD, so the result is always valid JSON.
std::string JsonQuoted(const std::string &utf8);
