/*
 * Keeps the options of the duplicate-page search, moves them to and from cabinets and files, and
 * applies the normalisation switches to page text. One table of fields drives saving, loading and
 * comparing, so a new stored option needs a row there to take part in all three. The file methods
 * only wrap the cabinet methods. Presets overwrite the comparison values together and leave the
 * mode and the report options alone. Text has to pass through the same normalisation on both pages
 * before a comparison of the two means anything.
 */
#include "pageops/DuplicatePagesSettings.h"

#include <algorithm>
#include <string>

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SettingsFields.h"
#include "common/StringUtils.h"
#include "win/IcuLibrary.h"

namespace {

// The rows below are filled by position, so a change in the order of these members has to be made
// in every row too.
struct Preset {
  bool ignoreCase, ignorePunct;
  int ignoreNonAlphanumeric;
  double minSimilarity;
  int maxChars, maxWords;
  unsigned metric;
};

// The row index is the preset number. Preset 1, for example, ignores case, punctuation and
// non-alphanumeric characters, asks for 0.98 similarity, allows 10 characters and 8 words, and
// uses metric 4; preset 5 is the one row with metric 3.
const Preset kPresets[] = {
    {true, false, 0, 0.99, 5, 5, 4}, {true, true, 1, 0.98, 10, 8, 4},  {true, true, 1, 0.97, 20, 10, 4},
    {false, false, 0, 1.0, 0, 0, 4}, {false, false, 0, 0.99, 3, 1, 4}, {false, false, 0, 1.0, 0, 0, 3},
};

// Punctuation in the wide-character sense: visible characters that are
// neither letters, digits nor spaces, symbols included.
bool IsPunctuation(UChar32 c) { return (win::GeneralCategoryMask(c) & (U_GC_P_MASK | U_GC_S_MASK)) != 0; }

// Letters (with their combining marks) and digits of any script.
bool IsLetterOrDigit(UChar32 c) {
  return (win::GeneralCategoryMask(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The classes of the ASCII characters, asked of the same tests once, so
// that the common page of plain ASCII text is normalised without a
// Unicode look-up per character and gives the same text.
struct AsciiClasses {
  bool punctuation[0x80];
  bool letterOrDigit[0x80];
  AsciiClasses() {
    for (UChar32 c = 0; c < 0x80; ++c) {
      punctuation[c] = IsPunctuation(c);
      letterOrDigit[c] = IsLetterOrDigit(c);
    }
  }
};

// Built on the first call, so Unicode is not asked for these classes before some text needs them.
const AsciiClasses& Ascii() {
  static const AsciiClasses classes;
  return classes;
}

}  // namespace

CDuplicatePagesSettings::CDuplicatePagesSettings()
    : Mode(0),
      ConfigMode(1),
      Metric(4),
      IgnoreCase(true),
      IgnorePunct(true),
      IgnorePagesWithoutText(false),
      IgnoreNonAlphanumeric(1),
      MaxChars(10),
      MaxWords(5),
      MinSimilarity(0.99),
      ImageSimilarity(0.9),
      SaveReport(false),
      SeparateReportFiles(false) {
  // Overrides part of the list above: a new record ends with MaxWords 8 and MinSimilarity 0.98,
  // not 5 and 0.99.
  SetPreset(1);
}

void CDuplicatePagesSettings::SetPreset(unsigned preset) {
  Metric = 4;
  // The argument is unsigned, so a negative number converted to it becomes a huge one and is
  // caught here as well.
  if (preset >= sizeof(kPresets) / sizeof(kPresets[0])) return;
  const Preset& p = kPresets[preset];
  Metric = p.metric;
  IgnoreCase = p.ignoreCase;
  IgnorePunct = p.ignorePunct;
  IgnoreNonAlphanumeric = p.ignoreNonAlphanumeric;
  MinSimilarity = p.minSimilarity;
  MaxChars = p.maxChars;
  MaxWords = p.maxWords;
}

namespace {

// Most missing keys load as a new record has them; d is such a record.
auto DuplicatePagesFields(const CDuplicatePagesSettings& d) {
  // Metric is the exception among the defaults: a cabinet without that key loads 2, while a new
  // record has 4. The key strings are the stored format, and one of them differs from its member:
  // IgnoreNonAlphanumeric is kept under "IgnoreWordsWithDigitsInside". Renaming a key would make
  // values already stored under it unreadable.
  return std::tuple{
      IntField("Metric", &CDuplicatePagesSettings::Metric, 2),
      IntField("Mode", &CDuplicatePagesSettings::Mode, static_cast<ASInt32>(d.Mode)),
      IntField("ConfigMode", &CDuplicatePagesSettings::ConfigMode, static_cast<ASInt32>(d.ConfigMode)),
      BoolField("IgnoreCase", &CDuplicatePagesSettings::IgnoreCase, d.IgnoreCase),
      BoolField("IgnorePagesWithoutText", &CDuplicatePagesSettings::IgnorePagesWithoutText, d.IgnorePagesWithoutText),
      BoolField("IgnoreWordsWithDigitsInside", &CDuplicatePagesSettings::IgnoreNonAlphanumeric,
                d.IgnoreNonAlphanumeric != 0),
      BoolField("IgnorePunct", &CDuplicatePagesSettings::IgnorePunct, d.IgnorePunct),
      IntField("MaxChars", &CDuplicatePagesSettings::MaxChars, d.MaxChars),
      IntField("MaxWords", &CDuplicatePagesSettings::MaxWords, d.MaxWords),
      DoubleField("MinSimilarity", &CDuplicatePagesSettings::MinSimilarity, d.MinSimilarity),
      DoubleField("ImageSimilarity", &CDuplicatePagesSettings::ImageSimilarity, d.ImageSimilarity),
      BoolField("SaveReport", &CDuplicatePagesSettings::SaveReport, false),
      TextField("ReportFile", &CDuplicatePagesSettings::ReportFile),
      BoolField("SeparateReportFiles", &CDuplicatePagesSettings::SeparateReportFiles, false),
  };
}

}  // namespace

void CDuplicatePagesSettings::SaveToCab(ASCab cab) const {
  if (!cab) return;
  // Emptied first, so that entries left from an earlier use of the cabinet do not survive beside
  // the new ones.
  ASCabMakeEmpty(cab);
  SaveFields(DuplicatePagesFields(*this), *this, cab);
}

void CDuplicatePagesSettings::LoadFromCab(ASConstCab cab) {
  if (!cab) return;
  // The defaults come from a fresh record, not from this one, so the values held before the load
  // do not show through where a key is missing.
  LoadFields(DuplicatePagesFields(CDuplicatePagesSettings()), *this, cab);
}

const char* CDuplicatePagesSettings::FirstDifferentSetting(const CDuplicatePagesSettings& other) const {
  return FirstDifferentField(DuplicatePagesFields(*this), *this, other);
}

bool CDuplicatePagesSettings::SaveToFile(const CStringW& path) const {
  HostCab cab(ASCabNew());
  SaveToCab(cab.get());
  return WriteCabToFile(path, cab.get());
}

bool CDuplicatePagesSettings::LoadFromFile(const CStringW& path) {
  HostCab cab(ReadCabFromFile(path));
  if (!cab) return false;
  LoadFromCab(cab.get());
  return true;
}

// With all three switches on, "It's 5 PM." becomes "its 5 pm". IgnoreNonAlphanumeric covers more
// than IgnorePunct: besides punctuation and symbols it drops control characters such as tab and
// carriage return. ASCII text takes a short path that must give the same result as the general one
// below it.
void CDuplicatePagesSettings::NormalizeText(CStringW& text) const {
  const bool filter = IgnorePunct || IgnoreNonAlphanumeric;
  if (!IgnoreCase && !filter) return;
  const std::u16string& in = text.GetStdString();
  // Plain ASCII text: lower case is A to Z only, and the classes come from
  // the table; one pass, no look-up per character.
  if (std::all_of(in.begin(), in.end(), [](char16_t c) { return c < 0x80; })) {
    const AsciiClasses& ascii = Ascii();
    // Each character writes at most one, so the input's size is enough and the string is cut to n
    // afterwards. The input is a reference into text, which is why text is replaced only after the
    // loop.
    std::u16string out(in.size(), u'\0');
    size_t n = 0;
    for (char16_t c : in) {
      if (IgnoreCase && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (filter && c != u' ' && c != u'\n' &&
          ((IgnorePunct && ascii.punctuation[c]) || (IgnoreNonAlphanumeric && !ascii.letterOrDigit[c])))
        continue;
      out[n++] = c;
    }
    out.resize(n);
    text = CStringW(std::move(out));
    return;
  }
  if (IgnoreCase) MakeLowerInvariant(text);
  if (!filter) return;
  // One pass that keeps what stays: deleting in place would cost the
  // square of the page's length.
  const std::u16string& lowered = text.GetStdString();
  std::u16string out;
  out.reserve(lowered.size());
  for (size_t i = 0; i < lowered.size();) {
    size_t units = 1;
    // A surrogate pair is classified as one character and kept or dropped whole: D835 DC00 is
    // U+1D400, a letter, and both units stay. An unpaired surrogate is classified by itself; it is
    // neither letter nor punctuation, so only IgnoreNonAlphanumeric drops it.
    UChar32 c = lowered[i];
    if (U16_IS_LEAD(lowered[i]) && i + 1 < lowered.size() && U16_IS_TRAIL(lowered[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(lowered[i], lowered[i + 1]);
      units = 2;
    }
    bool drop = c != u' ' && c != u'\n' &&
                ((IgnorePunct && IsPunctuation(c)) || (IgnoreNonAlphanumeric && !IsLetterOrDigit(c)));
    if (!drop) out.append(lowered, i, units);
    i += units;
  }
  text = CStringW(std::move(out));
}

// The percentage is truncated, and the "Ignore" line appears only when at least one switch is on.
// A new record gives 10 characters, 8 words, 98% and all three names, parted by commas.
void CDuplicatePagesSettings::GetDescription(CStringA& out) const {
  out.Format("Allowed page length difference: %d character(s)", MaxChars);
  out.AppendFormat("\nAllowed page text difference: %d word(s)", MaxWords);
  out.AppendFormat("\nMinimal similarity: %d%%", static_cast<int>(MinSimilarity * 100));
  if (IgnoreCase || IgnoreNonAlphanumeric || IgnorePunct) {
    out += "\nIgnore: ";
    bool first = true;
    auto add = [&](bool on, const char* name) {
      if (!on) return;
      if (!first) out += ", ";
      out += name;
      first = false;
    };
    add(IgnoreCase, "text case");
    add(IgnoreNonAlphanumeric != 0, "non-alphanumeric");
    add(IgnorePunct, "punctuation");
  }
}

CDuplicatePagesSettings& GetDuplicatePagesSettings() { return GetRemembered<CDuplicatePagesSettings>(); }
