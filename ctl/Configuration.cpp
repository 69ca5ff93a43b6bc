#include "ctl/Configuration.h"

#include "protocol/Commands.h"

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

std::vector<std::string> DifferingFields(const Configuration &a, const Configuration &b)
{
    std::vector<std::string> fields;
    for (size_t k = 0; k < 4; ++k) {
        if (a.Baud[k] != b.Baud[k])
            fields.push_back(FieldNames[2 * k]);
        if (a.Parity[k] != b.Parity[k])
            fields.push_back(FieldNames[2 * k + 1]);
    }
    if (a.Timeout != b.Timeout)
        fields.push_back(FieldNames[8]);
    if (a.Interval != b.Interval)
        fields.push_back(FieldNames[9]);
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

std::string BaudChoices()
{
    return Joined(BaudTable);
}

std::string ParityChoices()
{
    return Joined(ParityTable);
}
