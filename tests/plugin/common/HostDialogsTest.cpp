// The host's file and folder dialogs as the plug-in uses them, answered by
// the scripted responder.
#include <gtest/gtest.h>

#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/SystemUtils.h"
#include "win/Responder.h"

namespace {

// Answers scripted for one test must not reach the next, so the responder is cleared on both
// sides. The fatal assertion in SetUp keeps a test body from running when the plug-in did not
// load.
class HostDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    win::responder::Clear();
  }
  void TearDown() override { win::responder::Clear(); }
};

// Takes the host text out as UTF-16 and narrows it, so that descriptions compare with plain
// literals.
std::string Utf8(ASConstText text) {
  return ToNarrow(CStringW(reinterpret_cast<const char16_t*>(ASTextGetUnicode(text)))).GetStdString();
}

TEST_F(HostDialogs, FiltersFromTheClassLibraryForm) {
  struct Case {
    const char16_t* filter;
    std::vector<std::pair<std::string, std::vector<std::string>>> records;
  } cases[] = {
      {kHostPdfFilter, {{"PDF Document (*.pdf)", {"pdf", " pdf"}}, {"All Files (*.*)", {"*"}}}},
      {kPlatformPdfFilter, {{"PDF Documents (*.pdf)", {"pdf"}}, {"All Files (*.*)", {"*"}}}},
      {u"Images|*.png;*.jpg;*.tif||", {{"Images", {"png", "jpg", "tif"}}}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    // Starts at a wrong value on purpose: the empty filter has no records, and passes only if the
    // call writes 0 over the 99.
    AVArraySize count = 99;
    AVFileFilterRec** filters = BuildHostFileFilters(c.filter, count);
    ASSERT_EQ(count, c.records.size());
    for (size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(Utf8(filters[i]->filterDescription), c.records[i].first);
      ASSERT_EQ(filters[i]->numFileDescs, c.records[i].second.size());
      // Extensions compare exactly, blanks included: the first filter's second pattern is expected
      // as " pdf" with its leading blank.
      for (size_t e = 0; e < c.records[i].second.size(); ++e)
        EXPECT_STREQ(filters[i]->fileDescs[e].extension, c.records[i].second[e].c_str());
    }
    FreeHostFileFilters(filters, count);
  }
  // A pattern longer than the record holds is cut, and stays terminated.
  AVArraySize count = 0;
  std::u16string longPattern = u"Long|*." + std::u16string(40, u'x') + u"||";
  AVFileFilterRec** filters = BuildHostFileFilters(longPattern.c_str(), count);
  ASSERT_EQ(count, 1);
  // Of the 40 letters 31 are left. Building a std::string from the field reads up to its
  // terminator, so a missing one would show here as a longer text.
  EXPECT_EQ(std::string(filters[0]->fileDescs[0].extension), std::string(31, 'x'));
  FreeHostFileFilters(filters, count);
}

TEST_F(HostDialogs, OpenDialogsGiveTheChosenPathsInOrder) {
  testsupport::TempDir dir;
  std::string a = dir / "a.pdf", b = dir / "b.pdf";
  win::responder::AnswerFileDialog({a, b});
  CStringArrayW paths;
  // Left in the array to show that the dialog replaces earlier contents: two paths are expected
  // afterwards, not three.
  paths.Add(u"stale");
  ASSERT_TRUE(HostOpenPdfFilesDialog(u"Select files", paths, ToWide(CStringA(dir.path().c_str()))));
  ASSERT_EQ(paths.GetSize(), 2);
  EXPECT_EQ(ToNarrow(paths[0]).GetStdString(), a);
  EXPECT_EQ(ToNarrow(paths[1]).GetStdString(), b);

  // Two paths answer a dialog that returns one; the first of them, b, is taken.
  win::responder::AnswerFileDialog({b, a});
  CStringW one;
  ASSERT_TRUE(HostOpenPdfFileDialog(u"Select a file", one, nullptr));
  EXPECT_EQ(ToNarrow(one).GetStdString(), b);

  // Not answered: cancelled, nothing chosen.
  EXPECT_FALSE(HostOpenFilesDialog(u"Select", paths, nullptr, nullptr, false));
  // The array still held the two paths of the first dialog, so a cancelled dialog empties it.
  EXPECT_EQ(paths.GetSize(), 0);
}

TEST_F(HostDialogs, FolderDialogs) {
  testsupport::TempDir dir;
  // The subfolder is never created here: the answer is only a path, and it replaces the start
  // folder in the text.
  win::responder::AnswerFolderDialog(dir / "sub");
  CStringW wide(u"/start");
  ASSERT_TRUE(HostChooseFolderDialog(u"Output folder", wide));
  EXPECT_EQ(ToNarrow(wide).GetStdString(), dir / "sub");
  // Cancelled: the folder text stays.
  CStringW kept(u"/kept");
  // No answer is scripted for this second dialog, which makes it a cancelled one.
  EXPECT_FALSE(HostChooseFolderDialog(u"Output folder", kept));
  EXPECT_EQ(kept, CStringW(u"/kept"));
}

}  // namespace
