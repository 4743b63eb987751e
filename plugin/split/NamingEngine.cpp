/*
 * Builds a file name from a list of name parts and, on request, renames the input file to it.
 * MakeOutputFileName calls BuildFileNameFromParts, which turns the parts into text in list order,
 * and then makes the name valid, adds folder and extension and does the renaming. A rule part
 * calls the builder again for its children. The document is opened only when a part needs it, and
 * one successful opening serves the rest of the build.
 */
#include "split/NamingEngine.h"

#include <memory>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/RegularExpression.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/PageRanges.h"
#include "mfc/CTime.h"
#include "selection/TextFinder.h"
#include "split/SplitPageFacts.h"

namespace {

// Names are cut to this many characters when they are made valid, so a
// letter part never needs more.
constexpr int kMaxLetterRepeat = 240;

CStringW IntText(int value) {
  CStringW text;
  text.Format(u"%d", value);
  return text;
}

CStringW TwoDigits(int value) {
  CStringW text;
  text.Format(u"%02d", value);
  return text;
}

// Wraps the input file when a part needs its document: the document given,
// or one opened here on first need and closed when the build ends.
class PartDocument {
 public:
  // Keeps a reference to the path, which must outlive this object. Get remembers the document it
  // opened but not a failed attempt, so the next part that needs one tries again.
  PartDocument(CAcrobatDoc* given, const CStringW& path) : m_doc(given), m_path(path) {}
  CAcrobatDoc* Get() {
    if (m_doc) return m_doc;
    auto opened = std::make_unique<CAcrobatDoc>();
    if (!opened->OpenDocument(m_path)) return nullptr;
    m_opened = std::move(opened);
    m_doc = m_opened.get();
    return m_doc;
  }
  CAcrobatDoc* Current() const { return m_doc; }
  ~PartDocument() {
    // Only a document opened here is closed; one given by the caller stays open.
    if (m_opened) m_opened->Close();
  }

 private:
  CAcrobatDoc* m_doc;
  const CStringW& m_path;
  std::unique_ptr<CAcrobatDoc> m_opened;
};

}  // namespace

NamingTime GetNamingTime() {
  NamingTime t;
  struct tm local = {};
  if (!CTime::GetCurrentTime().GetLocalTm(&local)) return t;
  // struct tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  return t;
}

// Start 10, increment 5 and counter 3 give 25; with NumPadWithZeroes 4 the format built below is
// "%04d" and the text "0025".
CStringW GetNumberPartText(const CFileNamePart& part, int counter) {
  // 32-bit arithmetic that wraps instead of overflowing.
  int value = static_cast<int>(static_cast<unsigned>(counter) * static_cast<unsigned>(part.IncrementBy) +
                               static_cast<unsigned>(part.StartingNumber));
  CStringW text;
  if (part.NumPadWithZeroes < 1) {
    text.Format(u"%d", value);
  } else {
    int digits = part.NumPadWithZeroes < 40 ? part.NumPadWithZeroes : 40;
    CStringW format;
    format.Format(u"%%0%dd", digits);
    text.Format(format, value);
  }
  if (part.AddSpaceInFront) text = CStringW(u" ") + text;
  return text;
}

// The letter repeats instead of carrying over: 0 gives A, 25 gives Z, 26 gives AA, 27 gives BB and
// 52 gives AAA. A negative counter gives an empty text, as its remainder could fall before A.
CStringW GetLetterPartText(int counter) {
  CStringW text;
  if (counter < 0) return text;
  int repeat = counter / 26 + 1;
  if (repeat > kMaxLetterRepeat) repeat = kMaxLetterRepeat;
  char16_t letter = static_cast<char16_t>(u'A' + counter % 26);
  for (int i = 0; i < repeat; ++i) text += letter;
  return text;
}

CStringW GetAreaPartText(CAcrobatDoc& document, int page, const CFileNamePart& part, int counter) {
  CStringW text;
  // When no text can be read, the counter stands in, counted from 1, so counter 0 gives "1".
  if (!GetTextInPageArea(document, page, part.PageRect, text, 1)) text = IntText(counter + 1);
  text.Trim();
  return text;
}

// Only the first hit on the page counts. The answer is true for any hit, even if its trimmed text
// is empty, so a caller that needs text must test it.
bool FindPartTextOnPage(CAcrobatDoc& document, int page, const CTextQuery& query, bool applyFormat, CStringW& text) {
  text.Empty();
  CSearchStringArray terms;
  CSearchString term;
  term.Pattern = query.Pattern;
  term.MatchCase = query.MatchCase;
  term.WholeWords = query.WholeWords;
  terms.Add(term);
  ASFixedRect area{query.AreaLeft, query.AreaTop, query.AreaRight, query.AreaBottom};
  CFindTextEntryWArray hits;
  FindTextOnPage(document, page, page, query.UseAreaFilter ? &area : nullptr, true, terms, hits);
  if (hits.GetSize() == 0) return false;
  text = hits[0].Text;
  if (applyFormat && query.UseFormat) {
    CStringW formatted;
    if (query.ApplyFormat(text, formatted)) text = formatted;
  }
  text.Trim();
  return true;
}

// Works on the name built so far, so only parts listed before the lookup are affected. In
// "INV-042-x" with the pattern \d+, the first match starts at 4 with length 3, and a table entry
// from 042 to Paid turns the name into "INV-Paid-x". Later matches stay. Without an entry the name
// is unchanged unless ReplaceMissingValues is set.
void ApplyLookupPart(const CFileNamePart& part, CStringW& name) {
  CRegularExpression regex;
  if (!regex.CompileNoCaseW(part.SearchQuery.Pattern)) return;
  CRegexpMatchWArray matches;
  if (!regex.FindAllMatchesW(name, matches) || matches.GetSize() == 0) return;
  const CRegexpMatchW& first = matches[0];
  CStringW value;
  if (!part.LookupTable.Lookup(first.Text, value)) {
    if (!part.ReplaceMissingValues) return;
    value = part.MissingValuesText;
  }
  name = name.Left(first.Start) + value + name.Mid(first.Start + first.Length);
}

// ---------------------------------------------------------------------------
// Placeholders

CStringW GetPlaceholderValue(CAcrobatDoc* document, const CGroupOfPageRanges& group, const CStringW& tag) {
  CStringW key = tag;
  key.MakeLower();
  CStringW value;
  // Without a document these tags fall through to the empty text at the end, as does an unknown
  // tag.
  if (document) {
    if (key == u"<title>") return document->GetInfoText("Title", value) ? value : CStringW();
    if (key == u"<subject>") return document->GetInfoText("Subject", value) ? value : CStringW();
    if (key == u"<author>") return document->GetInfoText("Author", value) ? value : CStringW();
    if (key == u"<pagecount>") return IntText(group.GetPageCount());
    if (key == u"<bates_start>")
      return document->GetPageBatesNumber(group.GetFirstPage(), value) ? value : CStringW(u"No Bates");
    if (key == u"<bates_end>")
      return document->GetPageBatesNumber(group.GetLastPage(), value) ? value : CStringW(u"No Bates");
  }
  if (key == u"<year>") return IntText(GetNamingTime().year);
  if (key == u"<month>") return TwoDigits(GetNamingTime().month);
  if (key == u"<day>") return TwoDigits(GetNamingTime().day);
  if (key == u"<hour>") return TwoDigits(GetNamingTime().hour);
  if (key == u"<minute>") return TwoDigits(GetNamingTime().minute);
  if (key == u"<second>") return TwoDigits(GetNamingTime().second);
  if (key == u"<user>") return GetUserNameString();
  if (key == u"<computer>") return GetComputerNameString();
  return CStringW();
}

void ExpandFileNamePlaceholders(CAcrobatDoc* document, const CGroupOfPageRanges& group, const CStringW& text,
                                CStringW& out) {
  // Copied before the checks, so that without a document the text comes out unchanged, tags
  // included.
  out = text;
  if (!document) return;
  CRegularExpression tagForm;
  if (!tagForm.CompileNoCaseW(u"<[a-z_]+>")) return;
  CStringArrayW tags;
  tagForm.FindAllW(text, tags);
  // Replace handles all occurrences at once, so a tag that appears twice finds nothing left on its
  // second turn. A tag with no value is removed from the text.
  for (int i = 0; i < tags.GetSize(); ++i) out.Replace(tags[i], GetPlaceholderValue(document, group, tags[i]));
}

// ---------------------------------------------------------------------------
// Names from parts

bool BuildFileNameFromParts(int counter, const CStringW& inputPath, const CFileNamePartArray& parts, CStringW& name,
                            CStringW& message, CAcrobatDoc* document) {
  name.Empty();
  PartDocument doc(document, inputPath);
  bool ruleMatched = false;
  for (int i = 0; i < parts.GetSize(); ++i) {
    const CFileNamePart part(parts[i]);
    CStringW text;
    switch (part.FileConstructionMode) {
      case NamePartNumber: text = GetNumberPartText(part, counter); break;
      case NamePartLetter: text = GetLetterPartText(counter); break;
      case NamePartPageLabel:
        if (CAcrobatDoc* d = doc.Get()) d->GetPageLabel(0, text);
        break;
      case NamePartTextFromArea:
        if (CAcrobatDoc* d = doc.Get()) {
          if (part.PageNumber >= 0 && part.PageNumber < d->GetPageCount())
            text = GetAreaPartText(*d, part.PageNumber, part, counter);
        }
        break;
      case NamePartTextBySearch:
        if (CAcrobatDoc* d = doc.Get()) {
          if (part.PageNumber >= 0 && part.PageNumber < d->GetPageCount())
            FindPartTextOnPage(*d, part.PageNumber, part.SearchQuery, true, text);
          text.Trim();
        }
        break;
      case NamePartCustomText: {
        CAcrobatDoc* d = doc.Current();
        // Only a text with a '<' can hold a placeholder, so other texts do not cause the document
        // to be opened. If opening fails, the whole part adds nothing.
        if (!part.CustomTextW.IsEmpty() && part.CustomTextW.Find(u'<') >= 0 && !d) {
          d = doc.Get();
          if (!d) break;
        }
        CGroupOfPageRanges all;
        AddPageRange(all.Ranges, 0, d ? d->GetPageCount() : 1, 0);
        ExpandFileNamePlaceholders(d, all, part.CustomTextW, text);
        break;
      }
      case NamePartOriginalFilename: text = GetFileNameWithoutExt(inputPath); break;
      case NamePartRule: {
        // Once a rule with StopRunningOtherQueries set has produced text, later rules at this
        // level are skipped, while other kinds of parts still run.
        if (ruleMatched) break;
        CStringW hit;
        if (CAcrobatDoc* d = doc.Get()) {
          if (part.PageNumber >= 0 && part.PageNumber < d->GetPageCount())
            FindPartTextOnPage(*d, part.PageNumber, part.SearchQuery, true, hit);
          hit.Trim();
          // The text found is only the condition; what the rule adds to the name comes from its
          // children, built from the same open document.
          if (!hit.IsEmpty() && part.Childs.GetSize() > 0)
            BuildFileNameFromParts(counter, inputPath, part.Childs, text, message, d);
          if (part.SearchQuery.StopRunningOtherQueries && !text.IsEmpty()) ruleMatched = true;
        }
        break;
      }
      // Changes name in place and leaves text empty, so the append below adds nothing.
      case NamePartLookup: ApplyLookupPart(part, name); break;
      default: break;
    }
    name += text;
  }
  return !name.IsEmpty();
}

bool MakeOutputFileName(int counter, const CStringW& inputPath, const CFileNamePartArray& parts, bool renameFolder,
                        CStringW& outputPath, CStringW& message, CAcrobatDoc* document, bool makeUnique) {
  outputPath.Empty();
  message.Empty();
  CStringW name;
  BuildFileNameFromParts(counter, inputPath, parts, name, message, document);
  CStringW folder = GetFolderPath(inputPath);
  CStringW extension = GetFileExtension(inputPath);
  // Done before the folder is added, as the separators of a full path would not be valid in a
  // name.
  MakeValidFileName(name);
  // The folder keeps its own closing separator ('/' in a Linux path), so
  // a separator is added only where the folder has none.
  char16_t last = folder.IsEmpty() ? 0 : folder[folder.GetLength() - 1];
  outputPath = folder + (last == u'/' || last == u'\\' ? u"" : kPathSeparatorText) + name + u"." + extension;
  CollapseDoubleSlashes(outputPath);
  if (makeUnique) MakeUniqueFileName(outputPath);
  // With a document passed in, only the path is computed and the file keeps its name.
  if (renameFolder && !document) {
    name.Trim();
    if (name.IsEmpty()) {
      outputPath.Empty();
      message = u"Filename is empty. Please verify settings and input document content.";
      return false;
    }
    // A rename that fails is reported, not passed off as done.
    if (!RenameFolder(inputPath, outputPath)) {
      outputPath.Empty();
      message = u"File is locked. Please verify that input document is not open by other application.";
      return false;
    }
  }
  return true;
}
