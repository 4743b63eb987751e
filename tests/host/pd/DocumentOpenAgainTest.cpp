// A second open of a document's file, for reading on another thread: the
// same pages where the file and the document are as they were opened (a
// repaired file, an encrypted one opened with its password), and no copy
// at all wherever it could differ.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "../HostFiles.h"
#include "TestSupport.h"
#include "pd/Engine.h"

namespace {

// What a copy opened on a thread of its own says: its page count and the
// first page's media box width, or -1 where no copy was given. The copy is
// used and closed on that thread, whose engine opened it.
struct CopySeen {
  int pages = -1;
  ASFixed width = 0;
};

CopySeen OpenAgainOnAnotherThread(PDDoc doc) {
  CopySeen seen;
  std::thread reader([&] {
    PDDoc copy = hostimpl::PDDocOpenAgain(doc);
    if (!copy) return;
    seen.pages = hostimpl::PDDocGetNumPages(copy);
    PDPage page = hostimpl::PDDocAcquirePage(copy, 0);
    ASFixedRect box;
    hostimpl::PDPageGetMediaBox(page, &box);
    seen.width = box.right - box.left;
    hostimpl::PDPageRelease(page);
    hostimpl::PDDocClose(copy);
  });
  reader.join();
  return seen;
}

ASBool OpenWithUserPassword(PDDoc d) { return hostimpl::PDDocAuthorize(d, pdPermOpen, const_cast<char*>("user")) != 0; }

class DocumentOpenAgainTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string source = dir / "source.pdf";
  void SetUp() override { testsupport::MakePdf(source, 3); }
};

// A file is opened again only where it was steady when first opened: one
// written just before could be written again under the same times.
TEST_F(DocumentOpenAgainTest, AnUnchangedDocumentIsOpenedAgainAsItIs) {
  testsupport::WaitUntilTheClockPasses(source);
  PDDoc doc = hostfiles::OpenPdf(source);
  PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
  ASFixedRect box;
  hostimpl::PDPageGetMediaBox(page, &box);
  hostimpl::PDPageRelease(page);
  CopySeen seen = OpenAgainOnAnotherThread(doc);
  EXPECT_EQ(seen.pages, 3);
  EXPECT_EQ(seen.width, box.right - box.left);
  // The first document is untouched by its copy, and can be copied again.
  EXPECT_EQ(hostimpl::PDDocGetNumPages(doc), 3);
  EXPECT_EQ(OpenAgainOnAnotherThread(doc).pages, 3);
  hostimpl::PDDocClose(doc);

  // A file every open repairs is repaired again the same way.
  std::string bytes = testsupport::ReadFile(source);
  const std::string damaged = dir / "damaged.pdf";
  testsupport::WriteFile(damaged, bytes.substr(0, bytes.rfind("startxref")) + "startxref\n12\n%%EOF\n");
  testsupport::WaitUntilTheClockPasses(damaged);
  doc = hostfiles::OpenPdf(damaged);
  ASSERT_TRUE(hostimpl::PDDocGetFlags(doc) & PDDocWasRepaired);
  EXPECT_EQ(OpenAgainOnAnotherThread(doc).pages, 3);
  hostimpl::PDDocClose(doc);

  // An encrypted file opens again with the password its first open took.
  const std::string locked = dir / "locked.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "user", "owner", "256", "--", source, locked}).status, 0);
  testsupport::WaitUntilTheClockPasses(locked);
  ASPathName p = host::MakePath(locked);
  doc = hostimpl::PDDocOpen(p, nullptr, OpenWithUserPassword, true);
  hostimpl::ASFileSysReleasePath(nullptr, p);
  EXPECT_EQ(OpenAgainOnAnotherThread(doc).pages, 3);
  hostimpl::PDDocClose(doc);
}

TEST_F(DocumentOpenAgainTest, NoCopyWhereItCouldDiffer) {
  struct Case {
    const char* what;
    std::function<void(PDDoc)> change;
  } cases[] = {
      {"a page deleted", [](PDDoc d) { hostimpl::PDDocDeletePages(d, 0, 0, nullptr, nullptr); }},
      {"an object changed through Cos",
       [](PDDoc d) {
         CosObj page = hostimpl::PDPageGetCosObj(hostimpl::PDDocAcquirePage(d, 1));
         hostimpl::CosDictPutKeyString(page, "Rotate", hostimpl::CosNewInteger(hostimpl::PDDocGetCosDoc(d), false, 90));
       }},
      {"marked as changed", [](PDDoc d) { hostimpl::PDDocSetFlags(d, PDDocNeedsSave); }},
      {"its file written again",
       [this](PDDoc) {
         std::string bytes = testsupport::ReadFile(source);
         testsupport::WriteFile(source, bytes);
         // The times of a file system of coarse times may not move: the
         // size does.
         testsupport::WriteFile(source, bytes + "\n");
       }},
      {"its file replaced",
       [this](PDDoc) {
         testsupport::MakePdf(dir / "other.pdf", 3);
         ASSERT_EQ(::rename((dir / "other.pdf").c_str(), source.c_str()), 0);
       }},
      {"saved under another name",
       [this](PDDoc d) {
         ASPathName p = host::MakePath(dir / "saved.pdf");
         hostimpl::PDDocSave(d, PDSaveFull, p, nullptr, nullptr, nullptr);
         hostimpl::ASFileSysReleasePath(nullptr, p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::MakePdf(source, 3);
    // Steady, so that each case is refused for its own change.
    testsupport::WaitUntilTheClockPasses(source);
    PDDoc doc = hostfiles::OpenPdf(source);
    c.change(doc);
    EXPECT_EQ(OpenAgainOnAnotherThread(doc).pages, -1);
    hostimpl::PDDocClose(doc);
  }
  PDDoc made = hostimpl::PDDocCreate();
  EXPECT_EQ(OpenAgainOnAnotherThread(made).pages, -1) << "a document made in memory";
  hostimpl::PDDocClose(made);
}

}  // namespace
