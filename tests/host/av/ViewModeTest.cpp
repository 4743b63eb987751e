// The panel of a document window: kept per document in its view record,
// left alone by "don't care", refused for modes the host does not know,
// and never written into the document's own page mode.
#include <gtest/gtest.h>

#include <string>

#include "../RaisedCode.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;
using testsupport::TempDir;

namespace {

PDDoc OpenActive(const std::string& path) {
  ASPathName p = host::MakePath(path);
  PDDoc d = PDDocOpen(p, nullptr, nullptr, true);
  ASFileSysReleasePath(nullptr, p);
  host::AddOpenDocument(d);
  return d;
}

TEST(ViewModeTest, EachWindowKeepsItsOwnPanel) {
  host::CloseAllDocuments();
  TempDir dir;
  testsupport::MakePdf(dir / "a.pdf", 2);
  testsupport::MakePdf(dir / "b.pdf", 2);
  PDDoc a = OpenActive(dir / "a.pdf");
  AVDoc viewA = AVAppGetActiveDoc();
  ASSERT_NE(viewA, nullptr);
  EXPECT_EQ(AVDocGetViewMode(viewA), PDUseNone);
  AVDocSetViewMode(viewA, PDUseThumbs);
  AVDocSetViewMode(viewA, PDDontCare);  // changes nothing
  EXPECT_EQ(AVDocGetViewMode(viewA), PDUseThumbs);
  EXPECT_NE(RaisedCode([&] { AVDocSetViewMode(viewA, 9); }), 0);
  EXPECT_NE(RaisedCode([&] { AVDocSetViewMode(nullptr, PDUseThumbs); }), 0);
  EXPECT_EQ(AVDocGetViewMode(viewA), PDUseThumbs);
  EXPECT_NE(PDDocGetPageMode(a), PDUseThumbs);

  OpenActive(dir / "b.pdf");
  AVDoc viewB = AVAppGetActiveDoc();
  ASSERT_NE(viewB, viewA);
  EXPECT_EQ(AVDocGetViewMode(viewB), PDUseNone);
  AVDocSetViewMode(viewB, PDUseBookmarks);
  EXPECT_EQ(AVDocGetViewMode(viewA), PDUseThumbs);
  host::CloseAllDocuments();
}

}  // namespace
