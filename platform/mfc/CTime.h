// The class library's CTime on Linux: seconds since 1970 (UTC), read and
// built in local time.
#pragma once

#include <ctime>

#include "base/CString.h"

class CTime {
 public:
  CTime() noexcept = default;
  CTime(time_t time) noexcept : m_time(time) {}
  // Local time of the fields; a day past the end of its month is carried
  // into the next month. Throws std::invalid_argument for a year outside
  // 1900 to 3000 or fields the local-time conversion rejects.
  CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);

  // The system clock; every reading of the current time goes through it,
  // so that tests can fix it (FixCurrentTime) and see exact dates.
  static CTime GetCurrentTime() noexcept;
  // Fixes the clock at the time; null lets it run again.
  static void FixCurrentTime(const time_t* time) noexcept;

  time_t GetTime() const noexcept { return m_time; }
  // False when the time cannot be expressed as a local time.
  bool GetLocalTm(struct tm* out) const noexcept;
  int GetYear() const noexcept;
  int GetMonth() const noexcept;
  int GetDay() const noexcept;
  int GetHour() const noexcept;
  int GetMinute() const noexcept;
  int GetSecond() const noexcept;
  int GetDayOfWeek() const noexcept;  // 1 Sunday .. 7 Saturday

  // strftime of the local time; an empty text when it does not fit 128
  // characters.
  CString Format(LPCSTR format) const;
  CStringW Format(LPCWSTR format) const;

  friend bool operator==(const CTime& a, const CTime& b) noexcept { return a.m_time == b.m_time; }
  friend auto operator<=>(const CTime& a, const CTime& b) noexcept { return a.m_time <=> b.m_time; }

 private:
  struct tm Local() const noexcept;

  time_t m_time = 0;
};
