// Page search against other tools, in one run on one generated document:
// the text separators (matching text, text change, pattern change,
// keywords) against pdftotext reading the same document, and blank-page
// detection (blank, almost blank) in pages per second against pdftoppm
// drawing the pages at 9 dpi in gray. Prints times, ratios and peak memory.
//
//   bench_search [PAGES [JOB]]  (default 2000 pages, every job; JOB runs
//                               only the jobs whose names hold that text)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PluginTestSupport.h"
#include "app/ProcessSettings.h"
#include "document/AcrobatDoc.h"
#include "selection/SeparatorPages.h"

namespace {

// Run with python -c, so argv[1] is the output path and argv[2] the page count. The text changes
// on fixed periods: customer every 7 pages, account every 5, INVOICE every 10 and a keyword every
// 25. Page 25 gets GREEN because 25 % 3 is 1. At 2000 pages that makes 200 INVOICE pages, 400
// account numbers and 80 keyword pages.
const char kMakeDocument[] = R"PY(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
for i in range(int(sys.argv[2])):
    c.drawString(72, 760, "Customer %s" % ("Alpha", "Beta", "Gamma")[(i // 7) % 3])
    c.drawString(72, 720, "Account %d statement" % (1000 + i // 5))
    if i % 10 == 0:
        c.drawString(72, 690, "INVOICE %d" % i)
    if i % 25 == 0:
        c.drawString(72, 660, "Keyword %s" % ("RED", "GREEN", "BLUE")[i % 3])
    for line in range(30):
        c.drawString(72, 620 - 18 * line, "Line %d of page %d: the quick brown fox jumps over the lazy dog" % (line, i))
    c.showPage()
c.save()
)PY";

}  // namespace

int main(int argc, char** argv) {
  app::TuneHeapForTheEngine();
  int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
  // atoi gives 0 for text that is not a number, so such an argument falls back to the default as a
  // negative one does.
  if (pages < 1) pages = 2000;
  std::string only = argc > 2 ? argv[2] : "";
  // A case-sensitive substring test: "change" picks jobs 3 and 4, "blank" both blank jobs. The two
  // outside tools run whatever the filter, since their times are the divisors of the ratios.
  auto wanted = [&](const char* name) { return only.empty() || std::string(name).find(only) != std::string::npos; };
  std::string why;
  if (!LoadPluginInProcess(&why)) {
    std::fprintf(stderr, "bench: the plug-in did not load: %s\n", why.c_str());
    return 2;
  }
  std::filesystem::path work = std::filesystem::temp_directory_path() / ("folinar-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::string pdf = (work / "text.pdf").string();
  std::printf("Making a %d-page text document with reportlab...\n", pages);
  if (RunTool({std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", "-c", kMakeDocument, pdf,
               std::to_string(pages)},
              nullptr) < 0)
    return 2;

  // Opened once and shared by all the jobs below, so their times leave out opening the file, which
  // each pdftotext run includes.
  CAcrobatDoc doc;
  if (!doc.Open(ToWide(CStringA(pdf.c_str())))) {
    std::fprintf(stderr, "bench: cannot open %s\n", pdf.c_str());
    return 2;
  }

  long pdftotextKiB = 0;
  // The time is the best of three, but the peak is that of the last run, as each run overwrites
  // it.
  double pdftotext = Best(3, [&] { return RunTool({"pdftotext", pdf, "-"}, &pdftotextKiB); });
  std::printf("\nText separators against pdftotext (goal: ratio at most 1.00)\n");
  std::printf("%-28s %10s %10s %8s\n", "job", "seconds", "outputs", "ratio");
  std::printf("%-28s %10.3f %10s %8s  (peak %ld KiB)\n", "pdftotext", pdftotext, "-", "1.00", pdftotextKiB);
  struct Job {
    const char* name;
    int type;
    const char16_t* pattern;
    bool regex;
  } jobs[] = {
      {"2 matching text", kSeparatorMatchingText, u"INVOICE", false},
      {"3 text change (header)", kSeparatorTextChange, u"", false},
      {"4 pattern change", kSeparatorPatternChange, u"Account (\\d+)", true},
      {"7 keywords", kSeparatorKeywords, u"RED\nGREEN\nBLUE", false},
  };
  for (const Job& job : jobs) {
    if (!wanted(job.name)) continue;
    CTextQuery query;
    query.Pattern = job.pattern;
    query.UseRegExp = job.regex;
    // Coordinates are 16.16 fixed point, hence the shifts by 16.
    query.AreaLeft = 0;
    query.AreaTop = 0;
    query.AreaRight = 612 << 16;
    query.AreaBottom = 100 << 16;  // the header band of an A4 page
    size_t outputs = 0;
    // The lambda times itself and returns -1 on failure, which Best skips. If both runs fail, the
    // row shows -1.000 seconds and 0 outputs.
    double t = Best(2, [&] {
      CGroupOfPageRangesArray groups;
      double start = Now();
      if (!GetSeparatorPageRanges(doc, groups, job.type, 0, query, false)) return -1.0;
      outputs = static_cast<size_t>(groups.GetSize());
      return Now() - start;
    });
    std::printf("%-28s %10.3f %10zu %8.2f\n", job.name, t, outputs, pdftotext > 0 ? t / pdftotext : 0);
  }

  long pdftoppmKiB = 0;
  double pdftoppm = Best(2, [&] {
    return RunTool({"pdftoppm", "-r", "9", "-gray", pdf, (work / "ppm").string()}, &pdftoppmKiB);
  });
  std::printf("\nBlank detection on text pages (goal: at least 2000 pages per second)\n");
  std::printf("%-28s %10s %12s %8s\n", "job", "seconds", "pages/s", "ratio");
  std::printf("%-28s %10.3f %12.0f %8s  (peak %ld KiB)\n", "pdftoppm -r 9 -gray", pdftoppm, pages / pdftoppm, "1.00",
              pdftoppmKiB);
  for (int type : {kSeparatorBlank, kSeparatorAlmostBlank}) {
    if (!wanted(type == kSeparatorBlank ? "0 blank" : "1 almost blank")) continue;
    CTextQuery query;
    double t = Best(2, [&] {
      CGroupOfPageRangesArray groups;
      double start = Now();
      // The divisor must stay floating point: 40 / 10000.0 is 0.004, while integer division would
      // give 0.
      if (!GetSeparatorPageRanges(doc, groups, type, 40 / 10000.0, query, false)) return -1.0;
      return Now() - start;
    });
    std::printf("%-28s %10.3f %12.0f %8.2f\n", type == kSeparatorBlank ? "0 blank" : "1 almost blank", t, pages / t,
                pdftoppm > 0 ? t / pdftoppm : 0);
  }
  doc.Close();
  // The separator jobs ran in this process, so this is one high-water mark over the plug-in, the
  // open document and every job; the outside tools are child processes and do not count.
  std::printf("\nPeak memory of this driver: %ld KiB\n", SelfPeakKiB());
  std::filesystem::remove_all(work);
  return 0;
}
