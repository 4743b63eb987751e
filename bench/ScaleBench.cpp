// Times host calls at scale, one job per run, and prints the time per page
// or per name; peak memory is taken by the caller (bench/scale.sh).
//
//   bench_scale pages IN.pdf           acquire and number every page
//   bench_scale extract IN.pdf OUT.pdf every other page into a new document
//   bench_scale names N                N names put into a name tree, then got
//                                      (best of three rounds)
//   bench_scale words IN.pdf [dump]    every page's words through the word
//                                      finder, in both orders (best of three);
//                                      with dump, every word, its quads, its
//                                      characters' quads and styles printed
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/ProcessSettings.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

PDDoc Open(const std::string& path) {
  ASPathName p = host::MakePath(path);
  PDDoc d = PDDocOpen(p, nullptr, nullptr, true);
  ASFileSysReleasePath(nullptr, p);
  return d;
}

int Pages(const std::string& in) {
  auto start = std::chrono::steady_clock::now();
  PDDoc doc = Open(in);
  int n = PDDocGetNumPages(doc);
  long sum = 0;
  for (int i = 0; i < n; ++i) {
    PDPage page = PDDocAcquirePage(doc, i);
    sum += PDPageGetNumber(page);
    PDPageRelease(page);
  }
  double s = Seconds(start);
  PDDocClose(doc);
  if (sum != static_cast<long>(n) * (n - 1) / 2) return 1;
  std::printf("pages %d: %.3f s, %.2f us per page\n", n, s, s * 1e6 / n);
  return 0;
}

int Extract(const std::string& in, const std::string& out) {
  auto start = std::chrono::steady_clock::now();
  PDDoc src = Open(in);
  PDDoc dst = PDDocCreate();
  int n = PDDocGetNumPages(src);
  std::vector<ASInt32> odd;
  for (int i = 0; i < n; i += 2) odd.push_back(i);
  PDDocInsertPageList(dst, PDLastPage, src, odd.data(), static_cast<ASInt32>(odd.size()), 0, nullptr, nullptr, nullptr,
                      nullptr);
  ASPathName p = host::MakePath(out);
  PDDocSave(dst, PDSaveFull | PDSaveCollectGarbage, p, nullptr, nullptr, nullptr);
  ASFileSysReleasePath(nullptr, p);
  double s = Seconds(start);
  PDDocClose(dst);
  PDDocClose(src);
  std::printf("extract %zu of %d pages: %.3f s, %.2f us per page\n", odd.size(), n, s, s * 1e6 / n);
  return 0;
}

// One round: a new document, n names put in a shuffled order, then each
// got; the seconds each took.
bool NamesRound(const std::vector<std::string>& keys, double* put, double* get) {
  int n = static_cast<int>(keys.size());
  PDDoc doc = PDDocCreate();
  PDNameTree tree = PDDocCreateNameTree(doc, ASAtomFromString("Dests"));
  CosDoc cos = PDDocGetCosDoc(doc);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    CosObj key = CosNewString(cos, false, keys[i].data(), static_cast<ASTArraySize>(keys[i].size()));
    PDNameTreePut(tree, key, CosNewInteger(cos, false, i));
  }
  *put = Seconds(start);
  start = std::chrono::steady_clock::now();
  int found = 0;
  for (int i = 0; i < n; ++i)
    found += CosObjGetType(PDNameTreeGet(tree, keys[i].data(), static_cast<ASInt32>(keys[i].size()))) == CosInteger;
  *get = Seconds(start);
  PDDocClose(doc);
  return found == n;
}

// The best of three rounds: on a shared machine the other rounds measure
// the neighbours' load more than the tree.
int Names(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("name" + std::to_string(i));
  std::mt19937 shuffle(7);
  std::shuffle(keys.begin(), keys.end(), shuffle);
  double put = 1e30, get = 1e30;
  for (int round = 0; round < 3; ++round) {
    double p = 0, g = 0;
    if (!NamesRound(keys, &p, &g)) return 1;
    put = std::min(put, p);
    get = std::min(get, g);
  }
  std::printf("names %d: put %.3f s (%.2f us per name), get %.3f s (%.2f us per name), best of 3\n", n, put,
              put * 1e6 / n, get, get * 1e6 / n);
  return 0;
}

struct WordsRun {
  bool dump;
  long words = 0;
};

ASBool DumpWord(PDWordFinder finder, PDWord word, ASInt32 page, void* data) {
  auto* run = static_cast<WordsRun*>(data);
  ++run->words;
  if (!run->dump) return true;
  ASText text = ASTextNew();
  PDWordGetASText(word, 0, text);
  ASInt32 len = 0;
  const ASUTF16Val* units = ASTextGetUnicode(text);
  std::printf("%d [", page);
  for (; units && units[len]; ++len) std::printf("%04x", units[len]);
  ASFixedQuad q;
  PDWordGetNthQuad(word, 0, &q);
  std::printf("] %x %d %d %d %d %d %d %d %d |", PDWordGetAttr(word), q.tl.h, q.tl.v, q.tr.h, q.tr.v, q.bl.h, q.bl.v,
              q.br.h, q.br.v);
  for (ASInt16 i = 0; i < PDWordGetLength(word); ++i) {
    PDWordGetCharQuad(word, i, &q);
    PDStyle style = PDWordGetNthCharStyle(finder, word, i);
    char font[128];
    PDStyleGetFontName(style, font, sizeof font);
    std::printf(" %d,%d,%d,%d,%s,%d", q.tl.h, q.tl.v, q.br.h, q.br.v, font, PDStyleGetFontSize(style));
  }
  std::printf("\n");
  ASTextDestroy(text);
  return true;
}

int Words(const std::string& in, bool dump) {
  PDDoc doc = Open(in);
  int n = PDDocGetNumPages(doc);
  double best = 1e30;
  long words = 0;
  for (int round = 0; round < (dump ? 1 : 3); ++round) {
    auto start = std::chrono::steady_clock::now();
    WordsRun run{dump};
    for (ASUns16 order : {ASUns16(0), ASUns16(WXE_XY_SORT)}) {
      PDWordFinder finder = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, order, nullptr);
      for (int i = 0; i < n; ++i) PDWordFinderEnumWords(finder, i, DumpWord, &run);
      PDWordFinderDestroy(finder);
    }
    best = std::min(best, Seconds(start));
    words = run.words;
  }
  PDDocClose(doc);
  if (!dump) std::printf("words %d pages (%ld words): %.3f s, %.2f us per page\n", n, words, best, best * 1e6 / n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  app::TuneHeapForTheEngine();
  std::string job = argc > 1 ? argv[1] : "";
  try {
    if (job == "pages" && argc == 3) return Pages(argv[2]);
    if (job == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    if (job == "names" && argc == 3) return Names(std::atoi(argv[2]));
    if (job == "words" && (argc == 3 || argc == 4)) return Words(argv[2], argc == 4);
  } catch (const ASHostError& e) {
    std::fprintf(stderr, "bench_scale: host error %d\n", static_cast<int>(e.code));
    return 1;
  }
  std::fprintf(stderr, "usage: bench_scale pages IN | extract IN OUT | names N\n");
  return 2;
}
