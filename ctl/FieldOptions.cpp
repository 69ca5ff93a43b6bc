/*
 * Parses the field options --com1 to --com4, --timeout and --interval into a ConfigurationChange.
 * A channel value becomes optional baud and parity table indices, either one or both. A number
 * must be a plain decimal integer from 0 to NumberFieldMaximum. Each option may be given once, and
 * a rejected value leaves the change untouched, with "option: reason" in error.
 */
#include "ctl/FieldOptions.h"

#include "ctl/JsonObject.h"

#include <charconv>

namespace {

// 0..3 for --com1..--com4, -1 for other options.
int Channel(const std::string &option)
{
    // "--com3" gives 2, while "--com5" and "--com10" give -1.
    if (option.size() == 6 && option.compare(0, 5, "--com") == 0 && option[5] >= '1' && option[5] <= '4')
        return option[5] - '1';
    return -1;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string FormFault(const std::string &value)
{
    return "expected BAUD,PARITY, BAUD or PARITY such as 115200,even, got " + JsonQuoted(value);
}

// "BAUD,PARITY", "BAUD" or "PARITY" into the two indices. A lone value that
// starts with a digit is taken for a baud rate, so that the message says
// which table it missed.
std::string ChannelFault(const std::string &value, std::optional<int> &baud, std::optional<int> &parity)
{
    // Empty values and values containing blanks are rejected before any splitting.
    if (value.empty() || value.find_first_of(" \t") != std::string::npos)
        return FormFault(value);
    const size_t comma = value.find(',');
    if (comma == std::string::npos) {
        // "9600" sets only the baud rate and "even" only the parity. "9601" gets the baud-rate
        // message rather than the parity one.
        if (IsDigit(value[0])) {
            baud = BaudIndex(value);
            return *baud < 0 ? NotABaudRate(value) : "";
        }
        parity = ParityIndex(value);
        return *parity < 0 ? NotAParity(value) : "";
    }
    const std::string baudText = value.substr(0, comma);
    const std::string parityText = value.substr(comma + 1);
    // "115200,", ",even" and "1,2,even" fail on their form.
    if (baudText.empty() || parityText.empty() || parityText.find(',') != std::string::npos)
        return FormFault(value);
    baud = BaudIndex(baudText);
    parity = ParityIndex(parityText);
    // For "even,115200", both halves are valid in the other table, so the message offers
    // "115200,even".
    if (*baud < 0 && ParityIndex(baudText) >= 0 && BaudIndex(parityText) >= 0)
        return "the baud rate comes first: " + parityText + "," + baudText;
    if (*baud < 0)
        return NotABaudRate(baudText);
    if (*parity < 0)
        return NotAParity(parityText);
    return "";
}

std::string NumberFault(const std::string &value, int &number)
{
    // Digits as a JSON integer has them; the sign only so that -5 gets the
    // range message rather than a puzzling one.
    const size_t digits = !value.empty() && value[0] == '-' ? 1 : 0;
    // A leading zero is refused, so "05" fails while "0" passes. "-5" passes this check and then
    // gets the range message.
    bool integer = value.size() > digits && !(value[digits] == '0' && value.size() > digits + 1);
    for (size_t i = digits; i < value.size(); ++i)
        integer = integer && IsDigit(value[i]);
    if (!integer)
        return "expected an integer 0.." + std::to_string(NumberFieldMaximum) + ", got " + JsonQuoted(value);
    // A value too long for an int fails here and gets the range message too.
    const auto [last, failure] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (failure != std::errc() || number < 0 || number > NumberFieldMaximum)
        return OutsideRange(value);
    return "";
}

} // namespace

bool IsFieldOption(const std::string &option)
{
    return Channel(option) >= 0 || option == "--timeout" || option == "--interval";
}

bool ApplyFieldOption(const std::string &option, const std::string &value, ConfigurationChange &change,
                      std::string &error)
{
    const int channel = Channel(option);
    std::string fault;
    if (channel >= 0) {
        std::optional<int> &baud = change.Baud[size_t(channel)];
        std::optional<int> &parity = change.Parity[size_t(channel)];
        std::optional<int> newBaud;
        std::optional<int> newParity;
        // A channel given a second time is refused even when the first use set only one of the two
        // values.
        if (baud || parity)
            fault = "given twice";
        else
            fault = ChannelFault(value, newBaud, newParity);
        if (fault.empty()) {
            // Both are assigned, so a lone parity leaves the baud empty, as it was.
            baud = newBaud;
            parity = newParity;
            return true;
        }
    } else if (option == "--timeout" || option == "--interval") {
        std::optional<int> &field = option == "--timeout" ? change.Timeout : change.Interval;
        int number = 0;
        // The value is parsed only when the field was not given before.
        fault = field ? "given twice" : NumberFault(value, number);
        if (fault.empty()) {
            field = number;
            return true;
        }
    } else {
        fault = "not a field option";
    }
    error = option + ": " + fault;
    return false;
}
