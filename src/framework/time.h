// The framework's time value: seconds since 1970-01-01 UTC, 64 bits.
#pragma once

#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class QMDL_EXPORT CTime {
public:
    CTime() = default;
    explicit CTime(LONGLONG time) : m_time(time) {}
    // Local date and time, as the framework's constructor takes them; daylight
    // saving follows the system's rules for that date. A year below 1900 or a
    // field out of range (month 1-12, day 1-31, hour 0-23, minute and second
    // 0-59) raises CInvalidArgException, as does a date the system cannot map.
    CTime(int year, int month, int day, int hour, int minute, int second);

    static CTime GetCurrentTime();

    LONGLONG GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    // strftime rules in the C locale, on local time.
    CString Format(const char* format) const;

    friend bool operator==(const CTime&, const CTime&) = default;
    friend auto operator<=>(const CTime&, const CTime&) = default;

private:
    LONGLONG m_time = 0;
};

// FILETIME (100 ns since 1601) to and from seconds since 1970.
QMDL_EXPORT LONGLONG FileTimeToUnix(const FILETIME& ft);
QMDL_EXPORT FILETIME UnixToFileTime(LONGLONG seconds);

}  // namespace qmdl
