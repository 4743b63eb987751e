// The File menu's "Save": a document without changes keeps its file byte
// for byte; a change made by the host's page calls or only through the
// document's objects is written (read back by qpdf and pdfinfo).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "av/HostApp.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;

namespace {

TEST(FileMenuSave, WritesOnlyDocumentsWithChanges) {
  struct Case {
    const char* what;
    std::function<void(PDDoc)> change;
    bool written;
    const char* pages;
  } cases[] = {
      {"opened, pages read", [](PDDoc doc) { PDPageRelease(PDDocAcquirePage(doc, 1)); }, false, "3\n"},
      {"page deleted", [](PDDoc doc) { PDDocDeletePages(doc, 1, 1, nullptr, nullptr); }, true, "2\n"},
      {"title put in the objects",
       [](PDDoc doc) {
         CosDoc cos = PDDocGetCosDoc(doc);
         CosDictPutKeyString(CosDocGetInfoDict(cos), "Title", CosNewString(cos, false, "Put by hand", 11));
       },
       true, "3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = testsupport::MakePdf(dir / "in.pdf", 3);
    const std::string before = testsupport::ReadFile(path);
    ASPathName name = host::MakePath(path);
    PDDoc doc = PDDocOpen(name, nullptr, nullptr, true);
    ASFileSysReleasePath(nullptr, name);
    host::AddOpenDocument(doc);
    c.change(doc);
    EXPECT_TRUE(host::SaveActiveDocument(false));
    host::CloseAllDocuments();
    EXPECT_EQ(testsupport::ReadFile(path) != before, c.written);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", path}).status, 0);
    EXPECT_EQ(testsupport::Run({"qpdf", "--show-npages", path}).out, c.pages);
    if (std::string(c.what).find("title") != std::string::npos) {
      EXPECT_NE(testsupport::Run({"pdfinfo", path}).out.find("Put by hand"), std::string::npos);
    }
  }
}

}  // namespace
