#pragma once

#include "ctl/DeviceWork.h"

#include <string>

// One device's result as one line, with its line end. For people: port,
// version, result and seconds, separated by tabs:
//   COM3	TQ-5520 V1.00	done	2.1 s
//   COM4	-	failed (1): the device on COM4 did not answer ...	2.3 s
// With json one object: {"port": "COM3", "result": "done", "exit": 0,
// "version": "...", "configuration": {...} or null, "message": "..."}; result
// is done, failed or interrupted; the configuration is the one the device
// was left with, else the one it was found with.
std::string DeviceLine(const DeviceResult &result, bool json);

// The station's record of one device: time (UTC, ISO 8601), port, version,
// the configuration found and the one left (null when unknown), result,
// exit and message; one line.
std::string StationRecord(const DeviceResult &result, const std::string &timeUtc);

// Now as 2026-12-13T07:05:09.123Z.
std::string UtcNow();
