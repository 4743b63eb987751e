// Files of other formats to documents and documents to TIFF and text, on
// fixtures made with PIL and reportlab; results read with pdfinfo,
// pdftotext, qpdf and tiffinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "frame/AnsiEntryPoints.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Turns small files of many formats into PDF inside the test process and judges the results with
// command line tools that share no code with the converter. The scripts run here make the fixtures
// that need real encoders, and plain writes make the rest. Conversions that must succeed mostly go
// through ConvertAndSave, whose output lies beside the source, so a test can find it again by
// name. Tests of refusals call the converter directly, because they also look at the document
// object a failure leaves behind. Sources are compared byte for byte before and after.
void Python(const std::string& script, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv = {testsupport::Python(), "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = testsupport::Run(argv);
  // An exception ends the whole test, whereas a fatal assertion in a helper would return from the
  // helper alone and let the test go on without its fixture.
  if (r.status != 0) throw std::runtime_error(r.err);
}

// An image of 200 x 100 pixels at 72 pixels per inch (where the format
// keeps a resolution), red with a black bar; TIFF gets a second page.
void MakeImage(const std::string& path, const std::string& format) {
  // GIF is turned into a palette image first and saved without a resolution, so no test may expect
  // an exact page size from it.
  Python(
      "import sys\n"
      "from PIL import Image, ImageDraw\n"
      "im = Image.new('RGB', (200, 100), (255, 0, 0))\n"
      "ImageDraw.Draw(im).rectangle((20, 20, 60, 80), fill=(0, 0, 0))\n"
      "fmt = sys.argv[2]\n"
      "if fmt == 'TIFF':\n"
      "    im.save(sys.argv[1], fmt, dpi=(72, 72), save_all=True,\n"
      "            append_images=[Image.new('RGB', (100, 100), (0, 255, 0))])\n"
      "elif fmt == 'GIF':\n"
      "    im.convert('P').save(sys.argv[1], fmt)\n"
      "else:\n"
      "    im.save(sys.argv[1], fmt, dpi=(72, 72))\n",
      {path, format});
}

// The exit status is dropped: if pdfinfo fails, the output lacks the expected text and the
// caller's search fails instead.
std::string Info(const std::string& pdf) { return testsupport::Run({"pdfinfo", pdf}).out; }

std::string Text(const std::string& pdf) { return testsupport::Run({"pdftotext", "-layout", pdf, "-"}).out; }

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  // Converts and saves; the output path, or "" when the conversion failed.
  std::string ConvertAndSave(const std::string& source, const char16_t* fallback = nullptr) {
    // A fresh document and an empty exclusion list for each call keep one conversion from
    // affecting the next. The document is gone before the caller reads the saved file.
    CAcrobatDoc doc;
    CStringArrayW excluded;
    if (!ConvertFileToPdfW(doc, FromUtf8(source), fallback, excluded)) return "";
    // The suffix goes after the full name, as in photo.jpg.out.pdf, so sources that differ only in
    // extension do not overwrite each other's results.
    std::string out = source + ".out.pdf";
    if (!doc.SaveAs(FromUtf8(out))) return "";
    return out;
  }

  TempDir dir;
};

TEST_F(ConversionTest, ImagesBecomeOnePagePerImage) {
  // The upper-case extension of shot.PNG is deliberate: the choice of converter must not depend on
  // case.
  struct Case {
    const char* name;
    const char* format;
    int pages;
  } cases[] = {{"photo.jpg", "JPEG", 1},
               {"shot.PNG", "PNG", 1},
               {"scan.tif", "TIFF", 2},
               {"paint.bmp", "BMP", 1},
               {"anim.gif", "GIF", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = dir / c.name;
    MakeImage(source, c.format);
    // Read before the conversion, so the comparison at the end of the loop shows that the source
    // was left as it was.
    std::string before = ReadFile(source);
    std::string out = ConvertAndSave(source);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(testsupport::PageCount(out), c.pages);
    // The first page keeps the image's 2:1 shape.
    std::string info = Info(out);
    size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos);
    double w = 0, h = 0;
    // A space in a scanf format matches a run of blanks, so the padding pdfinfo puts after the
    // colon does not matter.
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2);
    // The ratio is compared, not the size, because the size in points depends on a resolution that
    // not each format stores.
    EXPECT_NEAR(w / h, 2.0, 0.01);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
    EXPECT_EQ(ReadFile(source), before);
  }
  // Where the format keeps the resolution, the page is the image's size.
  std::string jpeg = dir / "photo.jpg.out.pdf";
  // 200 pixels at 72 per inch are 200 / 72 * 72 = 200 points.
  EXPECT_NE(Info(jpeg).find("200 x 100 pts"), std::string::npos) << Info(jpeg);
}

TEST_F(ConversionTest, TextFilesThroughTheTextRouteAndTheHostConverter) {
  // ANSI text: the built-in route, 62 lines a page, long lines cut at 80.
  std::string ansi = dir / "notes.txt";
  std::string lines;
  // 124 lines fill exactly two pages of 62. What is added next starts the third page.
  for (int i = 1; i <= 124; ++i) lines += "line" + std::to_string(i) + "\n";
  // The line of 80 sits on the limit and must stay whole. The line of 150 must break into 80 and
  // 70, so page three holds four lines: 62 + 62 + 4 = 128.
  lines += "last\n" + std::string(80, 'a') + "\n" + std::string(80, 'b') + std::string(70, 'c') + "\n";
  WriteFile(ansi, lines);
  std::string out = ConvertAndSave(ansi);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(testsupport::PageCount(out), 3);
  std::string text = Text(out);
  // The line break in the search keeps "line10" or "line124" from passing for "line1".
  EXPECT_NE(text.find("line1\n"), std::string::npos);
  EXPECT_NE(text.find("line124"), std::string::npos);
  EXPECT_NE(text.find(std::string(80, 'a') + "\n"), std::string::npos);
  EXPECT_NE(text.find(std::string(80, 'b') + "\n"), std::string::npos);
  EXPECT_NE(text.find(std::string(70, 'c')), std::string::npos);

  // UTF-8 with a byte-order mark goes to the host's text converter.
  std::string utf8 = dir / "gruss.txt";
  // The literal is split after \x9F because a hex escape takes in as many hex digits as follow,
  // and the "e" of the next word would become part of it.
  WriteFile(utf8,
            "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
            "e aus K\xC3\xB6ln\nzweite Zeile\n");
  out = ConvertAndSave(utf8);
  ASSERT_FALSE(out.empty());
  text = Text(out);
  EXPECT_NE(text.find("Grüße aus Köln"), std::string::npos) << text;
  EXPECT_NE(text.find("zweite Zeile"), std::string::npos);

  // An HTML page is laid out by the engine.
  std::string html = dir / "page.html";
  // The entity must come out as a plain "&" in the extracted text, which shows that the markup was
  // parsed and not printed as text.
  WriteFile(html, "<html><body><h1>Quarterly Report</h1><p>Revenue &amp; costs</p></body></html>");
  out = ConvertAndSave(html);
  ASSERT_FALSE(out.empty());
  text = Text(out);
  EXPECT_NE(text.find("Quarterly Report"), std::string::npos);
  EXPECT_NE(text.find("Revenue & costs"), std::string::npos);
}

TEST_F(ConversionTest, PdfByExtensionOrHeaderAndFallbacks) {
  std::string pdf = testsupport::MakePdf(dir / "real.pdf", 2);
  std::string disguised = dir / "scan.dat";
  // The same bytes under an extension that says nothing: the header has to identify the PDF.
  WriteFile(disguised, ReadFile(pdf));
  // One object serves all conversions of this test. The page count falling from 2 to 1 shows that
  // a later success replaces the earlier document.
  CAcrobatDoc doc;
  CStringArrayW none;
  ASSERT_TRUE(ConvertFileToPdfW(doc, FromUtf8(disguised), nullptr, none));
  EXPECT_EQ(doc.GetPageCount(), 2);

  // An extension no converter claims: the fallback decides.
  std::string log = dir / "server.log1";
  WriteFile(log, "started\nstopped\n");
  EXPECT_FALSE(ConvertFileToPdfW(doc, FromUtf8(log), nullptr, none));
  // An empty fallback counts as none, just like null. The fallback is an extension without its
  // dot.
  EXPECT_FALSE(ConvertFileToPdfW(doc, FromUtf8(log), u"", none));
  ASSERT_TRUE(ConvertFileToPdfW(doc, FromUtf8(log), u"txt", none));
  EXPECT_EQ(doc.GetPageCount(), 1);
  std::string png = dir / "picture.dat";
  MakeImage(png, "PNG");
  ASSERT_TRUE(ConvertFileToPdfW(doc, FromUtf8(png), u"png", none));
  EXPECT_EQ(doc.GetPageCount(), 1);
}

TEST_F(ConversionTest, RefusedAndBrokenInputsGiveNoDocumentAndStayUnchanged) {
  std::string png = dir / "broken.png";
  // The signature is right and the rest is not, so the failure must come from decoding and not
  // from the file type.
  WriteFile(png, "\x89PNG\r\n\x1a\n this is not really an image");
  std::string zip = dir / "archive.ZIP";
  WriteFile(zip, "PK\x03\x04 not converted");
  std::string eml = dir / "mail.eml";
  WriteFile(eml, "From: a@b\n\nhello\n");
  std::string bare = dir / "readme";
  WriteFile(bare, "plain words\n");
  std::string excludedFile = dir / "data.csv";
  WriteFile(excludedFile, "a,b\n");
  std::string fakePdf = dir / "report.PDF";
  WriteFile(fakePdf, "not a pdf at all");
  // Images that do not decode: a JPEG cut in the middle of its pixels, and
  // a PNG and a TIFF that declare 100000 x 100000 pixels.
  std::string cut = dir / "cut.jpg";
  // The fixed seed makes the noise repeat on each run. Noise compresses badly, so half the file
  // still ends well inside the pixel data.
  Python(
      "import random, sys\nfrom PIL import Image\nrandom.seed(1)\n"
      "im = Image.frombytes('RGB', (300, 200), bytes(random.randrange(256) for _ in range(300 * 200 * 3)))\n"
      "im.save(sys.argv[1], 'JPEG', quality=90)\n",
      {cut});
  const std::string whole = ReadFile(cut);
  WriteFile(cut, whole.substr(0, whole.size() / 2));
  std::string hugePng = dir / "huge.png", hugeTiff = dir / "huge.tif";
  // The checksums are computed properly, so the PNG is not turned down for a bad chunk. In the
  // TIFF, 8 header bytes and 4 data bytes put the directory at offset 12, as the header says; tag
  // 273 points to the data at 8.
  Python(
      "import struct, sys, zlib\n"
      "def chunk(t, b): return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b))\n"
      "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 100000, "
      "100000, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(b'\\0' * 100)) + chunk(b'IEND', b''))\n"
      "tags = [(256, 4, 100000), (257, 4, 100000), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 8), "
      "(277, 3, 1), (278, 4, 100000), (279, 4, 4)]\n"
      "ifd = struct.pack('<H', len(tags)) + b''.join(struct.pack('<HHII', t, k, 1, v) for t, k, v in tags) + "
      "struct.pack('<I', 0)\n"
      "open(sys.argv[2], 'wb').write(b'II*\\0' + struct.pack('<I', 12) + b'\\0\\0\\0\\0' + ifd)\n",
      {hugePng, hugeTiff});
  // Bytes of an extension no converter claims, no text for their NUL and
  // control bytes.
  std::string blob = dir / "dump.log1";
  // The length is given because the constructor would otherwise stop at the NUL after six bytes.
  // All twelve are needed for the control bytes behind it.
  WriteFile(blob, std::string("\x01\x02text\0\xFF\x1B[2J", 12));
  CStringArrayW excluded;
  // Upper case here against data.csv on disk: the exclusion has to match regardless of case.
  excluded.Add(u"CSV");
  // Refusals come before any fallback; a damaged image is no text, nor are
  // bytes that are none, so the text fallback takes neither.
  struct Case {
    std::string path;
    const char16_t* fallback;
  } cases[] = {
      {png, nullptr}, {png, u"txt"},      {cut, u"txt"},          {blob, u"txt"},    {zip, u"txt"},
      {eml, u"txt"},  {bare, u"txt"},     {excludedFile, u"txt"}, {fakePdf, u"txt"}, {dir / "missing.jpg", u"txt"},
      {cut, nullptr}, {hugePng, nullptr}, {hugeTiff, nullptr}};
  for (const Case& c : cases) {
    const std::string& path = c.path;
    SCOPED_TRACE(path);
    // missing.jpg is never written, so its contents stay empty and the comparison below is
    // skipped.
    std::string before = testsupport::FileExists(path) ? ReadFile(path) : "";
    CAcrobatDoc doc;
    EXPECT_FALSE(ConvertFileToPdfW(doc, FromUtf8(path), c.fallback, excluded));
    EXPECT_EQ(doc.GetPDDoc(), nullptr);
    if (!before.empty()) {
      EXPECT_EQ(ReadFile(path), before);
    }
  }
}

TEST_F(ConversionTest, HeaderTest) {
  // The marker has to be at byte 0: two blanks or 28 digits ahead of it are enough for a refusal.
  // An empty file must give false as well.
  struct Case {
    const char* bytes;
    bool pdf;
  } cases[] = {{"%PDF-1.4\n%...", true},
               {"%PDF-2.0\n", false},
               {"%XRXbegin 12", true},
               {"%!PS-Adobe-3.0\n", true},
               {"  %PDF-1.7", false},
               {"", false},
               {"1234567890123456789012345678%PDF-1.4", false}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The names h0, h1 and so on have no extension, so the contents alone decide.
    std::string path = dir / ("h" + std::to_string(i++));
    WriteFile(path, c.bytes);
    EXPECT_EQ(DetectFileTypeByHeader(FromUtf8(path)), c.pdf);
    EXPECT_EQ(IsPdfFileA(CStringA(path.c_str())), c.pdf);
  }
  // A missing file is no PDF, even with the right extension.
  EXPECT_FALSE(IsPdfFile(FromUtf8(dir / "none.pdf")));
}

TEST_F(ConversionTest, ConverterExtensionsFollowWhatIsInstalled) {
  CStringArrayW extensions;
  // An old entry put in beforehand shows that the list is rebuilt and not appended to.
  extensions.Add(u"stale");
  ASSERT_TRUE(GetToPdfConverterExtensions(extensions));
  auto has = [&](const char* e) {
    for (int i = 0; i < extensions.GetSize(); ++i)
      if (ToNarrow(extensions[i]) == e) return true;
    return false;
  };
  for (const char* e : {"jpg", "png", "tif", "bmp", "gif", "jp2", "pnm", "txt", "html"}) EXPECT_TRUE(has(e)) << e;
  EXPECT_FALSE(has("stale"));
  // The shell returns 0 if either program is on the path. The docx check then holds on machines
  // with and without an office suite.
  bool office = testsupport::Run({"sh", "-c", "command -v soffice || command -v libreoffice"}).status == 0;
  EXPECT_EQ(has("docx"), office);
}

TEST_F(ConversionTest, ExportToTiffAndText) {
  std::string pdf = testsupport::MakePdf(dir / "three.pdf", 3);
  std::string before = ReadFile(pdf);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FromUtf8(pdf)));

  std::string tiff = dir / "pages.tif";
  ASSERT_TRUE(doc.ExportWithConverter(FromUtf8(tiff), "com.adobe.acrobat.tiff"));
  auto info = testsupport::Run({"tiffinfo", tiff});
  ASSERT_EQ(info.status, 0) << info.err;
  size_t directories = 0;
  // Each search starts one past the last hit, so a heading is counted once; there is one heading
  // per page.
  for (size_t at = info.out.find("TIFF Directory"); at != std::string::npos;
       at = info.out.find("TIFF Directory", at + 1))
    ++directories;
  EXPECT_EQ(directories, 3u);
  EXPECT_NE(info.out.find("Resolution: 200, 200 pixels/inch"), std::string::npos) << info.out;

  // By extension, no id: the first text converter.
  std::string text = dir / "pages.txt";
  ASSERT_TRUE(doc.ExportByExtension(FromUtf8(text), nullptr));
  std::string words = ReadFile(text);
  EXPECT_NE(words.find("Page 1"), std::string::npos) << words;
  EXPECT_NE(words.find("Page 3"), std::string::npos);
  // Each page ends with a form feed, the last one included, hence 3 and not 2.
  EXPECT_EQ(std::count(words.begin(), words.end(), '\f'), 3);

  // Nothing claims the id or the folder is missing: nothing is written.
  std::string other = dir / "pages2.tif";
  EXPECT_FALSE(doc.ExportWithConverter(FromUtf8(other), "com.example.none"));
  EXPECT_FALSE(testsupport::FileExists(other));
  EXPECT_FALSE(doc.ExportWithConverter(FromUtf8(dir / "no/such/folder/p.tif"), nullptr));
  EXPECT_FALSE(doc.ExportWithConverter(FromUtf8(dir / "pages.xyz"), nullptr));
  // With no document open there is nothing to export, and the call has to return false.
  CAcrobatDoc empty;
  EXPECT_FALSE(empty.ExportWithConverter(FromUtf8(dir / "e.tif"), nullptr));
  doc.Close();
  EXPECT_EQ(ReadFile(pdf), before);
}

}  // namespace
