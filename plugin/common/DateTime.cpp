/*
 * Converts dates between PDF strings, typed texts, host time records and CTime values. A PDF date
 * must first pass ParsePdfDate; ReadPdfFields then splits it into plain numbers for PdfDateToTime
 * or PdfDateToDisplayText. A typed date goes through ParseDateTime, which assigns its parts with
 * the help of GetLocaleDateOrder, and FormatDateText prints the resulting CTime. The two parsers
 * that build a CTime replace an out-of-range field instead of refusing the text, so true means the
 * pattern was found, not that each field was good. The remembered locale order is the only state
 * kept between calls.
 */
#include "common/DateTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/QuirnelApp.h"
#include "common/RegularExpression.h"
#include "mfc/Collections.h"
#include "win/FsPath.h"
#include "win/Locale.h"

namespace {

// Reads the digits of a fixed field; a field that is not a number is 0.
int FieldAt(std::u16string_view text, size_t start, size_t count) {
  if (start + count > text.size()) return 0;
  int value = 0;
  for (size_t i = start; i < start + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

// The numbers as written, not yet range-checked: month can be 0 or 99 here, so each user limits
// what it needs.
struct PdfFields {
  int year, month, day, hour, minute, second;
};

// Finds "D:" and 14 digits and reads the fields from there, so that text
// in front of the date does not shift them.
bool ReadPdfFields(const CStringW& date, PdfFields& f) {
  if (!ParsePdfDate(date)) return false;
  const std::u16string_view text = date.GetStdString();
  std::u16string_view start = text;
  // A "D:" without 14 digits behind it is passed over: in "D: D:20240131235959" the first one
  // fails at the blank and the fields are read from the second.
  for (size_t p = text.find(u"D:"); p != text.npos; p = text.find(u"D:", p + 1)) {
    bool digits = true;
    for (size_t i = 2; i < 16 && digits; ++i)
      digits = p + i < text.size() && text[p + i] >= u'0' && text[p + i] <= u'9';
    if (digits) {
      start = text.substr(p);
      break;
    }
  }
  // Offsets count from the "D:": in "D:20240131235959" the year is at 2, the month at 6 and the
  // second at 14. Anything after that, such as a zone offset, is not read, so the time is taken as
  // it stands.
  f.year = FieldAt(start, 2, 4);
  f.month = FieldAt(start, 6, 2);
  f.day = FieldAt(start, 8, 2);
  f.hour = FieldAt(start, 10, 2);
  f.minute = FieldAt(start, 12, 2);
  f.second = FieldAt(start, 14, 2);
  return true;
}

}  // namespace

// Moves a value to the nearest bound, so 13 limited to 1..12 gives 12; min must not exceed max.
int ClampInt(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }

// Unlike ClampInt, drops an out-of-range value altogether: 13 for 1..12 with default 1 gives 1,
// not 12.
int ClampOrDefault(int value, int min, int max, int defaultValue) {
  return value >= min && value <= max ? value : defaultValue;
}

// Not-a-number fails both comparisons and comes back unchanged.
double ClampDouble(double value, double min, double max) { return value < min ? min : (value > max ? max : value); }

namespace {
// The locale's date order, read again only when the user's locale changes.
struct LocaleDateOrder {
  LCID readFor = 0;
  int order = 0;
  // Tells a first call from a later one, whatever value the locale id has.
  bool read = false;
};
}  // namespace

int GetLocaleDateOrder() {
  LocaleDateOrder& known = GetRemembered<LocaleDateOrder>();
  LCID current = GetUserDefaultLCID();
  if (!known.read || current != known.readFor) {
    char buffer[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, buffer, sizeof buffer) > 0 && buffer[0] >= '0' &&
        buffer[0] <= '2')
      known.order = buffer[0] - '0';
    // Set even when the query failed: the earlier order (0 at first) then stays in use until the
    // locale changes, instead of being asked for on every call.
    known.read = true;
    known.readFor = current;
  }
  return known.order;
}

bool ParsePdfDate(const CStringW& text) {
  CRegularExpression re;
  return re.CompileNoCaseW(u"D:\\d{14}") && re.MatchW(text, 0);
}

bool PdfDateToTime(CTime& out, const CStringW& text, const CTime& defaultTime) {
  PdfFields f;
  if (!ReadPdfFields(text, f)) {
    out = defaultTime;
    return false;
  }
  int thisYear = CTime::GetCurrentTime().GetYear();
  // A year before 1970 or later than next year becomes the current year; a bad month or day
  // becomes 1, and a bad time part 0.
  out = CTime(ClampOrDefault(f.year, 1970, thisYear + 1, thisYear), ClampOrDefault(f.month, 1, 12, 1),
              ClampOrDefault(f.day, 1, 31, 1), ClampOrDefault(f.hour, 0, 23, 0), ClampOrDefault(f.minute, 0, 59, 0),
              ClampOrDefault(f.second, 0, 59, 0));
  return true;
}

bool PdfDateToDisplayText(const CStringW& text, CStringW& out) {
  out.Empty();
  PdfFields f;
  if (!ReadPdfFields(text, f)) return false;
  CString shown;
  if (f.year >= 1900) {
    FormatShortDate(shown, f.year, f.month, f.day);
    // The time part is formatted from the fields themselves, so no year
    // (1900 to 1969, or beyond what a time value holds) can fail it.
    struct tm t = {};
    t.tm_year = f.year - 1900;
    // tm counts months from 0 and years from 1900. The limits here do not alter the shown date,
    // which FormatShortDate has already written from the raw fields; "%X" prints only the time.
    t.tm_mon = ClampInt(f.month, 1, 12) - 1;
    t.tm_mday = ClampInt(f.day, 1, 31);
    t.tm_hour = f.hour;
    t.tm_min = f.minute;
    t.tm_sec = f.second;
    char buffer[128];
    size_t n = strftime(buffer, sizeof buffer, "%X", &t);
    shown += " ";
    shown += CString(buffer, static_cast<int>(n));
  } else {
    // Years before 1900 take a fixed month/day/year form without the locale: "D:18991231235959"
    // shows as 12/31/1899 23:59:59.
    shown.Format("%d/%d/%d %d:%d:%d", f.month, f.day, f.year, f.hour, f.minute, f.second);
  }
  // The locale's date pattern and the C library's time come narrow.
  out = ToWide(shown);
  return true;
}

// Each run of M, d or y in the locale's pattern becomes one number whatever its length, so both
// "M/d/yy" and "MM/dd/yyyy" give 01/31/2024. Other characters are copied. The fixed form at the
// end serves when the locale gives no pattern.
void FormatShortDate(CString& out, int year, int month, int day) {
  out.Empty();
  char pattern[80] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, pattern, sizeof pattern) > 0) {
    for (const char* p = pattern; *p;) {
      char c = *p;
      if (c == 'M' || c == 'd' || c == 'y') {
        while (*p == c) ++p;
        if (c == 'M') out.AppendFormat("%02d", month);
        else if (c == 'd') out.AppendFormat("%02d", day);
        else out.AppendFormat("%d", year);
      } else {
        out += c;
        ++p;
      }
    }
  }
  if (out.IsEmpty()) out.Format("%02d/%02d/%04d", month, day, year);
}

bool HostTimeRecToTime(const ASTimeRec& rec, CTime& out) {
  out = CTime(ClampInt(rec.year, 1970, 2030), ClampInt(rec.month, 1, 12), ClampInt(rec.date, 1, 31),
              ClampInt(rec.hour, 0, 23), ClampInt(rec.minute, 0, 59), ClampInt(rec.second, 0, 59));
  return true;
}

// Checks no ranges; the widths are minimums. With fields in range the result has the 14 digits
// ReadPdfFields looks for: 2024, 3, 5, 7, 8, 9 gives "D:20240305070809".
bool FormatPDFDate(int year, int month, int day, int hour, int minute, int second, CString& out) {
  out.Format("D:%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
  return true;
}

namespace {

// The number the ASCII digits at the start of a group spell (a group of at
// most four digits, so it fits); 0 when it starts with none.
int DigitsValue(const CStringW& digits) {
  int value = 0;
  for (int i = 0; i < digits.GetLength() && digits[i] >= u'0' && digits[i] <= u'9'; ++i)
    value = value * 10 + (digits[i] - u'0');
  return value;
}

}  // namespace

bool ParseDateTime(LPCWSTR text, CTime& out) {
  CRegularExpression re;
  if (!re.CompileNoCaseW(u"(\\d{1,4})/(\\d{1,4})/(\\d{1,4})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})")) return false;
  CStringArrayW groups;
  if (!re.GetGroupsW(text, 0, groups) || groups.GetSize() < 3) return false;
  int g1 = DigitsValue(groups[0]);
  int g2 = DigitsValue(groups[1]);
  int g3 = DigitsValue(groups[2]);
  int year = g3, month = g1, day = g2;
  switch (GetLocaleDateOrder()) {
    case 1:
      day = g1;
      month = g2;
      year = g3;
      break;
    case 2:
      year = g1;
      month = g2;
      day = g3;
      break;
    default: break;
  }
  // A first part that cannot be a month overrides the month-first order: 25/3/2024 is read as day
  // 25, month 3, and 2024/3/25 as year, month, day.
  if (month > 12) {
    if (month <= 31) {
      day = g1;
      month = g2;
      year = g3;
    }
    if (month > 31) {
      year = g1;
      month = g2;
      day = g3;
    }
  }
  // Two-digit years split at 50: 24 becomes 2024 and 85 becomes 1985.
  if (year < 50) year += 2000;
  else if (year < 100) year += 1900;
  int hour = 0, minute = 0, second = 0;
  if (groups.GetSize() >= 6) {
    hour = DigitsValue(groups[3]);
    minute = DigitsValue(groups[4]);
    second = DigitsValue(groups[5]);
  }
  out = CTime(ClampOrDefault(year, 1970, 3000, 2010), ClampOrDefault(month, 1, 12, 1), ClampOrDefault(day, 1, 31, 1),
              ClampOrDefault(hour, 0, 23, 0), ClampOrDefault(minute, 0, 59, 0), ClampOrDefault(second, 0, 59, 0));
  return true;
}

// The result is emptied before the text is parsed, so text must not point into out. It stays empty
// when no date is found.
bool FormatDateText(LPCWSTR text, LPCWSTR pattern, CStringW& out) {
  out.Empty();
  CTime time;
  if (ParseDateTime(text, time)) out = time.Format(pattern);
  return !out.IsEmpty();
}

bool ReformatDateText(LPCWSTR text, int type, CStringW& out) {
  static const char16_t* const patterns[] = {
      u"%Y%m%d %H%M%S",     u"%Y%m%d",   u"%m-%d-%Y",          u"%m-%d-%Y %H:%M:%S", u"%d-%m-%Y",
      u"%d-%m-%Y %H:%M:%S", u"%Y-%m-%d", u"%Y-%m-%d %H:%M:%S", u"%Y-%d-%m",          u"%Y-%d-%m %H:%M:%S",
      u"%Y%m%d %H%M",
  };
  // The upper bound must follow the table's length, as type - 1 is the index: type 3 picks
  // "%m-%d-%Y". For a valid type whose text holds no date, out ends empty instead of holding a
  // copy.
  if (type < 1 || type > 11) {
    out = text;
    return false;
  }
  return FormatDateText(text, patterns[type - 1], out);
}

bool GetFileTimes(const CStringW& path, CTime& creation, CTime& lastAccess, CTime& lastWrite) {
  int fd = OpenRegularFile(FsPathFromWin(path), O_RDONLY);
  if (fd < 0) return false;
  struct statx sx = {};
  bool ok = statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
  ::close(fd);
  if (!ok) return false;
  // stx_mask tells whether the file system really filled in the birth time, so the field is not
  // used without it. The three results are left untouched when the call fails.
  creation = CTime(static_cast<time_t>((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec));
  lastAccess = CTime(static_cast<time_t>(sx.stx_atime.tv_sec));
  lastWrite = CTime(static_cast<time_t>(sx.stx_mtime.tv_sec));
  return true;
}
