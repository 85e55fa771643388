#include "support/local_time.h"

#include <cstdlib>

namespace qmdl::test {

namespace {
// Days from 1970-01-01 to the date (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The day of the month of the last Sunday of a month.
int LastSunday(int year, int month) {
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = days[month - 1];
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) last = 29;
    const std::int64_t n = DaysFromCivil(year, month, last);
    const int weekday = static_cast<int>(((n % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4); 0 is Sunday
    return last - weekday;
}
}  // namespace

std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string CurrentZone() {
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

std::optional<std::int64_t> LocalSecondsInKnownZone(int year, int month, int day, int hour, int minute,
                                                    int second) {
    const std::string zone = CurrentZone();
    const std::int64_t wall = UtcSeconds(year, month, day, hour, minute, second);
    if (zone == kZoneUtc) return wall;
    if (zone != kZoneCentralEurope) return std::nullopt;
    // Summer time from 01:00 UTC on the last Sunday of March to 01:00 UTC on
    // the last Sunday of October. Dates inside the switching hours are not
    // asked for.
    const std::int64_t summerFrom = UtcSeconds(year, 3, LastSunday(year, 3), 1, 0, 0);
    const std::int64_t summerTo = UtcSeconds(year, 10, LastSunday(year, 10), 1, 0, 0);
    const std::int64_t ifSummer = wall - 7200;
    return ifSummer >= summerFrom && ifSummer < summerTo ? ifSummer : wall - 3600;
}

}  // namespace qmdl::test
