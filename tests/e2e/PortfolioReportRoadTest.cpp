// What the portfolio extraction's reports say of the documents it takes
// out, through the host program: `folinar --menu CRVT:AutoExtractPackage`
// on a portfolio (reportlab cover, qpdf attachment) holding a document
// whose file identifier has bytes below 0x10 (written byte by byte).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
    "data += b'trailer\\n<< /Size 4 /Root 1 0 R /ID [<' + i + b'> <' + i + b'>] >>\\nstartxref\\n%d\\n%%%%EOF\\n' % xref\n"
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
  testsupport::WriteFile(answers, R"({"files": [[")" + folio + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
  auto r = testsupport::Run(
      testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu", "CRVT:AutoExtractPackage", "--answers",
                               answers, "--quit"}),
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

}  // namespace
