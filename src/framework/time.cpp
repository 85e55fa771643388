#include "framework/time.h"

#include <ctime>
#include "framework/exceptions.h"
#include "platform/c_locale.h"

namespace qmdl {

namespace {
constexpr LONGLONG kEpochDelta = 11644473600LL;  // seconds from 1601 to 1970

std::tm Local(LONGLONG t) {
    std::tm out{};
    const std::time_t tt = static_cast<std::time_t>(t);
    if (!localtime_r(&tt, &out)) out = std::tm{};
    return out;
}
}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second) {
    // The framework refuses what it cannot represent instead of letting the
    // C library normalise it into another date.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        AfxThrowInvalidArgException();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // daylight saving as the system decides for that date
    // mktime answers -1 both for a failure and for one second before 1970 UTC;
    // only a failure leaves the day of the week unset.
    tm.tm_wday = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && tm.tm_wday == -1) AfxThrowInvalidArgException();
    m_time = static_cast<LONGLONG>(t);
}

CTime CTime::GetCurrentTime() { return CTime(static_cast<LONGLONG>(std::time(nullptr))); }

int CTime::GetYear() const { return Local(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return Local(m_time).tm_mon + 1; }
int CTime::GetDay() const { return Local(m_time).tm_mday; }
int CTime::GetHour() const { return Local(m_time).tm_hour; }
int CTime::GetMinute() const { return Local(m_time).tm_min; }
int CTime::GetSecond() const { return Local(m_time).tm_sec; }

CString CTime::Format(const char* format) const {
    if (!format) return {};
    const std::tm tm = Local(m_time);
    char buf[512];
    const std::size_t n = strftime_l(buf, sizeof buf, format, &tm, Utf8CLocale());
    return CString(std::string_view(buf, n));
}

LONGLONG FileTimeToUnix(const FILETIME& ft) {
    const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<LONGLONG>(ticks / 10000000ULL) - kEpochDelta;
}

FILETIME UnixToFileTime(LONGLONG seconds) {
    const ULONGLONG ticks = static_cast<ULONGLONG>(seconds + kEpochDelta) * 10000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

}  // namespace qmdl
