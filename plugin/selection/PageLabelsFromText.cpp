#include "selection/PageLabelsFromText.h"

#include <string>
#include <vector>

#include "common/ActivityLog.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/ScopedMonitor.h"
#include "document/TextConversion.h"
#include "selection/PageLabelSearchSettings.h"
#include "common/RegularExpression.h"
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

}  // namespace

bool SearchDocumentText(CAcrobatDoc& doc, const CPageLabelSearchSettings& settings, CStringArrayW& missing,
                        int& labelled) {
  missing.RemoveAll();
  labelled = 0;
  if (!doc.GetPDDoc()) return false;
  int count = doc.GetPageCount();
  CWordFinderHolder words(doc.GetPDDoc());
  CRegularExpression regex;
  if (!regex.CompileSearchTextW(settings.Pattern, true, settings.MatchCase, settings.WholeWords)) {
    LogLine(CStringA("Page labels: the pattern \"") + ToNarrow(settings.Pattern) +
            "\" does not compile: " + regex.GetErrorText());
    return false;
  }
  ScopedMonitor monitor(doc, true);
  monitor.Begin(count, "Searching document text...");
  monitor.SetValue(0);
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  bool ok = true;
  DURING
    // A page without a found label keeps its own: the range of a labelled
    // page before it would otherwise carry on over it.
    const std::vector<LabelBefore> before = ReadLabelsBefore(doc.GetPDDoc(), count);
    bool previousLabelled = false;
    std::vector<CStringW> existing;
    if (settings.AppendToExisting) {
      existing.resize(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) doc.GetPageLabel(i, existing[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < count && ok; ++i) {
      monitor.SetValue(i + 1);
      if (cancel && cancel(cancelData)) ASRaise(UserCancelError());
      CAcrobatPage page;
      CStringW text;
      const bool read = doc.GetPage(page, i) &&
                        page.GetTextInRects(words.get(), settings.Areas, settings.Areas.GetSize() > 0, text, true, 0.5);
      CStringArrayW matches;
      if (read) regex.FindAllW(text, matches);
      if (read && regex.GetLastExecError() != 0) {
        LogLine(CStringA("Page labels stopped: the pattern \"") + ToNarrow(settings.Pattern) +
                "\" failed on the text of page " + CStringA(std::to_string(i + 1).c_str()) + ": " +
                regex.GetLastExecErrorText());
        ok = false;
        break;
      }
      CStringW found = matches.GetSize() > 0 ? matches[0] : CStringW();
      found.Trim();
      // A match of blanks alone finds no label.
      if (!found.IsEmpty()) {
        CStringW label = settings.Prefix + found + settings.Suffix;
        if (settings.RemoveSpaces) label.Remove(u' ');
        if (settings.AppendToExisting) label = existing[static_cast<size_t>(i)] + label;
        if (SetPageLabelPrefix(doc, i, label, false)) {
          ++labelled;
          previousLabelled = true;
          continue;
        }
      }
      CStringW line = CStringW(std::to_string(i + 1).c_str());
      CStringW trimmed = text;
      trimmed.Trim();
      if (read && trimmed.IsEmpty()) line += u" (search area is blank)";
      missing.Add(line);
      if (previousLabelled) {
        const LabelBefore& b = before[static_cast<size_t>(i)];
        PDDocSetPageLabel(doc.GetPDDoc(), i,
                          PDPageLabelNew(doc.GetPDDoc(), b.style, b.prefix.empty() ? nullptr : b.prefix.data(),
                                         static_cast<ASInt32>(b.prefix.size()), b.start));
      }
      previousLabelled = false;
    }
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
