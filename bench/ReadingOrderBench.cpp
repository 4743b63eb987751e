// Reading order on hostile pages: one page of N short runs, each a line of
// its own (tests/fixtures/reading_order_fixtures.py: a staircase of bands,
// runs scattered at random, blocks of staircases in columns and bands),
// for N = 2,000, 8,000 and 32,000 by default. Prints, per page, the time to
// read its words in the order they were shown and in reading order (best of
// three); the difference is what ordering the lines costs.
//
//   bench_reading_order [N...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/ProcessSettings.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Words and lines (a line's last word ends it).
struct Counts {
  long words = 0, lines = 0;
};

ASBool Count(PDWordFinder, PDWord word, ASInt32, void* data) {
  auto* counts = static_cast<Counts*>(data);
  ++counts->words;
  if (PDWordGetAttr(word) & WXE_LAST_WORD_ON_LINE) ++counts->lines;
  return true;
}

// Best of three: a fresh finder each time, so the page is read anew.
double WordsTime(PDDoc doc, ASUns16 order, Counts* counts) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    *counts = Counts{};
    auto start = std::chrono::steady_clock::now();
    PDWordFinder finder = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, order, nullptr);
    PDWordFinderEnumWords(finder, 0, Count, counts);
    PDWordFinderDestroy(finder);
    best = std::min(best, Seconds(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  app::TuneHeapForTheEngine();
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {2000, 8000, 32000};
  std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("folinar-order-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  const std::string script = std::string(FOLINAR_SOURCE_DIR) + "/tests/fixtures/reading_order_fixtures.py";
  const char* python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  std::printf("%-10s %7s %8s %12s %12s %12s\n", "page", "lines", "words", "shown (s)", "reading (s)", "order (s)");
  for (int n : sizes) {
    std::string command = std::string(python) + " " + script + " " + work.string() + " " + std::to_string(n);
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "bench: the fixture script failed\n");
      return 2;
    }
    for (const char* name : {"staircase", "scattered", "mixed"}) {
      ASPathName path = host::MakePath((work / (std::string(name) + ".pdf")).string());
      PDDoc doc = PDDocOpen(path, nullptr, nullptr, true);
      ASFileSysReleasePath(nullptr, path);
      Counts counts;
      double shown = WordsTime(doc, 0, &counts);
      double reading = WordsTime(doc, WXE_XY_SORT, &counts);
      std::printf("%-10s %7ld %8ld %12.4f %12.4f %12.4f\n", name, counts.lines, counts.words, shown, reading,
                  std::max(0.0, reading - shown));
      std::fflush(stdout);
      PDDocClose(doc);
    }
  }
  std::filesystem::remove_all(work);
  return 0;
}
