// Small files whose cross-reference claims millions of objects, in each
// place a cross-reference can make the claim: a classic table's subsection
// and /Size, a cross-reference stream's /Size and /Index, a table reached
// through /Prev. Each opens from the objects the file holds (the engine's
// table as long as the file's objects, not the claim), and its saved copy
// is small and sound for qpdf. The memory and time of such an open are
// measured in bench/claimed-objects.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../HostFiles.h"
#include "TestSupport.h"
#include "pd/Engine.h"

namespace {

TEST(ClaimedObjects, ACrossReferenceClaimingMillionsOfObjectsIsRebuiltFromTheFile) {
  testsupport::TempDir dir;
  const std::string fixtures = testsupport::SourceDir() + "/tests/fixtures/";
  auto made = testsupport::Run({testsupport::Python(), fixtures + "damaged_open_fixtures.py", dir.path(),
                                "claims-table.pdf", "claims-stream.pdf", "claims-index.pdf", "claims-prev.pdf"});
  ASSERT_EQ(made.status, 0) << made.err;
  made = testsupport::Run(
      {testsupport::Python(), fixtures + "amplifier_fixtures.py", "size", dir / "said.pdf", "6500000"});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    const char* file;
    const char* text;  // on its page
  } cases[] = {{"claims-table.pdf", "Page 1"},
               {"claims-stream.pdf", "Page 1"},
               {"claims-index.pdf", "Page 1"},
               {"claims-prev.pdf", "Page 1"},
               {"said.pdf", "Attachments"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir / c.file, copy = dir / (std::string("copy-") + c.file);
    const std::string before = testsupport::ReadFile(path);
    PDDoc doc = hostfiles::OpenPdf(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(hostimpl::PDDocGetNumPages(doc), 1);
    EXPECT_TRUE(hostimpl::PDDocGetFlags(doc) & PDDocWasRepaired);
    EXPECT_LT(pdf_xref_len(host::Engine(), doc->doc), 64) << "the table holds the file's objects, not the claim";
    hostfiles::SaveCopy(doc, copy);
    hostimpl::PDDocClose(doc);
    EXPECT_LT(std::filesystem::file_size(copy), 32u << 10);
    auto check = testsupport::Run({"qpdf", "--check", copy});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(testsupport::Run({"pdftotext", copy, "-"}).out.find(c.text), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(path), before);
  }
}

}  // namespace
