/*
 * Stores name parts and naming settings in host cabinets, reads them back, compares two parts and
 * words them for display. Two field tables drive saving and loading, and the part table also
 * drives the comparison; what a table cannot express, such as the lookup table, the search and the
 * nested children, is handled by hand next to it. Saving and loading recurse through the children,
 * and loading carries a depth that ends the recursion.
 */
#include "split/FileNaming.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/SettingsFields.h"
#include "document/Geometry.h"

namespace {

double FixedToDouble(ASFixed f) { return static_cast<double>(f) / 65536.0; }

// A count read from a cabinet, limited to what the cabinet can hold, so a
// damaged count does not run a loop of billions of empty look-ups.
int BoundedCount(ASConstCab cab, const char* key) {
  // The count key is itself an entry, so a list of 3 with its count has 4 entries and is not cut
  // short, while a count of 1000000 in that cabinet ends at 4. A negative count passes through and
  // makes the callers' loops run zero times.
  int count = ASCabGetInt(cab, key, 0);
  int entries = ASCabNumEntries(cab);
  return count < entries ? count : entries;
}

CStringA IndexKey(const char* format, int i) {
  CStringA key;
  key.Format(format, i);
  return key;
}

// A part's mode and its lookup table, its search and its children have
// forms of their own, and older files keep its custom text as narrow text
// under "CustomText".
const auto kNamePartFields = std::tuple{
    IntField("FileConstructionMode", &CFileNamePart::FileConstructionMode, 0),
    FixedField(
        "PageRectLeft", [](auto& p) -> auto& { return p.PageRect.left; }, 0),
    FixedField(
        "PageRectRight", [](auto& p) -> auto& { return p.PageRect.right; }, 0),
    FixedField(
        "PageRectTop", [](auto& p) -> auto& { return p.PageRect.top; }, 0),
    FixedField(
        "PageRectBottom", [](auto& p) -> auto& { return p.PageRect.bottom; }, 0),
    IntField("StartingNumber", &CFileNamePart::StartingNumber, 1),
    IntField("PageNumber", &CFileNamePart::PageNumber, 0),
    IntField("IncrementBy", &CFileNamePart::IncrementBy, 1),
    IntField("NumPadWithZeroes", &CFileNamePart::NumPadWithZeroes, 0),
    BoolField("AddSpaceInFront", &CFileNamePart::AddSpaceInFront, false),
    BoolField("ReplaceMissingValues", &CFileNamePart::ReplaceMissingValues, false),
    TextField("MissingValuesText", &CFileNamePart::MissingValuesText),
    BoolField(
        "SearchAndReplaceBeforeLookup", [](auto& p) -> auto& { return p.LookupTable.SearchAndReplaceBeforeLookup; },
        false),
    TextField(
        "SearchRegexBeforeLookup", [](auto& p) -> auto& { return p.LookupTable.SearchRegexBeforeLookup; }),
    TextField(
        "ReplaceRegexBeforeLookup", [](auto& p) -> auto& { return p.LookupTable.ReplaceRegexBeforeLookup; }),
    TextField("CustomTextW", &CFileNamePart::CustomTextW),
};

// Older files keep the base name and the folder as narrow texts under
// "BaseFilename" and "OutPutFolder"; those win when present.
const auto kFileNamingFields = std::tuple{
    TextField("BaseFilenameW", &CFileNamingSettings::BaseFilename),
    TextField("OutPutFolderW", &CFileNamingSettings::OutputFolder),
    IntField("FileAutoPrefix", &CFileNamingSettings::FileAutoPrefix, 0),
    BoolField("CreateFolders", &CFileNamingSettings::CreateFolders, false),
    BoolField("UseInputFolder", &CFileNamingSettings::UseInputFolder, false),
    BoolField("OverwriteExistingFiles", &CFileNamingSettings::OverwriteExistingFiles, true),
    BoolField("RemoveNonAlphaNumericChars", &CFileNamingSettings::RemoveNonAlphaNumericChars, false),
    BoolField("UseRenamingRules", &CFileNamingSettings::UseRenamingRules, false),
    BoolField("UseBookmarkTitlesToNameFiles", &CFileNamingSettings::UseBookmarkTitlesToNameFiles, true),
    IntField("PageNumber", &CFileNamingSettings::PageNumber, 0),
    IntField("TextCase", &CFileNamingSettings::TextCase, 0),
    IntField("MaxLength", &CFileNamingSettings::MaxLength, 100),
    BoolField("UseParentBookmarkTitles", &CFileNamingSettings::UseParentBookmarkTitles, false),
};

}  // namespace

// ---------------------------------------------------------------------------
// CFileNamePart

CFileNamePart::CFileNamePart() {
  SearchQuery.UseRegExp = true;
  SearchQuery.UseAreaFilter = false;
}

CFileNamePart::CFileNamePart(const CFileNamePart& other) { Copy(other); }

CFileNamePart& CFileNamePart::operator=(const CFileNamePart& other) {
  if (this != &other) Copy(other);
  return *this;
}

CFileNamePart::~CFileNamePart() = default;

// Copies the nested parts too, so the copy can be edited without touching the source. A new member
// has to be listed here as well as in kNamePartFields, or it is lost on copying or on saving.
void CFileNamePart::Copy(const CFileNamePart& other) {
  if (this == &other) return;
  FileConstructionMode = other.FileConstructionMode;
  PageRect = other.PageRect;
  StartingNumber = other.StartingNumber;
  IncrementBy = other.IncrementBy;
  NumPadWithZeroes = other.NumPadWithZeroes;
  AddSpaceInFront = other.AddSpaceInFront;
  SearchQuery.Copy(other.SearchQuery);
  CustomTextW = other.CustomTextW;
  PageNumber = other.PageNumber;
  Childs.Copy(other.Childs);
  LookupTable.Copy(other.LookupTable);
  ReplaceMissingValues = other.ReplaceMissingValues;
  MissingValuesText = other.MissingValuesText;
}

// Page numbers are stored from 0 and shown from 1, so PageNumber 0 reads "page 1".
CStringW CFileNamePart::GetDescriptionW() const {
  CStringW text;
  switch (FileConstructionMode) {
    case NamePartNumber:
      text.Format(u"Add incrementing number from %d (increment by %d)", StartingNumber, IncrementBy);
      break;
    case NamePartLetter: text = u"Add auto-incrementing letter"; break;
    case NamePartPageRange: text = u"Add page range"; break;
    case NamePartPageLabel: text = u"Add page label"; break;
    case NamePartOriginalFilename: text = u"Add original filename"; break;
    case NamePartTextFromArea:
      // The edges appear in the order left, right, top, bottom, each turned from fixed point into
      // points and then passed through PointsToHostUnits.
      text.Format(u"Add text from page %d (%3.1f,%3.1f,%3.1f,%3.1f)", PageNumber + 1,
                  PointsToHostUnits(FixedToDouble(PageRect.left)), PointsToHostUnits(FixedToDouble(PageRect.right)),
                  PointsToHostUnits(FixedToDouble(PageRect.top)), PointsToHostUnits(FixedToDouble(PageRect.bottom)));
      break;
    case NamePartTextBySearch:
      text.Format(SearchQuery.UseFormat ? u"Add text by search: %s (from page %d), use custom format"
                                        : u"Add text by search: %s (from page %d)",
                  SearchQuery.Pattern.GetString(), PageNumber + 1);
      break;
    case NamePartCustomText: text = CStringW(u"Custom Text: ") + CustomTextW; break;
    case NamePartRule:
      // A description replaces both the pattern and the page number; without one, the pattern \d+
      // with PageNumber 1 reads "Rule: \d+ (from page 2)".
      if (!SearchQuery.Description.IsEmpty()) text.Format(u"Rule: %s", SearchQuery.Description.GetString());
      else text.Format(u"Rule: %s (from page %d)", SearchQuery.Pattern.GetString(), PageNumber + 1);
      break;
    case NamePartLookup:
      text.Format(u"Replace %s using lookup table (%d entries)", SearchQuery.Pattern.GetString(),
                  static_cast<int>(LookupTable.m_Map.GetCount()));
      break;
    default: text = u"Unknown"; break;
  }
  return text;
}

// A rule shows its page here even when it has a description: with the description Invoice and
// PageNumber 1 this gives "Rule: Invoice (from page 2)", where GetDescriptionW gives "Rule:
// Invoice".
CStringW CFileNamePart::GetDescription() const {
  // Differs from GetDescriptionW in two kinds.
  if (FileConstructionMode == NamePartTextBySearch && SearchQuery.UseFormat) {
    CStringW text;
    text.Format(u"Add text by search: %s (from page %d), custom format", SearchQuery.Pattern.GetString(),
                PageNumber + 1);
    return text;
  }
  if (FileConstructionMode == NamePartRule) {
    CStringW text;
    const CStringW& shown = SearchQuery.Description.IsEmpty() ? SearchQuery.Pattern : SearchQuery.Description;
    text.Format(u"Rule: %s (from page %d)", shown.GetString(), PageNumber + 1);
    return text;
  }
  return GetDescriptionW();
}

bool CFileNamePart::SaveToCab(ASCab cab) const {
  SaveFields(kNamePartFields, *this, cab);
  CStringW table;
  LookupTable.GetText(table);
  CabPutText("LookupTableText", cab, table);
  HostCab query(ASCabNew());
  SearchQuery.SaveToCab(query.get());
  // release gives up the HostCab's ownership as the sub-cabinet goes to its parent; otherwise it
  // would be freed here while the parent still refers to it.
  ASCabPutCab(cab, "SearchQuery", query.release());
  if (Childs.GetSize() > 0) {
    HostCab childs(ASCabNew());
    SaveNamePartsToCab(Childs, childs.get());
    ASCabPutCab(cab, "Childs", childs.release());
  }
  return true;
}

bool CFileNamePart::LoadFromCab(ASConstCab cab, int depth) {
  LoadFields(kNamePartFields, *this, cab);
  // A kind beyond the last known one, say 12, is read as an incrementing number.
  if (FileConstructionMode > NamePartLookup) FileConstructionMode = NamePartNumber;
  // The presence of the key decides, not its value: a stored but empty CustomTextW stays empty and
  // the narrow text is not consulted.
  if (!ASCabKnown(cab, "CustomTextW")) CabGetText(CustomTextW, "CustomText", cab);
  if (ASCabGetCab(cab, "LookupTable")) {
    CabGetTextMap("LookupTable", cab, LookupTable.m_Map);
  } else {
    CStringW table;
    CabGetText(table, "LookupTableText", cab);
    LookupTable.SetText(table);
  }
  if (ASConstCab query = ASCabGetCab(cab, "SearchQuery")) {
    SearchQuery.LoadFromCab(query);
  } else {
    // Without a stored search, only the pattern and the regular-expression flag are reset; the
    // query's other settings keep the values they had before the load.
    SearchQuery.Pattern.Empty();
    SearchQuery.UseRegExp = true;
  }
  Childs.RemoveAll();
  if (ASConstCab childs = ASCabGetCab(cab, "Childs")) LoadNamePartsFromCab(Childs, childs, depth + 1);
  return true;
}

// Stops at the first difference. One inside a child is reported by the child's own key, such as
// "StartingNumber", without telling which child it was; "Childs" means that the numbers of
// children differ.
const char* CFileNamePart::FirstDifferentSetting(const CFileNamePart& other) const {
  if (const char* key = FirstDifferentField(kNamePartFields, *this, other)) return key;
  if (!settingsfield::SameMaps(LookupTable.m_Map, other.LookupTable.m_Map)) return "LookupTableText";
  if (const char* key = SearchQuery.FirstDifferentSetting(other.SearchQuery)) return key;
  if (Childs.GetSize() != other.Childs.GetSize()) return "Childs";
  for (INT_PTR i = 0; i < Childs.GetSize(); ++i)
    if (const char* key = Childs[i].FirstDifferentSetting(other.Childs[i])) return key;
  return nullptr;
}

bool SaveNamePartsToCab(const CFileNamePartArray& parts, ASCab cab) {
  int count = static_cast<int>(parts.GetSize());
  ASCabPutInt(cab, "NumChilds", count);
  for (int i = 0; i < count; ++i) {
    HostCab sub(ASCabNew());
    parts[i].SaveToCab(sub.get());
    ASCabPutCab(cab, IndexKey("%d", i), sub.release());
  }
  return true;
}

bool LoadNamePartsFromCab(CFileNamePartArray& parts, ASConstCab cab, int depth) {
  parts.RemoveAll();
  // Top-level parts have depth 0 and their children are read with 1, so lists are read down to
  // depth 16 and one at 17 stays empty. The answer is still true, as the cut is not treated as a
  // failure.
  if (depth > kMaxNamePartDepth) return true;
  int count = BoundedCount(cab, "NumChilds");
  for (int i = 0; i < count; ++i) {
    ASConstCab sub = ASCabGetCab(cab, IndexKey("%d", i));
    // A gap closes up: with "0" and "2" stored and a count of 3, the parts land at indexes 0 and
    // 1.
    if (!sub) continue;
    CFileNamePart part;
    part.LoadFromCab(sub, depth);
    parts.Add(part);
  }
  return true;
}

// ---------------------------------------------------------------------------
// CFileNamingSettings

CFileNamingSettings::CFileNamingSettings() { SetDefaults(); }

// The load defaults in kFileNamingFields are kept separately and can differ: FileAutoPrefix is
// AutoPrefixInputFilename here but 0, AutoPrefixNone, there. A new setting needs its value in both
// places.
void CFileNamingSettings::SetDefaults() {
  UseInputFolder = false;
  OverwriteExistingFiles = true;
  OutputFolder.Empty();
  BaseFilename = u"Doc";
  FileAutoPrefix = AutoPrefixInputFilename;
  CreateFolders = false;
  UseParentBookmarkTitles = false;
  UseBookmarkTitlesToNameFiles = true;
  PageNumber = 0;
  TextCase = 0;
  MaxLength = 100;
  RemoveNonAlphaNumericChars = false;
  UseRenamingRules = false;
  RenameRules.RemoveAll();
  NameParts.RemoveAll();
}

bool CFileNamingSettings::GetNamePart(int index, CFileNamePart& part) const {
  if (index < 0 || index >= NameParts.GetSize()) return false;
  part.Copy(NameParts[index]);
  return true;
}

// Each rule works on the result of the one before, so order counts: "a  b" with blanks turned into
// underscores and then duplicate underscores removed gives "a_b", in reverse order "a__b". A rule
// whose expression does not compile leaves the text as it is, and the next one still runs.
// UseRenamingRules is not consulted here.
bool CFileNamingSettings::ApplyRenameRules(CStringW& text) const {
  for (int i = 0; i < RenameRules.GetSize(); ++i) {
    CStringW out;
    RenameRules[i].Apply(text, out);
    text = out;
  }
  return true;
}

bool CFileNamingSettings::SaveToCab(ASCab cab) const {
  // Emptied first, so saving 1 part over an earlier 3 leaves no stale "FileSuffix1" and
  // "FileSuffix2" behind. Anything else the caller had put in the cabinet goes too.
  ASCabMakeEmpty(cab);
  SaveFields(kFileNamingFields, *this, cab);
  int parts = static_cast<int>(NameParts.GetSize());
  ASCabPutInt(cab, "NumFileSuffixes", parts);
  for (int i = 0; i < parts; ++i) {
    HostCab sub(ASCabNew());
    NameParts[i].SaveToCab(sub.get());
    ASCabPutCab(cab, IndexKey("FileSuffix%d", i), sub.release());
  }
  SaveRenameRulesToCab(RenameRules, cab);
  return true;
}

bool CFileNamingSettings::LoadFromCab(ASConstCab cab) {
  LoadFields(kFileNamingFields, *this, cab);
  // The narrow base name decides for both texts; a narrow folder without it is not read.
  if (ASCabKnown(cab, "BaseFilename")) {
    CabGetText(BaseFilename, "BaseFilename", cab);
    CabGetText(OutputFolder, "OutPutFolder", cab);
  }
  // A prefix above the last known one becomes none: 20 is read as 0.
  if (FileAutoPrefix > AutoPrefixLast) FileAutoPrefix = AutoPrefixNone;

  NameParts.RemoveAll();
  int parts = BoundedCount(cab, "NumFileSuffixes");
  // SaveToCab puts a part's search inside its "FileSuffix" cabinet, so "SearchQuery" directly
  // among the settings marks the older form. The part and the settings then share one cabinet, and
  // both read the key "PageNumber".
  if (parts < 1 && ASCabKnown(cab, "SearchQuery")) {
    // The older form kept its one part in the settings' own keys.
    CFileNamePart part;
    part.LoadFromCab(cab);
    NameParts.Add(part);
  } else {
    for (int i = 0; i < parts; ++i) {
      ASConstCab sub = ASCabGetCab(cab, IndexKey("FileSuffix%d", i));
      if (!sub) continue;
      CFileNamePart part;
      part.LoadFromCab(sub);
      NameParts.Add(part);
    }
  }
  LoadRenameRulesFromCab(RenameRules, cab);
  return true;
}

// The names are indexed by the AutoPrefix values, 0 to 16, so their order must follow the enum,
// and a new prefix needs both a name here and a new AutoPrefixLast.
CStringW GetFilenamePrefixName(int prefix) {
  static const char16_t* const names[] = {
      u"None",
      u"Input filename",
      u"Today's date",
      u"Document's title metadata",
      u"Document's author metadata",
      u"Creation date",
      u"Today's date (Day-Month-Year)",
      u"Today's date (Month-Year)",
      u"Today's date (Year)",
      u"Windows user name",
      u"Computer name",
      u"Today's date and time)",
      u"Number of pages (4 digits)",
      u"Auto-incrementing number",
      u"Bates numbers range",
      u"Bates number (first page)",
      u"Auto-incrementing number (with leading zeroes)",
  };
  if (prefix >= AutoPrefixNone && prefix <= AutoPrefixLast) return names[prefix];
  return u"Unknown filename prefix";
}

// The separator kind is the index, and the check's upper bound is a literal: a ninth name means
// raising the 7 as well.
CStringW GetSeparatorTypeName(int type) {
  static const char16_t* const names[] = {
      u"Blank page",
      u"Blank image page",
      u"Page with matching text",
      u"Page where text changes",
      u"Page where text pattern changes",
      u"Page where size changes",
      u"Page with rubber stamp",
      u"Page with keywords from list",
  };
  if (type >= 0 && type <= 7) return names[type];
  return u"Unknown Separator";
}
