// Every settings record's cabinet form, held against files recorded from
// it: what a new record saves, what a record loaded from an empty cabinet
// saves (the readers' defaults), a filled record, the filled record with
// every stored value changed or pushed far out of range and read back (the
// readers' checks and clamps), and the older forms some records still read.
// A change to a key, a default, a kind or a reading rule shows here as a
// difference to the recorded file.
//
// After a deliberate change of a cabinet form, FOLINAR_RECORD_SETTINGS=1
// writes the files anew (tests/fixtures/settings); review their diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "document/AcrobatDoc.h"
#include "document/PageRanges.h"
#include "document/PageSelection.h"
#include "document/SecuritySettings.h"
#include "document/TextQuery.h"
#include "merge/Barcode.h"
#include "merge/CombineEntry.h"
#include "merge/DocumentUpdateRecord.h"
#include "merge/MergeByNameSettings.h"
#include "merge/MergeCommand.h"
#include "pageops/AutoRenameSettings.h"
#include "pageops/DividePagesSettings.h"
#include "pageops/DuplicatePagesSettings.h"
#include "pageops/PageLabelSettings.h"
#include "pageops/TextSearchExtractSettings.h"
#include "selection/FontFilter.h"
#include "selection/TextSearchRule.h"
#include "split/FileNaming.h"
#include "split/FileRenameRule.h"
#include "split/SplitCommand.h"
#include "split/SplitOutputSettings.h"

using testsupport::TempDir;

namespace {

// Records that keep themselves in a sub-cabinet of their parent are saved
// under this key.
constexpr const char* kSub = "Record";

// Saves a record that writes its entries straight into the given cabinet. CBarcode and CFontFilter
// take a key as well, in opposite orders, and get plain overloads, which win over the template on
// an equal match. A further overload of this kind must stand above Make, since names from this
// unnamed namespace are looked up where Make is written.
template <typename T>
void Save(const T& t, ASCab cab) {
  t.SaveToCab(cab);
}
void Save(const CBarcode& t, ASCab cab) { t.SaveToCab(kSub, cab); }
void Save(const CFontFilter& t, ASCab cab) { t.SaveToCab(cab, kSub); }

// Readers differ in what they return. One that returns nothing counts as loaded; the branch not
// taken is discarded before it is compiled for T, so both kinds fit one template. decltype only
// asks for the type and does not run the reader.
template <typename T>
bool Load(T& t, ASConstCab cab) {
  if constexpr (std::is_void_v<decltype(t.LoadFromCab(cab))>) {
    t.LoadFromCab(cab);
    return true;
  } else {
    return t.LoadFromCab(cab);
  }
}
bool Load(CBarcode& t, ASConstCab cab) { return t.LoadFromCab(kSub, cab); }
bool Load(CFontFilter& t, ASConstCab cab) { return t.LoadFromCab(cab, kSub); }

// One record kind: saves a new record or a filled one; loads a fresh
// record from a cabinet and saves it.
struct Kind {
  // Also the name of the recorded file, so it must be unique and fit for a file name: "barcode" is
  // held against barcode.txt.
  std::string name;
  std::function<void(ASCab)> saveNew, saveFilled;
  // Answers what the reader answered; the record is saved into the second cabinet either way.
  std::function<bool(ASConstCab, ASCab)> loadAndSave;
  // Older or hand-written cabinets the record reads: a name and the entries.
  std::vector<std::pair<std::string, std::string>> older;
};

// Hides the record's type behind functions, so that Describe can treat all kinds alike. Each
// function makes its own T, which must be default constructible, and nothing carries over from one
// call to the next. fill is held by copy, as the Kind outlives this call.
template <typename T>
Kind Make(const char* name, std::function<void(T&)> fill = {},
          std::vector<std::pair<std::string, std::string>> older = {}) {
  Kind k;
  k.name = name;
  k.saveNew = [](ASCab out) {
    T t;
    Save(t, out);
  };
  k.saveFilled = [fill](ASCab out) {
    T t;
    // A kind made without a fill holds an empty function, and calling that would throw; its filled
    // form then equals the new one.
    if (fill) fill(t);
    Save(t, out);
  };
  k.loadAndSave = [](ASConstCab in, ASCab out) {
    T t;
    bool ok = Load(t, in);
    // Saved even after a refused load, so the recorded text shows whatever the reader had set in
    // the record by then.
    Save(t, out);
    return ok;
  };
  k.older = std::move(older);
  return k;
}

// Whole units to 16.16 fixed point: 72 becomes 72 * 65536 = 4718592. Values must stay below 32768,
// or the shift runs past 32 bits.
ASFixedRect Rect(int l, int t, int r, int b) { return ASFixedRect{l << 16, t << 16, r << 16, b << 16}; }

// Stored values changed: each kind of value moved by a small step, or
// pushed to the far end of what a file may hold (texts get leading blanks).
enum class Change { Step, Far };

// Declared ahead because ChangeEntry and Changed call each other: a nested cabinet is changed by
// the same rules as the one around it.
ASCab Changed(ASConstCab cab, Change how);

// What ASCabEnum hands through to ChangeEntry as its untyped data: the cabinet being built and the
// change wanted.
struct ChangeState {
  ASCab out;
  Change how;
};

// Called for each entry of the source cabinet; writes the changed value under the same key into
// the new one and leaves the source alone, which Describe still needs for the other change.
ASBool ChangeEntry(ASConstCab cab, const char* key, ASCabValueType type, void* data) {
  auto* s = static_cast<ChangeState*>(data);
  const bool far = s->how == Change::Far;
  switch (type) {
    // A flag has no far end, so both changes simply turn it over.
    case kASValueBool: ASCabPutBool(s->out, key, !ASCabGetBool(cab, key, false)); break;
    // Step turns 5 into 8; Far puts 1073741824, which still fits a signed 32-bit value but lies
    // far beyond the numbers filled in below.
    case kASValueInteger: ASCabPutInt(s->out, key, far ? 1 << 30 : ASCabGetInt(cab, key, 0) + 3); break;
    // Step turns 12.5 into 13.75. Far goes below zero where the integers go high, so a reader's
    // lower limit is met here and its upper one there.
    case kASValueDouble: ASCabPutDouble(s->out, key, far ? -1e12 : ASCabGetDouble(cab, key, 0) + 1.25); break;
    case kASValueString: {
      // A null text counts as empty. "Ann" becomes "Annx1" when stepped and gets two blanks in
      // front when pushed far, which shows whether the reader trims.
      const char* text = ASCabGetString(cab, key);
      std::string changed = far ? "  " + std::string(text ? text : "") : std::string(text ? text : "") + "x1";
      CabPutHostString(s->out, key, changed.c_str());
      break;
    }
    case kASValueText: {
      CStringW text;
      CabGetText(text, key, cab);
      // Same as for narrow strings, but the stepped text ends in a letter outside ASCII and a
      // digit, so the wide form is put to use.
      CStringW changed = far ? CStringW(u"  ") + text : text + CStringW(u"\u00fc1");
      CabPutText(key, s->out, changed);
      break;
    }
    case kASValueCabinet: ASCabPutCab(s->out, key, Changed(ASCabGetCab(cab, key), s->how)); break;
    // Entries of other kinds are not copied, so the reader meets them as missing.
    default: break;
  }
  // True asks the enumeration to go on; false would end it after this entry.
  return true;
}

// Builds a new cabinet and hands it over: the caller destroys it, or puts it into another one as
// ChangeEntry does.
ASCab Changed(ASConstCab cab, Change how) {
  ChangeState s{ASCabNew(), how};
  ASCabEnum(cab, ChangeEntry, &s);
  return s.out;
}

class SettingsRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  // The settings file a cabinet makes, an entry a line: a value and a
  // closing brace join the line before them.
  std::string Text(ASConstCab cab) {
    // The counter goes up with each file, so no text is read from an earlier cabinet's file.
    std::string path = dir / ("c" + std::to_string(++files) + ".cfs");
    EXPECT_TRUE(WriteCabToFile(ToWide(path.c_str()), cab));
    std::string file = testsupport::ReadFile(path), out;
    size_t at = 0;
    // Written over three lines, an entry "Step": { then "int": 2 then } comes out as "Step": {
    // "int": 2 }, so a difference names the key with its value. "cab" is not among the joining
    // kinds, so a nested cabinet's entries keep lines of their own.
    while (at < file.size()) {
      size_t end = file.find('\n', at);
      // A last line without a line end still counts: end becomes the size, and at then lies past
      // it, which ends the loop.
      if (end == std::string::npos) end = file.size();
      std::string line = file.substr(at, end - at);
      at = end + 1;
      size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      bool joins = line[first] == '}' || line[first] == ']';
      for (const char* type : {"\"bool\":", "\"int\":", "\"double\":", "\"text\":", "\"string\":", "\"binary\":"})
        joins = joins || line.compare(first, std::strlen(type), type) == 0;
      // A joined line loses its indent, a line on its own keeps it, so nesting stays visible. The
      // very first line has nothing to join.
      if (joins && !out.empty()) out += " " + line.substr(first);
      else out += (out.empty() ? "" : "\n") + line;
    }
    return out;
  }
  // Puts hand-written entries through a file and ReadCabFromFile, so older forms arrive as they
  // would from disk. The caller destroys the result. If the text cannot be read, the test fails
  // but goes on with an empty cabinet rather than a null one.
  ASCab FromEntries(const std::string& entries) {
    std::string path = dir / ("h" + std::to_string(++files) + ".cfs");
    testsupport::WriteFile(path, "{\"FolinarCabinet\": 1, \"entries\": {" + entries + "}}");
    ASCab cab = ReadCabFromFile(ToWide(path.c_str()));
    EXPECT_NE(cab, nullptr) << entries;
    return cab ? cab : ASCabNew();
  }

  // Everything recorded of one record kind.
  std::string Describe(const Kind& kind) {
    std::string out;
    // Writes one titled part and destroys the cabinet it is given, so nothing may use that cabinet
    // afterwards.
    auto section = [&](const std::string& title, ASCab cab) {
      out += "== " + title + "\n" + Text(cab) + "\n";
      ASCabDestroy(cab);
    };
    // Reads a fresh record from the cabinet and writes what it saves. The source stays with the
    // caller; only the cabinet made here goes to section.
    auto loaded = [&](const std::string& title, ASConstCab in) {
      ASCab cab = ASCabNew();
      bool ok = kind.loadAndSave(in, cab);
      section(title + ", loaded: " + (ok ? "yes" : "no"), cab);
    };
    ASCab cab = ASCabNew();
    kind.saveNew(cab);
    section("new", cab);

    ASCab empty = ASCabNew();
    // Where this part differs from the one for a new record, the reader's default is not the
    // constructor's.
    loaded("empty cabinet", empty);
    ASCabDestroy(empty);

    ASCab filled = ASCabNew();
    kind.saveFilled(filled);
    // Written out by hand because section would destroy the cabinet, and the loads and both
    // changes below still read it.
    out += "== filled\n" + Text(filled) + "\n";
    loaded("filled", filled);
    for (Change how : {Change::Step, Change::Far}) {
      // Both changes start from the untouched filled cabinet, not from each other's result.
      ASCab changed = Changed(filled, how);
      std::string title = how == Change::Step ? "every value stepped" : "every value far out";
      loaded(title, changed);
      // Saved again and read back once more: a second round changes nothing
      // further, or shows here what it does change.
      ASCab once = ASCabNew();
      // The answer is dropped here, as the load of the same cabinet just above has recorded it.
      kind.loadAndSave(changed, once);
      loaded(title + ", second round", once);
      ASCabDestroy(once);
      ASCabDestroy(changed);
    }
    ASCabDestroy(filled);

    // Older forms come last and in their listed order, so adding one at the end leaves the earlier
    // recorded text as it is.
    for (const auto& [name, entries] : kind.older) {
      ASCab older = FromEntries(entries);
      loaded("older form: " + name, older);
      ASCabDestroy(older);
    }
    return out;
  }

  TempDir dir;
  // Shared by Text and FromEntries to number the files they write; it only goes up within a test.
  int files = 0;
};

// --- Filled records: every stored field away from its default, and lists
// with more than one item, nested where the record nests them.

void FillQuery(CTextQuery& q, int n) {
  // n tells two queries in one record apart: 0 gives the page pattern, 1 the invoice pattern. If a
  // record swapped them, the file would show it.
  q.Pattern = n ? u"INV-(\\d+)" : u"Page \u2116 \\d+";
  q.Format = u"\\1";
  q.Description = u"Invoice";
  q.UseRegExp = q.UseFormat = q.MatchCase = q.WholeWords = true;
  q.IncludePagesBeforeFirstMatch = false;
  q.StopRunningOtherQueries = q.ExcludeSeparatorPages = q.PrevBreakPage = true;
  q.CombineIntoOneDocumentBasedOnText = q.AllowDuplicateSplitPages = true;
  q.UseAreaFilter = true;
  q.AreaLeft = 72 << 16;
  q.AreaRight = 300 << 16;
  q.AreaTop = 700 << 16;
  // 650.5 in 16.16 fixed point, 42598400 + 32768 = 42631168; the half shows whether the fraction
  // survives saving and reading.
  q.AreaBottom = (650 << 16) + 0x8000;
}

void FillRangeQuery(CPageRangeQuery& q) {
  q.Enable = q.ExcludeLastPage = true;
  q.Target = kQueryTargetPageRanges;
  q.PageAttributeArray.Add(3);
  // With the top bit set this is 2147483649 unsigned but negative as a signed 32-bit value, so a
  // mix-up of the two on the way shows.
  q.PageAttributeArray.Add(0x80000001u);
  FillQuery(q.FirstPageQuery, 0);
  FillQuery(q.LastPageQuery, 1);
}

// Only the start page depends on n: 2 for the first range, 3 for the second.
void FillRange(CRangeOfPages& r, int n) {
  r.StartPage = 2 + n;
  r.NumPages = 5;
  r.Options = 0x15;
  r.Watermark = u"DRAFT";
  r.SubTitle = u"Part";
  r.FirstPage = 1;
  r.LastPage = 9;
  r.NumActualPages = 4;
  r.Step = 2;
  r.TransparencyLevel = 20;
  r.WatermarkFontSize = 12;
  r.WatermarkBehindText = false;
  r.PadToEvenNumberOfPages = true;
  FillRangeQuery(r.Query);
}

void FillGroup(CGroupOfPageRanges& g) {
  g.FilenameW = u"out \u00e4.pdf";
  g.TitleW = u"Title \u2713";
  CRangeOfPages r;
  FillRange(r, 0);
  g.Ranges.Add(r);
  // The same variable is filled again. Plain fields are set anew, but FillRangeQuery adds to the
  // page attributes already there, so the first range has two of them and the second four. The
  // recorded files rest on this.
  FillRange(r, 1);
  g.Ranges.Add(r);
  g.Properties.SetAt("Author", "Ann");
  g.Properties.SetAt("Subject", "Sums");
}

// The same fields are filled whatever the mode, so the cabinet form also shows what becomes of
// those a mode may not use.
void FillPart(CFileNamePart& p, int mode) {
  p.FileConstructionMode = mode;
  p.PageRect = Rect(72, 700, 300, 650);
  p.StartingNumber = 7;
  p.PageNumber = 2;
  p.IncrementBy = 3;
  p.NumPadWithZeroes = 4;
  p.AddSpaceInFront = p.ReplaceMissingValues = true;
  p.MissingValuesText = u"none";
  p.CustomTextW = u"Rechnung \u00e4 'q'";
  p.LookupTable.SetText(u"1,one\n2,two\n");
  p.LookupTable.SearchAndReplaceBeforeLookup = true;
  p.LookupTable.SearchRegexBeforeLookup = u"-";
  p.LookupTable.ReplaceRegexBeforeLookup = u"_";
  FillQuery(p.SearchQuery, 1);
}

// One rule with a regular expression and one without, so both states of the flag are in the list.
// All four fields are set again for the second, since it reuses the first one's variable.
void FillRenameRules(CFileRenameRuleArray& rules) {
  CFileRenameRule rule;
  rule.SearchW = u"\\s+";
  rule.ReplaceW = u"_";
  rule.UseRegex = true;
  rule.RuleIndex = 1;
  rules.Add(rule);
  rule.SearchW = u"\u00e4";
  rule.ReplaceW = u"ae";
  rule.UseRegex = false;
  rule.RuleIndex = 2;
  rules.Add(rule);
}

void FillNaming(CFileNamingSettings& s) {
  s.UseInputFolder = s.CreateFolders = s.UseParentBookmarkTitles = true;
  s.OverwriteExistingFiles = s.UseBookmarkTitlesToNameFiles = false;
  s.OutputFolder = u"/out/\u00e4";
  s.BaseFilename = u"Part";
  s.FileAutoPrefix = 3;
  s.PageNumber = 2;
  s.TextCase = 1;
  s.MaxLength = 60;
  s.RemoveNonAlphaNumericChars = s.UseRenamingRules = true;
  FillRenameRules(s.RenameRules);
  CFileNamePart part;
  FillPart(part, NamePartRule);
  CFileNamePart child;
  FillPart(child, NamePartCustomText);
  part.Childs.Add(child);
  s.NameParts.Add(part);
  FillPart(part, NamePartNumber);
  // The variable still holds the child given to the first part; without this the second part would
  // be saved with it too.
  part.Childs.RemoveAll();
  s.NameParts.Add(part);
}

void FillSecurity(CSecuritySettings& s) {
  s.m_encryptionMethod = 3;
  s.m_passwordProtect = s.m_useDataSourceForOpenPassword = s.m_useDataSourceForPermissionsPassword = true;
  // The blank at the end belongs to the password, so a reader that trims there would show.
  s.m_password = u"open me ";
  s.m_permPassword = u"owner";
  s.m_passwordField = u"PwdField";
  s.m_permPasswordField = u"OwnerField";
  s.m_canCopy = s.m_canEdit = s.m_canEditNotes = s.m_canPrint = false;
  s.m_canFillForms = s.m_canAssemble = s.m_canCreateTemplates = s.m_hiResPrinting = false;
  s.m_canExtractPages = false;
  // Set although each single permission above is off, so the file shows whether one overrides the
  // other in saving or reading.
  s.m_allowAll = true;
  s.m_fileMapping.SetAt("a.pdf", "pa");
  s.m_fileMapping.SetAt("b.pdf", "pb");
  s.m_useFileMapping = s.m_searchForPassword = s.m_extractPasswordFromPage = true;
  s.m_searchRegex = "PW: (\\w+)";
  s.m_searchRegexFormat = "\\1";
  s.m_firstPageToSearch = 2;
  s.m_lastPageToSearch = 5;
  s.m_extractionArea = Rect(10, 700, 200, 650);
}

void FillFontFilter(CFontFilter& f) {
  f.MatchFontName = f.MatchFontSize = true;
  f.FontSize = 12.5;
  f.FontSizeTolerance = 1.0;
  f.FontName = "Helvetica";
}

void FillPageSelection(CPageSelection& p) {
  p.FirstPage = 2;
  p.LastPage = 7;
  p.PageSelection = 2;
  p.PageSubset = 1;
  p.FirstPageExpression = u"first";
  p.LastPageExpression = u"last-1";
}

// n picks the searched text, the profile path and the user data, 5 or 6, so that two rules in one
// list stay distinct.
void FillRule(CTextSearchRule& r, int n) {
  r.ExecuteCode = r.MatchCase = r.WholeWords = r.CountLineEnds = true;
  r.UseRegExp = false;
  FillPageSelection(r.PageRange);
  r.RegExp = n ? u"ACME" : u"Globex \u00e4";
  r.Format = u"\\0";
  // Holds what a file form must escape, a line end, quotes and a vertical tab, and also text that
  // already looks like XML entities, which must come back letter for letter.
  r.ActionCode = u"a = 1;\nb = \"<&amp;>\";\vc = '&#10;';";
  r.UserData = 5 + n;
  r.Description = n ? u"/profiles/acme.apr" : u"/profiles/globex.apr";
  FillFontFilter(r.FontFilter);
  r.Area = Rect(1, 2, 3, 4);
  r.UseArea = r.CopyFile = r.StopSearchOnMatch = true;
  r.CopyFolder = u"/copies";
  r.Suffix = u"-s";
  r.Prefix = u"p-";
  // On the second fill of the same variable the cabinet is there already, and its two entries are
  // overwritten with the same values.
  if (!r.CustomFields) r.CustomFields = ASCabNew();
  ASCabPutInt(r.CustomFields, "Count", 2);
  CabPutText("Name", r.CustomFields, u"Field \u00e4");
}

void FillOutput(CSplitOutputSettings& o) {
  o.Linearize = o.RemovePageLabels = o.TransferBookmarks = o.UpdateLinks = true;
  o.CreateHTMLIndex = o.CreateCoverPage = o.PreserveFileVersion = true;
  o.HTMLIndexNaming = 2;
  o.OpenOutputDocumentsInViewer = true;
  o.EqualPagesNumber = 4;
  o.StartBookmarkLevel = 2;
  o.EndBookmarkLevel = 3;
  o.SeparatorType = 2;
  FillQuery(o.SeparatorQuery, 0);
  FillQuery(o.TextChangeQuery, 1);
  o.BlankImageThreshold = 12;
  o.MaxAllowedFileSize = 1234567;
  o.ExtractNPagesPerDocument = true;
  o.MaxPagesPerDocument = 7;
  o.PadToEvenNumberOfPages = o.DeletFirstPage = o.DeleteLastPage = true;
  o.DeleteNonLocalBookmarks = false;
  o.JavaScriptCode = "app.alert(1);";
  o.ExecuteCode = true;
  o.PreprocessingScript = u"echo %1";
  o.ApplyPreprocessingScript = o.UseDocumentSpecificSettings = true;
  CTextSearchRule rule;
  FillRule(rule, 0);
  o.DocumentSpecificRules.Add(rule);
  FillRule(rule, 1);
  o.DocumentSpecificRules.Add(rule);
  o.AllowDuplicateSplitPages = true;
  o.WSHCode = "WScript.Echo 1";
  o.WSHLanguage = "JScript";
  o.ExecuteWHS = o.InsertCoverDocument = o.AppendDocument = o.ExcludePages = true;
  o.CoverDocumentPath = "/cover.pdf";
  o.AppendDocumentPath = "/append.pdf";
  FillGroup(o.ExcludePageRanges);
}

void FillBarcode(CBarcode& b) {
  b.BarcodeText = "ABC-123";
  b.Location = Rect(20, 100, 200, 30);
  b.Type = CBarcode::Code128;
}

void FillEntry(CCombineEntry& e, int n) {
  e.InputDocument = n ? u"/in/b.pdf" : u"/in/\u00e4.pdf";
  e.StartPage = 1;
  e.LastPage = 5;
  e.StartPageExpression = u"2";
  e.LastPageExpression = u"last";
  e.NthPageFilter = 2;
  e.NumPagesPerInsert = 3;
  e.BookmarkTitle = u"Chapter";
  // These words appear in the recorded text only if the record saves this field.
  e.SecondText = u"not stored";
  e.UseFileExtensionInBookmarkName = false;
  e.ReversePageOrder = true;
  e.PageSubset = 2;
  e.TransferBookmarks = false;
  e.BookmarksCopyToLevel = 2;
  e.UseLastBookmarkParent = true;
  e.Indent = 1;
  e.InsertCoverPage = true;
  e.CoverPageText = u"Cover";
  e.AddBarcode = true;
  FillBarcode(e.Barcode);
  e.SortFilesInFolder = false;
  e.SortOrder = 1;
  e.IncludeSubfolders = true;
  e.HierarchicalFolderBookmarks = e.PointFolderBookmarkToFirstFile = false;
  e.UsePDFOnly = true;
  e.CurrentPage = 3;
  e.TotalPages = 9;
  e.StopPage = 8;
  e.Failed = true;
  e.Cycles = 4;
}

void FillProperties(CDocumentProperties& p) {
  p.m_title = u"Title \u00e4";
  p.m_author = u"Ann";
  p.m_subject = u"Sums";
  p.m_keywords = u"a, b";
}

// The kinds are independent of one another, each with a file of its own, so their order is free. A
// new record needs a line here and a recorded file.
std::vector<Kind> Kinds() {
  return {
      Make<CPageSelection>("page-selection", FillPageSelection),
      Make<CDocumentProperties>("document-properties", FillProperties),
      Make<CBarcode>("barcode", FillBarcode),
      Make<CCombineEntry>("merge-input", [](CCombineEntry& e) { FillEntry(e, 0); }),
      Make<CDocumentUpdateInstruction>("document-update-instruction",
                                       [](CDocumentUpdateInstruction& i) {
                                         i.Operation = 2;
                                         i.DestDocID = u"d1";
                                         i.DestDocPath = u"/d.pdf";
                                         i.DestStartPage = u"3";
                                         i.DestPageCount = 4;
                                         i.SourceDocID = u"s1";
                                         i.SourceDocPath = u"/s.pdf";
                                         i.SourceStartPage = u"1";
                                         i.SourcePageCount = 2;
                                       }),
      Make<CMergeByNameSettings>("merge-by-name",
                                 [](CMergeByNameSettings& s) {
                                   FillSecurity(s.SecuritySettings);
                                   FillNaming(s.FilenameSettings);
                                   s.UseRegexToCompareFilename = true;
                                   s.RegexToCompareFilenames = u"^(\\d+)";
                                   s.InputFolders.Add(u"/a");
                                   s.InputFolders.Add(u"/b \u00e4");
                                   s.LimitOutputFilenameToMinMatch = false;
                                   s.PDFOnly = s.AddBookmarks = s.CreatePortfolio = true;
                                   s.CreateReportFile = s.CreateCoverPage = false;
                                   s.MinMaxLength = 6;
                                   s.TransferBookmarks = s.ProcessSubfolders = true;
                                   s.DestinationFolder = u"/done";
                                   s.PostProcessing = 2;
                                   s.AllowedFileExtensions.SetAt(u"pdf", u"1");
                                   s.AllowedFileExtensions.SetAt(u"doc", u"1");
                                 }),
      Make<MergeCommand>("merge-job",
                         [](MergeCommand& m) {
                           m.Output.RunScript = true;
                           m.Output.JavaScript = u"this.x = 1;";
                           m.Pages.NumPagesToInterleave = 3;
                           m.Pages.Mode = MergeMode::Interleave;
                           m.Afterwards.Action = AfterwardsAction::Move;
                           m.Afterwards.DestFolder = u"/done";
                           m.Report.ReportFile = u"/r.html";
                           m.Output.OverwriteExistingFiles = m.Output.CreateDocumentIndexFile = m.Pages.PadToEvenPages =
                               true;
                           m.Afterwards.DeleteConvertedPDF = m.Pages.DuplicatePages = m.Output.OpenInViewer = false;
                           m.Output.SaveToFile = true;
                           m.Output.OutputFilePath = u"/out.pdf";
                           m.Bookmarks.BookmarksFitType = 2;
                           m.Output.RepeatPages = 2;
                           m.Output.CarbonCopy = true;
                           m.Bookmarks.BookmarkEachFile = m.Pages.RenameFormFields = false;
                           m.Pages.FlattenForms = true;
                           m.Bookmarks.PageMode = 1;
                           m.Contents.CreateTOC = true;
                           m.Contents.TOCInsertAt = 1;
                           m.Contents.TOCCoverPageFile = u"/toc.pdf";
                           m.Contents.TOCCSS = u"p{}";
                           m.Contents.TOCHeader = u"H";
                           m.Contents.TOCFooter = u"F";
                           m.Contents.TOCBookmark = u"Inhalt";
                           m.Contents.TOCProfile = u"toc.profile";
                           CCombineEntry e;
                           FillEntry(e, 0);
                           m.Inputs.Add(e);
                           FillEntry(e, 1);
                           m.Inputs.Add(e);
                           FillProperties(m.Output.Properties);
                           FillSecurity(m.Output.Security);
                         }),
      Make<CAutoRenameSettings>(
          "auto-rename",
          [](CAutoRenameSettings& s) {
            s.MoveOnSuccess = s.OverwriteExisting = s.UseReplaceRules = s.ExecuteScript = true;
            s.OutputFolder = u"/renamed \u00e4";
            s.TextCase = 2;
            s.MaxFilename = 80;
            s.Script = u"echo";
            FillRenameRules(s.RenameRules);
            CFileNamePart part;
            FillPart(part, NamePartCustomText);
            s.NameParts.Add(part);
            FillPart(part, NamePartNumber);
            s.NameParts.Add(part);
          },
          {{"narrow output folder", R"("OutputFolder": {"string": "/old"}, "OutputFolderW": {"text": "/new"},
              "NamePart0": {"cab": {"FileConstructionMode": {"int": 2}}})"}}),
      Make<CDividePagesSettings>("divide-pages",
                                 [](CDividePagesSettings& s) {
                                   s.RemovePageLabels = s.SkipPagesOfDifferentSize = s.CopyCropMargins = true;
                                   s.StartPage = 2;
                                   s.EndPage = 6;
                                   s.InputPageRotation = 90;
                                   s.PageSelection = 2;
                                   s.InputPageSize = Rect(0, 792, 612, 0);
                                   s.PageDivisionMode = 1;
                                   s.NumAutoOutputPage = 1;
                                   s.OrientationSubSet = 2;
                                   // The two halves of the 612 by 792 page above, cut at 306.
                                   s.OutputPages.Add(Rect(0, 792, 306, 0));
                                   s.OutputPages.Add(Rect(306, 792, 612, 0));
                                 },
                                 {{"an area missing", R"("NumOutputPages": {"int": 3},
              "InputPageSize0": {"cab": {"Left": {"double": 1}, "Top": {"double": 2}}},
              "InputPageSize2": {"cab": {"Right": {"double": 5}}})"}}),
      Make<CDuplicatePagesSettings>("duplicate-pages",
                                    [](CDuplicatePagesSettings& s) {
                                      s.Metric = 1;
                                      s.Mode = 1;
                                      s.ConfigMode = 2;
                                      // Turned from whatever a new record holds, so the filled
                                      // value differs from the default even after the default
                                      // changes.
                                      s.IgnoreCase = !s.IgnoreCase;
                                      s.IgnorePagesWithoutText = !s.IgnorePagesWithoutText;
                                      s.IgnoreNonAlphanumeric = s.IgnoreNonAlphanumeric ? 0 : 1;
                                      s.IgnorePunct = !s.IgnorePunct;
                                      s.MaxChars = 77;
                                      s.MaxWords = 11;
                                      // A step takes these to 1.67 and 2.0, the far change to
                                      // -1e12, so the reader meets values on both sides of 0 to 1.
                                      s.MinSimilarity = 0.42;
                                      s.ImageSimilarity = 0.75;
                                      s.SaveReport = s.SeparateReportFiles = true;
                                      s.ReportFile = u"/dups.html";
                                    }),
      Make<CPageLabelSettings>("page-labels",
                               [](CPageLabelSettings& s) {
                                 s.FindRegularNumbers = false;
                                 s.FindRoman = s.FindAlpha1 = s.FindAlpha2 = s.FindCustom = true;
                                 s.FindAlphaWithBrackets = s.RemoveSpaces = s.AppendToExisting = true;
                                 s.Suffix = "]";
                                 s.Prefix = "[";
                                 s.CustomPattern = "P-\\d+";
                                 s.Areas.Add(Rect(0, 50, 100, 0));
                                 s.Areas.Add(Rect(500, 50, 612, 0));
                               }),
      Make<CTextSearchExtractSettings>("text-search-extract",
                                       [](CTextSearchExtractSettings& s) {
                                         s.OutputFolder = u"/x";
                                         s.Prefix = u"pre";
                                         s.Suffix = u"suf";
                                         s.SearchList = u"one\ntwo";
                                         s.StubMessage = u"gone";
                                         s.UseRegex = s.MatchCase = s.WholeWords = s.ReplaceWithStub = true;
                                         s.DeleteExtractedPages = s.HighlightWords = true;
                                         s.OverwriteExistingFiles = s.AllowDuplicates = true;
                                         s.ExtractDuplicates = true;
                                         s.IgnoreLineBreaks = false;
                                       }),
      Make<CFontFilter>("font-filter", FillFontFilter),
      Make<CRangeOfPages>("page-range", [](CRangeOfPages& r) { FillRange(r, 0); }),
      Make<CGroupOfPageRanges>(
          "output-document", FillGroup,
          {{"narrow name and title", R"("Filename": {"string": "old.pdf"}, "Title": {"string": "Old"},
              "FilenameW": {"text": "new.pdf"}, "NumRanges": {"int": 0})"}}),
      Make<CTextQuery>("text-query", [](CTextQuery& q) { FillQuery(q, 0); }),
      Make<CPageRangeQuery>("page-range-query", FillRangeQuery),
      Make<CTextSearchRule>("text-search-rule", [](CTextSearchRule& r) { FillRule(r, 0); }),
      Make<CFileNamePart>("file-name-part",
                          [](CFileNamePart& p) {
                            FillPart(p, NamePartRule);
                            CFileNamePart child;
                            FillPart(child, NamePartLookup);
                            p.Childs.Add(child);
                          },
                          {{"narrow custom text and lookup table", R"("CustomText": {"string": "old"},
              "LookupTable": {"cab": {"NumItems": {"int": 2}, "0": {"text": "k"}, "1": {"text": "v"}}},
              "LookupTableText": {"text": "a,b"}, "FileConstructionMode": {"int": 12})"}}),
      Make<CFileNamingSettings>(
          "file-naming", FillNaming,
          {{"narrow names", R"("BaseFilename": {"string": "Old"}, "OutPutFolder": {"string": "/old"},
              "BaseFilenameW": {"text": "New"}, "FileAutoPrefix": {"int": 17})"},
           {"one part in the settings' own keys", R"("SearchQuery": {"cab": {"Pattern": {"text": "X"}}},
              "FileConstructionMode": {"int": 3}, "CustomTextW": {"text": "own"}, "NumFileSuffixes": {"int": 0})"}}),
      Make<CFileRenameRule>("file-rename-rule",
                            [](CFileRenameRule& r) {
                              CFileRenameRuleArray rules;
                              FillRenameRules(rules);
                              // The first of the two rules, the one with the regular expression.
                              r = rules[0];
                            },
                            {{"narrow search and replace", R"("Search": {"string": "a"}, "Replace": {"string": "b"},
              "SearchW": {"text": "c"}, "ReplaceW": {"text": "d"})"}}),
      Make<CSecuritySettings>("security", FillSecurity, {{"blanks before passwords", R"("Password": {"text": "  open "},
              "PermPassword": {"text": "\t owner"})"}}),
      Make<CSplitCommand>("split-command",
                          [](CSplitCommand& c) {
                            c.SplitMode = SplitModePageRanges;
                            FillOutput(c.OutputSettings);
                            FillSecurity(c.SecuritySettings);
                            FillNaming(c.FilenameSettings);
                            CGroupOfPageRanges g;
                            FillGroup(g);
                            c.OutputDocuments.Add(g);
                            // The second document differs from the first in its file name only.
                            g.FilenameW = u"second.pdf";
                            c.OutputDocuments.Add(g);
                          }),
      Make<CSplitOutputSettings>("split-output", FillOutput),
  };
}

TEST_F(SettingsRecordsTest, CabinetFormsMatchTheRecordedFiles) {
  const std::string folder = std::string(FOLINAR_FIXTURE_DIR) + "/settings/";
  const char* record = std::getenv("FOLINAR_RECORD_SETTINGS");
  for (const Kind& kind : Kinds()) {
    std::string got = Describe(kind);
    std::string path = folder + kind.name + ".txt";
    // Only the first character counts: 1 records, while an unset, empty or 0 value compares. A
    // recording run checks nothing, as it goes on to the next kind before the comparison.
    if (record && *record == '1') {
      testsupport::WriteFile(path, got);
      continue;
    }
    // A missing file ends the whole test here, whereas a difference below is only noted and the
    // remaining kinds are still compared.
    ASSERT_TRUE(testsupport::FileExists(path)) << path;
    std::string want = testsupport::ReadFile(path);
    if (got != want) {
      // The section and the line where they first differ.
      size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      // The line around the first difference. With lines ab, cd against ab, cx the difference is
      // at 4; the search back from 3 finds the line end at 2, so the line starts at 3. Searching
      // from at - 1 keeps a difference on a line end with the line before it.
      auto lineAt = [at](const std::string& text) {
        size_t start = text.rfind('\n', at ? at - 1 : 0);
        start = start == std::string::npos ? 0 : start + 1;
        return text.substr(start, text.find('\n', start) - start);
      };
      // The last heading that starts at or before the difference, taken from the recorded text.
      size_t section = want.rfind("== ", at);
      section = section == std::string::npos ? 0 : section;
      ADD_FAILURE() << kind.name << " differs from " << path << " in section\n"
                    << want.substr(section, want.find('\n', section) - section) << "\nrecorded: " << lineAt(want)
                    << "\nnow:      " << lineAt(got);
    }
  }
}

}  // namespace
