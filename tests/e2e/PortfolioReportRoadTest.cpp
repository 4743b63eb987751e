// What the portfolio extraction's reports say of the documents it takes
// out, through the host program: `folinar --menu CRVT:AutoExtractPackage`
// on a portfolio (reportlab cover, qpdf attachment) holding a document
// whose file identifier has bytes below 0x10 (written byte by byte), and
// the bytes of every report of a run on a portfolio of awkward names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// One empty page; the identifier's first part is the first argument in
// hexadecimal, its second part the same.
const char kInner[] =
    "import sys\n"
    "objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',\n"
    "        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>']\n"
    "data = bytearray(b'%PDF-1.4\\n')\n"
    "offsets = []\n"
    "for i, o in enumerate(objs):\n"
    "    offsets.append(len(data)); data += b'%d 0 obj\\n' % (i + 1) + o + b'\\nendobj\\n'\n"
    "xref = len(data)\n"
    "data += b'xref\\n0 4\\n0000000000 65535 f \\n' + b''.join(b'%010d 00000 n \\n' % o for o in offsets)\n"
    "i = sys.argv[2].encode()\n"
    "data += b'trailer\\n<< /Size 4 /Root 1 0 R /ID [<' + i + b'> <' + i + b'>] >>\\nstartxref\\n%d\\n%%%%EOF\\n' % "
    "xref\n"
    "open(sys.argv[1], 'wb').write(data)\n";

TEST(PortfolioReportRoad, DocumentIdentifiersKeepTwoDigitsAByte) {
  TempDir dir, home;
  const std::string id = "538404a0000b0c0d0e0f10111213141f";
  const std::string inner = dir / "inner.pdf", cover = dir / "cover.pdf", folio = dir / "folio.pdf";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", kInner, inner, id}).status, 0);
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", inner}).status, 0);
  testsupport::MakePdf(cover, 1);
  auto made = testsupport::Run({"qpdf", cover, "--add-attachment", inner, "--", folio});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string before = testsupport::ReadFile(folio);

  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string answers = dir / "answers.json";
  testsupport::WriteFile(answers,
                         R"({"files": [[")" + folio + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
  auto r = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu",
                                                     "CRVT:AutoExtractPackage", "--answers", answers, "--quit"}),
                            {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                             "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(folio), before) << "the input is unchanged";
  EXPECT_EQ(testsupport::ReadFile(out + "/inner.pdf"), testsupport::ReadFile(inner));

  // The report of the portfolio lists the document with its identifier,
  // every byte in two digits; the form that drops leading zeros is nowhere.
  const std::string report = testsupport::ReadFile(out + "/folio.pdf.report.xml");
  EXPECT_NE(report.find(">" + id + "<"), std::string::npos) << report;
  for (const auto& e : fs::directory_iterator(out))
    EXPECT_EQ(testsupport::ReadFile(e.path()).find("53844a00bcdef"), std::string::npos) << e.path();
}

// ---- The bytes of every report a run writes, pinned.
//
// A portfolio (its cover and attachments written byte by byte, qpdf adding
// the files with fixed dates) holding a zip of awkward names (mark-up,
// quotes, commas, a formula, Unicode, "%" and "#", a name that reads as a
// web address, a PDF, a nested zip) and a PDF that carries an attachment
// of its own. The report, its CSV twin, the load file and both metadata
// listings must come out as the files in tests/fixtures/report-pin, once
// what differs from run to run is masked: the run's folder, the time of the
// run (files out of an archive carry no dates of their own), the path
// lengths the report quotes, and the build date.

// One page, written as bytes: the same document every time.
const char kPinInputs[] =
    "import sys, zipfile, io\n"
    "out = sys.argv[1]\n"
    "def pdf(text):\n"
    "    content = b'BT /F1 12 Tf 20 100 Td (' + text + b') Tj ET'\n"
    "    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',\n"
    "            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R'\n"
    "            b' /Resources << /Font << /F1 5 0 R >> >> >>',\n"
    "            b'<< /Length %d >>\\nstream\\n' % len(content) + content + b'\\nendstream',\n"
    "            b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']\n"
    "    data = bytearray(b'%PDF-1.4\\n')\n"
    "    offsets = []\n"
    "    for i, o in enumerate(objs):\n"
    "        offsets.append(len(data)); data += b'%d 0 obj\\n' % (i + 1) + o + b'\\nendobj\\n'\n"
    "    xref = len(data)\n"
    "    data += b'xref\\n0 6\\n0000000000 65535 f \\n' + b''.join(b'%010d 00000 n \\n' % o for o in offsets)\n"
    "    data += b'trailer\\n<< /Size 6 /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % xref\n"
    "    return bytes(data)\n"
    "def entry(name):\n"
    "    info = zipfile.ZipInfo(name, (2023, 1, 2, 3, 4, 6))\n"
    "    info.compress_type = zipfile.ZIP_DEFLATED\n"
    "    return info\n"
    "nested = io.BytesIO()\n"
    "with zipfile.ZipFile(nested, 'w') as z:\n"
    "    z.writestr(entry('deep/x.txt'), b'deep\\n')\n"
    "with zipfile.ZipFile(out + '/entries.zip', 'w') as z:\n"
    "    for name, data in [('docs/R&D <draft> \"v2\", final.txt', b'draft\\n'),\n"
    "                       ('docs/=SUM(A1).txt', b'formula\\n'),\n"
    "                       ('docs/r\\u00e9sum\\u00e9 \\u00e9t\\u00e9 \\u6587.txt', b'unicode\\n'),\n"
    "                       ('docs/a#b%c d.txt', b'percent\\n'),\n"
    "                       ('www.example.com.txt', b'address\\n'),\n"
    "                       ('one.pdf', pdf(b'one')),\n"
    "                       ('top level.txt', b''),\n"
    "                       ('nested.zip', nested.getvalue())]:\n"
    "        z.writestr(entry(name), data)\n"
    "open(out + '/cover.pdf', 'wb').write(pdf(b'cover'))\n"
    "open(out + '/kid.pdf', 'wb').write(pdf(b'kid'))\n"
    "open(out + '/note, one.txt', 'wb').write(b'a note\\n')\n";

// The text with every occurrence of from replaced.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The folder's path as the HTML report escapes it (letters, digits and a
// few marks kept; anything else a character reference).
std::string HtmlEscapedPath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::string_view("?,!+-[]. ():").find(char(c)) != std::string_view::npos) out += char(c);
    else out += "&#" + std::to_string(c) + ";";
  }
  return out;
}

std::string MaskRun(std::string text, const std::string& folder) {
  text = ReplaceAll(text, HtmlEscapedPath(folder), "@DIR@");
  text = ReplaceAll(text, folder, "@DIR@");
  // Dates other than the fixed ones of the attachments are the run's time.
  static const std::regex date(
      "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} (?!2023)[0-9]{4}");
  text = std::regex_replace(text, date, "@NOW@");
  static const std::regex elapsed("Processing time: [0-9]+ hours, [0-9]+ minutes, [0-9]+ seconds\\.");
  text = std::regex_replace(text, elapsed, "Processing time: @ELAPSED@.");
  static const std::regex length("path length [0-9]+ chars");
  text = std::regex_replace(text, length, "path length @N@ chars");
  static const std::regex build("Software build date: [^<\n]*");
  return std::regex_replace(text, build, "Software build date: @BUILD@");
}

TEST(PortfolioReportRoad, ReportsOfAnExtractionKeepTheirBytes) {
  TempDir dir, home;
  const std::string src = dir / "src";
  fs::create_directories(src);
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", kPinInputs, src}).status, 0);
  const std::string kid = dir / "kid.pdf", folio = dir / "folio.pdf";
  auto made =
      testsupport::Run({"qpdf", "--deterministic-id", src + "/kid.pdf", "--add-attachment", src + "/note, one.txt",
                        "--creationdate=D:20230102030405Z", "--moddate=D:20230304050607Z",
                        "--description=A note & more, \"quoted\" <b>", "--", kid});
  ASSERT_EQ(made.status, 0) << made.err;
  made = testsupport::Run({"qpdf", "--deterministic-id", src + "/cover.pdf", "--add-attachment", src + "/entries.zip",
                           "--creationdate=D:20230102030405Z", "--moddate=D:20230304050607Z",
                           "--description=Archive, 'single' & \"double\"", "--", "--add-attachment", kid,
                           "--creationdate=D:20230405060708Z", "--moddate=D:20230506070809Z", "--", folio});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", folio}).status, 0);
  const std::string before = testsupport::ReadFile(folio);

  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string answers = dir / "answers.json";
  testsupport::WriteFile(answers,
                         R"({"files": [[")" + folio + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
  auto r = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu",
                                                     "CRVT:AutoExtractPackage", "--answers", answers, "--quit"}),
                            {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                             "XDG_DOCUMENTS_DIR=" + (home / "Documents"), "TZ=UTC", "LC_ALL=C"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(folio), before) << "the input is unchanged";
  // Every file came out whole, the unpacked ones beside their archive.
  EXPECT_EQ(testsupport::ReadFile(out + "/entries.zip.fld/docs/=SUM(A1).txt"), "formula\n");
  EXPECT_EQ(testsupport::ReadFile(out + "/entries.zip.fld/nested.zip.fld/deep/x.txt"), "deep\n");
  EXPECT_EQ(testsupport::ReadFile(out + "/note, one.txt"), "a note\n");

  const std::string pins = testsupport::SourceDir() + "/tests/fixtures/report-pin/";
  // FOLINAR_WRITE_PINS=1 writes what this run gave as the new pins, for a
  // change that means to change the reports.
  const char* rewrite = std::getenv("FOLINAR_WRITE_PINS");
  for (const char* name : {"PDF Portfolio Extraction Report.htm", "PDF Portfolio Extraction Report.csv", "LoadFile.txt",
                           "folio.pdf.report.csv", "folio.pdf.report.xml"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(out + "/" + name));
    std::string got = MaskRun(testsupport::ReadFile(out + "/" + name), dir.path());
    if (rewrite && std::string(rewrite) == "1") testsupport::WriteFile(pins + name, got);
    EXPECT_EQ(got, testsupport::ReadFile(pins + name));
  }
}

}  // namespace
