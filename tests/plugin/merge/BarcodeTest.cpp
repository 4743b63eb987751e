// Cover-page barcodes: every symbology drawn on a real page, rendered by
// pdftoppm and read back by zxing-cpp; the PDF417 encoder's compaction,
// sizes and failures; the settings record in a cabinet.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "merge/Barcode.h"
#include "merge/BarcodeLinear.h"
#include "merge/BarcodePdf417.h"

using testsupport::TempDir;

namespace {

ASFixedRect Rect(int left, int top, int right, int bottom) {
  return {Int32ToFixed(left), Int32ToFixed(top), Int32ToFixed(right), Int32ToFixed(bottom)};
}

// Decoded symbols of each page image, as code points.
struct Decoded {
  std::string format;
  std::u32string text;
};

std::vector<std::vector<Decoded>> DecodeImages(const std::vector<std::string>& images) {
  std::vector<std::string> argv = {testsupport::Python(),
                                   testsupport::SourceDir() + "/tests/plugin/merge/BarcodeDecode.py"};
  argv.insert(argv.end(), images.begin(), images.end());
  auto r = testsupport::Run(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<Decoded>> pages;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line);
    std::vector<Decoded> symbols;
    for (const auto& s : j["symbols"]) {
      Decoded d{s["format"].get<std::string>(), {}};
      for (int cp : s["text"]) d.text.push_back(static_cast<char32_t>(cp));
      symbols.push_back(d);
    }
    pages.push_back(symbols);
  }
  return pages;
}

std::u32string Latin1(const std::string& bytes) {
  std::u32string out;
  for (unsigned char c : bytes) out.push_back(c);
  return out;
}

// The drawing's marked content in the page's uncompressed content.
std::string QdfText(const std::string& pdf, const std::string& qdf) {
  auto r = testsupport::Run({"qpdf", "--qdf", "--object-streams=disable", pdf, qdf});
  EXPECT_TRUE(r.status == 0 || r.status == 3) << r.err;
  return testsupport::ReadFile(qdf);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct SymbolCase {
  const char* name;
  int type;
  std::string text;
  std::string decoded;  // empty: nothing drawn
  const char* format;
};

class BarcodeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  // Draws each barcode on its own page of a reportlab document, saves it,
  // and renders every page at 3 pixels to the point.
  std::vector<std::string> DrawAndRender(const std::vector<CBarcode>& barcodes, const std::string& name) {
    std::string input = testsupport::MakePdf(dir / (name + "-in.pdf"), static_cast<int>(barcodes.size()));
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.Open(ToWide(CStringA(input.c_str()))));
    for (size_t i = 0; i < barcodes.size(); ++i) {
      CAcrobatPage page;
      page.Attach(PDDocAcquirePage(doc.GetPDDoc(), static_cast<int>(i)));
      EXPECT_TRUE(barcodes[i].Draw(page)) << i;
    }
    output = dir / (name + ".pdf");
    EXPECT_TRUE(doc.SaveAs(ToWide(CStringA(output.c_str()))));
    auto check = testsupport::Run({"qpdf", "--check", output});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    auto r = testsupport::Run({"pdftoppm", "-r", "216", "-gray", "-png", output, dir / name});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> images;
    int digits = barcodes.size() >= 10 ? 2 : 1;
    for (size_t i = 0; i < barcodes.size(); ++i) {
      std::string n = std::to_string(i + 1);
      images.push_back(dir / (name + "-" + std::string(static_cast<size_t>(digits) - n.size(), '0') + n + ".png"));
    }
    return images;
  }

  TempDir dir;
  std::string output;
};

TEST_F(BarcodeTest, EachSymbologyOnAPageDecodesToItsText) {
  const std::string fnc = "\xC7";  // the byte that stands for Code C in Code 128
  const std::vector<SymbolCase> cases = {
      {"Code 39 upper-cased", 0, "abc-1", "ABC-1", "Code39"},
      {"Code 39 all its characters", 0, "0123456789 XYZ-.$/+%", "0123456789 XYZ-.$/+%", "Code39"},
      {"Code 39 number sign", 0, "A#1", "", ""},
      {"Code 93 full ASCII", 1, "Hello, World! {x}", "Hello, World! {x}", "Code93"},
      {"Code 93 above 127", 1, "caf\xC3\xA9", "", ""},
      {"Code 128 set B", 2, "Hello", "Hello", "Code128"},
      {"Code 128 into set C", 2, "AB" + fnc + "123456", "AB123456", "Code128"},
      {"Code 128 odd digits in C", 2, fnc + "123", "", ""},
      {"EAN-13 check digit", 3, "400638133393", "4006381333931", "EAN13"},
      {"EAN-13 padded", 3, "12345", "1234500000003", "EAN13"},
      {"EAN-13 first digit 9 parity", 3, "978030640615", "9780306406157", "EAN13"},
      {"EAN-13 non-digit", 3, "12A45", "", ""},
      {"PDF417 mixed runs", 4, "Merge job 2026-12-14: 1234567890123456 files; ok? caf\xE9 <END>",
       "Merge job 2026-12-14: 1234567890123456 files; ok? caf\xE9 <END>", "PDF417"},
      {"PDF417 bytes", 4, std::string("\x01\x02\x03\xFF\xFE\x80\x81\x82\x83\x84\x85\x86", 12),
       std::string("\x01\x02\x03\xFF\xFE\x80\x81\x82\x83\x84\x85\x86", 12), "PDF417"},
      {"PDF417 digits", 4, "12345678", "12345678", "PDF417"},
      {"PDF417 many rows", 4, Repeat("Line 7: the quick brown fox; JUMPS over 13 lazy dogs! (ok) [x] ", 8),
       Repeat("Line 7: the quick brown fox; JUMPS over 13 lazy dogs! (ok) [x] ", 8), "PDF417"},
  };
  std::vector<CBarcode> barcodes;
  {
    CBarcode fresh;  // "NO DATA" at its own place
    barcodes.push_back(fresh);
  }
  for (const auto& c : cases) {
    CBarcode b;
    b.Type = c.type;
    b.BarcodeText = CStringA(c.text.data(), static_cast<int>(c.text.size()));
    b.Location = c.type == 4 ? Rect(100, 500, 400, 300) : Rect(100, 500, 400, 400);
    barcodes.push_back(b);
  }
  auto decoded = DecodeImages(DrawAndRender(barcodes, "symbols"));
  ASSERT_EQ(decoded.size(), barcodes.size());
  ASSERT_EQ(decoded[0].size(), 1u);
  EXPECT_EQ(decoded[0][0].format, "PDF417");
  EXPECT_EQ(decoded[0][0].text, U"NO DATA");
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto& found = decoded[i + 1];
    if (c.decoded.empty()) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].format, c.format);
    EXPECT_EQ(found[0].text, Latin1(c.decoded));
  }
  // Every drawing is a marked container, the ones that drew nothing too.
  std::string qdf = QdfText(output, dir / "symbols-qdf.pdf");
  size_t linear = 0, pdf417 = 0;
  for (size_t at = 0; (at = qdf.find("/BARCODE ", at)) != std::string::npos; ++at) ++linear;
  for (size_t at = 0; (at = qdf.find("/BARCODE_PDF417 ", at)) != std::string::npos; ++at) ++pdf417;
  EXPECT_EQ(linear, 12u);
  EXPECT_EQ(pdf417, 5u);
}

// The default symbol's top-left corner sits at (10, 72); rows are 3
// points high and modules 1 point wide, so at 3 pixels to the point the
// symbol is 3 x bit columns pixels wide and 9 x rows high.
TEST_F(BarcodeTest, DefaultSymbolSitsAtItsCornerWithItsModuleSize) {
  PDF417Encoder encoder;
  encoder.text = "NO DATA";
  encoder.Encode();
  ASSERT_EQ(encoder.error, 0);
  auto images = DrawAndRender({CBarcode()}, "default");
  auto r = testsupport::Run({testsupport::Python(), "-c",
                             "import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('L'); "
                             "low = im.crop((0, im.height - 450, im.width, im.height)); "
                             "l, t, r, b = low.point(lambda v: 255 if v < 128 else 0).getbbox(); "
                             "print(im.height, l, t + im.height - 450, r, b + im.height - 450)",
                             images[0]});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  int height = 0, left = 0, top = 0, right = 0, bottom = 0;
  in >> height >> left >> top >> right >> bottom;
  // The lowest 150 points hold only the symbol (the page's own text is
  // near its top).
  EXPECT_NEAR(left, 30, 1);
  EXPECT_NEAR(top, height - 72 * 3, 1);
  EXPECT_NEAR(right - left, 3 * encoder.bitColumns, 2);
  EXPECT_NEAR(bottom - top, 9 * encoder.codeRows, 2);
}

TEST_F(BarcodeTest, UnknownTypeAddsAnEmptyGroup) {
  CBarcode b;
  b.Type = 7;
  b.BarcodeText = "12345";
  auto decoded = DecodeImages(DrawAndRender({b}, "unknown"));
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_TRUE(decoded[0].empty());
  std::string qdf = QdfText(output, dir / "unknown-qdf.pdf");
  EXPECT_NE(qdf.find("/BARCODE "), std::string::npos);
}

// Module counts and element widths: every symbology is measured against
// its fixed structure, and the widths stay within 1 to 4 modules where the
// standard has four widths (Code 93, Code 128, EAN-13), not narrow/wide.
TEST(BarcodeLinearTest, ModuleCountsAndElementWidths) {
  auto widths = [](const std::vector<std::uint8_t>& m) {
    std::vector<int> w;
    for (size_t i = 0; i < m.size();) {
      size_t j = i;
      while (j < m.size() && m[j] == m[i]) ++j;
      w.push_back(static_cast<int>(j - i));
      i = j;
    }
    return w;
  };
  struct Case {
    int type;
    const char* text;
    size_t modules;
    int widest;
  } cases[] = {
      // *ABC-1*: 7 characters of 15 modules and 6 gaps.
      {0, "abc-1", 7 * 15 + 6, 3},
      // start, 5 values, C, K, stop with its bar: 9 modules each, +10.
      {1, "HELLO", 8 * 9 + 10, 4},
      // "a" is two values in full ASCII.
      {1, "a", 5 * 9 + 10, 4},
      // start, 5 values, check: 11 each; stop 13.
      {2, "Hello", 7 * 11 + 13, 4},
      {3, "400638133393", 95, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint8_t> m;
    ASSERT_TRUE(EncodeLinearBarcode(c.type, c.text, m));
    EXPECT_EQ(m.size(), c.modules);
    EXPECT_EQ(m.front(), 1);
    EXPECT_EQ(m.back(), 1);
    auto w = widths(m);
    int widest = 0;
    for (int x : w) widest = std::max(widest, x);
    EXPECT_EQ(widest, c.widest);
  }
  std::vector<std::uint8_t> m{1, 0};
  EXPECT_FALSE(EncodeLinearBarcode(0, "", m));
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(EncodeLinearBarcode(9, "1", m));
  EXPECT_EQ(Ean13CheckDigit("400638133393"), 1);
  EXPECT_EQ(Ean13CheckDigit("123450000000"), 3);
}

// Compaction and size choices, read from the codewords.
TEST(Pdf417EncoderTest, CompactionModesAndSizes) {
  auto encode = [](PDF417Encoder& e, const std::string& text) {
    e.SetDefaults();
    e.text = text.data();
    e.textLength = static_cast<int>(text.size());
    e.Encode();
  };
  PDF417Encoder e;
  // Seven Alpha values in four codewords, the last completed with 29
  // (PS); the level for 5 data codewords is 2 before it grows to fill
  // the symbol.
  encode(e, "NO DATA");
  ASSERT_EQ(e.error, 0);
  EXPECT_EQ(e.codewords[1], 30 * 13 + 14);  // N O
  EXPECT_EQ(e.codewords[2], 30 * 26 + 3);   // space D
  EXPECT_EQ(e.codewords[3], 30 * 0 + 19);   // A T
  EXPECT_EQ(e.codewords[4], 30 * 0 + 29);   // A and the filler
  EXPECT_EQ(e.codewords[0], e.codewordCount);
  EXPECT_EQ(e.codewordCount + (2 << e.errorLevel), e.codeRows * e.codeColumns);
  for (int i = 5; i < e.codewordCount; ++i) EXPECT_EQ(e.codewords[i], 900);

  struct Case {
    std::string text;
    int firstCodeword;  // after the length descriptor
  } cases[] = {
      {"1234567890123", 902},    // 13 digits: numeric run
      {"12345678", 902},         // 8 digits alone: numeric
      {"1234567", 30 * 28 + 1},  // 7 digits stay text: latch to mixed, "1"
      {std::string("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B", 12), 924},
      {std::string("\x80\x81\x82\x83\x84\x85\x86", 7), 901},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    encode(e, c.text);
    ASSERT_EQ(e.error, 0);
    EXPECT_EQ(e.codewords[1], c.firstCodeword);
  }
  // 12 bytes: 924 and two groups of five.
  encode(e, std::string("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B", 12));
  int dataEnd = 2 + 10;
  for (int i = dataEnd; i < e.codewordCount; ++i) EXPECT_EQ(e.codewords[i], 900) << i;

  // Every row starts with the start pattern and ends with the stop pattern.
  encode(e, "A longer text for a symbol of several rows and columns, 0123456789.");
  ASSERT_EQ(e.error, 0);
  ASSERT_GE(e.codeRows, 3);
  EXPECT_EQ(e.bitColumns, 17 * e.codeColumns + 69);
  EXPECT_EQ(e.bitmapLength, e.RowBytes() * e.codeRows);
  for (int r = 0; r < e.codeRows; ++r) {
    std::uint32_t start = 0, stop = 0;
    for (int c = 0; c < 17; ++c) start = start << 1 | e.Module(r, c);
    for (int c = e.bitColumns - 18; c < e.bitColumns; ++c) stop = stop << 1 | e.Module(r, c);
    EXPECT_EQ(start, 130728u) << r;
    EXPECT_EQ(stop, 260649u) << r;
  }
}

TEST(Pdf417EncoderTest, TextsTooLongForASymbolSetTheError) {
  PDF417Encoder e;
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"5421 bytes", std::string(5421, 'A')},
      {"bytes past the codewords", std::string(1200, '\x90')},
      {"text past the codewords", std::string(2000, 'a') + "A;b" + std::string(2000, 'z')},
      {"digits past the codewords", std::string(2800, '7')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e.SetDefaults();
    e.text = c.text.data();
    e.textLength = static_cast<int>(c.text.size());
    e.Encode();
    EXPECT_EQ(e.error, 1);
    EXPECT_EQ(e.bitmap, nullptr);
  }
  // The largest symbols still fit their record.
  std::string big(1000, '\x90');
  e.SetDefaults();
  e.text = big.data();
  e.textLength = static_cast<int>(big.size());
  e.Encode();
  EXPECT_EQ(e.error, 0);
  EXPECT_LE(e.codeRows * e.codeColumns, 928);
}

TEST_F(BarcodeTest, SettingsRoundTripAndLoadDefaults) {
  CBarcode b;
  b.Type = 3;
  b.BarcodeText = "5901234123457";
  b.Location = Rect(20, 300, 200, 250);
  ASCab cab = ASCabNew();
  ASSERT_TRUE(b.SaveToCab("Barcode", cab));
  CBarcode back;
  ASSERT_TRUE(back.LoadFromCab("Barcode", cab));
  EXPECT_EQ(back.Type, 3);
  EXPECT_EQ(CStringA(back.BarcodeText), "5901234123457");
  EXPECT_EQ(back.Location.left, Int32ToFixed(20));
  EXPECT_EQ(back.Location.top, Int32ToFixed(300));
  EXPECT_EQ(back.Location.right, Int32ToFixed(200));
  EXPECT_EQ(back.Location.bottom, Int32ToFixed(250));

  // A missing sub-cabinet changes nothing; an empty one gives type 4, an
  // empty text and keeps the rectangle.
  EXPECT_FALSE(back.LoadFromCab("Other", cab));
  EXPECT_EQ(back.Type, 3);
  ASCabPutCab(cab, "Empty", ASCabNew());
  ASSERT_TRUE(back.LoadFromCab("Empty", cab));
  EXPECT_EQ(back.Type, 4);
  EXPECT_TRUE(back.BarcodeText.IsEmpty());
  EXPECT_EQ(back.Location.left, Int32ToFixed(20));
  ASCabDestroy(cab);
}

}  // namespace
