/*
 * Saves the settings of a text search and of a page range search to host cabinets, loads them
 * back, and runs a search pattern over a text to format it. Two field tables pair the simple
 * settings with their cabinet keys. The area sides, the attribute list and the two nested queries
 * are stored by hand beside the tables, so their saving and loading code must use the same keys.
 */
#include "document/TextQuery.h"

#include <cmath>

#include "common/CabinetAccess.h"
#include "common/RegularExpression.h"
#include "common/SettingsFields.h"

namespace {

double FixedAsDouble(ASFixed f) { return static_cast<double>(f) / 65536.0; }

// Rounds to the nearest 1/65536 and clamps at both ends: 1.5 becomes 98304, while 40000 becomes
// 0x7FFFFFFF because 40000 * 65536 does not fit. The comparisons are negated so that not-a-number,
// which fails them, leaves at the first test and does not reach the cast.
ASFixed DoubleAsFixed(double d) {
  double scaled = std::round(d * 65536.0);
  if (!(scaled < 2147483647.0)) return 0x7FFFFFFF;
  if (!(scaled > -2147483648.0)) return static_cast<ASFixed>(0x80000000u);
  return static_cast<ASFixed>(scaled);
}

// A sub-cabinet filled by the writer and stored under the key.
template <typename Writer>
bool PutSubCab(ASCab parent, const char* key, Writer write) {
  ASCab sub = ASCabNew();
  if (!sub) return false;
  write(sub);
  // The parent owns the sub-cabinet from here on, so it is not destroyed here.
  ASCabPutCab(parent, key, sub);
  return true;
}

// The area's sides are kept as doubles too, but read with this file's own
// conversion (not-a-number reads as the largest value), so they stay
// outside the table.
const auto kTextQueryFields = std::tuple{
    BoolField("StopRunningOtherQueries", &CTextQuery::StopRunningOtherQueries, false),
    BoolField("IncludePagesBeforeFirstMatch", &CTextQuery::IncludePagesBeforeFirstMatch, true),
    BoolField("CombineIntoOneDocumentBasedOnText", &CTextQuery::CombineIntoOneDocumentBasedOnText, false),
    BoolField("ExcludeSeparatorPages", &CTextQuery::ExcludeSeparatorPages, false),
    BoolField("PrevBreakPage", &CTextQuery::PrevBreakPage, false),
    BoolField("UseRegExp", &CTextQuery::UseRegExp, false),
    BoolField("AllowDuplicateSplitPages", &CTextQuery::AllowDuplicateSplitPages, false),
    BoolField("MatchCase", &CTextQuery::MatchCase, false),
    BoolField("WholeWords", &CTextQuery::WholeWords, false),
    TextField("Pattern", &CTextQuery::Pattern, u""),
    TextField("Format", &CTextQuery::Format, u""),
    TextField("Description", &CTextQuery::Description, u""),
    BoolField("UseFormat", &CTextQuery::UseFormat, false),
    BoolField("UseAreaFilter", &CTextQuery::UseAreaFilter, false),
};

// Copy names the members one by one, so a setting added here has to be added there too.
const auto kPageRangeQueryFields = std::tuple{
    BoolField("Enable", &CPageRangeQuery::Enable, false),
    BoolField("ExcludeLastPage", &CPageRangeQuery::ExcludeLastPage, false),
    IntField("Target", &CPageRangeQuery::Target, 0),
};

}  // namespace

bool CompileQueryW(CRegularExpression& regex, const CTextQuery& query) {
  return regex.CompileQueryPattern(query.Pattern, query.UseRegExp, query.MatchCase, query.WholeWords);
}

bool CTextQuery::ApplyFormat(const CStringW& text, CStringW& out) const {
  // Emptied before text is read, so the two arguments must be different strings.
  out.Empty();
  CRegularExpression regex;
  if (!CompileQueryW(regex, *this)) return false;
  if (UseFormat && !Format.IsEmpty()) {
    CStringW replaced;
    if (regex.ReplaceW(Format, text, replaced) && !replaced.IsEmpty()) {
      out = replaced;
      return true;
    }
  }
  out = text;
  return false;
}

bool CTextQuery::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  // Keys from an earlier save must not survive among the new ones.
  ASCabMakeEmpty(cab);
  SaveFields(kTextQueryFields, *this, cab);
  // A fixed value divided by 65536 is exact in a double, so each side comes back from LoadFromCab
  // unchanged.
  ASCabPutDouble(cab, "AreaLeft", FixedAsDouble(AreaLeft));
  ASCabPutDouble(cab, "AreaRight", FixedAsDouble(AreaRight));
  ASCabPutDouble(cab, "AreaTop", FixedAsDouble(AreaTop));
  ASCabPutDouble(cab, "AreaBottom", FixedAsDouble(AreaBottom));
  return true;
}

bool CTextQuery::LoadFromCab(ASConstCab cab) {
  LoadFields(kTextQueryFields, *this, cab);
  AreaLeft = DoubleAsFixed(ASCabGetDouble(cab, "AreaLeft", 0));
  AreaRight = DoubleAsFixed(ASCabGetDouble(cab, "AreaRight", 0));
  AreaTop = DoubleAsFixed(ASCabGetDouble(cab, "AreaTop", 0));
  AreaBottom = DoubleAsFixed(ASCabGetDouble(cab, "AreaBottom", 0));
  return true;
}

const char* CTextQuery::FirstDifferentSetting(const CTextQuery& other) const {
  if (const char* key = FirstDifferentField(kTextQueryFields, *this, other)) return key;
  // The sides are compared as fixed values, so a difference of 1/65536 already counts.
  if (AreaLeft != other.AreaLeft) return "AreaLeft";
  if (AreaRight != other.AreaRight) return "AreaRight";
  if (AreaTop != other.AreaTop) return "AreaTop";
  if (AreaBottom != other.AreaBottom) return "AreaBottom";
  return nullptr;
}

// Page elements need a listed attribute and ignore the patterns; page ranges need both patterns.
// Any other target, unknown values included, needs just the first one. Enable plays no part.
bool CPageRangeQuery::IsValid() const {
  if (Target == kQueryTargetPageElements) return PageAttributeArray.GetSize() > 0;
  if (Target == kQueryTargetPageRanges) return !FirstPageQuery.Pattern.IsEmpty() && !LastPageQuery.Pattern.IsEmpty();
  return !FirstPageQuery.Pattern.IsEmpty();
}

void CPageRangeQuery::Copy(const CPageRangeQuery& other) {
  if (&other == this) return;
  Enable = other.Enable;
  Target = other.Target;
  FirstPageQuery.Copy(other.FirstPageQuery);
  LastPageQuery.Copy(other.LastPageQuery);
  ExcludeLastPage = other.ExcludeLastPage;
  PageAttributeArray.Copy(other.PageAttributeArray);
}

bool CPageRangeQuery::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  ASCabMakeEmpty(cab);
  SaveFields(kPageRangeQueryFields, *this, cab);
  int count = static_cast<int>(PageAttributeArray.GetSize());
  // LoadFromCab reads as many keys as this count says: three attributes are stored under "0", "1"
  // and "2".
  ASCabPutInt(cab, "NumAttributes", count);
  if (count > 0)
    PutSubCab(cab, "PageAttributeArray", [&](ASCab sub) {
      for (int i = 0; i < count; ++i) {
        CStringA key;
        key.Format("%d", i);
        ASCabPutInt(sub, key, static_cast<ASInt32>(PageAttributeArray[i]));
      }
    });
  // Both are written even when their patterns are empty, because LoadFromCab fails if either
  // sub-cabinet is absent.
  PutSubCab(cab, "FirstPageQuery", [&](ASCab sub) { FirstPageQuery.SaveToCab(sub); });
  PutSubCab(cab, "LastPageQuery", [&](ASCab sub) { LastPageQuery.SaveToCab(sub); });
  return true;
}

bool CPageRangeQuery::LoadFromCab(ASConstCab cab) {
  PageAttributeArray.RemoveAll();
  if (!cab) return false;
  LoadFields(kPageRangeQueryFields, *this, cab);
  int count = ASCabGetInt(cab, "NumAttributes", 0);
  // The simple settings are already replaced at this point, so after a false return the object can
  // hold a mix of new and old values.
  if (count > kMaxAttributes) return false;
  if (count > 0) {
    ASConstCab attributes = ASCabGetCab(cab, "PageAttributeArray");
    if (!attributes) return false;
    for (int i = 0; i < count; ++i) {
      CStringA key;
      key.Format("%d", i);
      PageAttributeArray.Add(static_cast<DWORD>(ASCabGetInt(attributes, key, 0)));
    }
  }
  ASConstCab first = ASCabGetCab(cab, "FirstPageQuery");
  ASConstCab last = ASCabGetCab(cab, "LastPageQuery");
  if (!first || !last) return false;
  FirstPageQuery.LoadFromCab(first);
  LastPageQuery.LoadFromCab(last);
  return true;
}
