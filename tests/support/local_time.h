// The expected time values of local dates, worked out without the C
// library's time functions, for the two zones the time-dependent tests run
// under: "UTC0", and central European time with its daylight saving
// ("CET-1CEST,M3.5.0,M10.5.0/3": from 01:00 UTC on the last Sunday of March
// to 01:00 UTC on the last Sunday of October).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qmdl::test {

inline constexpr const char* kZoneUtc = "UTC0";
inline constexpr const char* kZoneCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Seconds since 1970-01-01 00:00 UTC of a date and time read as UTC.
std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second);

// The time value of a local date and time in the zone that TZ names, when
// it is one of the two above; nothing for any other zone.
std::optional<std::int64_t> LocalSecondsInKnownZone(int year, int month, int day, int hour, int minute, int second);

// The value of TZ, or an empty string.
std::string CurrentZone();

}  // namespace qmdl::test
