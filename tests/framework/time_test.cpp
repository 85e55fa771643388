// The framework's time from a local date: the value the zone gives, and the
// dates it refuses. The LocalTime suites also run under TZ=UTC0 and under a
// zone with daylight saving (see tests/CMakeLists.txt).
#include "framework/time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "fixtures/local_time.h"
#include "framework/exceptions.h"

namespace qmdl {
namespace {

struct LocalDate {
    int year, month, day, hour, minute, second;
};

// In a zone the tests know, the exact value; in any other, the value must
// at least read back as the same local date through the C library.
void expectLocalTime(const LocalDate& d) {
    SCOPED_TRACE(::testing::Message() << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":"
                                      << d.minute << ":" << d.second << " in '" << fixtures::CurrentZone() << "'");
    const CTime t(d.year, d.month, d.day, d.hour, d.minute, d.second);
    if (const auto expected = fixtures::LocalSecondsInKnownZone(d.year, d.month, d.day, d.hour, d.minute, d.second)) {
        EXPECT_EQ(t.GetTime(), *expected);
    }
    std::tm tm{};
    const std::time_t tt = static_cast<std::time_t>(t.GetTime());
    ASSERT_NE(localtime_r(&tt, &tm), nullptr);
    EXPECT_EQ(tm.tm_year + 1900, d.year);
    EXPECT_EQ(tm.tm_mon + 1, d.month);
    EXPECT_EQ(tm.tm_mday, d.day);
    EXPECT_EQ(tm.tm_hour, d.hour);
    EXPECT_EQ(tm.tm_min, d.minute);
    EXPECT_EQ(tm.tm_sec, d.second);
    EXPECT_EQ(t.GetYear(), d.year);
    EXPECT_EQ(t.GetHour(), d.hour);
}

TEST(LocalTimeCTime, ValueOfTheLocalDate) {
    const LocalDate dates[] = {
        {1990, 1, 1, 0, 0, 0},      // the time of old tessellation records
        {2013, 6, 21, 12, 0, 0},    // summer time where the zone has it
        {2013, 12, 21, 12, 0, 0},   // winter time
        {1969, 12, 31, 23, 59, 59}, // one second before 1970 in UTC: -1, not a failure
        {1900, 1, 1, 0, 0, 0},      // the first year the framework takes
        {2038, 1, 19, 3, 14, 8},    // past the 32-bit limit
        {2024, 2, 29, 23, 59, 59},
    };
    for (const LocalDate& d : dates) expectLocalTime(d);
}

TEST(LocalTimeCTime, RefusesDatesOutOfRange) {
    const LocalDate refused[] = {
        {1899, 12, 31, 23, 59, 59}, {2013, 0, 1, 0, 0, 0},  {2013, 13, 1, 0, 0, 0}, {2013, 1, 0, 0, 0, 0},
        {2013, 1, 32, 0, 0, 0},     {2013, 1, 1, 24, 0, 0}, {2013, 1, 1, -1, 0, 0}, {2013, 1, 1, 0, 60, 0},
        {2013, 1, 1, 0, -1, 0},     {2013, 1, 1, 0, 0, 60}, {2013, 1, 1, 0, 0, -1}, {-5, 1, 1, 0, 0, 0},
    };
    for (const LocalDate& d : refused) {
        EXPECT_THROW(CTime(d.year, d.month, d.day, d.hour, d.minute, d.second), CInvalidArgException)
            << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute << ":" << d.second;
    }
}

}  // namespace
}  // namespace qmdl
