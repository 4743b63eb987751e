// The document wrapper with the host around it: the active document, the
// host's progress monitor, pages and their survey, Bates numbers, page
// units and the units combo box, and attaching files (checked with qpdf
// and pdfdetach).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "frame/ProcedureDocument.h"
#include "mfc/Controls.h"
#include "portfolio/EmbeddedFileInfo.h"
#include "portfolio/PortfolioDocument.h"
#include "win/CommCtrl.h"
#include "win/Profile.h"
#include "win/WinUser.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }

class DocumentServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    host::CloseAllDocuments();
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/page_fixtures.py", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"pages.pdf", "raw.pdf"}) originals[name] = ReadFile(dir / name);
  }
  void TearDown() override {
    host::CloseAllDocuments();
    for (auto& [name, bytes] : originals) EXPECT_EQ(ReadFile(dir / name), bytes) << name << " changed";
  }
  // Opens the file as the host program does: the last one is active.
  PDDoc OpenInHost(const std::string& path) {
    ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    PDDoc doc = PDDocOpen(p, nullptr, nullptr, true);
    ASFileSysReleasePath(nullptr, p);
    host::AddOpenDocument(doc);
    return doc;
  }

  TempDir dir;
  std::map<std::string, std::string> originals;
};

TEST_F(DocumentServicesTest, AttachedToTheActiveDocumentWithoutOwningIt) {
  EXPECT_EQ(GetActivePDDoc(), nullptr);
  {
    CAcrobatDoc none(true);
    EXPECT_EQ(none.GetPDDoc(), nullptr);
    EXPECT_FALSE(none.KeepsOpen());
  }
  OpenInHost(dir / "raw.pdf");
  PDDoc active = OpenInHost(dir / "pages.pdf");
  EXPECT_EQ(GetActivePDDoc(), active);
  {
    CAcrobatDoc front(true);
    EXPECT_EQ(front.GetPDDoc(), active);
    EXPECT_TRUE(front.KeepsOpen());
    EXPECT_FALSE(front.IsOwned());
    // A new document replaces the borrowed one and is the wrapper's own.
    ASSERT_TRUE(front.CreateNew());
    EXPECT_TRUE(front.IsOwned());
  }
  // The active document is still open and usable.
  EXPECT_EQ(PDDocGetNumPages(active), 7);
  CAcrobatDoc again(false);
  EXPECT_EQ(again.GetPDDoc(), nullptr);
}

TEST_F(DocumentServicesTest, PagesSurveyAndBatesNumbers) {
  CAcrobatDoc pages, raw;
  ASSERT_TRUE(pages.Open(W(dir / "pages.pdf")));
  ASSERT_TRUE(raw.Open(W(dir / "raw.pdf")));
  CAcrobatPage page;
  ASSERT_TRUE(pages.GetPage(page, 1));
  EXPECT_EQ(page.GetPageNumber(), 1);
  EXPECT_EQ(page.GetRotation(), 90);
  EXPECT_FALSE(pages.GetPage(page, 7));
  EXPECT_FALSE(pages.GetPage(page, -1));
  CAcrobatDoc empty;
  EXPECT_FALSE(empty.GetPage(page, 0));

  // pages.pdf: text on pages 0 to 3; page 4 is empty (no elements, so not
  // counted as a page without images); 5 and 6 are paths only.
  int read = -1, withText = -1, noImages = -1;
  ASSERT_TRUE(SurveyPageContent(pages, 100, read, withText, noImages));
  EXPECT_EQ(read, 7);
  EXPECT_EQ(withText, 4);
  EXPECT_EQ(noImages, 6);
  ASSERT_TRUE(SurveyPageContent(pages, 2, read, withText, noImages));
  EXPECT_EQ(read, 2);
  EXPECT_EQ(withText, 2);
  // raw.pdf has an inline image.
  ASSERT_TRUE(SurveyPageContent(raw, 5, read, withText, noImages));
  EXPECT_EQ(read, 1);
  EXPECT_EQ(withText, 1);
  EXPECT_EQ(noImages, 0);
  EXPECT_FALSE(SurveyPageContent(empty, 5, read, withText, noImages));
  EXPECT_EQ(read, 0);

  CStringW bates = u"stale";
  ASSERT_TRUE(raw.GetPageBatesNumber(0, bates));
  EXPECT_EQ(bates, CStringW(u"ABC 000123"));
  EXPECT_FALSE(pages.GetPageBatesNumber(0, bates));
  EXPECT_TRUE(bates.IsEmpty());
  bates = u"stale";
  EXPECT_FALSE(raw.GetPageBatesNumber(3, bates));
  EXPECT_TRUE(bates.IsEmpty());
}

TEST_F(DocumentServicesTest, ProgressGoesToTheCallersMonitorOrTheHosts) {
  CAcrobatDoc doc;
  ProgressMonitor hostMonitor = AVAppGetDocProgressMonitor(nullptr);
  ASSERT_TRUE(hostMonitor);
  hostMonitor->beginOperation(nullptr);
  // Without a monitor of its own the wrapper hands out the host's, with its
  // client data, but UpdateProgress leaves the host's monitor alone.
  EXPECT_EQ(doc.GetProgressMonitor(), hostMonitor);
  ASSERT_NE(doc.GetProgressClientData(), nullptr);
  doc.UpdateProgress(5);
  EXPECT_EQ(hostMonitor->getCurrValue(doc.GetProgressClientData()), 0);

  struct Seen {
    int value = -1;
  } seen;
  _t_ProgressMonitorRec own{};
  own.size = sizeof own;
  own.setCurrValue = [](ASInt32 v, void* data) { static_cast<Seen*>(data)->value = v; };
  doc.SetProgressMonitor(&own, &seen);
  EXPECT_EQ(doc.GetProgressMonitor(), &own);
  doc.UpdateProgress(7);
  EXPECT_EQ(seen.value, 7);
  own.setCurrValue = nullptr;  // a monitor without the member is skipped
  doc.UpdateProgress(9);
  EXPECT_EQ(seen.value, 7);
}

TEST_F(DocumentServicesTest, HostPageUnitsAndTheUnitsComboBox) {
  {
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", dir.path());
    // Nothing stored: points.
    EXPECT_EQ(GetHostPageUnits(), 3);
    EXPECT_DOUBLE_EQ(PointsToHostUnits(100.04), 100.0);
    struct Case {
      int stored, unit;
      double of144;
    } cases[] = {{0, 3, 144.0}, {1, 2, 2.0}, {2, 0, 50.8}, {7, 3, 144.0}};
    for (const Case& c : cases) {
      ASSERT_TRUE(win::WriteProfileInt("Host Preferences", "PageUnits", c.stored));
      EXPECT_EQ(GetHostPageUnits(), c.unit) << c.stored;
      EXPECT_DOUBLE_EQ(PointsToHostUnits(144), c.of144) << c.stored;
    }
  }

  HWND parent = CreateWindowExA(0, "Static", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  for (int unit : {0, 2, 3, 9}) {
    HWND hwnd = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, parent, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    CComboBox combo;
    combo.Attach(hwnd);
    InitUnitsComboBox(combo, unit);
    ASSERT_EQ(combo.GetCount(), 4);
    const char* names[] = {"mm", "cm", "in", "pt"};
    for (int i = 0; i < 4; ++i) {
      CStringA text;
      combo.GetLBText(i, text);
      EXPECT_EQ(text, names[i]);
      EXPECT_EQ(combo.GetItemData(i), static_cast<DWORD_PTR>(i));
    }
    if (unit < 4) {
      EXPECT_EQ(combo.GetCurSel(), unit);
      EXPECT_EQ(GetComboSelItemData(hwnd, 99), static_cast<DWORD_PTR>(unit));
    } else {
      EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    }
    combo.Detach();
    DestroyWindow(hwnd);
  }
  DestroyWindow(parent);
}

TEST_F(DocumentServicesTest, AttachedFilesLandInTheEmbeddedFilesTree) {
  std::string plain = dir / "notes.txt", second = dir / "Bericht über.txt";
  testsupport::WriteFile(plain, "first attachment\n");
  testsupport::WriteFile(second, "second\n");
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(dir / "pages.pdf")));
  EXPECT_FALSE(HasEmbeddedFiles(doc));
  EXPECT_FALSE(doc.AttachFile(W(dir / "missing.txt"), u"gone"));
  EXPECT_FALSE(HasEmbeddedFiles(doc));  // nothing made for a missing file

  ASSERT_TRUE(doc.AttachFile(W(plain), u"Meeting notes"));
  ASSERT_TRUE(doc.AttachFile(W(plain)));
  CMapStringToStringW properties;
  properties.SetAt(u"Client", u"O’Brien");
  ASSERT_TRUE(doc.AttachFileWithProperties(W(second), nullptr, properties));
  PDNameTree tree = PDDocGetNameTree(doc.GetPDDoc(), ASAtomFromString("EmbeddedFiles"));
  for (const char* key : {"Doc", "Doc1", "Doc2"}) EXPECT_TRUE(NameTreeHasEntry(tree, key)) << key;
  EXPECT_FALSE(NameTreeHasEntry(tree, "Doc3"));

  std::string out = dir / "attached.pdf";
  ASSERT_TRUE(doc.SaveAs(W(out)));
  auto check = testsupport::Run({"qpdf", "--check", out});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  auto list = testsupport::Run({"pdfdetach", "-list", out});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("3 embedded files"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("1: notes.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("3: Bericht über.txt"), std::string::npos) << list.out;
  auto saved = testsupport::Run({"pdfdetach", "-save", "1", "-o", dir / "back.txt", out});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(ReadFile(dir / "back.txt"), "first attachment\n");
  // Description only where one was given; "CI" only with properties.
  auto json = testsupport::Run({"qpdf", "--json", "--json-key=qpdf", out});
  ASSERT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"/Desc\": \"u:Meeting notes\""), std::string::npos);
  size_t descs = 0, items = 0;
  for (size_t at = 0; (at = json.out.find("\"/Desc\"", at)) != std::string::npos; ++at) ++descs;
  for (size_t at = 0; (at = json.out.find("\"/CI\"", at)) != std::string::npos; ++at) ++items;
  EXPECT_EQ(descs, 1u);
  EXPECT_EQ(items, 1u);
  EXPECT_NE(json.out.find("\"/Client\": \"u:O’Brien\""), std::string::npos);

  CAcrobatDoc none;
  EXPECT_FALSE(none.AttachFile(W(plain)));
}

TEST_F(DocumentServicesTest, EmbeddedFileRecordsCopyDeeply) {
  CEmbeddedFileInfo outer;
  EXPECT_EQ(outer.Size, 0u);
  EXPECT_EQ(outer.ObjectNumber, 0);
  EXPECT_EQ(outer.Fields.GetHashTableSize(), 10u);
  outer.Path = u"outer.pdf";
  outer.Size = 1ull << 33;
  outer.MD5 = u"0123456789abcdef0123456789abcdef";
  outer.ObjectNumber = 12;
  outer.Fields.SetAt(u"Subject", u"Ärger");
  CEmbeddedFileInfo inner;
  inner.Path = u"inner.msg";
  inner.Fields.SetAt(u"From", u"a@b");
  outer.Attachments.Add(inner);

  CEmbeddedFileInfo copy(outer);
  outer.Fields.SetAt(u"Subject", u"changed");
  outer.Attachments[0].Path = u"changed";
  EXPECT_EQ(copy.Path, CStringW(u"outer.pdf"));
  EXPECT_EQ(copy.Size, 1ull << 33);
  EXPECT_EQ(copy.ObjectNumber, 12);
  EXPECT_EQ(copy.Fields[u"Subject"], CStringW(u"Ärger"));
  ASSERT_EQ(copy.Attachments.GetSize(), 1);
  EXPECT_EQ(copy.Attachments[0].Path, CStringW(u"inner.msg"));
  EXPECT_EQ(copy.Attachments[0].Fields[u"From"], CStringW(u"a@b"));

  // Copying a record's own child over it keeps the child's values.
  copy.Copy(copy.Attachments[0]);
  EXPECT_EQ(copy.Path, CStringW(u"inner.msg"));
  EXPECT_EQ(copy.Attachments.GetSize(), 0);
  EXPECT_EQ(copy.Fields.GetCount(), 1);
  EXPECT_EQ(copy.Fields[u"From"], CStringW(u"a@b"));

  // So does moving it over it, the child's own children and fields
  // included; the record moved from is left as a new one.
  CEmbeddedFileInfo grandchild;
  grandchild.Path = u"deep.txt";
  outer.Attachments[0].Attachments.Add(grandchild);
  outer.Attachments[0].Size = 7;
  outer = std::move(outer.Attachments[0]);
  EXPECT_EQ(outer.Path, CStringW(u"changed"));
  EXPECT_EQ(outer.Size, 7u);
  EXPECT_EQ(outer.Fields.GetCount(), 1);
  EXPECT_EQ(outer.Fields[u"From"], CStringW(u"a@b"));
  ASSERT_EQ(outer.Attachments.GetSize(), 1);
  EXPECT_EQ(outer.Attachments[0].Path, CStringW(u"deep.txt"));
  CEmbeddedFileInfo moved;
  moved = std::move(copy);
  EXPECT_EQ(moved.Path, CStringW(u"inner.msg"));
  EXPECT_EQ(moved.Fields[u"From"], CStringW(u"a@b"));
  EXPECT_TRUE(copy.Fields.IsEmpty());
  EXPECT_EQ(copy.Fields.GetHashTableSize(), 10u);
}

}  // namespace

namespace {

TEST_F(DocumentServicesTest, GoingToAPageRunsAScriptOnTheFrontDocument) {
  EXPECT_FALSE(GoToPageByJavaScript(2));  // no front document
  PDDoc doc = OpenInHost(dir / "pages.pdf");
  EXPECT_TRUE(GoToPageByJavaScript(3));
  EXPECT_EQ(PDDocGetNumPages(doc), 7);
  EXPECT_EQ(GetActivePDDoc(), doc);  // borrowed, still open
}

// The host's document scripting carries "this.pageNum" to the
// document's page view.
TEST_F(DocumentServicesTest, GoingToAPageMovesThePageView) {
  OpenInHost(dir / "pages.pdf");
  AVPageView view = AVDocGetPageView(AVAppGetActiveDoc());
  ASSERT_TRUE(GoToPageByJavaScript(3));
  EXPECT_EQ(AVPageViewGetPageNum(view), 3);
}

TEST_F(DocumentServicesTest, SavesNeedATargetAndReplaceALongOneWhole) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(dir / "pages.pdf")));
  // No target, no save, logged or not: an unlogged save without a path
  // went on and wrote over the document's own file (TearDown checks it).
  EXPECT_FALSE(doc.SaveToPath(u"", false));
  EXPECT_FALSE(doc.SaveAsVersion(u"", 1, 7));
  EXPECT_FALSE(doc.SaveAs(u""));

  // A target of more than 259 characters is saved to a temporary file
  // first. It is then put in the target's place, not copied into the
  // target's file: another name of that file (a hard link) keeps its bytes,
  // and nothing is left beside the target.
  const std::string folder = dir / (std::string(120, 'a') + "/" + std::string(120, 'b'));
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/out.pdf", other = dir / "other.pdf";
  ASSERT_GT(target.size(), 259u);
  testsupport::WriteFile(other, "the user's other file");
  ASSERT_EQ(::link(other.c_str(), target.c_str()), 0);
  EXPECT_TRUE(doc.SaveToPath(W(target), false));
  EXPECT_EQ(ReadFile(other), "the user's other file");
  auto check = testsupport::Run({"qpdf", "--check", target});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(testsupport::FolderNames(folder), std::vector<std::string>{"out.pdf"});
  // The logged save takes the same way.
  ASSERT_EQ(::unlink(target.c_str()), 0);
  ASSERT_EQ(::link(other.c_str(), target.c_str()), 0);
  EXPECT_TRUE(doc.SaveAs(W(target)));
  EXPECT_EQ(ReadFile(other), "the user's other file");
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", target}).status, 0);
}

}  // namespace
