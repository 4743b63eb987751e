// The outline root of a document that has none: reading it changes
// nothing in the file; the catalog gets it with its first bookmark.
#include <gtest/gtest.h>

#include <string>

#include "../HostFiles.h"
#include "TestSupport.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;

namespace {

std::string Saved(PDDoc doc, const std::string& path) {
  hostfiles::SaveCopy(doc, path);
  return testsupport::Run({"qpdf", "--json=2", "--json-key=objects", path}).out;
}

TEST(BookmarkRootTest, ReadingMakesNoOutlineAndTheFirstBookmarkDoes) {
  testsupport::TempDir dir;
  std::string input = testsupport::MakePdf(dir / "plain.pdf", 2);
  PDDoc doc = hostfiles::OpenPdf(input);
  ASSERT_EQ(Saved(doc, dir / "before.pdf").find("/Outlines"), std::string::npos);

  PDBookmark root = PDDocGetBookmarkRoot(doc);
  ASSERT_TRUE(PDBookmarkIsValid(root));
  EXPECT_FALSE(PDBookmarkHasChildren(root));
  EXPECT_EQ(PDBookmarkGetByTitle(root, "x", 1, 1).objRef, nullptr);
  // The same root again, and still nothing written.
  EXPECT_EQ(PDDocGetBookmarkRoot(doc).objRef, root.objRef);
  EXPECT_EQ(Saved(doc, dir / "read.pdf").find("/Outlines"), std::string::npos);
  EXPECT_EQ(PDDocGetFlags(doc) & PDDocNeedsSave, 0);

  PDBookmark first = PDBookmarkAddNewChild(root, "First");
  ASSERT_TRUE(PDBookmarkIsValid(first));
  EXPECT_EQ(PDDocGetBookmarkRoot(doc).objRef, root.objRef);
  std::string saved = dir / "added.pdf";
  Saved(doc, saved);
  auto check = testsupport::Run({"qpdf", "--check", saved});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  auto outline = testsupport::Run({"qpdf", "--json=2", "--json-key=outlines", saved}).out;
  EXPECT_NE(outline.find("\"title\": \"First\""), std::string::npos) << outline;
  PDDocClose(doc);
}

}  // namespace
