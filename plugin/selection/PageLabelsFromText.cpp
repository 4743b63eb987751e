#include "selection/PageLabelsFromText.h"

#include <string>
#include <vector>

#include "common/ActivityLog.h"
#include "common/RegularExpression.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/ScopedMonitor.h"
#include "document/TextConversion.h"
#include "selection/PageLabelSearchSettings.h"
#include "selection/WordFinderHolder.h"

namespace {

// A page's label as the ranges of the document give it before the run:
// the style, prefix and number of a range that starts on the page and
// reads as it did. Pages outside every range read as their 1-based
// numbers.
struct LabelBefore {
  ASAtom style = ASAtomNull;
  std::string prefix;
  int start = 1;
};

std::vector<LabelBefore> ReadLabelsBefore(PDDoc pd, int count) {
  std::vector<LabelBefore> before(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    LabelBefore& b = before[static_cast<size_t>(i)];
    ASInt32 first = i;
    PDPageLabel label = PDDocGetPageLabel(pd, i, &first, nullptr);
    if (CosObjGetType(label) == CosNull) {
      b.style = ASAtomFromString("D");
      b.start = i + 1;
      continue;
    }
    b.style = PDPageLabelGetStyle(label);
    ASInt32 length = 0;
    if (const char* bytes = PDPageLabelGetPrefix(label, &length); bytes && length > 0)
      b.prefix.assign(bytes, static_cast<size_t>(length));
    b.start = PDPageLabelGetStart(label) + (i - first);
  }
  return before;
}

// Logs a pattern that does not compile.
bool CompileLabelPattern(CRegularExpression& regex, const CPageLabelSearchSettings& settings) {
  if (regex.CompileSearchTextW(settings.Pattern, true, settings.MatchCase, settings.WholeWords)) return true;
  LogLine(CStringW(u"Page labels: the pattern \"") + settings.Pattern + u"\" does not compile: " +
          regex.GetErrorText());
  return false;
}

// What one run of the search works with.
struct LabelRun {
  CAcrobatDoc& doc;
  const CPageLabelSearchSettings& settings;
  CRegularExpression& regex;
  PDWordFinder words;
  ScopedMonitor& monitor;
  CancelProc cancel;
  void* cancelData;
};

// What the search found on one page.
struct PageMatch {
  bool read = false;  // the page's text was read
  CStringW text;
  CStringW found;  // the first match, trimmed
};

// False (and logged) when the pattern fails on the page's text.
bool FindOnPage(LabelRun& run, CAcrobatPage& page, int i, PageMatch& match) {
  match.read = run.doc.GetPage(page, i) && page.GetTextInRects(run.words, run.settings.Areas,
                                                               run.settings.Areas.GetSize() > 0, match.text, true, 0.5);
  CStringArrayW matches;
  if (match.read) run.regex.FindAllW(match.text, matches);
  if (match.read && run.regex.GetLastExecError() != 0) {
    LogLine(run.regex.ExecFailureOnPage(u"Page labels stopped", run.settings.Pattern, int(i + 1)));
    return false;
  }
  match.found = matches.GetSize() > 0 ? matches[0] : CStringW();
  match.found.Trim();
  return true;
}

bool LabelPage(LabelRun& run, int i, const CStringW& found, const std::vector<CStringW>& existing) {
  CStringW label = run.settings.Prefix + found + run.settings.Suffix;
  if (run.settings.RemoveSpaces) label.Remove(u' ');
  if (run.settings.AppendToExisting) label = existing[static_cast<size_t>(i)] + label;
  return SetPageLabelPrefix(run.doc, i, label, false);
}

void NoteMissing(CStringArrayW& missing, int i, const PageMatch& match) {
  CStringW line;
  line.Format(u"%d", i + 1);
  CStringW trimmed = match.text;
  trimmed.Trim();
  if (match.read && trimmed.IsEmpty()) line += u" (search area is blank)";
  missing.Add(line);
}

void RestoreLabelBefore(CAcrobatDoc& doc, int i, const LabelBefore& b) {
  PDDocSetPageLabel(doc.GetPDDoc(), i,
                    PDPageLabelNew(doc.GetPDDoc(), b.style, b.prefix.empty() ? nullptr : b.prefix.data(),
                                   static_cast<ASInt32>(b.prefix.size()), b.start));
}

// Labels each page from the text found on it; false when the pattern
// failed on a page. A cancel is raised as a host error.
bool LabelPages(LabelRun& run, int count, CStringArrayW& missing, int& labelled) {
  // A page without a found label keeps its own: the range of a labelled
  // page before it would otherwise carry on over it.
  const std::vector<LabelBefore> before = ReadLabelsBefore(run.doc.GetPDDoc(), count);
  bool previousLabelled = false;
  std::vector<CStringW> existing;
  if (run.settings.AppendToExisting) {
    existing.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) run.doc.GetPageLabel(i, existing[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < count; ++i) {
    run.monitor.SetValue(i + 1);
    if (run.cancel && run.cancel(run.cancelData)) ASRaise(UserCancelError());
    CAcrobatPage page;
    PageMatch match;
    if (!FindOnPage(run, page, i, match)) return false;
    // A match of blanks alone finds no label.
    if (!match.found.IsEmpty() && LabelPage(run, i, match.found, existing)) {
      ++labelled;
      previousLabelled = true;
      continue;
    }
    NoteMissing(missing, i, match);
    if (previousLabelled) RestoreLabelBefore(run.doc, i, before[static_cast<size_t>(i)]);
    previousLabelled = false;
  }
  return true;
}

}  // namespace

bool SearchDocumentText(CAcrobatDoc& doc, const CPageLabelSearchSettings& settings, CStringArrayW& missing,
                        int& labelled) {
  missing.RemoveAll();
  labelled = 0;
  if (!doc.GetPDDoc()) return false;
  int count = doc.GetPageCount();
  CWordFinderHolder words(doc.GetPDDoc());
  CRegularExpression regex;
  if (!CompileLabelPattern(regex, settings)) return false;
  ScopedMonitor monitor(doc, true);
  monitor.Begin(count, u"Searching document text...");
  monitor.SetValue(0);
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  LabelRun run{doc, settings, regex, words.get(), monitor, cancel, cancelData};
  bool ok = true;
  DURING
    ok = LabelPages(run, count, missing, labelled);
    HANDLER
    ok = false;
  END_HANDLER
  monitor.End();
  return ok;
}

bool SetPageLabelPrefix(CAcrobatDoc& doc, int page, const CStringW& prefix, bool withNumbers) {
  PDDoc pdDoc = doc.GetPDDoc();
  if (!pdDoc) return false;
  ASInt32 length = 0;
  char* bytes = ToUtf16BEWithBOM(prefix.GetString(), prefix.GetLength(), length);
  bool ok = false;
  DURING
    // Decimal numbers after the prefix, so the labelled pages read
    // prefix1, prefix2, ... rather than all the same bare prefix.
    PDPageLabel label = PDPageLabelNew(pdDoc, ASAtomFromString(withNumbers ? "D" : "None"), bytes, length, 1);
    PDDocSetPageLabel(pdDoc, page, label);
    ok = true;
    HANDLER
    ok = false;
  END_HANDLER
  ASfree(bytes);
  return ok;
}
