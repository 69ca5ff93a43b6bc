#include "ctl/DeviceLine.h"

#include "ctl/ConfigJson.h"
#include "ctl/JsonObject.h"
#include "ctl/Printable.h"

#include <chrono>
#include <cstdio>

namespace {

std::string PortName(const DeviceResult &result)
{
    return "COM" + std::to_string(result.portNumber);
}

const char *ResultWord(const DeviceResult &result)
{
    return result.status == 0 ? "done" : result.status > 128 ? "interrupted" : "failed";
}

std::string ConfigurationOrNull(const std::optional<ConfigRecord> &config)
{
    return config ? ConfigurationToJsonLine(*config) : "null";
}

} // namespace

std::string DeviceLine(const DeviceResult &result, bool json)
{
    if (json) {
        const std::optional<ConfigRecord> &config = result.left ? result.left : result.found;
        return "{\"port\": \"" + PortName(result) + "\", \"result\": \"" + ResultWord(result) +
               "\", \"exit\": " + std::to_string(result.status) + ", \"version\": " + JsonQuoted(result.version) +
               ", \"configuration\": " + ConfigurationOrNull(config) + ", \"message\": " + JsonQuoted(result.message) +
               "}\n";
    }
    std::string outcome = ResultWord(result);
    if (result.status != 0)
        outcome += " (" + std::to_string(result.status) + ")";
    if (!result.message.empty())
        outcome += ": " + PrintableLine(result.message);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s",
                  std::chrono::duration<double>(result.finished - result.started).count());
    return PortName(result) + "\t" + (result.version.empty() ? "-" : PrintableLine(result.version)) + "\t" + outcome + "\t" +
           seconds + "\n";
}

std::string StationRecord(const DeviceResult &result, const std::string &timeUtc)
{
    return "{\"time\": \"" + timeUtc + "\", \"port\": \"" + PortName(result) + "\", \"version\": " +
           JsonQuoted(result.version) + ", \"found\": " + ConfigurationOrNull(result.found) +
           ", \"left\": " + ConfigurationOrNull(result.left) + ", \"result\": \"" + ResultWord(result) +
           "\", \"exit\": " + std::to_string(result.status) + ", \"message\": " + JsonQuoted(result.message) + "}\n";
}

std::string UtcNow()
{
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()), int(time.subseconds().count()));
    return text;
}
