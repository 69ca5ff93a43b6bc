/*
 * Converts a ConfigRecord to and from the JSON of the configuration file. Writing goes field by
 * field through WrittenValue, which turns table indices into entries and number texts into digits,
 * and puts null where a value cannot be written as it is. Reading takes the members ReadJsonObject
 * yields and maps each name to its field index. Each value is checked with FieldFault and stored
 * with SetFieldValue into a fresh record, which reaches the caller only once every field has been
 * seen.
 */
#include "ctl/ConfigJson.h"

#include "ctl/JsonObject.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"

namespace {

template <size_t N>
std::string TableEntry(const std::array<Text, N> &table, int index, bool quoted)
{
    // A negative or too large index is written as null, which the reader refuses. Baud entries go
    // unquoted, parity entries quoted.
    if (index < 0 || size_t(index) >= N)
        return "null";
    return quoted ? JsonQuoted(table[size_t(index)]) : table[size_t(index)];
}

// A number as the file writes it: plain digits, 0..10000.
std::string WrittenNumber(const Text &text)
{
    // The text must have one to five digits and no leading zero unless it is "0", so "0100" and
    // "-1" give null and stoi cannot overflow on what passes. A value above NumberFieldMaximum
    // still gives null.
    const bool plain = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == Text::npos &&
                       (text.size() == 1 || text[0] != '0');
    return plain && std::stoi(text) <= NumberFieldMaximum ? text : "null";
}

std::string WrittenValue(const ConfigRecord &config, size_t field)
{
    if (field == TimeoutField)
        return WrittenNumber(config.Timeout);
    if (field == IntervalField)
        return WrittenNumber(config.Interval);
    if (IsBaudField(field))
        return TableEntry(BaudTable, config.Channels[field], false);
    return TableEntry(ParityTable, config.Channels[field], true);
}

int FieldIndex(const std::string &name)
{
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        if (FieldNames[i] == name)
            return int(i);
    }
    return -1;
}

// The value as a message shows it.
std::string Shown(const JsonMember &member)
{
    switch (member.Kind) {
    case JsonMember::Type::String:
        return JsonQuoted(member.Value);
    case JsonMember::Type::Array:
        return "an array";
    case JsonMember::Type::Object:
        return "an object";
    // Any other kind shows as the text kept in Value.
    default:
        return member.Value;
    }
}

// What is wrong with the member as the value of the field, empty when nothing.
std::string FieldFault(const JsonMember &member, size_t field, int &value)
{
    // Fields 1, 3, 5 and 7 are parities and take strings. Fields 0, 2, 4 and 6 are baud rates, and
    // 8 and 9 are the timeout and interval; all of these take integers.
    const bool parity = field < 8 && field % 2 == 1;
    if (parity) {
        if (member.Kind != JsonMember::Type::String)
            return "expected a string, got " + Shown(member);
        value = ParityIndex(member.Value);
        return value < 0 ? NotAParity(Shown(member)) : "";
    }
    if (member.Kind != JsonMember::Type::Integer)
        return "expected an integer, got " + Shown(member);
    if (field < 8) {
        // The baud rate is matched by its text as written, so only an integer spelt exactly as a
        // table entry passes.
        value = BaudIndex(member.Value);
        return value < 0 ? NotABaudRate(member.Value) : "";
    }
    // An Integer member without a value counts as outside the range, the same as a negative or too
    // large one.
    if (!member.Integer || *member.Integer < 0 || *member.Integer > NumberFieldMaximum)
        return OutsideRange(member.Value);
    value = *member.Integer;
    return "";
}

} // namespace

std::string ConfigurationToJson(const ConfigRecord &config, const std::string &versionUtf8)
{
    std::string json = "{\n";
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        // The comma is left off the last field only when no version line follows it.
        const bool last = i + 1 == FieldNames.size() && versionUtf8.empty();
        json += "  " + JsonQuoted(FieldNames[i]) + ": " + WrittenValue(config, i) + (last ? "\n" : ",\n");
    }
    if (!versionUtf8.empty())
        json += "  \"version\": " + JsonQuoted(versionUtf8) + "\n";
    return json + "}\n";
}

std::string ConfigurationToJsonLine(const ConfigRecord &config)
{
    std::string json = "{";
    for (size_t i = 0; i < FieldNames.size(); ++i)
        json += (i == 0 ? "" : ", ") + JsonQuoted(FieldNames[i]) + ": " + WrittenValue(config, i);
    return json + "}";
}

bool ConfigurationFromJson(const std::string &text, ConfigRecord &config, std::string &error)
{
    JsonObject object;
    if (!ReadJsonObject(text, object, error))
        return false;
    ConfigRecord read;
    // Each field is marked when read, and any field still unmarked afterwards fails the read. So
    // no default of a fresh ConfigRecord is ever handed back.
    std::array<bool, FieldNames.size()> seen{};
    for (const JsonMember &member : object.Members) {
        const std::string line = "line " + std::to_string(member.Line) + ": ";
        if (member.Name == "version") {
            if (member.Kind != JsonMember::Type::String) {
                error = line + "version: expected a string, got " + Shown(member);
                return false;
            }
            // The version's text is checked for its kind only and then ignored.
            continue;
        }
        const int field = FieldIndex(member.Name);
        if (field < 0) {
            error = line + "unknown field " + JsonQuoted(member.Name);
            return false;
        }
        int value = 0;
        const std::string fault = FieldFault(member, size_t(field), value);
        if (!fault.empty()) {
            error = line + member.Name + ": " + fault;
            return false;
        }
        SetFieldValue(read, size_t(field), value);
        seen[size_t(field)] = true;
    }
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        if (!seen[i]) {
            error = "line " + std::to_string(object.Line) + ": missing field " + JsonQuoted(FieldNames[i]);
            return false;
        }
    }
    // Only here is config written; on any failure above, it keeps what it held.
    config = read;
    return true;
}
