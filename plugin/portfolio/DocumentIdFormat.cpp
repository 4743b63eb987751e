#include "portfolio/DocumentIdFormat.h"

#include "common/DateTime.h"

CStringW CDocumentIdFormat::Format(int index) {
  NumDigits = ClampInt(NumDigits, 1, 10);
  CStringW pattern;
  pattern.Format(u"%%s%%0%dlld%%s", NumDigits);
  // Computed in 64 bits: index and start near the 32-bit edge do not wrap.
  long long number = static_cast<long long>(index) + StartNumber;
  CStringW out;
  out.Format(pattern.GetString(), Prefix.GetString(), number, Suffix.GetString());
  return out;
}
