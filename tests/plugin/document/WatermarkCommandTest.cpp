// The host's watermark command run through the plug-in's runner on
// reportlab files: text on the chosen pages only (pdftotext), placement,
// rotation, scale and opacity of text and of a page from another file
// (pixels of pdftoppm), removal by tag back to the same pixels, bad
// parameters refused with the document untouched; outputs pass qpdf.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/HostBatchCommands.h"
#include "document/TextConversion.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// target.pdf: four letter pages with a line of body text each; turned.pdf:
// one letter page shown turned by 90 degrees; red.pdf: a 100 x 50 page
// filled red.
void MakeFixtures(const std::string& dir) {
  // Python puts the argument after the script into sys.argv[1], here the test's folder. The
  // neighbouring literals join into one string, so each script line carries its own line break,
  // and the two loop lines their own indent.
  auto r = testsupport::Run({testsupport::Python(), "-c",
                             "import sys\n"
                             "from reportlab.pdfgen import canvas\n"
                             "d = sys.argv[1]\n"
                             "c = canvas.Canvas(d + '/target.pdf', pagesize=(612, 792))\n"
                             "for i in range(4):\n"
                             "    c.drawString(72, 720, 'Body text page %d' % (i + 1))\n"
                             "    c.showPage()\n"
                             "c.save()\n"
                             "c = canvas.Canvas(d + '/turned.pdf', pagesize=(612, 792))\n"
                             "c.setPageRotation(90)\n"
                             "c.drawString(72, 720, 'Turned page')\n"
                             "c.showPage()\n"
                             "c.save()\n"
                             "c = canvas.Canvas(d + '/red.pdf', pagesize=(100, 50))\n"
                             "c.setFillColorRGB(1, 0, 0)\n"
                             "c.rect(0, 0, 100, 50, stroke=0, fill=1)\n"
                             "c.showPage()\n"
                             "c.save()\n",
                             dir});
  // Thrown rather than asserted: googletest reports an exception that leaves SetUp as a failure,
  // with this text, and skips the test body.
  if (r.status != 0) throw std::runtime_error(r.err);
}

// Three bytes per pixel, rows from the top down without padding. A width of 0 means that rendering
// failed.
struct Image {
  int width = 0, height = 0;
  std::string pixels;
  // x and y must lie inside the image. With a width of 612, At(10, 2) starts at byte (2 * 612 +
  // 10) * 3 = 3702.
  const unsigned char* At(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(pixels.data()) + (static_cast<size_t>(y) * width + x) * 3;
  }
};

// One page at 72 dpi: a pixel is a point, y counted from the top.
Image Render(const std::string& pdf, int page, const std::string& prefix) {
  // Callers count pages from 0, pdftoppm from 1: page 2 here is "3" there.
  std::string p = std::to_string(page + 1);
  Image img;
  // With -singlefile pdftoppm adds no page number to the name, so the result is exactly the prefix
  // plus ".ppm", which is read below. A failed run gives the empty image, which has no ink and a
  // width of 0.
  if (testsupport::Run({"pdftoppm", "-r", "72", "-f", p, "-l", p, "-singlefile", pdf, prefix}).status != 0) return img;
  std::istringstream in(ReadFile(prefix + ".ppm"));
  std::string magic;
  // Read only to step past it: the header of a binary PPM is the magic, width, height and highest
  // sample value as text.
  int maxval = 0;
  in >> magic >> img.width >> img.height >> maxval;
  // One whitespace byte ends the header. It is taken singly because the first pixel bytes may
  // themselves have whitespace values, which a formatted read would swallow.
  in.get();
  // Stream buffer iterators hand over raw bytes; formatted extraction would drop those that look
  // like whitespace and shift the pixels after them.
  img.pixels.assign(std::istreambuf_iterator<char>(in), {});
  return img;
}

// The last dash sends the text to standard output, so no file has to be read back.
std::string PageText(const std::string& pdf, int page) {
  std::string p = std::to_string(page + 1);
  return testsupport::Run({"pdftotext", "-f", p, "-l", p, pdf, "-"}).out;
}

// The search goes on one character after the last hit, not after its end, so overlapping hits
// count too: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Each test gets its own folder, fixtures and parameters. Within a test the parameters live on
// from one Stamp to the next, so a loop over cases has to set again whatever an earlier case
// changed.
class WatermarkCommandTest : public ::testing::Test {
 protected:
  // A failed ASSERT_TRUE leaves SetUp at once: no fixtures are made and googletest skips the test
  // body.
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    MakeFixtures(dir.path());
    SetDefaultWatermarkParams(params);
  }
  // Runs after a failed assertion in the test body as well, so the parameters are released on that
  // path too.
  void TearDown() override { FreeWatermarkParams(params); }

  // Runs the command on a fresh copy of the fixture and saves the result.
  AVCommandStatus Stamp(const std::string& fixture, const std::string& out) {
    CAcrobatDoc doc;
    if (!doc.Open(FromUtf8(dir / fixture))) return kAVCommandInError;
    AVCommandStatus status = RunWatermarkCommand(params, doc.GetPDDoc(), ToWide(CStringA((dir / fixture).c_str())));
    // Only a finished command is saved; a refused one leaves no file under the output name. A
    // failed open or save also comes back as kAVCommandInError, so comparing with kAVCommandDone
    // covers all three steps.
    if (status == kAVCommandDone && !doc.SaveAs(FromUtf8(dir / out))) return kAVCommandInError;
    return status;
  }
  // qpdf --check ends with a status other than 0 for warnings as well as for errors, so a file
  // that qpdf can repair fails here too.
  void ExpectClean(const std::string& out) {
    auto r = testsupport::Run({"qpdf", "--check", dir / out});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // The file stays the source until the parameters are freed or FROM_FILE is put back to false.
  void UseRedPage() {
    ASCabPutBool(params.m_cab, "FROM_FILE", true);
    ASCabPutText(params.m_cab, "SRCFILE", CreateASTextA(CStringA((dir / "red.pdf").c_str())));
  }

  TempDir dir;
  WatermarkParams params;
};

TEST_F(WatermarkCommandTest, TextGoesOnTheChosenPagesOnlyAndReplacesEarlierStamps) {
  std::string before = ReadFile(dir / "target.pdf");
  SetWatermarkText(params, u"CONFIDENTIAL");
  ASCabPutInt(params.m_cab, "ROTATION", 0);
  // First and last count from 0, but even and odd go by page numbers from 1. Index 2 lies in the
  // range and is left out because its number, 3, is odd.
  SetWatermarkPages(params, 1, 3, true, false);  // numbers 2 and 4
  ASSERT_EQ(Stamp("target.pdf", "even.pdf"), kAVCommandDone);
  ExpectClean("even.pdf");
  for (int page = 0; page < 4; ++page) {
    std::string text = PageText(dir / "even.pdf", page);
    EXPECT_EQ(Count(text, "CONFIDENTIAL"), page % 2 == 1 ? 1 : 0) << page << ": " << text;
    EXPECT_NE(text.find("Body text page " + std::to_string(page + 1)), std::string::npos);
  }
  // The command changes the opened document, and the result is saved under another name; the input
  // must still match byte for byte.
  EXPECT_EQ(ReadFile(dir / "target.pdf"), before);

  // A second run on the stamped file, higher up: beside the first, or in
  // its place.
  SetWatermarkPages(params, -1, -1, true, true);
  // The new position keeps the two stamps apart, so that pdftotext can read them as two.
  SetWatermarkPosition(params, 0, 0, 1, 0);
  // Index 1 already has a stamp from the first run and ends with two; index 0 had none and ends
  // with one.
  ASSERT_EQ(Stamp("even.pdf", "twice.pdf"), kAVCommandDone);
  EXPECT_EQ(Count(PageText(dir / "twice.pdf", 1), "CONFIDENTIAL"), 2);
  EXPECT_EQ(Count(PageText(dir / "twice.pdf", 0), "CONFIDENTIAL"), 1);
  // Starts from even.pdf again, not from twice.pdf. The old stamps on indices 1 and 3 must go
  // while all four pages get the new one, which leaves one on each.
  ASCabPutBool(params.m_cab, "REPLACE", true);
  ASSERT_EQ(Stamp("even.pdf", "replaced.pdf"), kAVCommandDone);
  ExpectClean("replaced.pdf");
  for (int page = 0; page < 4; ++page) EXPECT_EQ(Count(PageText(dir / "replaced.pdf", page), "CONFIDENTIAL"), 1);
}

// The bounds of the pixels that are not white, and the least green value
// among them (full colour 0, half opacity on white about 128).
struct Ink {
  // The bounds start inside out, so the first ink pixel sets all four. Without ink x1 stays -1,
  // which callers test for. The last column and row are included.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, leastGreen = 255;
};
Ink InkOf(const Image& img) {
  Ink ink;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const unsigned char* p = img.At(x, y);
      // Skipped only when all three channels are nearly white: (250, 250, 250) is paper, while
      // (255, 128, 128), red at half opacity, is ink.
      if (p[0] > 240 && p[1] > 240 && p[2] > 240) continue;
      ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
      ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
      // The type is spelled out because std::min cannot deduce one from an int and an unsigned
      // char.
      ink.leastGreen = std::min<int>(ink.leastGreen, p[1]);
    }
  return ink;
}

TEST_F(WatermarkCommandTest, TextRotationColourAndOpacityShowInThePixels) {
  // Alone on an empty page, so that every ink pixel is the stamp's.
  auto r = testsupport::Run({testsupport::Python(), "-c",
                             "import sys\nfrom reportlab.pdfgen import canvas\n"
                             "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\nc.showPage()\nc.save()\n",
                             dir / "blank.pdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Six capitals of 60 points with thick strokes: about 300 points wide and 43 high, so direction
  // shows clearly in the box, and some pixels are fully covered and carry the pure colour.
  SetWatermarkText(params, u"MMMMMM");
  SetWatermarkFont(params, "Helvetica-Bold", 60);
  ASCabPutDouble(params.m_cab, "COLOR1", 1.0);  // red
  // Red has no green of its own, so over white the green left is 255 * (1 - opacity): 0 at full
  // opacity, about 128 at 0.5 and about 191 at 0.25. The ranges allow some rounding around these.
  struct Case {
    int rotation;
    double opacity;
    bool wide;
    int leastGreenLow, leastGreenHigh;
  } cases[] = {{0, 1.0, true, 0, 10}, {90, 1.0, false, 0, 10}, {0, 0.5, true, 118, 138}, {45, 0.25, false, 182, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotation) + " / " + std::to_string(c.opacity));
    ASCabPutInt(params.m_cab, "ROTATION", c.rotation);
    ASCabPutDouble(params.m_cab, "OPACITY", c.opacity);
    ASSERT_EQ(Stamp("blank.pdf", "text.pdf"), kAVCommandDone);
    ExpectClean("text.pdf");
    Ink ink = InkOf(Render(dir / "text.pdf", 0, dir / "text"));
    // Catches both a failed rendering and a page without a stamp, before the bounds are used.
    ASSERT_GE(ink.x1, 0);
    int w = ink.x1 - ink.x0, h = ink.y1 - ink.y0;
    if (c.rotation == 0) {
      EXPECT_GT(w, 3 * h);
    }
    if (c.rotation == 90) {
      EXPECT_GT(h, 3 * w);
    }
    if (c.rotation == 45) {
      // A box of length L and height H turned by 45 degrees fills (L + H) / √2 both ways, here
      // about 343 / 1.41 = 243, so width and height must agree.
      EXPECT_NEAR(w, h, 10);
    }
    EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, 306, 4);  // centred by default
    // Half of 612 by 792. The vertical limit is wider: capitals fill only part of a line's height,
    // so their middle may lie off the middle of the line.
    EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 396, 8);
    EXPECT_GE(ink.leastGreen, c.leastGreenLow);
    EXPECT_LE(ink.leastGreen, c.leastGreenHigh);
  }
}

// A 100 x 50 red page placed as a form: where it lands for alignments,
// offsets in each unit, rotation, scale and opacity, on an upright page and
// on a page shown turned.
TEST_F(WatermarkCommandTest, APageOfAnotherFileIsPlacedWhereAsked) {
  UseRedPage();
  // As the boxes show, alignment 0 is left or top, 1 centre, 2 right or bottom; units 0 are
  // inches, 2 centimetres; positive offsets go right and up. The centred box starts at (612 - 100)
  // / 2 = 256 and (792 - 50) / 2 = 371. Two centimetres down are 2 * 72 / 2.54 = 56.7 points,
  // hence 57.
  struct Case {
    const char* name;
    const char* fixture;
    int hAlign, vAlign, units;
    double h, v;
    int rotation;
    double scale, opacity;
    int x0, y0, x1, y1;  // expected red box in pixels, y from the top
    int green;           // expected green inside
  } cases[] = {
      {"centre", "target.pdf", 1, 1, 1, 0, 0, 0, 1.0, 1.0, 256, 371, 356, 421, 0},
      {"left bottom, one inch right", "target.pdf", 0, 2, 0, 1, 0, 0, 1.0, 1.0, 72, 742, 172, 792, 0},
      {"right top, 2 cm down", "target.pdf", 2, 0, 2, 0, -2, 0, 1.0, 1.0, 512, 57, 612, 107, 0},
      {"turned a quarter", "target.pdf", 1, 1, 1, 0, 0, 90, 1.0, 1.0, 281, 346, 331, 446, 0},
      {"doubled", "target.pdf", 0, 0, 1, 0, 0, 0, 2.0, 1.0, 0, 0, 200, 100, 0},
      {"half seen", "target.pdf", 1, 1, 1, 0, 0, 0, 1.0, 0.5, 256, 371, 356, 421, 128},
      // Shown turned the page is 792 wide and 612 high: left top is left top
      // as seen.
      {"turned page", "turned.pdf", 0, 0, 1, 0, 0, 0, 1.0, 1.0, 0, 0, 100, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The parameters are shared by all cases, so each value the table varies is set every time;
    // otherwise the doubled size, say, would carry over into the next case.
    ASCabPutInt(params.m_cab, "HORIZ_ALIGN", c.hAlign);
    ASCabPutInt(params.m_cab, "VERT_ALIGN", c.vAlign);
    ASCabPutInt(params.m_cab, "UNITS", c.units);
    ASCabPutDouble(params.m_cab, "HORIZ_VALUE", c.h);
    ASCabPutDouble(params.m_cab, "VERT_VALUE", c.v);
    ASCabPutInt(params.m_cab, "ROTATION", c.rotation);
    ASCabPutDouble(params.m_cab, "SCALE", c.scale);
    ASCabPutDouble(params.m_cab, "OPACITY", c.opacity);
    SetWatermarkPages(params, 0, 0, true, true);
    ASSERT_EQ(Stamp(c.fixture, "form.pdf"), kAVCommandDone);
    ExpectClean("form.pdf");
    Image img = Render(dir / "form.pdf", 0, dir / "form");
    ASSERT_GT(img.width, 0);
    // Red over white keeps its first channel at 255 whatever the opacity; only green and blue
    // rise, to about 128 at one half.
    auto red = [&](int x, int y) {
      const unsigned char* p = img.At(x, y);
      return p[0] > 240 && std::abs(p[1] - c.green) < 12 && std::abs(p[2] - c.green) < 12;
    };
    // The middle also serves the quarter turn, which swaps the sides around it: 306 ± 25 across
    // and 396 ± 50 down.
    int cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2;
    EXPECT_TRUE(red(cx, cy));
    // Probes stay a little inside the box, since pixels on the edge may be blended. x1 and y1 lie
    // just past the last red pixel, hence 3 there against 2 here.
    EXPECT_TRUE(red(c.x0 + 2, c.y0 + 2));
    EXPECT_TRUE(red(c.x1 - 3, c.y1 - 3));
    // Outside probes are made only where they fall on the page: a box at the left edge has no
    // pixel to its left, and At must not be asked for one.
    if (c.x0 >= 3) {
      EXPECT_FALSE(red(c.x0 - 3, cy));
    }
    if (c.x1 + 3 < img.width) {
      EXPECT_FALSE(red(c.x1 + 3, cy));
    }
    if (c.y0 >= 3) {
      EXPECT_FALSE(red(cx, c.y0 - 3));
    }
    if (c.y1 + 3 < img.height) {
      EXPECT_FALSE(red(cx, c.y1 + 3));
    }
  }
}

TEST_F(WatermarkCommandTest, RemovingTheContainerByTagRestoresThePage) {
  // Two lines, an underline and transparency give the stamp several parts, all of which have to go
  // with its container.
  SetWatermarkText(params, u"Draft\ncopy");
  ASCabPutBool(params.m_cab, "Underline", true);
  ASCabPutInt(params.m_cab, "TEXT_ALIGN", 1);
  ASCabPutDouble(params.m_cab, "OPACITY", 0.4);
  Image original = Render(dir / "target.pdf", 2, dir / "original");
  struct Case {
    bool fromFile, background, watermark;
    const char* tag;
  } cases[] = {{false, false, true, "Watermark"}, {false, true, false, "Background"}, {true, true, true, "Watermark"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + std::string(c.fromFile ? " file" : " text") + (c.background ? " behind" : " in front"));
    // Nothing switches back to text afterwards, so the case with a file has to stay last.
    if (c.fromFile) UseRedPage();
    ASCabPutBool(params.m_cab, "BACKGROUND", c.background);
    ASCabPutBool(params.m_cab, "WATERMARK", c.watermark);
    ASSERT_EQ(Stamp("target.pdf", "stamped.pdf"), kAVCommandDone);
    // Without this the final comparison would also pass for a stamp that never showed.
    EXPECT_NE(Render(dir / "stamped.pdf", 2, dir / "stamped").pixels, original.pixels);

    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(FromUtf8(dir / "stamped.pdf")));
    {
      // The block ends the page object's life before the document is saved and closed.
      CAcrobatPage page;
      page.Attach(PDDocAcquirePage(doc.GetPDDoc(), 2));
      // The stamp is the page's first element when behind, its last in front.
      int n = page.GetNumContentElements();
      // The body text must be there beside the stamp. With a single element, first and last would
      // be the same and its place would prove nothing.
      ASSERT_GT(n, 1);
      ASSERT_TRUE(page.AcquireContent());
      PDEElement stamp = PDEContentGetElem(page.GetContent(), c.background ? 0 : n - 1);
      EXPECT_EQ(PDEObjectGetType(stamp), kPDEContainer);
      // The check above reports a wrong type and goes on, so the tag is asked for only when there
      // is a container.
      if (PDEObjectGetType(stamp) == kPDEContainer) {
        EXPECT_STREQ(ASAtomGetString(PDEContainerGetMCTag(stamp)), c.tag);
      }
      // Balances AcquireContent before the page is edited; the stamp element must not be used from
      // here on.
      page.ReleaseContent();
      EXPECT_TRUE(page.RemoveContainersByTag(c.tag));
    }
    ASSERT_TRUE(doc.SaveAs(FromUtf8(dir / "removed.pdf")));
    doc.Close();
    ExpectClean("removed.pdf");
    // Pixels are compared, not bytes: a saved file may be built differently and still draw the
    // same page.
    EXPECT_EQ(Render(dir / "removed.pdf", 2, dir / "removed").pixels, original.pixels);
  }
}

// Text beyond Windows Latin-1 (Greek, Cyrillic, a letter outside the basic
// plane) is drawn in an installed font that covers it, embedded as a
// subset: it reads back as written, shows, and goes with its container.
TEST_F(WatermarkCommandTest, TextBeyondLatinOneIsDrawnInAnInstalledFont) {
  // The last letter takes two UTF-16 units, so the text cannot be handled one unit at a time.
  SetWatermarkText(params, u"Πρόχειρο\nЧерновик \U0001D538");
  ASCabPutBool(params.m_cab, "Underline", true);
  ASCabPutInt(params.m_cab, "TEXT_ALIGN", 1);
  ASCabPutInt(params.m_cab, "ROTATION", 0);
  ASCabPutDouble(params.m_cab, "OPACITY", 0.5);
  SetWatermarkPages(params, 2, 2, true, true);
  Image original = Render(dir / "target.pdf", 2, dir / "original");
  ASSERT_EQ(Stamp("target.pdf", "scripts.pdf"), kAVCommandDone);
  ExpectClean("scripts.pdf");
  std::string text = PageText(dir / "scripts.pdf", 2);
  // A comparison of bytes: pdftotext writes UTF-8, and the literals have to be UTF-8 as well.
  EXPECT_NE(text.find("Πρόχειρο"), std::string::npos) << text;
  EXPECT_NE(text.find("Черновик \U0001D538"), std::string::npos) << text;
  EXPECT_NE(text.find("Body text page 3"), std::string::npos) << text;
  EXPECT_EQ(PageText(dir / "scripts.pdf", 1).find("Черновик"), std::string::npos);
  auto fonts = testsupport::Run({"pdffonts", dir / "scripts.pdf"}).out;
  // The three yes columns of pdffonts mean embedded, subset and with a Unicode map; the map lets
  // the text be read back. The run of spaces is part of the table layout and has to match exactly.
  EXPECT_NE(fonts.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fonts;
  EXPECT_NE(Render(dir / "scripts.pdf", 2, dir / "scripts").pixels, original.pixels);

  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FromUtf8(dir / "scripts.pdf")));
  {
    CAcrobatPage page;
    page.Attach(PDDocAcquirePage(doc.GetPDDoc(), 2));
    EXPECT_TRUE(page.RemoveContainersByTag("Watermark"));
  }
  ASSERT_TRUE(doc.SaveAs(FromUtf8(dir / "removed.pdf")));
  doc.Close();
  EXPECT_EQ(Render(dir / "removed.pdf", 2, dir / "removed").pixels, original.pixels);
}

TEST_F(WatermarkCommandTest, BadParametersFailAndLeaveTheDocumentAlone) {
  // Each entry spoils one aspect of parameters that are otherwise valid, so the refusal can be put
  // down to it. Pages count from 0, so an END of 4 is just past a file of four pages. The lambdas
  // capture nothing, which lets them be plain function pointers.
  struct Case {
    const char* name;
    void (*change)(ASCab cab, const std::string& dir);
  } cases[] = {
      {"no text", [](ASCab cab, const std::string&) { ASCabRemove(cab, "SRCTEXT"); }},
      {"only line breaks",
       [](ASCab cab, const std::string&) { ASCabPutText(cab, "SRCTEXT", CreateASText(u"\r\n\n")); }},
      // A private-use character: no installed font shows it.
      {"character outside every font",
       [](ASCab cab, const std::string&) { ASCabPutText(cab, "SRCTEXT", CreateASText(u"x\ue000")); }},
      {"pages past the end", [](ASCab cab, const std::string&) { ASCabPutInt(cab, "END", 4); }},
      {"first after last",
       [](ASCab cab, const std::string&) { ASCabPutInt(cab, "START", 3), ASCabPutInt(cab, "END", 1); }},
      {"neither even nor odd",
       [](ASCab cab, const std::string&) { ASCabPutBool(cab, "EVEN", false), ASCabPutBool(cab, "ODD", false); }},
      {"opacity above one", [](ASCab cab, const std::string&) { ASCabPutDouble(cab, "OPACITY", 1.5); }},
      {"font size zero", [](ASCab cab, const std::string&) { ASCabPutDouble(cab, "FONT_SIZE", 0); }},
      {"scale negative", [](ASCab cab, const std::string&) { ASCabPutDouble(cab, "SCALE", -1); }},
      {"colour out of range", [](ASCab cab, const std::string&) { ASCabPutDouble(cab, "COLOR2", 2); }},
      {"unknown colour space",
       [](ASCab cab, const std::string&) { ASCabPutAtom(cab, "COLORSPACE", ASAtomFromString("Lab")); }},
      {"unknown alignment", [](ASCab cab, const std::string&) { ASCabPutInt(cab, "HORIZ_ALIGN", 7); }},
      {"unknown units", [](ASCab cab, const std::string&) { ASCabPutInt(cab, "UNITS", 9); }},
      {"font not installed",
       [](ASCab cab, const std::string&) { ASCabPutAtom(cab, "FONT_NAME", ASAtomFromString("NoSuchFontAnywhere")); }},
      {"other encoding",
       [](ASCab cab, const std::string&) {
         ASCabPutAtom(cab, "FONT_ENCODING", ASAtomFromString("MacExpertEncoding"));
       }},
      {"as an annotation", [](ASCab cab, const std::string&) { ASCabPutBool(cab, "ANNOT", true); }},
      {"print only", [](ASCab cab, const std::string&) { ASCabPutBool(cab, "ON_SCREEN", false); }},
      {"file missing",
       [](ASCab cab, const std::string& d) {
         ASCabPutBool(cab, "FROM_FILE", true);
         ASCabPutText(cab, "SRCFILE", CreateASTextA(CStringA((d + "/none.pdf").c_str())));
       }},
      {"file without that page",
       [](ASCab cab, const std::string& d) {
         ASCabPutBool(cab, "FROM_FILE", true);
         ASCabPutText(cab, "SRCFILE", CreateASTextA(CStringA((d + "/red.pdf").c_str())));
         // red.pdf has one page, index 0, so index 1 asks for a second.
         ASCabPutInt(cab, "SRCPAGE", 1);
       }},
      {"file not a PDF",
       [](ASCab cab, const std::string& d) {
         // The file exists and can be read, unlike none.pdf above, so the refusal has to come from
         // its content.
         testsupport::WriteFile(d + "/fake.pdf", "not a PDF at all");
         ASCabPutBool(cab, "FROM_FILE", true);
         ASCabPutText(cab, "SRCFILE", CreateASTextA(CStringA((d + "/fake.pdf").c_str())));
       }},
      {"file not named", [](ASCab cab, const std::string&) { ASCabPutBool(cab, "FROM_FILE", true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh parameters for each case keep one bad value from hiding the next. The text is set
    // before the change, because the first case takes it away again.
    FreeWatermarkParams(params);
    SetDefaultWatermarkParams(params);
    SetWatermarkText(params, u"Stamp");
    c.change(params.m_cab, dir.path());
    CAcrobatDoc doc;
    // Opened here rather than through Stamp, because the document's flags are needed after the
    // command.
    ASSERT_TRUE(doc.Open(FromUtf8(dir / "target.pdf")));
    PDDoc pd = doc.GetPDDoc();
    EXPECT_EQ(RunWatermarkCommand(params, pd, ToWide(CStringA((dir / "target.pdf").c_str()))), kAVCommandInError);
    // The flag for unsaved changes must still be clear: a refused command may not edit first and
    // fail later.
    EXPECT_FALSE(PDDocGetFlags(pd) & PDDocNeedsSave);
  }
  // No document at all.
  EXPECT_EQ(RunWatermarkCommand(params, nullptr, CStringW(u"x.pdf")), kAVCommandInError);
}

}  // namespace
