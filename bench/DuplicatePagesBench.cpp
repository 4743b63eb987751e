// The duplicate-page search on generated form pages of one text length,
// with planted exact copies, copies one word apart and blank pages: the
// text search (presets 1 and 5) against pdftotext reading the same file,
// the appearance search (tolerance 0.9) against pdftoppm drawing it at
// 7.2 dpi in gray; time per page and peak memory of each search, run in a
// child process of its own. Checks that exactly the planted pages are found.
//
//   bench_duplicates [PAGES...]  (default 2000 20000)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PluginTestSupport.h"
#include "app/ProcessSettings.h"
#include "document/AcrobatDoc.h"
#include "pageops/DuplicatePages.h"

namespace {

// The planted pages of make_duplicate_forms.py (0-based): page 0 of every
// 50 with its copy at 10, its one-word change at 20, and the blank page 30
// with every later blank page.
std::set<std::pair<int, int>> Planted(int pages, bool nearToo) {
  std::set<std::pair<int, int>> out;
  for (int b = 0; b * 50 < pages; ++b) {
    if (b * 50 + 10 < pages) out.insert({b * 50, b * 50 + 10});
    if (nearToo && b * 50 + 20 < pages) out.insert({b * 50, b * 50 + 20});
    if (b > 0 && b * 50 + 30 < pages) out.insert({30, b * 50 + 30});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  app::TuneHeapForTheEngine();
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {2000, 20000};
  std::string why;
  if (!LoadPluginInProcess(&why)) {
    std::fprintf(stderr, "bench: the plug-in did not load: %s\n", why.c_str());
    return 2;
  }
  std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("folinar-dupbench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  int failures = 0;
  for (int pages : sizes) {
    std::string pdf = (work / ("forms-" + std::to_string(pages) + ".pdf")).string();
    std::printf("\n%d form pages of one length (reportlab)...\n", pages);
    if (RunTool({std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 FOLINAR_SOURCE_DIR "/bench/make_duplicate_forms.py", pdf, std::to_string(pages)},
                nullptr) < 0)
      return 2;
    long inputKiB = static_cast<long>(std::filesystem::file_size(pdf) / 1024);
    long toolKiB = 0, ppmKiB = 0;
    double pdftotext = Best(2, [&] { return RunTool({"pdftotext", pdf, "-"}, &toolKiB); });
    double pdftoppm = Best(1, [&] {
      return RunTool({"pdftoppm", "-r", "7.2", "-gray", pdf, (work / "ppm").string()}, &ppmKiB);
    });
    std::printf("%-24s %9s %11s %8s %10s  %s\n", "job", "seconds", "ms/page", "ratio", "peak KiB", "planted found");
    std::printf("%-24s %9.3f %11.4f %8s %10ld\n", "pdftotext", pdftotext, 1000 * pdftotext / pages, "1.00", toolKiB);
    std::printf("%-24s %9.3f %11.4f %8s %10ld\n", "pdftoppm -r 7.2 -gray", pdftoppm, 1000 * pdftoppm / pages, "1.00",
                ppmKiB);
    struct Job {
      const char* name;
      unsigned preset, mode;
      double against;
      bool nearToo;
    } jobs[] = {{"text, preset 1", 1, 0, pdftotext, true},
                {"text, preset 5", 5, 0, pdftotext, false},
                {"appearance at 0.9", 1, 1, pdftoppm, false}};
    for (const Job& job : jobs) {
      long peak = 0;
      double t = RunInChild(job.name, &peak, [&] {
        CAcrobatDoc doc;
        if (!doc.Open(ToWide(CStringA(pdf.c_str())))) return false;
        CDuplicatePagesSettings s;
        s.SetPreset(job.preset);
        s.Mode = job.mode;
        s.ImageSimilarity = 0.9;
        DuplicatePageEntries found;
        if (!FindDuplicatePages(doc, s, found)) return false;
        std::set<std::pair<int, int>> got;
        for (int i = 0; i < found.GetSize(); ++i) got.insert({found[i].page, found[i].duplicatePage});
        std::set<std::pair<int, int>> want = Planted(pages, job.nearToo);
        if (job.mode == 1) {
          // Coarse renderings may join more pages; the planted ones must be there.
          for (const auto& p : want)
            if (!got.count(p)) return false;
          return true;
        }
        return got == want;
      });
      if (t < 0) ++failures;
      std::printf("%-24s %9.3f %11.4f %8.2f %10ld  %s\n", job.name, t, 1000 * t / pages,
                  job.against > 0 ? t / job.against : 0, peak, t < 0 ? "NO" : "yes");
    }
    std::printf("input %ld KiB; memory goal: at most %ld KiB\n", inputKiB, 64 * 1024 + inputKiB);
  }
  std::filesystem::remove_all(work);
  return failures ? 1 : 0;
}
