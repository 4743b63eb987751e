#include "win/ShellString.h"

#include "win/IcuLibrary.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Compares the digit runs starting at a and b by value and moves both past
// their runs.
int CompareDigitRuns(LPCWSTR& a, LPCWSTR& b) {
  while (*a == u'0' && IsDigit(a[1])) ++a;
  while (*b == u'0' && IsDigit(b[1])) ++b;
  LPCWSTR startA = a;
  LPCWSTR startB = b;
  while (IsDigit(*a)) ++a;
  while (IsDigit(*b)) ++b;
  long lenA = a - startA;
  long lenB = b - startB;
  if (lenA != lenB) return lenA < lenB ? -1 : 1;
  for (long i = 0; i < lenA; ++i) {
    if (startA[i] != startB[i]) return startA[i] < startB[i] ? -1 : 1;
  }
  return 0;
}

// ASCII folds within ASCII, A-Z to a-z, as ICU folds it: names of plain
// ASCII are compared without a call into ICU per character.
UChar32 FoldCase(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? c + 32 : c;
  return win::Icu().u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

}  // namespace

int StrCmpLogicalW(LPCWSTR a, LPCWSTR b) {
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && *b) {
    if (IsDigit(*a) && IsDigit(*b)) {
      int r = CompareDigitRuns(a, b);
      if (r != 0) return r;
      continue;
    }
    UChar32 ca = FoldCase(*a), cb = FoldCase(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++a;
    ++b;
  }
  if (*a) return 1;
  if (*b) return -1;
  return 0;
}
