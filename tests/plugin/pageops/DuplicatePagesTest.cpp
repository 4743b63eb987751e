// The duplicate-page search against a plain all-pairs run of its rules,
// over reportlab and raw-object files and a grid of settings; the fixed
// expectations of the small cases; the appearance search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "../FixtureDocumentTest.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "document/AcrobatDoc.h"
#include "pageops/DuplicatePages.h"
#include "pageops/PageFingerprint.h"

namespace {

// Runs FindDuplicatePages over fixture PDFs and checks what it reports. The broad test prints the
// found entries and those of Reference, a simple rerun of the rules, through Describe and compares
// the two texts for each combination of settings, so the order of entries counts too. The others
// pin known page pairs, single fingerprints, the search by rendered appearance, and the result
// after a missing document or a cancel. Pages are numbered from 0 throughout.
constexpr char kFixtureScript[] = "tests/fixtures/duplicate_page_fixtures.py";
using DuplicatePagesTest = FixtureDocumentTest<kFixtureScript>;

// Puts each entry on its own line with its counts, note and word differences, so a failed
// comparison can be read directly. The similarity is printed with the stream's default six
// significant digits, so smaller differences do not count.
std::string Describe(const DuplicatePageEntries& list) {
  std::ostringstream s;
  for (int i = 0; i < list.GetSize(); ++i) {
    const DuplicatePageEntry& e = list[i];
    s << "(" << e.page << "," << e.duplicatePage << " sim " << e.similarity << " c" << e.commonWords << " m"
      << e.mismatchingWords << " t" << e.totalWords << ToNarrow(e.note).GetString() << " ["
      << ToUtf8(e.wordDifferences.GetStdString()) << "])\n";
  }
  return s.str();
}

// The rules as they stand, every page against the length buckets, without
// any of the search's indexes.
DuplicatePageEntries Reference(CAcrobatDoc& doc, const CDuplicatePagesSettings& s) {
  DuplicatePageEntries out;
  const int n = doc.GetPageCount();
  PDWordFinder finder = PDDocCreateWordFinder(doc.GetPDDoc(), nullptr, nullptr, nullptr, 0, 4, nullptr);
  // All fingerprints of the run share this one dictionary.
  auto dictionary = std::make_shared<CWordDictionary>();
  std::vector<std::unique_ptr<CPageFingerprint>> prints(n);
  std::vector<int> length(n, 0);
  std::map<long long, std::set<int>> buckets;
  // At least 1, since MaxChars may be 0 and the lengths are divided by this width.
  const int width = std::max(s.MaxChars, 1);
  for (int i = 0; i < n; ++i) {
    CStringW text;
    // A page whose text cannot be had keeps a null fingerprint and length 0 and enters no bucket,
    // so it cannot become a candidate below.
    if (!GetNormalizedPageText(doc, i, finder, s, text)) continue;
    prints[i] = std::make_unique<CPageFingerprint>(static_cast<int>(s.Metric), dictionary);
    prints[i]->SetText(text);
    length[i] = text.GetLength();
    // Each page goes into its own bucket and both neighbours. With a width of 30, a text of 65
    // characters belongs to bucket 2 and is entered in 1, 2 and 3.
    long long b = length[i] / width;
    if (b >= 1) buckets[b - 1].insert(i);
    buckets[b].insert(i);
    buckets[b + 1].insert(i);
  }
  PDWordFinderDestroy(finder);
  std::vector<bool> processed(n, false);
  for (int j = 0; j < n; ++j) {
    // A page already reported as a duplicate does not open a group of its own. If 3 and 8 both
    // match 0, the entries are (0,3) and (0,8), without (3,8).
    if (processed[j]) continue;
    if (s.IgnorePagesWithoutText && length[j] == 0) continue;
    long long c = length[j] / width;
    // The set drops the repeats that come from neighbouring buckets and yields the pages in
    // ascending order, which fixes the order of the entries.
    std::set<int> candidates;
    for (long long k = (c >= 1 ? c - 1 : c); k <= c + 1; ++k) candidates.insert(buckets[k].begin(), buckets[k].end());
    for (int g : candidates) {
      // The buckets only narrow the choice and let through lengths too far apart; this test
      // applies the exact limit. Looking only at later pages keeps a pair from being reported in
      // both directions.
      if (g <= j || processed[g] || std::abs(length[j] - length[g]) > s.MaxChars) continue;
      if (s.IgnorePagesWithoutText && length[g] == 0) continue;
      DuplicatePageEntry e;
      e.page = j;
      e.duplicatePage = g;
      // Blank pages are settled by length alone. This also keeps a null fingerprint of page j from
      // being used, because such a page has length 0.
      if (length[j] == 0) {
        // A short text may lie within MaxChars of an empty one, yet it is no duplicate of a blank
        // page.
        if (length[g] != 0 || s.IgnorePagesWithoutText) continue;
        e.similarity = 1.0;
        e.note = " Blank Page";
      } else {
        CPageComparisonResult r;
        prints[j]->Compare(*prints[g], s.MinSimilarity, s.MaxChars, s.MaxWords, r);
        // The margin absorbs rounding: with a minimum of 0.98, a similarity of 0.9799995 still
        // passes and 0.97999 does not.
        if (r.similarity - s.MinSimilarity < -0.000001) continue;
        e.similarity = r.similarity;
        e.commonWords = r.commonWords;
        e.mismatchingWords = r.mismatchingWords;
        e.totalWords = r.totalWords;
        JoinComparisonWordLists(r, e.wordDifferences);
      }
      out.Add(e);
      processed[g] = true;
    }
  }
  return out;
}

TEST_F(DuplicatePagesTest, SameEntriesAsAnAllPairsRunOfTheRules) {
  int runs = 0;
  for (const char* file : {"text.pdf", "raw.pdf"}) {
    CAcrobatDoc& doc = Open(file);
    for (unsigned preset = 0; preset <= 5; ++preset)
      for (unsigned metric : {0u, 1u, 2u, 3u, 4u})
        for (bool ignoreEmpty : {false, true})
          for (int maxChars : {-1, 0, 30})
            for (double minSimilarity : {-1.0, 0.0, 1.0}) {
              CDuplicatePagesSettings s;
              // The preset comes first because it writes the metric and both limits, and would
              // undo the overrides below. Metric 0 and the negative values of the other two loops
              // mean that the preset's own value stays.
              s.SetPreset(preset);
              if (metric) s.Metric = metric;
              s.IgnorePagesWithoutText = ignoreEmpty;
              if (maxChars >= 0) s.MaxChars = maxChars;
              if (minSimilarity >= 0) s.MinSimilarity = minSimilarity;
              DuplicatePageEntries found;
              ASSERT_TRUE(FindDuplicatePages(doc, s, found));
              std::string want = Describe(Reference(doc, s)), got = Describe(found);
              ASSERT_EQ(got, want) << file << " preset " << preset << " metric " << s.Metric << " ignore "
                                   << ignoreEmpty << " chars " << s.MaxChars << " min " << s.MinSimilarity;
              ++runs;
            }
  }
  // 1080 runs; the count shows that no part of the grid was left out.
  EXPECT_EQ(runs, 2 * 6 * 5 * 2 * 3 * 3);
}

TEST_F(DuplicatePagesTest, FixedCasesOfTheDefaultAndExactPresets) {
  CAcrobatDoc& doc = Open("text.pdf");
  CDuplicatePagesSettings s;
  // Cyrillic and Greek pages keep their words under the default preset.
  PDWordFinder finder = PDDocCreateWordFinder(doc.GetPDDoc(), nullptr, nullptr, nullptr, 0, 4, nullptr);
  CStringW text;
  ASSERT_TRUE(GetNormalizedPageText(doc, 1, finder, s, text));
  EXPECT_EQ(ToUtf8(text.GetStdString()).find("привет мир это тестовая страница номер один"), 0u)
      << ToUtf8(text.GetStdString());
  ASSERT_TRUE(GetNormalizedPageText(doc, 2, finder, s, text));
  EXPECT_NE(ToUtf8(text.GetStdString()).find("καλημέρα κόσμε"), std::string::npos);
  PDWordFinderDestroy(finder);

  DuplicatePageEntries found;
  ASSERT_TRUE(FindDuplicatePages(doc, s, found));
  std::set<std::pair<int, int>> pairs;
  for (int i = 0; i < found.GetSize(); ++i) pairs.insert({found[i].page, found[i].duplicatePage});
  // Pages 0, 3, 8 and the case and punctuation variant 9: entries of page 0 only.
  for (auto p : {std::pair{0, 3}, {0, 8}, {0, 9}, {2, 6}, {4, 7}, {4, 12}, {14, 17}})
    EXPECT_TRUE(pairs.count(p)) << p.first << "," << p.second << "\n" << Describe(found);
  // Long pages one word apart are near duplicates; two words apart are not.
  EXPECT_TRUE(pairs.count({30, 31})) << Describe(found);
  // Pages 3 and 8 are equal, but both already belong to page 0, so they do not form a pair of
  // their own.
  for (auto p : {std::pair{3, 8}, {1, 2}, {1, 5}, {0, 10}, {30, 32}}) EXPECT_FALSE(pairs.count(p)) << Describe(found);
  for (int i = 0; i < found.GetSize(); ++i)
    if (found[i].page == 4) {
      EXPECT_EQ(found[i].note, CStringW(u" Blank Page"));
      EXPECT_EQ(found[i].similarity, 1.0);
    }

  s.SetPreset(5);  // exact, case and punctuation count
  // The list still holds the first search's entries, among them (0,9). The check that this pair is
  // gone therefore also needs the search to empty the list before filling it.
  ASSERT_TRUE(FindDuplicatePages(doc, s, found));
  pairs.clear();
  for (int i = 0; i < found.GetSize(); ++i) pairs.insert({found[i].page, found[i].duplicatePage});
  EXPECT_TRUE(pairs.count({0, 3}));
  EXPECT_FALSE(pairs.count({0, 9}));
  s.IgnorePagesWithoutText = true;
  ASSERT_TRUE(FindDuplicatePages(doc, s, found));
  for (int i = 0; i < found.GetSize(); ++i) EXPECT_TRUE(found[i].note.IsEmpty()) << Describe(found);

  // Mode 2 searches by text.
  s.Mode = 2;
  DuplicatePageEntries byMode2;
  ASSERT_TRUE(FindDuplicatePages(doc, s, byMode2));
  EXPECT_EQ(Describe(byMode2), Describe(found));
}

TEST_F(DuplicatePagesTest, FingerprintOfOnePage) {
  CAcrobatDoc& doc = Open("text.pdf");
  CDuplicatePagesSettings s;
  for (int page : {-1, 39, 1000}) EXPECT_EQ(GetPageFingerprint(doc, page, s), nullptr) << page;
  auto dictionary = std::make_shared<CWordDictionary>();
  auto a = GetPageFingerprint(doc, 0, s, dictionary), b = GetPageFingerprint(doc, 9, s, dictionary);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetDistinctWords(), 7);
  CPageComparisonResult r;
  // Limits of 1000 keep the comparison from ending early, so the similarity depends on the words
  // alone.
  a->Compare(*b, s.MinSimilarity, 1000, 1000, r);
  EXPECT_NEAR(r.similarity, 1.0, 1e-9);  // case and punctuation ignored
  auto blank = GetPageFingerprint(doc, 4, s);
  // A blank page has a fingerprint of length 0, which sets it apart from the null given for the
  // page numbers above.
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->GetTextLength(), 0);
}

TEST_F(DuplicatePagesTest, CellSizesAndNoDocument) {
  // The rows fit one plus the whole percent missing from 1.0: 0.98 lacks 2 and gives 3. For 0.9
  // the result is 10 and not 11, since 1 - 0.9 falls just short of 0.1 in floating point. Both
  // ends are held, so 0.0 counts as 0.1 and 2.0 as 1.0.
  const std::pair<double, int> rows[] = {{1.0, 1}, {0.98, 3}, {0.9, 10}, {0.3, 71}, {0.1, 91}, {0.0, 91}, {2.0, 1}};
  for (auto [similarity, cell] : rows) EXPECT_EQ(ImageCellSize(similarity), cell) << similarity;
  CAcrobatDoc none;
  DuplicatePageEntries found;
  // A leftover entry, to show that a search that fails at once still empties the list.
  found.Add(DuplicatePageEntry());
  EXPECT_FALSE(FindDuplicatePages(none, CDuplicatePagesSettings(), found));
  EXPECT_EQ(found.GetSize(), 0);
}

TEST_F(DuplicatePagesTest, AppearanceGroupsEqualRenderings) {
  CAcrobatDoc& doc = Open("text.pdf");
  CDuplicatePagesSettings s;
  s.Mode = 1;
  // The strictest setting, which the table above maps to a cell size of 1.
  s.ImageSimilarity = 1.0;
  DuplicatePageEntries found;
  ASSERT_TRUE(FindDuplicatePages(doc, s, found));
  std::set<std::pair<int, int>> pairs;
  for (int i = 0; i < found.GetSize(); ++i) {
    pairs.insert({found[i].page, found[i].duplicatePage});
    EXPECT_EQ(found[i].similarity, 1.0);
  }
  for (auto p : {std::pair{0, 3}, {0, 8}, {2, 6}, {4, 7}, {4, 12}}) EXPECT_TRUE(pairs.count(p)) << Describe(found);
  EXPECT_FALSE(pairs.count({0, 10})) << Describe(found);
  EXPECT_FALSE(pairs.count({3, 8}));
}

// A cancel ends both searches with false and the monitor's operation
// closed: while rendering (where it once left by a host error, monitor
// open) and while comparing texts.
TEST_F(DuplicatePagesTest, ACancelEndsAsACancelWithTheMonitorClosed) {
  CAcrobatDoc& doc = Open("text.pdf");
  struct Seen {
    int begun = 0, ended = 0;
  } seen;
  // Zeroed, so the callbacks not set here stay null. Lambdas without captures fit the plain
  // function pointers, and the counters reach them through the data pointer.
  _t_ProgressMonitorRec own{};
  own.size = sizeof own;
  own.beginOperation = [](void* data) { ++static_cast<Seen*>(data)->begun; };
  own.endOperation = [](void* data) { ++static_cast<Seen*>(data)->ended; };
  doc.SetProgressMonitor(&own, &seen);
  for (unsigned mode : {1u, 0u}) {
    CDuplicatePagesSettings s;
    s.Mode = mode;
    DuplicatePageEntries found;
    // Set before the search starts and taken back right after it, so that the cancel does not
    // spill into the next mode or a later test.
    host::SetUserCancel(true);
    bool ok = FindDuplicatePages(doc, s, found);
    host::SetUserCancel(false);
    EXPECT_FALSE(ok) << mode;
    EXPECT_EQ(found.GetSize(), 0);
  }
  // One begin and one end for each of the two modes.
  EXPECT_EQ(seen.begun, 2);
  EXPECT_EQ(seen.ended, 2);
  // The monitor and its counters are locals of this test, so the document must let go of them
  // before they end.
  doc.SetProgressMonitor(nullptr, nullptr);
}

}  // namespace
