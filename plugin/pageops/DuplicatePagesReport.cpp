/*
 * Puts the outcome of a duplicate-page search into words. The report body has three sections,
 * written in order into an already open HTML report: the document, the settings passed in, and a
 * numbered list of the pairs. The wording of a single pair is a function of its own that needs
 * neither the report nor the document, so it can be used without them. The entries and the
 * settings are only read.
 */
#include "pageops/DuplicatePagesReport.h"

#include "document/AcrobatDoc.h"
#include "pageops/DuplicatePagesSettings.h"
#include "reports/HtmlReportFile.h"

namespace {

// Percentages are shown truncated toward zero, never rounded up to a
// value the pages did not reach.
int Percent(double value) { return static_cast<int>(value * 100.0); }

// Lists just the options that bear on the mode: image mode gives one line, text mode the limits,
// measure and switches, and a mode other than 0 or 1 nothing.
void AddSettingsLines(const CDuplicatePagesSettings& settings, CStringArrayW& lines) {
  CStringW line;
  if (settings.Mode == 1) {
    lines.Add(u"Compare pages as images");
    return;
  }
  if (settings.Mode != 0) return;
  lines.Add(u"Compare pages as text");
  line.Format(u"Allow pages to differ by %d characters", settings.MaxChars);
  lines.Add(line);
  line.Format(u"Allow pages to differ by %d words", settings.MaxWords);
  lines.Add(line);
  line.Format(u"Min. allowed similarity %d%%", Percent(settings.MinSimilarity));
  lines.Add(line);
  // Another value, such as metric 1, adds no line, and the list goes on without naming the
  // measure.
  switch (settings.Metric) {
    case 2: lines.Add(u"Similarity Metric: Cosine Similarity (TF)"); break;
    case 3: lines.Add(u"Similarity Metric: Exact Match (with text order)"); break;
    case 4: lines.Add(u"Similarity Metric: Cosine Similarity on Min. Term Frequency (minTF)"); break;
    default: break;
  }
  if (settings.IgnoreCase) lines.Add(u"Ignore text case");
  if (settings.IgnoreNonAlphanumeric) lines.Add(u"Ignore non-alphanumeric");
  if (settings.IgnorePunct) lines.Add(u"Ignore punctuation");
}

}  // namespace

CStringW FormatDuplicatePageLine(const DuplicatePageEntry& entry) {
  const CStringW& label = entry.pageLabel;
  const CStringW& duplicateLabel = entry.duplicateLabel;
  CStringW line;
  // The count of differing words picks the wording, not the similarity. A similarity of 0.985 with
  // 3 differing words of 200 reads as 98% and 3 out of 200; with no differing words the similarity
  // is printed as a fraction, 1.000000 for 1.0.
  if (entry.mismatchingWords != 0) {
    line.Format(u"Page %s, similar (%d%%) to page %s, %d word(s) difference out of %d.", duplicateLabel.GetString(),
                Percent(entry.similarity), label.GetString(), entry.mismatchingWords, entry.totalWords);
  } else {
    line.Format(u"Page %s (Duplicate of page %s), Similarity = %f", duplicateLabel.GetString(), label.GetString(),
                entry.similarity);
  }
  // The note is joined without a separator, so it has to bring its own leading space.
  if (!entry.note.IsEmpty()) line += entry.note;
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
  CStringW path;
  doc.GetFilePath(path);
  CStringArrayW facts;
  CStringW line;
  line.Format(u"Document: %s", path.GetString());
  facts.Add(line);
  line.Format(u"Number of pages: %d", doc.GetPageCount());
  facts.Add(line);
  report.WriteBulletList(facts);

  report.WriteSection(u"Processing Settings");
  CStringArrayW settingsLines;
  AddSettingsLines(settings, settingsLines);
  report.WriteBulletList(settingsLines);

  CStringArrayW lines;
  // The list numbers follow the order of the entries; nothing is sorted or merged here.
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) lines.Add(FormatDuplicatePageLine(entries[i]));
  report.WriteSection(u"List of Duplicate Pages");
  report.WriteNumberedList(lines);
}
