/*
 * Answers two short-date queries and gives a locale id, all from the C library's time locale for
 * the environment. Each call opens and frees its own locale object, so nothing is cached and the
 * process-wide locale stays untouched. The format text passes from DateFormat through
 * ShortDatePattern to DateOrder, which reads the field order off the finished pattern.
 */
#include "win/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

std::string TimeLocaleName() {
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (!loc) return "C";
  // The name belongs to loc, so it is copied into a string before freelocale.
  const char* name = nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), loc);
  std::string result = name ? name : "C";
  freelocale(loc);
  return result;
}

std::string DateFormat() {
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  if (!loc) return "%m/%d/%y";
  std::string fmt = nl_langinfo_l(D_FMT, loc);
  freelocale(loc);
  return fmt.empty() ? "%m/%d/%y" : fmt;
}

// The date format's conversions in the shell's pattern letters.
std::string ShortDatePattern() {
  std::string fmt = DateFormat();
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      out += fmt[i];
      continue;
    }
    // Flags and modifiers are skipped to reach the conversion letter, so "%-d" gives "dd"; a
    // letter not listed below adds nothing.
    char c = fmt[++i];
    while ((c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0') && i + 1 < fmt.size()) c = fmt[++i];
    switch (c) {
      case 'm': out += "MM"; break;
      case 'd':
      case 'e': out += "dd"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'D': out += "MM/dd/yy"; break;
      case 'F': out += "yyyy-MM-dd"; break;
      case '%': out += '%'; break;
      default: break;
    }
  }
  return out;
}

std::string DateOrder() {
  std::string pattern = ShortDatePattern();
  // For "dd.MM.yyyy" the positions are d 0, M 3 and y 6, so the answer is "1".
  size_t m = pattern.find('M');
  size_t d = pattern.find('d');
  size_t y = pattern.find('y');
  if (y != std::string::npos && y < m && y < d) return "2";
  if (d != std::string::npos && d < m) return "1";
  return "0";
}

}  // namespace

// std::hash promises equal results only within one run, so ids from different runs are not
// comparable.
LCID GetUserDefaultLCID() { return static_cast<LCID>(std::hash<std::string>()(TimeLocaleName()) & 0x7FFFFFFF); }

int GetLocaleInfoA(LCID /*locale*/, LCTYPE type, LPSTR buffer, int bufferSize) {
  std::string value;
  switch (type) {
    case LOCALE_SSHORTDATE: value = ShortDatePattern(); break;
    case LOCALE_IDATE: value = DateOrder(); break;
    default: return 0;
  }
  int needed = static_cast<int>(value.size()) + 1;
  // Tested before the null check, so a size query may pass a null buffer.
  if (bufferSize == 0) return needed;
  if (!buffer || bufferSize < needed) return 0;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return needed;
}
