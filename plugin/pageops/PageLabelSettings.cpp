/*
 * Turns the page label choices into a search and carries them to and from profiles. The chosen
 * styles become one alternation pattern, handed to the search record with the areas and affixes.
 * Profiles go through a cabinet: a shared table covers the plain values, and the areas follow as a
 * count with numbered keys.
 */
#include "pageops/PageLabelSettings.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SettingsFields.h"
#include "selection/PageLabelSearchSettings.h"

namespace {

// More areas than this in a profile are not read: a damaged count must not
// make the reader walk billions of keys.
constexpr int kMaxAreas = 1000;

// Both SaveFields and LoadFields use this table, so a key is spelled once and a value added here
// is both written and read.
const auto kPageLabelFields = std::tuple{
    BoolField("FindRegularNumbers", &CPageLabelSettings::FindRegularNumbers, false),
    BoolField("FindRoman", &CPageLabelSettings::FindRoman, false),
    BoolField("FindAlpha1", &CPageLabelSettings::FindAlpha1, false),
    BoolField("FindAlpha2", &CPageLabelSettings::FindAlpha2, false),
    BoolField("FindCustom", &CPageLabelSettings::FindCustom, false),
    BoolField("FindAlphaWithBrackets", &CPageLabelSettings::FindAlphaWithBrackets, false),
    BoolField("RemoveSpaces", &CPageLabelSettings::RemoveSpaces, false),
    BoolField("AppendToExisting", &CPageLabelSettings::AppendToExisting, false),
    TextField("Suffix", &CPageLabelSettings::Suffix, u""),
    TextField("Prefix", &CPageLabelSettings::Prefix, u""),
    TextField("CustomPattern", &CPageLabelSettings::CustomPattern, u""),
};

}  // namespace

// The copy constructor runs through here too, so a new member must be added to this list or copies
// lose it. Areas needs Copy, because the MFC array has no assignment of its own.
CPageLabelSettings& CPageLabelSettings::operator=(const CPageLabelSettings& other) {
  if (this == &other) return *this;
  FindRegularNumbers = other.FindRegularNumbers;
  FindRoman = other.FindRoman;
  FindAlpha1 = other.FindAlpha1;
  FindAlpha2 = other.FindAlpha2;
  FindAlphaWithBrackets = other.FindAlphaWithBrackets;
  FindCustom = other.FindCustom;
  CustomPattern = other.CustomPattern;
  Prefix = other.Prefix;
  Suffix = other.Suffix;
  AppendToExisting = other.AppendToExisting;
  RemoveSpaces = other.RemoveSpaces;
  Areas.Copy(other.Areas);
  return *this;
}

// With FindRoman and FindRegularNumbers on, the result is the roman alternative, one "|", then the
// number alternative. The custom pattern goes in without added brackets, so a "|" inside it makes
// further alternatives.
CStringW CPageLabelSettings::JoinPattern() const {
  const struct {
    bool on;
    const char16_t* alternative;
  } parts[] = {
      {FindRoman, u"(\\([ivxIVX]+\\))"},
      {FindAlpha1, u"([A-Z][ ]?-[ ]?\\d+)"},
      {FindAlphaWithBrackets, u"([A-Z][ ]?-[ ]?\\d+[ ]?\\(\\d+\\))"},
      {FindAlpha2, u"([A-Z]&[A-Z][ ]?-[ ]?\\d+)"},
      {FindCustom, CustomPattern.GetString()},
      // A number between blanks or at an end of its area's text: a small
      // area holds the number alone.
      {FindRegularNumbers, u"((?<!\\S)\\d+(?!\\S))"},
  };
  CStringW joined;
  for (const auto& part : parts) {
    if (!part.on) continue;
    if (!joined.IsEmpty()) joined += u"|";
    joined += part.alternative;
  }
  return joined;
}

void CPageLabelSettings::ToSearchSettings(CPageLabelSearchSettings& search) const {
  search.Pattern = JoinPattern();
  search.MatchCase = false;
  search.WholeWords = false;
  search.Areas.Copy(Areas);
  search.Prefix = Prefix;
  search.Suffix = Suffix;
  search.RemoveSpaces = RemoveSpaces;
  search.AppendToExisting = AppendToExisting;
}

void CPageLabelSettings::SaveToCab(ASCab cab) const {
  SaveFields(kPageLabelFields, *this, cab);
  // Three areas give NumAreas 3 and the keys Area1 to Area3. The count is what tells the loader
  // where to stop.
  ASCabPutInt(cab, "NumAreas", static_cast<ASInt32>(Areas.GetSize()));
  for (int i = 0; i < static_cast<int>(Areas.GetSize()); ++i) {
    CStringA key;
    key.Format("Area%d", i + 1);
    CabPutRect(key, cab, Areas[i]);
  }
}

void CPageLabelSettings::LoadFromCab(ASConstCab cab) {
  LoadFields(kPageLabelFields, *this, cab);
  const int count = ASCabGetInt(cab, "NumAreas", 0);
  // Cleared first, so loading replaces the areas instead of adding to them; a missing, zero or
  // negative count leaves none.
  Areas.RemoveAll();
  for (int i = 1; i <= count && i <= kMaxAreas; ++i) {
    CStringA key;
    key.Format("Area%d", i);
    ASFixedRect rect{0, 0, 0, 0};
    // An area that cannot be read is skipped and later ones move up: with Area2 missing, Area3
    // becomes the second entry.
    if (CabGetRect(key, cab, rect)) Areas.Add(rect);
  }
}

bool CPageLabelSettings::SaveToFile(const CStringW& path) const {
  HostCab cab(ASCabNew());
  if (!cab) return false;
  SaveToCab(cab.get());
  return WriteCabToFile(path, cab.get());
}

bool CPageLabelSettings::LoadFromFile(const CStringW& path) {
  HostCab cab(ReadCabFromFile(path));
  if (!cab) return false;
  LoadFromCab(cab.get());
  return true;
}

CPageLabelSettings& GetPageLabelSettings() { return GetRemembered<CPageLabelSettings>(); }
