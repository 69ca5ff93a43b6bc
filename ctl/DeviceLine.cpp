/*
 * Formats a device's result for output. DeviceLine gives a tab-separated line or a one-line JSON
 * object. StationRecord gives a JSON record with both the configuration found and the one left,
 * and UtcNow gives the timestamp such records carry. Absent configurations become null, and each
 * line ends with a newline.
 */
#include "ctl/DeviceLine.h"

#include "ctl/ConfigJson.h"
#include "ctl/JsonObject.h"
#include "ctl/Printable.h"

#include <chrono>
#include <cstdio>

namespace {

std::string PortName(const DeviceResult &result)
{
    return "COM" + std::to_string(result.PortNumber);
}

const char *ResultWord(const DeviceResult &result)
{
    // Status 0 is done and above 128 (128 plus a signal's number) is interrupted. Anything else,
    // 128 itself included, is failed.
    return result.Status == 0 ? "done" : result.Status > 128 ? "interrupted" : "failed";
}

std::string ConfigurationOrNull(const std::optional<ConfigRecord> &config)
{
    return config ? ConfigurationToJsonLine(*config) : "null";
}

} // namespace

std::string DeviceLine(const DeviceResult &result, bool json)
{
    if (json) {
        // The configuration left on the device is preferred; without it, the one found is shown.
        const std::optional<ConfigRecord> &config = result.Left ? result.Left : result.Found;
        return "{\"port\": \"" + PortName(result) + "\", \"result\": \"" + ResultWord(result) +
               "\", \"exit\": " + std::to_string(result.Status) + ", \"version\": " + JsonQuoted(result.Version) +
               ", \"configuration\": " + ConfigurationOrNull(config) + ", \"message\": " + JsonQuoted(result.Message) +
               "}\n";
    }
    std::string outcome = ResultWord(result);
    if (result.Status != 0)
        outcome += " (" + std::to_string(result.Status) + ")";
    if (!result.Message.empty())
        outcome += ": " + PrintableLine(result.Message);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s",
                  std::chrono::duration<double>(result.Finished - result.Started).count());
    // For example "COM3\tV1.2\tfailed (2): message\t4.3 s", with "-" for an empty version and the
    // seconds from start to finish.
    return PortName(result) + "\t" + (result.Version.empty() ? "-" : PrintableLine(result.Version)) + "\t" + outcome + "\t" +
           seconds + "\n";
}

std::string StationRecord(const DeviceResult &result, const std::string &timeUtc)
{
    // timeUtc goes between quotes without escaping; UtcNow's text needs none.
    return "{\"time\": \"" + timeUtc + "\", \"port\": \"" + PortName(result) + "\", \"version\": " +
           JsonQuoted(result.Version) + ", \"found\": " + ConfigurationOrNull(result.Found) +
           ", \"left\": " + ConfigurationOrNull(result.Left) + ", \"result\": \"" + ResultWord(result) +
           "\", \"exit\": " + std::to_string(result.Status) + ", \"message\": " + JsonQuoted(result.Message) + "}\n";
}

std::string UtcNow()
{
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    // The time point is split into whole days since the epoch and the remaining milliseconds as
    // the time of day.
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[40];
    // The year gets four digits and the milliseconds three, with Z marking UTC.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()), int(time.subseconds().count()));
    return text;
}
