#include "pageops/DuplicatePagesReport.h"

#include "document/AcrobatDoc.h"
#include "pageops/DuplicatePagesSettings.h"
#include "reports/HtmlReportFile.h"

namespace {

// Percentages are shown truncated toward zero, never rounded up to a
// value the pages did not reach.
int Percent(double value) { return static_cast<int>(value * 100.0); }

void AddSettingsLines(const CDuplicatePagesSettings& settings, CStringArray& lines) {
  CString line;
  if (settings.Mode == 1) {
    lines.Add("Compare pages as images");
    return;
  }
  if (settings.Mode != 0) return;
  lines.Add("Compare pages as text");
  line.Format("Allow pages to differ by %d characters", settings.MaxChars);
  lines.Add(line);
  line.Format("Allow pages to differ by %d words", settings.MaxWords);
  lines.Add(line);
  line.Format("Min. allowed similarity %d%%", Percent(settings.MinSimilarity));
  lines.Add(line);
  switch (settings.Metric) {
    case 2: lines.Add("Similarity Metric: Cosine Similarity (TF)"); break;
    case 3: lines.Add("Similarity Metric: Exact Match (with text order)"); break;
    case 4: lines.Add("Similarity Metric: Cosine Similarity on Min. Term Frequency (minTF)"); break;
    default: break;
  }
  if (settings.IgnoreCase) lines.Add("Ignore text case");
  if (settings.IgnoreNonAlphanumeric) lines.Add("Ignore non-alphanumeric");
  if (settings.IgnorePunct) lines.Add("Ignore punctuation");
}

}  // namespace

CStringW FormatDuplicatePageLine(const DuplicatePageEntry& entry) {
  const CStringW label = ToWide(entry.pageLabel);
  const CStringW duplicateLabel = ToWide(entry.duplicateLabel);
  CStringW line;
  if (entry.mismatchingWords != 0) {
    line.Format(u"Page %s, similar (%d%%) to page %s, %d word(s) difference out of %d.", duplicateLabel.GetString(),
                Percent(entry.similarity), label.GetString(), entry.mismatchingWords, entry.totalWords);
  } else {
    line.Format(u"Page %s (Duplicate of page %s), Similarity = %f", duplicateLabel.GetString(), label.GetString(),
                entry.similarity);
  }
  if (!entry.note.IsEmpty()) line += ToWide(entry.note);
  if (!entry.wordDifferences.IsEmpty()) {
    line += u" Missing words: ";
    line += entry.wordDifferences;
  }
  return line;
}

void WriteDuplicatePagesReportBody(CHtmlReportFile& report, CAcrobatDoc& doc, const CDuplicatePagesSettings& settings,
                                   const DuplicatePageEntries& entries) {
  if (!report.IsOpen()) return;

  report.WriteSection(u"Input Document");
  CStringA path;
  doc.GetFilePathA(path);
  CStringArray facts;
  CString line;
  line.Format("Document: %s", path.GetString());
  facts.Add(line);
  line.Format("Number of pages: %d", doc.GetPageCount());
  facts.Add(line);
  report.WriteBulletListA(facts);

  report.WriteSection(u"Processing Settings");
  CStringArray settingsLines;
  AddSettingsLines(settings, settingsLines);
  report.WriteBulletListA(settingsLines);

  CStringArrayW lines;
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) lines.Add(FormatDuplicatePageLine(entries[i]));
  report.WriteSection(u"List of Duplicate Pages");
  report.WriteNumberedList(lines);
}
