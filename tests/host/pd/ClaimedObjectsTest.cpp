// Small files whose cross-reference claims millions of objects, in each
// place a cross-reference can make the claim and in each spelling the
// engine reads: a classic table's subsection and /Size, a cross-reference
// stream's /Size and /Index, a table reached through /Prev; numbers written
// as reals, keys with escaped letters, a claim 70 sections down or after
// 5,000 subsections, an /Index without blanks. Each opens from the objects
// the file holds (the engine's table as long as the file's objects, not the
// claim), and its saved copy is small and sound for qpdf. So does a table
// whose field widths the engine would read a byte at a time. A sound file
// whose table lists many free entries is no damage. The memory and time of
// such an open are measured in bench/claimed-objects.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../HostFiles.h"
#include "TestSupport.h"
#include "pd/Engine.h"
#include "pd/RawFile.h"

namespace {

TEST(ClaimedObjects, ACrossReferenceClaimingMillionsOfObjectsIsRebuiltFromTheFile) {
  testsupport::TempDir dir;
  const std::string fixtures = testsupport::SourceDir() + "/tests/fixtures/";
  auto made = testsupport::Run({testsupport::Python(), fixtures + "damaged_open_fixtures.py", dir.path(),
                                "claims-table.pdf", "claims-stream.pdf", "claims-index.pdf", "claims-prev.pdf"});
  ASSERT_EQ(made.status, 0) << made.err;
  made = testsupport::Run({testsupport::Python(), fixtures + "damaged_files_fixtures.py", dir.path(), "size-real.pdf",
                           "index-real.pdf", "size-escaped.pdf", "prev-70.pdf", "subsections.pdf", "index-tight.pdf",
                           "wide-w.pdf", "wide-w-6.pdf"});
  ASSERT_EQ(made.status, 0) << made.err;
  made = testsupport::Run(
      {testsupport::Python(), fixtures + "amplifier_fixtures.py", "size", dir / "said.pdf", "6500000"});
  ASSERT_EQ(made.status, 0) << made.err;
  constexpr long long kClaimed = 6500000;
  struct Case {
    const char* file;
    const char* text;    // on its page
    long long claimed;   // what the check reads the sections to claim
    const char* damage;  // what it finds the engine must not read, if anything
  } cases[] = {{"claims-table.pdf", "Page 1", kClaimed, ""}, {"claims-stream.pdf", "Page 1", kClaimed, ""},
               {"claims-index.pdf", "Page 1", kClaimed, ""}, {"claims-prev.pdf", "Page 1", kClaimed, ""},
               {"said.pdf", "Attachments", kClaimed, ""},    {"size-real.pdf", "Page 1", kClaimed, ""},
               {"index-real.pdf", "Page 1", kClaimed, ""},   {"size-escaped.pdf", "Page 1", kClaimed, ""},
               {"prev-70.pdf", "Page 1", kClaimed, ""},      {"subsections.pdf", "Page 1", kClaimed, ""},
               {"index-tight.pdf", "Page 1", kClaimed, ""},  {"wide-w.pdf", "", -2, "bytes wide"},
               {"wide-w-6.pdf", "", -2, "bytes wide"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir / c.file, copy = dir / (std::string("copy-") + c.file);
    const std::string before = testsupport::ReadFile(path);
    const host::CrossReferenceClaim claim = host::ReadCrossReferenceClaim(path, static_cast<long long>(before.size()));
    if (c.claimed != -2) {
      EXPECT_EQ(claim.objects, c.claimed);
    }
    if (*c.damage) {
      EXPECT_NE(claim.damage.find(c.damage), std::string::npos) << claim.damage;
    } else {
      EXPECT_EQ(claim.damage, "");
    }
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

// A sound file whose cross-reference stream lists 5,000 entries, five of
// them in use (qpdf finds nothing wrong): its table costs the engine
// little, and the file is opened as it stands, not as damaged.
TEST(ClaimedObjects, ASparseTableOfASoundFileIsNoDamage) {
  testsupport::TempDir dir;
  auto made =
      testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/damaged_files_fixtures.py",
                        dir.path(), "sparse.pdf"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string path = dir / "sparse.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", path}).status, 0);
  PDDoc doc = hostfiles::OpenPdf(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(hostimpl::PDDocGetNumPages(doc), 1);
  EXPECT_FALSE(hostimpl::PDDocGetFlags(doc) & PDDocWasRepaired);
  hostimpl::PDDocClose(doc);
}

}  // namespace
