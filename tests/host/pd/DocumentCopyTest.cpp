// A document's file copied to another name (the host's copy-to-file call,
// without the changes): a target that is the source under another name (a
// symbolic link, a hard link, another spelling of its path) leaves the
// source whole, and a copy that cannot be written leaves the old target as
// it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "../HostFiles.h"
#include "../RaisedCode.h"
#include "TestSupport.h"

namespace {

class DocumentCopyTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string source = dir / "source.pdf";
  std::string bytes;

  void SetUp() override {
    testsupport::MakePdf(source, 2);
    bytes = testsupport::ReadFile(source);
    ASSERT_FALSE(bytes.empty());
  }

  // The copy of the document's file (no changes) to target; the host error
  // it raised, 0 when none.
  static ASErrorCode CopyTo(PDDoc doc, const std::string& target) {
    PDDocCopyParamsRec params{};
    params.size = sizeof params;
    params.newPath = host::MakePath(target);
    params.saveChanges = false;
    ASErrorCode error = RaisedCode([&] { hostimpl::PDDocCopyToFile(doc, &params); });
    hostimpl::ASFileSysReleasePath(nullptr, params.newPath);
    return error;
  }
};

TEST_F(DocumentCopyTest, ATargetThatIsTheSourceUnderAnotherNameLeavesItWhole) {
  ASSERT_EQ(::symlink(source.c_str(), (dir / "soft.pdf").c_str()), 0);
  ASSERT_EQ(::link(source.c_str(), (dir / "hard.pdf").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  PDDoc doc = hostfiles::OpenPdf(source);
  for (const std::string& target :
       {dir / "soft.pdf", dir / "hard.pdf", dir / "sub/../source.pdf", dir / "./source.pdf"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(CopyTo(doc, target), 0);
    EXPECT_EQ(testsupport::ReadFile(source), bytes) << "the source keeps its bytes";
    EXPECT_EQ(testsupport::ReadFile(target), bytes);
  }
  // An ordinary target gets the bytes, replacing what it held, and no
  // temporary file stays beside it.
  const std::string other = dir / "sub/copy.pdf";
  testsupport::WriteFile(other, "old");
  EXPECT_EQ(CopyTo(doc, other), 0);
  EXPECT_EQ(testsupport::ReadFile(other), bytes);
  EXPECT_EQ(testsupport::FolderNames(dir / "sub").size(), 1u);
  hostimpl::PDDocClose(doc);
  EXPECT_EQ(testsupport::ReadFile(source), bytes);
}

TEST_F(DocumentCopyTest, ACopyThatCannotBeWrittenLeavesTheOldTarget) {
  // The source gone: nothing can be read, and the target stays as it was
  // (a copy made in place would have emptied it first).
  const std::string target = dir / "target.pdf";
  testsupport::WriteFile(target, "the old target");
  PDDoc doc = hostfiles::OpenPdf(source);
  ASSERT_EQ(::rename(source.c_str(), (dir / "moved.pdf").c_str()), 0);
  EXPECT_NE(CopyTo(doc, target), 0);
  EXPECT_EQ(testsupport::ReadFile(target), "the old target");
  EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 2u) << "no temporary file is left";
  hostimpl::PDDocClose(doc);
}

}  // namespace
