#include "ctl/Configuration.h"

namespace {

template <size_t N>
int IndexIn(const std::array<Text, N> &table, const std::string &text)
{
    for (size_t i = 0; i < N; ++i) {
        if (table[i] == text)
            return int(i);
    }
    return -1;
}

template <size_t N>
std::string Joined(const std::array<Text, N> &table)
{
    std::string joined;
    for (const Text &entry : table)
        joined += (joined.empty() ? "" : ", ") + entry;
    return joined;
}

} // namespace

bool ConfigurationChange::Empty() const
{
    for (size_t k = 0; k < 4; ++k) {
        if (Baud[k] || Parity[k])
            return false;
    }
    return !Timeout && !Interval;
}

Configuration ConfigurationChange::AppliedTo(Configuration config) const
{
    for (size_t k = 0; k < 4; ++k) {
        config.Baud[k] = Baud[k].value_or(config.Baud[k]);
        config.Parity[k] = Parity[k].value_or(config.Parity[k]);
    }
    config.Timeout = Timeout.value_or(config.Timeout);
    config.Interval = Interval.value_or(config.Interval);
    return config;
}

int &FieldValue(Configuration &config, size_t field)
{
    if (field == 8)
        return config.Timeout;
    if (field == 9)
        return config.Interval;
    return field % 2 == 0 ? config.Baud[field / 2] : config.Parity[field / 2];
}

int FieldValue(const Configuration &config, size_t field)
{
    return FieldValue(const_cast<Configuration &>(config), field);
}

std::vector<std::string> DifferingFields(const Configuration &a, const Configuration &b)
{
    std::vector<std::string> fields;
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        if (FieldValue(a, i) != FieldValue(b, i))
            fields.push_back(FieldNames[i]);
    }
    return fields;
}

int BaudIndex(const std::string &text)
{
    return IndexIn(BaudTable, text);
}

int ParityIndex(const std::string &text)
{
    return IndexIn(ParityTable, text);
}

std::string NotABaudRate(const std::string &shown)
{
    return shown + " is not one of " + Joined(BaudTable);
}

std::string NotAParity(const std::string &shown)
{
    return shown + " is not one of " + Joined(ParityTable);
}

std::string OutsideRange(const std::string &shown)
{
    return shown + " is outside 0.." + std::to_string(NumberFieldMaximum);
}
