// Reading order: the orderer against the routine the word finder used
// before (kept here only), which re-sorted a whole region after every cut.
// On every page of the project's fixture documents and on random line sets
// (equal edges, overlapping bands, one-line bands, empty and inverted
// boxes, infinite and signed-zero edges), both give the same order, with
// the orderer as used and with it keeping or sorting every region. The old
// routine's order of lines at the very same top left corner in one row
// came from its unstable sorts' pivots; the orderer keeps them in the order
// given, which is what the old routine gives with stable sorts. So the
// orderer must equal the old routine with stable sorts line for line, and
// the old routine as it was corner for corner (where no box is inverted:
// see Compare).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../HostFiles.h"
#include "TestSupport.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"
#include "pd/PageText.h"
#include "pd/ReadingOrder.h"

using namespace hostimpl;

namespace {

// The old routine, as it was but for taking boxes, and with `Stable` its
// sorts made stable.
template <bool Stable>
void Sort(std::vector<int>::iterator first, std::vector<int>::iterator last, auto less) {
  if constexpr (Stable) std::stable_sort(first, last, less);
  else std::sort(first, last, less);
}

template <bool Stable>
void OldOrderByRows(const std::vector<fz_rect>& lines, std::vector<int>& idx) {
  Sort<Stable>(idx.begin(), idx.end(), [&](int x, int y) { return lines[x].y0 < lines[y].y0; });
  std::vector<std::pair<int, int>> keyed;
  keyed.reserve(idx.size());
  int row = 0;
  float rowTop = idx.empty() ? 0 : lines[idx[0]].y0;
  for (int i : idx) {
    if (lines[i].y0 - rowTop > 2) {
      ++row;
      rowTop = lines[i].y0;
    }
    keyed.emplace_back(row, i);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    return lines[x.second].x0 < lines[y.second].x0;
  });
  for (size_t k = 0; k < keyed.size(); ++k) idx[k] = keyed[k].second;
}

template <bool Stable>
std::vector<int> OldOrder(const std::vector<fz_rect>& lines) {
  std::vector<int> all(lines.size()), out;
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  std::vector<std::vector<int>> regions;
  regions.push_back(std::move(all));
  while (!regions.empty()) {
    std::vector<int> idx = std::move(regions.back());
    regions.pop_back();
    if (idx.size() <= 1) {
      out.insert(out.end(), idx.begin(), idx.end());
      continue;
    }
    auto cut = [&](bool vertical, std::vector<int>* first, std::vector<int>* rest) {
      std::vector<int> sorted = idx;
      auto lo = [&](int i) { return vertical ? lines[i].x0 : lines[i].y0; };
      auto hi = [&](int i) { return vertical ? lines[i].x1 : lines[i].y1; };
      Sort<Stable>(sorted.begin(), sorted.end(), [&](int a, int b) { return lo(a) < lo(b); });
      float reach = hi(sorted[0]);
      for (size_t k = 1; k < sorted.size(); ++k) {
        float need = vertical ? 4.0f : 0.0f;
        if (lo(sorted[k]) > reach + need) {
          first->assign(sorted.begin(), sorted.begin() + static_cast<long>(k));
          rest->assign(sorted.begin() + static_cast<long>(k), sorted.end());
          return true;
        }
        reach = std::max(reach, hi(sorted[k]));
      }
      return false;
    };
    std::vector<int> a, b;
    if (cut(true, &a, &b) || cut(false, &a, &b)) {
      regions.push_back(std::move(b));
      regions.push_back(std::move(a));
      continue;
    }
    OldOrderByRows<Stable>(lines, idx);
    out.insert(out.end(), idx.begin(), idx.end());
  }
  return out;
}

// The orderer against both forms of the old routine; a message naming the
// first difference, or empty. Where a box is inverted (it ends, plus the
// white a cut needs, before it starts), which of the lines starting with
// it came first in the old routine's unstable sorts decided where it cut,
// so there only the stable form is compared.
std::string Compare(const std::vector<fz_rect>& boxes) {
  // As used, every region kept, every region sorted.
  static host::LineOrder orderers[] = {host::LineOrder(), host::LineOrder(1, 0), host::LineOrder(SIZE_MAX)};
  bool inverted =
      std::any_of(boxes.begin(), boxes.end(), [](const fz_rect& b) { return b.x1 + 4.0f < b.x0 || b.y1 < b.y0; });
  std::vector<int> stable = OldOrder<true>(boxes), old = OldOrder<false>(boxes);
  for (host::LineOrder& orderer : orderers) {
    std::vector<int> now;
    orderer.Order(boxes, &now);
    std::string which = &orderer == &orderers[0] ? "" : &orderer == &orderers[1] ? " (all kept)" : " (all sorted)";
    if (now.size() != boxes.size())
      return "gave " + std::to_string(now.size()) + " of " + std::to_string(boxes.size()) + which;
    std::vector<bool> seen(boxes.size());
    for (int i : now) {
      if (i < 0 || static_cast<size_t>(i) >= boxes.size() || seen[static_cast<size_t>(i)])
        return "not a permutation" + which;
      seen[static_cast<size_t>(i)] = true;
    }
    for (size_t k = 0; k < now.size(); ++k) {
      if (now[k] != stable[k])
        return "line " + std::to_string(now[k]) + " where stable sorts give " + std::to_string(stable[k]) + " at " +
               std::to_string(k) + which;
      const fz_rect &a = boxes[static_cast<size_t>(now[k])], &b = boxes[static_cast<size_t>(old[k])];
      if (!inverted && !(a.x0 == b.x0 && a.y0 == b.y0))
        return "line " + std::to_string(now[k]) + " where the old routine gives " + std::to_string(old[k]) + " at " +
               std::to_string(k) + which;
    }
  }
  return "";
}

// Random line sets, each kind of layout many times, of 2 to 48 lines and of
// 49 to 548.
TEST(ReadingOrder, SameAsBeforeOnRandomLineSets) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Kind {
    const char* name;
    int grid;               // edges on a grid of this many points (0: anywhere)
    double bands;           // one-line bands going down
    double specials;        // share of inverted, empty, infinite or signed-zero boxes
    unsigned specialKinds;  // 1: inverted only
  };
  const Kind kinds[] = {
      {"coarse grid: many equal edges and corners", 6, 0, 0, 6},
      {"fine grid: overlapping bands and columns", 40, 0, 0, 6},
      {"anywhere", 0, 0, 0, 6},
      {"staircase of bands with equal edges", 10, 1, 0, 6},
      {"half bands, half grid", 20, 0.5, 0, 6},
      {"specials on a grid", 8, 0, 0.15, 6},
      {"specials anywhere", 0, 0.3, 0.3, 6},
      {"inverted boxes starting together", 3, 0.2, 0.3, 1},
  };
  for (const Kind& kind : kinds) {
    for (unsigned seed = 0; seed < 120; ++seed) {
      std::mt19937 rnd(seed * 7919 + static_cast<unsigned>(kind.grid));
      std::uniform_real_distribution<float> unit(0, 1);
      size_t n = seed % 2 ? 2 + rnd() % 47 : 49 + rnd() % 500;
      std::vector<fz_rect> boxes(n);
      for (size_t i = 0; i < n; ++i) {
        auto at = [&](float scale) {
          return kind.grid ? static_cast<float>(rnd() % static_cast<unsigned>(kind.grid)) * scale / kind.grid
                           : unit(rnd) * scale;
        };
        fz_rect& b = boxes[i];
        if (unit(rnd) < kind.bands) {
          b.y0 = static_cast<float>(i) * 3;
          b.y1 = b.y0 + 1 + at(2);
          b.x0 = at(300);
          b.x1 = b.x0 + at(200);
        } else {
          b.x0 = at(600);
          b.x1 = b.x0 + at(120);
          b.y0 = at(800);
          b.y1 = b.y0 + at(14);
        }
        if (unit(rnd) < kind.specials) {
          switch (rnd() % kind.specialKinds) {
            case 0:
              std::swap(b.x0, b.x1);
              std::swap(b.y0, b.y1);
              break;
            case 1: b = fz_empty_rect; break;  // a line no character gave a box
            case 2:
              b.x1 = inf;
              b.y0 = -inf;
              break;
            case 3: b = fz_rect{-inf, -inf, inf, inf}; break;
            case 4:
              b.x0 = -0.0f;
              b.y0 = 0.0f;
              break;
            default: b.x0 = b.x1 = b.y0 = b.y1 = FLT_MAX; break;
          }
        }
      }
      std::string diff = Compare(boxes);
      ASSERT_EQ(diff, "") << kind.name << ", seed " << seed << ", " << n << " lines";
    }
  }
}

// The boxes of a page's lines as the word finder orders them: its lines
// with characters, a box that is not a number at the origin.
bool LineBoxes(PDDoc doc, int pageNum, std::vector<fz_rect>* boxes) {
  fz_context* ctx = host::Engine();
  host::PageText text;
  pdf_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) {
    page = pdf_load_page(ctx, doc->doc, pageNum);
    host::RunPageText(ctx, page, &text);
  }
  fz_always(ctx) fz_drop_page(ctx, page ? &page->super : nullptr);
  fz_catch(ctx) return false;
  for (const host::TextLine& l : text.lines) {
    fz_rect b = l.box;
    for (float* v : {&b.x0, &b.y0, &b.x1, &b.y1})
      if (std::isnan(*v)) *v = 0;
    if (l.count > 0) boxes->push_back(b);
  }
  return true;
}

// Small cases whose order is known. An inverted box (it ends before it
// starts, as a line no character gave a box does) reaches none of the
// lines starting where it starts, so when it comes first among them it is
// cut off alone; which comes first among lines starting together depends
// on the directions the region was cut along before.
TEST(ReadingOrder, KnownOrders) {
  struct Case {
    const char* name;
    std::vector<fz_rect> boxes;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"two columns", {{300, 0, 400, 10}, {10, 0, 100, 10}, {10, 20, 100, 30}}, {1, 2, 0}},
      {"rows: tops within 2 points of the row's first line",
       {{90, 1.5f, 200, 10}, {10, 0, 100, 10}, {50, 3, 95, 12}},
       {1, 0, 2}},
      {"the same corner: the order given", {{10, 0, 50, 10}, {10, 0, 90, 10}, {10, 0, 20, 10}}, {0, 1, 2}},
      {"an inverted box first among lines starting together is cut off alone",
       {{10, 20, 5, 30}, {10, 0, 50, 10}},
       {0, 1}},
      {"an inverted box after its fellow is not", {{10, 0, 50, 10}, {10, 20, 5, 30}}, {0, 1}},
      {"after a cut down, lines starting together across come by their tops",
       {{10, 0, 300, 10}, {10, 100, 5, 110}, {10, 90, 300, 95}},
       {0, 2, 1}},
  };
  host::LineOrder orderer;
  for (const Case& c : cases) {
    std::vector<int> order;
    orderer.Order(c.boxes, &order);
    EXPECT_EQ(order, c.order) << c.name;
    EXPECT_EQ(Compare(c.boxes), "") << c.name;
  }
}

// Every page of the fixture documents, with the line boxes the word finder
// orders (its lines with characters, a box that is not a number at the
// origin), and the hostile pages of many one-line runs.
TEST(ReadingOrder, SameAsBeforeOnFixturePages) {
  testsupport::TempDir dir;
  const std::string src = testsupport::SourceDir();
  std::vector<std::string> folders;
  for (const char* script : {"blank_page_fixtures.py", "duplicate_page_fixtures.py", "form_fixtures.py",
                             "link_form_fixtures.py", "naming_fixtures.py", "outline_link_fixtures.py",
                             "page_fixtures.py", "rename_fixtures.py", "reshape_fixtures.py", "search_fixtures.py",
                             "sequence_input_fixtures.py", "text_collect_fixtures.py", "hostile_fixtures.py"}) {
    folders.push_back(dir / script);
    std::filesystem::create_directories(folders.back());
    auto r = testsupport::Run({testsupport::Python(), src + "/tests/fixtures/" + script, folders.back()});
    ASSERT_EQ(r.status, 0) << script << ": " << r.err;
  }
  folders.push_back(dir / "hard");
  std::filesystem::create_directories(folders.back());
  auto r = testsupport::Run(
      {testsupport::Python(), src + "/tests/fixtures/reading_order_fixtures.py", folders.back(), "1500"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = testsupport::Run(
      {testsupport::Python(), src + "/bench/make_duplicate_forms.py", folders.back() + "/forms.pdf", "60"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> files;
  for (const std::string& folder : folders)
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  size_t pages = 0, large = 0;
  for (const std::string& file : files) {
    PDDoc doc = nullptr;
    try {
      doc = hostfiles::OpenPdf(file);
    } catch (const ASHostError&) {  // a hostile file the host refuses
    }
    if (!doc) continue;
    for (int p = 0; p < PDDocGetNumPages(doc); ++p) {
      std::vector<fz_rect> boxes;
      if (!LineBoxes(doc, p, &boxes)) continue;
      ++pages;
      if (boxes.size() > 48) ++large;
      EXPECT_EQ(Compare(boxes), "") << file << " page " << p;
    }
    PDDocClose(doc);
  }
  EXPECT_GT(pages, 200u);  // the fixtures were read, not skipped
  EXPECT_GE(large, 3u);
}

std::string WordText(PDWord w) {
  ASText t = ASTextNew();
  PDWordGetASText(w, 0, t);
  std::string s;
  for (const char16_t* u = ASTextGetUnicode(t); *u; ++u) s.push_back(static_cast<char>(*u));
  ASTextDestroy(t);
  return s;
}

// Through the word finder: a staircase of 1,500 one-line bands reads from
// the top down, and the word list's reading order is the same.
TEST(ReadingOrder, WordFinderReadsAStaircaseTopDown) {
  testsupport::TempDir dir;
  auto r =
      testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/reading_order_fixtures.py",
                        dir.path(), "1500", "staircase.pdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  PDDoc doc = hostfiles::OpenPdf(dir / "staircase.pdf");
  ASSERT_NE(doc, nullptr);
  PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr);
  std::vector<std::string> words;
  PDWordFinderEnumWords(
      wf, 0,
      [](PDWordFinder, PDWord w, ASInt32, void* d) -> ASBool {
        static_cast<std::vector<std::string>*>(d)->push_back(WordText(w));
        return true;
      },
      &words);
  ASSERT_EQ(words.size(), 1500u);
  for (size_t i = 0; i < words.size(); ++i) {
    char want[16];
    std::snprintf(want, sizeof want, "w%04u", static_cast<unsigned>(i));
    ASSERT_EQ(words[i], want) << "word " << i;
  }
  PDWord* list = nullptr;
  PDWord* sorted = nullptr;
  ASInt32 count = 0;
  PDWordFinderAcquireWordList(wf, 0, &list, &sorted, &count);
  ASSERT_EQ(count, 1500);
  for (ASInt32 i = 0; i < count; ++i) ASSERT_EQ(WordText(sorted[i]), words[static_cast<size_t>(i)]) << "word " << i;
  PDWordFinderReleaseWordList(wf, 0);
  PDWordFinderDestroy(wf);
  PDDocClose(doc);
}

}  // namespace
