#include "ConfigFuzzBody.h"

#include "ctl/ConfigJson.h"
#include "ctl/FieldOptions.h"
#include "ctl/JsonObject.h"
#include "protocol/Commands.h"
#include "protocol/ConfigRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>
#include <QVariant>

#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

// QJsonDocument is the model, with what it is known to do differently:
// - It refuses numbers beyond the range of a double, too small (1e-400)
//   as too large (1e400); the reader refuses only those too large and keeps
//   any other number as written, so that an overlong timeout is "outside
//   0..10000" rather than not JSON.
// - It takes a zero byte inside a string; the reader refuses one anywhere.
// - It accepts raw control characters in strings, unknown escapes ("\x"
//   reads as "x"), unpaired surrogates and numbers such as "1." and ".5e1";
//   the reader refuses them, as JSON does.
// - It reads texts of any length; the reader refuses those over 1 MiB.
// - It keeps the last of two members with the same name; the reader refuses
//   the second.
// - It drops a U+FEFF written as such at the start of a string, taking it
//   for a byte-order mark; a name that starts with one cannot be looked up.
// - It stores an integral number written with a fraction or exponent (1e3,
//   1.0) as an integer; the reader calls it a number. Values are compared by
//   what they are worth.

namespace {

const QChar ByteOrderMark(0xFEFF);

// All of the text: QString::fromUtf8 would drop a leading U+FEFF.
QString FromUtf8(const std::string &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), qsizetype(text.size())));
}

// The model's string is the reader's text, but for a leading U+FEFF that the
// model may have dropped.
bool SameText(const QString &model, const std::string &utf8)
{
    const QString text = FromUtf8(utf8);
    return model == text || (text.startsWith(ByteOrderMark) && model == text.mid(1));
}

bool OneOf(char c, std::string_view set)
{
    return set.find(c) != std::string_view::npos;
}

int LineCount(const std::string &text)
{
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// A reader error taken apart: "line L, column C: what" or "line L: what".
struct Place
{
    int line = 0;
    int column = 0;
    std::string what;
};

bool ParsePlace(const std::string &error, Place &place)
{
    if (error.compare(0, 5, "line ") != 0)
        return false;
    const char *at = error.data() + 5;
    const char *const end = error.data() + error.size();
    auto [afterLine, lineFailure] = std::from_chars(at, end, place.line);
    if (lineFailure != std::errc() || place.line < 1)
        return false;
    at = afterLine;
    if (end - at > 9 && std::strncmp(at, ", column ", 9) == 0) {
        auto [afterColumn, columnFailure] = std::from_chars(at + 9, end, place.column);
        if (columnFailure != std::errc() || place.column < 1)
            return false;
        at = afterColumn;
    }
    if (end - at < 3 || std::strncmp(at, ": ", 2) != 0)
        return false;
    place.what.assign(at + 2, end);
    return true;
}

// The byte where the reader's line and column point, npos when they point
// past their line. Columns count characters; a byte-order mark is not one.
size_t OffsetOf(const std::string &text, const Place &place)
{
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (int line = 1; line < place.line; ++line) {
        at = text.find('\n', at);
        if (at == std::string::npos)
            return std::string::npos;
        ++at;
    }
    for (int column = 1; column < place.column; ++column) {
        if (at >= text.size() || text[at] == '\n')
            return std::string::npos;
        ++at;
        while (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80 && static_cast<unsigned char>(text[at]) <= 0xBF)
            ++at;
    }
    return at;
}

// A number the model refuses as beyond a double, ending at its error offset.
bool BeyondDoubleEndingAt(const std::string &text, size_t end)
{
    size_t start = std::min(end, text.size());
    while (start > 0 && OneOf(text[start - 1], "0123456789+-.eE"))
        --start;
    double value = 0;
    const auto [last, failure] = std::from_chars(text.data() + start, text.data() + std::min(end, text.size()), value);
    return start < end && failure == std::errc::result_out_of_range;
}

double NumberValue(const std::string &token)
{
    double value = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(token.data(), token.data() + token.size(), value);
    return value;
}

// Empty when the model's value is the member's.
std::string ValueMismatch(const JsonMember &member, const QJsonValue &value)
{
    switch (member.Kind) {
    case JsonMember::Type::String:
        return value.isString() && SameText(value.toString(), member.Value) ? "" : "string differs";
    case JsonMember::Type::Integer:
        if (member.Integer)
            return value.isDouble() && value.toDouble() == *member.Integer ? "" : "integer differs";
        return value.isDouble() && value.toDouble() == NumberValue(member.Value) ? "" : "large integer differs";
    case JsonMember::Type::Number:
        return value.isDouble() && value.toDouble() == NumberValue(member.Value) ? "" : "number differs";
    case JsonMember::Type::Literal:
        if (member.Value == "null")
            return value.isNull() ? "" : "null differs";
        return value.isBool() && value.toBool() == (member.Value == "true") ? "" : "boolean differs";
    case JsonMember::Type::Array:
        return value.isArray() ? "" : "array differs";
    case JsonMember::Type::Object:
        return value.isObject() ? "" : "object differs";
    }
    return "unknown kind";
}

// Only strings and integers that fit into an int, all valid Unicode: what
// the reader must read as the model does.
bool IsPlain(const QJsonObject &object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.key().isValidUtf16())
            return false;
        const QJsonValue value = it.value();
        if (value.isString()) {
            if (!value.toString().isValidUtf16())
                return false;
        } else if (value.toVariant().typeId() == QMetaType::LongLong) {
            const qint64 number = value.toInteger();
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Whether the reader's refusal is one the model does not make.
bool ModelIsLooser(const std::string &text, const Place &place, const QJsonObject &object)
{
    const std::string duplicate = "duplicate field ";
    if (place.column == 0 && place.what.compare(0, duplicate.size(), duplicate) == 0) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string key = it.key().toStdString();
            if (duplicate + JsonQuoted(key) == place.what || duplicate + JsonQuoted("\xEF\xBB\xBF" + key) == place.what)
                return true;
        }
        return false;
    }
    if (text.size() > MaxJsonTextSize)
        return true;
    const size_t at = OffsetOf(text, place);
    if (at >= text.size())
        return false;
    const unsigned char c = text[at];
    if (place.what == "control character in a string" || place.what == "unterminated string")
        return c < 0x20;
    if (place.what == "a zero byte")
        return c == 0;
    // The reader stops at the byte after the backslash; a column can only
    // name the character after a stray continuation byte.
    if (place.what == "invalid escape") {
        size_t after = at;
        while (after > 0 && static_cast<unsigned char>(text[after - 1]) >= 0x80 && static_cast<unsigned char>(text[after - 1]) <= 0xBF)
            --after;
        return after > 0 && text[after - 1] == '\\' && !OneOf(text[after], "\"\\/bfnrtu");
    }
    if (place.what == "expected a digit" || place.what == "expected a value")
        return c == '.' || (at > 0 && text[at - 1] == '.');
    // The model keeps an unpaired surrogate, where a later duplicate of the
    // member may then hide it: a \uD800 to \uDFFF escape, which the reader
    // finds unpaired at most one escape after it.
    if (place.what == "unpaired surrogate") {
        for (size_t back = 1; back <= 12 && back <= at; ++back) {
            const size_t u = at - back;
            if (text.compare(u, 2, "\\u") == 0 && u + 4 <= text.size() && (text[u + 2] == 'd' || text[u + 2] == 'D') &&
                OneOf(text[u + 3], "89abcdefABCDEF"))
                return true;
        }
        return false;
    }
    return false;
}

std::string CheckReader(const std::string &text)
{
    JsonObject object;
    std::string error;
    const bool accepted = ReadJsonObject(text, object, error);
    QJsonParseError modelError;
    const QJsonDocument model = QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())), &modelError);
    const bool modelAccepted = modelError.error == QJsonParseError::NoError && model.isObject();

    if (accepted) {
        if (!modelAccepted) {
            if (modelError.error == QJsonParseError::IllegalNumber && BeyondDoubleEndingAt(text, size_t(modelError.offset)))
                return "";
            return "reader accepts what the model refuses: " + modelError.errorString().toStdString();
        }
        const QJsonObject modelObject = model.object();
        bool lookUp = true;
        for (const JsonMember &member : object.Members)
            lookUp = lookUp && !FromUtf8(member.Name).startsWith(ByteOrderMark);
        if (lookUp && modelObject.size() != qsizetype(object.Members.size()))
            return "reader and model count different members";
        int line = object.Line;
        for (const JsonMember &member : object.Members) {
            const QString name = FromUtf8(member.Name);
            if (name.startsWith(ByteOrderMark))
                continue;
            if (!modelObject.contains(name))
                return "model lacks member " + JsonQuoted(member.Name);
            const std::string mismatch = ValueMismatch(member, modelObject.value(name));
            if (!mismatch.empty())
                return mismatch + " for " + JsonQuoted(member.Name);
            if (member.Line < line || member.Line > LineCount(text))
                return "member line out of order or range";
            line = member.Line;
        }
        return "";
    }

    Place place;
    if (!ParsePlace(error, place) || place.line > LineCount(text))
        return "badly placed error: " + error;
    if (place.column > 0 && OffsetOf(text, place) > text.size())
        return "column past its line: " + error;
    if (modelAccepted && IsPlain(model.object()) && !ModelIsLooser(text, place, model.object()))
        return "reader refuses a plain object the model reads: " + error;
    return "";
}

std::string CheckConfiguration(const std::string &text)
{
    ConfigRecord config;
    std::string error;
    if (!ConfigurationFromJson(text, config, error)) {
        Place place;
        return ParsePlace(error, place) ? "" : "configuration error without a line: " + error;
    }
    for (size_t i = 0; i < ChannelFieldCount; ++i) {
        if (ChannelText(i, config.Channels[i]).empty())
            return "index outside its table";
    }
    const int timeout = FieldValue(config, TimeoutField);
    const int interval = FieldValue(config, IntervalField);
    if (config.Timeout != std::to_string(timeout) || config.Interval != std::to_string(interval))
        return "number not kept in plain digits";
    if (timeout < 0 || timeout > NumberFieldMaximum || interval < 0 || interval > NumberFieldMaximum)
        return "number outside its range";

    // The model reads the same values.
    const QJsonObject model = QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size()))).object();
    for (size_t i = 0; i < ChannelFieldCount; ++i) {
        const QJsonValue value = model.value(FromUtf8(FieldNames[i]));
        const QString shown = IsBaudField(i) ? QString::number(value.toInteger()) : value.toString();
        if (shown != FromUtf8(ChannelText(i, config.Channels[i])))
            return "model reads another " + FieldNames[i];
    }
    if (model.value("timeout").toInteger() != timeout || model.value("interval").toInteger() != interval)
        return "model reads another timeout or interval";
    const qsizetype fields = model.size() - (model.contains("version") ? 1 : 0);
    if (fields != qsizetype(FieldNames.size()))
        return "model reads other fields";

    // Written again, it reads back the same.
    for (const std::string version : {"", "V1"}) {
        ConfigRecord again;
        if (!ConfigurationFromJson(ConfigurationToJson(config, version), again, error) || again != config)
            return "written configuration does not read back: " + error;
    }
    return "";
}

// The bytes as a device's version text, beside a configuration made from them.
std::string CheckWriter(const std::string &bytes)
{
    ConfigRecord config;
    for (size_t i = 0; i < ChannelFieldCount; ++i) {
        const size_t entries = IsBaudField(i) ? BaudTable.size() : ParityTable.size();
        config.Channels[i] = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) % entries : 0;
    }
    const int timeout = int(bytes.size() * 37 % (NumberFieldMaximum + 1));
    SetFieldValue(config, TimeoutField, timeout);
    SetFieldValue(config, IntervalField, NumberFieldMaximum - timeout);
    const std::string json = ConfigurationToJson(config, bytes);
    ConfigRecord read;
    std::string error;
    if (!ConfigurationFromJson(json, read, error) || read != config)
        return "written configuration does not read back: " + error;
    const QJsonObject model = QJsonDocument::fromJson(QByteArray(json.data(), qsizetype(json.size()))).object();
    if (model.contains("version") == bytes.empty())
        return "version written when empty or left out when not";
    if (!bytes.empty() && FromUtf8(bytes).toUtf8() == QByteArray(bytes.data(), qsizetype(bytes.size())) &&
        !SameText(model.value("version").toString(), bytes))
        return "version does not read back";

    // A value outside its table, or a number that is none, does not pass for
    // a good one.
    ConfigRecord broken = config;
    broken.Channels[2 * (bytes.size() % 4) + 1] = bytes.size() % 2 ? -1 : int(ParityTable.size());
    if (ConfigurationFromJson(ConfigurationToJson(broken, bytes), read, error))
        return "a parity outside the table reads back";
    broken = config;
    broken.Interval = bytes.substr(0, 6);
    if (ConfigurationFromJson(ConfigurationToJson(broken, bytes), read, error) && read.Interval != broken.Interval)
        return "an interval that is no plain number reads back as another";
    return "";
}

// The first byte picks an option, the rest is its value.
std::string CheckOptions(const std::string &bytes)
{
    if (bytes.empty())
        return "";
    const char *const options[] = {"--com1", "--com2", "--com3", "--com4", "--timeout", "--interval"};
    const std::string option = options[static_cast<unsigned char>(bytes[0]) % std::size(options)];
    const std::string value = bytes.substr(1);
    ConfigurationChange change;
    std::string error;
    if (!ApplyFieldOption(option, value, change, error))
        return error.compare(0, option.size() + 2, option + ": ") == 0 && change.Empty() ? "" : "option error: " + error;
    if (change.Empty())
        return "accepted option changed nothing";
    const ConfigRecord config = change.AppliedTo({});
    std::string written;
    if (option == "--timeout" || option == "--interval") {
        const int number = FieldValue(config, option == "--timeout" ? TimeoutField : IntervalField);
        if (number < 0 || number > NumberFieldMaximum)
            return "number outside its range";
        written = value == "-0" ? "-0" : std::to_string(number);
    } else {
        const size_t k = size_t(option[5] - '1');
        if (change.Baud[k])
            written = BaudTable.at(size_t(*change.Baud[k]));
        if (change.Parity[k])
            written += (written.empty() ? "" : ",") + ParityTable.at(size_t(*change.Parity[k]));
    }
    if (written != value)
        return "option accepted as something else than written: " + written;
    if (ApplyFieldOption(option, value, change, error))
        return "option accepted twice";
    return "";
}

} // namespace

std::string CheckConfigBytes(const std::string &bytes)
{
    for (auto check : {CheckReader, CheckConfiguration, CheckWriter, CheckOptions}) {
        const std::string broken = check(bytes);
        if (!broken.empty())
            return broken;
    }
    return "";
}
