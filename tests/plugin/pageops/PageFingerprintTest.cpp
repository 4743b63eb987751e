// Page fingerprints and their comparison: the measures, the limits that end
// a comparison, the exact metric and the joined word lists.
#include <gtest/gtest.h>

#include <cmath>

#include "../PluginTestSupport.h"
#include "pageops/PageFingerprint.h"

namespace {

class PageFingerprintTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  // Two fingerprints of one dictionary, or of two when `shared` is off.
  CPageComparisonResult Compare(int metric, const char16_t* a, const char16_t* b, int d = 1000, int w = 1000,
                                bool shared = true) {
    auto dict = std::make_shared<CWordDictionary>();
    CPageFingerprint fa(metric, dict), fb(metric, shared ? dict : nullptr);
    fa.SetText(a);
    fb.SetText(b);
    CPageComparisonResult r;
    fa.Compare(fb, 0.5, d, w, r);
    return r;
  }
};

// Words part at white space of any kind: the control characters that are
// spaces, the blank, and Unicode's spaces beyond ASCII; nothing else.
TEST_F(PageFingerprintTest, WordsPartAtSpacesOnly) {
  const std::u16string parting = u"\t\n\v\f\r\x1C\x1D\x1E\x1F \u00A0\u2003\u3000";
  std::u16string probes = parting + u"\u00E9\u0410";
  for (char16_t c = 1; c < 0x80; ++c)
    if (parting.find(c) == std::u16string::npos) probes += c;
  for (char16_t c : probes) {
    const char16_t text[] = {u'a', c, u'b', 0};
    CPageFingerprint f(1);
    f.SetText(text);
    EXPECT_EQ(f.GetDistinctWords(), parting.find(c) == std::u16string::npos ? 1 : 2) << static_cast<int>(c);
  }
}

TEST_F(PageFingerprintTest, MeasuresOnSmallTexts) {
  struct Row {
    int metric;
    const char16_t *a, *b;
    double similarity;
    int common, mismatching, total;
  };
  const Row rows[] = {
      {1, u"a a b", u"a b b", 1.0, 2, 0, 2},
      {2, u"a a b", u"a b b", 0.8, 2, 0, 2},
      {4, u"a a b", u"a b b", 0.4, 2, 0, 2},
      {2, u"x y\tz\nx", u"x  y z x", 1.0, 3, 0, 3},
      {4, u"x y z x", u"x y z x", 1.0, 3, 0, 3},
      {1, u"a b c", u"a d", 0.25, 1, 3, 4},
      {2, u" \t\n", u"a", 0.0, 0, 1, 1},
      {4, u"", u"", 0.0, 0, 0, 0},
      {1, u"", u"", 0.0, 0, 0, 0},
      // Words of any script, split at Unicode spaces (no-break space included).
      {1, u"привет\u00A0мир καλημέρα", u"мир привет κόσμε", 0.5, 2, 2, 4},
  };
  for (const Row& r : rows) {
    for (bool shared : {true, false}) {
      SCOPED_TRACE(testing::Message() << "metric " << r.metric << " row " << (&r - rows) << " shared " << shared);
      CPageComparisonResult res = Compare(r.metric, r.a, r.b, 1000, 1000, shared);
      EXPECT_NEAR(res.similarity, r.similarity, 1e-9);
      EXPECT_EQ(res.commonWords, r.common);
      EXPECT_EQ(res.mismatchingWords, r.mismatching);
      EXPECT_EQ(res.totalWords, r.total);
      EXPECT_TRUE(res.collectWords);
    }
  }
}

TEST_F(PageFingerprintTest, LimitsEndTheComparison) {
  // W = 0: one word of A missing from B ends it; words of B missing from A never do.
  auto r = Compare(2, u"a b c", u"a b", 1000, 0);
  EXPECT_EQ(r.similarity, 0);
  EXPECT_EQ(r.mismatchingWords, 1);
  EXPECT_EQ(r.commonWords, 2);
  EXPECT_EQ(r.totalWords, 2);  // the words visited before the one that ended it
  EXPECT_EQ(r.missingFromSecond.GetSize(), 1);
  r = Compare(2, u"a b", u"a b c", 1000, 0);
  EXPECT_GT(r.similarity, 0.8);
  ASSERT_EQ(r.missingFromFirst.GetSize(), 1);
  EXPECT_EQ(r.missingFromFirst[0], CStringW(u"c"));
  // Metric 1 ends with the result cleared.
  r = Compare(1, u"a b c", u"a b", 1000, 0);
  EXPECT_EQ(r.similarity, 0);
  EXPECT_EQ(r.commonWords + r.mismatchingWords + r.totalWords, 0);
  EXPECT_EQ(r.missingFromSecond.GetSize(), 0);
  // Distinct-word counts differing by more than D.
  r = Compare(4, u"a b c", u"a", 1);
  EXPECT_EQ(r.similarity, 0);
  EXPECT_EQ(r.totalWords, 0);
  r = Compare(4, u"a b", u"a", 1);
  EXPECT_GT(r.similarity, 0);
}

TEST_F(PageFingerprintTest, ExactMetricComparesWholeTexts) {
  std::u16string half(500, u'x');
  struct Row {
    std::u16string a, b;
    double similarity;
  };
  const Row rows[] = {{u"same text here", u"same text here", 1.0},
                      {half + u"a" + half, half + u"b" + half, 0.0},
                      {u"a b", u"b a", 0.0},
                      {u"", u"", 1.0}};
  for (const Row& row : rows) {
    auto r = Compare(3, row.a.c_str(), row.b.c_str(), 0, 0);
    EXPECT_EQ(r.similarity, row.similarity);
    EXPECT_EQ(r.commonWords + r.mismatchingWords + r.totalWords, 0);
  }
  CPageFingerprint f(3);
  f.SetText(u"abc def");
  EXPECT_EQ(f.GetDistinctWords(), 1);
  EXPECT_EQ(f.GetSumOfSquares(), 1.0);
  EXPECT_EQ(f.GetDigest().GetLength(), 32);
  CPageFingerprint unknown(7);
  unknown.SetText(u"a");
  CPageComparisonResult r;
  EXPECT_FALSE(unknown.Compare(unknown, 0.5, 10, 10, r));
  EXPECT_EQ(r.similarity, 0);
}

TEST_F(PageFingerprintTest, JoinedWordLists) {
  CPageComparisonResult r;
  CStringW out = u"old";
  JoinComparisonWordLists(r, out);
  EXPECT_TRUE(out.IsEmpty());
  r.missingFromSecond.Add(CStringW(u"alpha"));
  r.missingFromSecond.Add(CStringW(u"beta"));
  r.missingFromFirst.Add(CStringW(u"gamma"));
  JoinComparisonWordLists(r, out);
  EXPECT_EQ(out, CStringW(u"|alpha|beta|   |gamma"));
  auto c = Compare(1, u"one two", u"two three");
  JoinComparisonWordLists(c, out);
  EXPECT_EQ(out, CStringW(u"|one|   |three"));
}

}  // namespace
