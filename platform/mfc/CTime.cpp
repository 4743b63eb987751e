/*
 * Converts between seconds since 1970 and local calendar fields through the C library; the stored
 * value stays in UTC seconds, and getters and formatting break it down afresh on each call. The
 * current time comes from the system clock unless a process-wide override is set.
 */
#include "mfc/CTime.h"

#include <atomic>
#include <stdexcept>

namespace {
std::atomic<bool> g_clockFixed{false};
std::atomic<time_t> g_fixedTime{0};
}  // namespace

CTime CTime::GetCurrentTime() noexcept { return CTime(g_clockFixed ? g_fixedTime.load() : ::time(nullptr)); }

void CTime::FixCurrentTime(const time_t* time) noexcept {
  // The time is stored before the flag, so a thread that sees the flag newly set also sees this
  // value.
  if (time) g_fixedTime = *time;
  g_clockFixed = time != nullptr;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  if (year < 1900 || year > 3000) throw std::invalid_argument("CTime: year out of range");
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = dst < 0 ? -1 : (dst > 0 ? 1 : 0);
  time_t value = mktime(&t);
  // mktime's failure value -1 is also a real time: in UTC, 1969-12-31 23:59:59.
  if (value == static_cast<time_t>(-1) && !(t.tm_year == 69 && t.tm_mon == 11 && t.tm_mday == 31))
    throw std::invalid_argument("CTime: fields out of range");
  m_time = value;
}

bool CTime::GetLocalTm(struct tm* out) const noexcept { return localtime_r(&m_time, out) != nullptr; }

struct tm CTime::Local() const noexcept {
  struct tm t = {};
  localtime_r(&m_time, &t);
  return t;
}

int CTime::GetYear() const noexcept { return Local().tm_year + 1900; }
int CTime::GetMonth() const noexcept { return Local().tm_mon + 1; }
int CTime::GetDay() const noexcept { return Local().tm_mday; }
int CTime::GetHour() const noexcept { return Local().tm_hour; }
int CTime::GetMinute() const noexcept { return Local().tm_min; }
int CTime::GetSecond() const noexcept { return Local().tm_sec; }
int CTime::GetDayOfWeek() const noexcept { return Local().tm_wday + 1; }

CString CTime::Format(LPCSTR format) const {
  struct tm t = Local();
  char buffer[128];
  size_t n = strftime(buffer, sizeof buffer, format ? format : "", &t);
  // strftime returns 0 on overflow and leaves the buffer unspecified, so the length must come from
  // n.
  return CString(buffer, static_cast<int>(n));
}

CStringW CTime::Format(LPCWSTR format) const {
  // The buffer limit here counts UTF-8 bytes, not UTF-16 units.
  return CStringW(FromUtf8(Format(ToUtf8(format ? format : u"").c_str()).GetString()));
}
