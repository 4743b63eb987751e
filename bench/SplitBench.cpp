// The split against qpdf, in one run on one generated document of PAGES
// pages with a three-level outline (a chapter every CHAPTER pages) and
// links to named destinations on every page:
//   single pages:       our split into one-page outputs against
//                       `qpdf --split-pages` (goal: at most half its time);
//   bookmark level 1:   our split by chapters, outlines and links kept and
//                       links across outputs made remote, against one
//                       `qpdf --empty --pages in.pdf A-B -- out.pdf` per
//                       chapter (what a qpdf user does; its outputs keep
//                       neither outline nor links).
// Each of our jobs runs in a child process so that its peak memory is its
// own (goal: at most 64 MB plus the input's size).
//
//   bench_split [PAGES [CHAPTER]]     (default 2000 and 100)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PluginTestSupport.h"
#include "app/ProcessSettings.h"
#include "document/AcrobatDoc.h"
#include "split/SplitCommand.h"

namespace fs = std::filesystem;

namespace {

size_t CountPdfs(const fs::path& folder) {
  size_t n = 0;
  if (!fs::exists(folder)) return 0;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".pdf") ++n;
  return n;
}

bool SplitInto(const std::string& pdf, const fs::path& folder, int mode) {
  CAcrobatDoc doc;
  if (!doc.OpenDocument(ToWide(CStringA(pdf.c_str())))) return false;
  CSplitCommand command;
  command.FilenameSettings.OutputFolder = ToWide(CStringA(folder.string().c_str()));
  command.FilenameSettings.FileAutoPrefix = 0;
  command.SplitMode = mode;
  if (mode == SplitModeEqualParts) {
    command.OutputSettings.EqualPagesNumber = 1;
    CFileNamePart number;
    number.FileConstructionMode = NamePartNumber;
    number.NumPadWithZeroes = 4;
    command.FilenameSettings.NameParts.Add(number);
  } else {
    command.OutputSettings.StartBookmarkLevel = command.OutputSettings.EndBookmarkLevel = 1;
    command.OutputSettings.TransferBookmarks = true;
    command.OutputSettings.UpdateLinks = true;
  }
  bool ok = command.SplitDocument(doc);
  doc.Close();
  return ok;
}

void Row(const char* job, double seconds, size_t outputs, double base, long peakKiB) {
  std::printf("%-34s %9.3f %8zu %7.2f %10ld\n", job, seconds, outputs, base > 0 ? seconds / base : 0, peakKiB);
}

}  // namespace

int main(int argc, char** argv) {
  app::TuneHeapForTheEngine();
  int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
  int chapter = argc > 2 ? std::atoi(argv[2]) : 100;
  if (pages < 1 || chapter < 2) return 2;
  std::string why;
  if (!LoadPluginInProcess(&why)) {
    std::fprintf(stderr, "bench: the plug-in did not load: %s\n", why.c_str());
    return 2;
  }
  fs::path work = fs::temp_directory_path() / ("folinar-split-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  std::string pdf = (work / "book.pdf").string();
  std::string script = std::string(FOLINAR_SOURCE_DIR) + "/tests/fixtures/split_fixtures.py";
  std::printf("Making a %d-page document (outline of three levels, links) with reportlab...\n", pages);
  if (RunTool({"/usr/bin/python3", script, pdf, std::to_string(pages), std::to_string(chapter)}, nullptr) < 0) return 2;
  long inputKiB = static_cast<long>(fs::file_size(pdf) / 1024);
  std::printf("Input: %ld KiB; memory goal: at most %ld KiB\n\n", inputKiB, 64 * 1024 + inputKiB);
  std::printf("%-34s %9s %8s %7s %10s\n", "job", "seconds", "outputs", "ratio", "peak KiB");

  auto fresh = [&](const char* name) {
    fs::path folder = work / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
  };

  // Single pages.
  long qpdfKiB = 0, oursKiB = 0;
  fs::path qpdfPages = fresh("qpdf-pages");
  double qpdf = Best(3, [&] {
    fs::path folder = fresh("qpdf-pages");
    return RunTool({"qpdf", "--split-pages", pdf, (folder / "page.pdf").string()}, &qpdfKiB);
  });
  Row("qpdf --split-pages", qpdf, CountPdfs(qpdfPages), qpdf, qpdfKiB);
  fs::path oursPages;
  double ours = Best(3, [&] {
    oursPages = fresh("ours-pages");
    return RunInChild("single pages", &oursKiB, [&] { return SplitInto(pdf, oursPages, SplitModeEqualParts); });
  });
  Row("split, single pages", ours, CountPdfs(oursPages), qpdf, oursKiB);

  // Bookmark level 1 against one qpdf run per chapter.
  std::printf("\n");
  long qpdfRangeKiB = 0, oursBookmarkKiB = 0;
  fs::path qpdfRanges;
  double qpdfChapters = Best(3, [&] {
    qpdfRanges = fresh("qpdf-chapters");
    double total = 0;
    for (int first = 1, c = 1; first <= pages; first += chapter, ++c) {
      int last = std::min(first + chapter - 1, pages);
      long kib = 0;
      double t = RunTool({"qpdf", "--empty", "--pages", pdf, std::to_string(first) + "-" + std::to_string(last), "--",
                          (qpdfRanges / ("Chapter " + std::to_string(c) + ".pdf")).string()},
                         &kib);
      if (t < 0) return -1.0;
      total += t;
      qpdfRangeKiB = std::max(qpdfRangeKiB, kib);
    }
    return total;
  });
  Row("qpdf --empty --pages, per chapter", qpdfChapters, CountPdfs(qpdfRanges), qpdfChapters, qpdfRangeKiB);
  fs::path oursChapters;
  double oursBookmarks = Best(3, [&] {
    oursChapters = fresh("ours-chapters");
    return RunInChild("bookmark level 1", &oursBookmarkKiB,
                      [&] { return SplitInto(pdf, oursChapters, SplitModeBookmarkLevels); });
  });
  Row("split, bookmark level 1 (+links)", oursBookmarks, CountPdfs(oursChapters), qpdfChapters, oursBookmarkKiB);

  std::printf("\nGoals: single pages at most 0.50 of qpdf's time; peak at most %ld KiB\n", 64 * 1024 + inputKiB);
  fs::remove_all(work);
  return 0;
}
