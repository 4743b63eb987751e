// Known folders, names, clipboard text, shell helpers and host text
// conversion of the shared system utilities.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/SystemUtils.h"
#include "win/System.h"

namespace {

// Loads the plug-in before each test. A failed ASSERT in SetUp keeps the test body from running,
// so no test calls a helper without the plug-in.
class SystemUtils : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
};

// Replaces the clipboard's content with one block in one format, or just empties it when bytes is
// null. It closes the clipboard before returning, because the code under test has to open it
// itself.
void PutClipboard(UINT format, const void* bytes, size_t size) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (bytes) {
    // SetClipboardData requires movable memory. Once it succeeds the system owns the block, so it
    // is not freed here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    SetClipboardData(format, block);
  }
  CloseClipboard();
}

TEST_F(SystemUtils, FoldersAreMadeAndComeWithoutTrailingSeparator) {
  testsupport::TempDir dir;
  std::string config = dir / "conf";
  CStringW folder(u"stale");
  {
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", config);
    ASSERT_TRUE(GetAppDataFolder(folder));
    EXPECT_EQ(ToNarrow(folder), CString(config.c_str()));
    struct stat st;
    // The test only names this folder and never makes it, so finding it on disk shows that
    // GetAppDataFolder did.
    EXPECT_EQ(stat(config.c_str(), &st), 0);
  }
  testsupport::WriteFile(dir / "file", "x");
  {
    // A regular file cannot have children, so making the folder fails for every user, even one
    // whom permissions would not stop. The failed call must also clear the earlier result.
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", dir / "file/below");
    EXPECT_FALSE(GetAppDataFolder(folder));
    EXPECT_TRUE(folder.IsEmpty());
  }
  CString module = ToNarrow(GetModuleFolder());
  ASSERT_FALSE(module.IsEmpty());
  // Unlike the application data folder, the module folder keeps its trailing separator, so a file
  // name can be appended directly.
  EXPECT_EQ(module.Right(1), "/");
  EXPECT_EQ(module.Left(1), "/");
}

TEST_F(SystemUtils, UserNameIsWhole) {
  char name[UNLEN + 1];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_EQ(GetUserNameString(), ToWide(CString(name)));
  EXPECT_LE(GetComputerNameString().GetLength(), MAX_COMPUTERNAME_LENGTH);
}

TEST_F(SystemUtils, ClipboardTextPrefersUnicodeAndReportsMissingText) {
  CStringW text(u"old");
  PutClipboard(0, nullptr, 0);
  EXPECT_FALSE(GetClipboardText(text));
  EXPECT_TRUE(text.IsEmpty());
  std::u16string wide = u"Größe 10";
  // The size is in bytes and includes the terminator: 8 units and a null make 18 bytes.
  PutClipboard(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * 2);
  ASSERT_TRUE(GetClipboardText(text));
  EXPECT_EQ(text, CStringW(u"Größe 10"));
  // These are the UTF-8 bytes of this source file, so the narrow clipboard format is expected to
  // be read as UTF-8.
  const char ansi[] = "Stück";
  PutClipboard(CF_TEXT, ansi, sizeof ansi);
  ASSERT_TRUE(GetClipboardText(text));
  EXPECT_EQ(text, CStringW(u"Stück"));
  // A clipboard someone else holds open cannot be read.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(GetClipboardText(text));
  // Without this the clipboard would stay open and later attempts to open it could fail.
  CloseClipboard();
}

TEST_F(SystemUtils, ShellHelpersNeedAPath) {
  EXPECT_FALSE(ShellExecuteHiddenA(nullptr, nullptr));
  EXPECT_FALSE(ShellExecuteHiddenA("", nullptr));
  EXPECT_FALSE(ShellExecuteQuoted(u"", u"open", nullptr, SW_SHOW));
  testsupport::TempDir dir;
  EXPECT_FALSE(ShellExecuteQuotedA((dir / "missing.pdf").c_str(), "open", nullptr));
}

// The longest text accepted is 4027 bytes. One byte more is refused as a whole rather than cut,
// and a refused text leaves the output empty.
TEST_F(SystemUtils, PdTextLengthLimits) {
  struct Case {
    std::string text;
    bool ok;
    const char* expected;  // null: compare with the input
  } cases[] = {
      {std::string(4027, 'a'), true, nullptr},
      {std::string(4028, 'a'), false, ""},
      {"Caf\xE9", true, "Caf\xC3\xA9"},  // PDFDocEncoding e-acute
      {std::string("\xFE\xFF\x00\x41\x00\x42\x00\x00", 8), true, "AB"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    CString out("stale");
    EXPECT_EQ(PDTextToCStringA(c.text.c_str(), out), c.ok) << c.text.size();
    EXPECT_EQ(std::string(out), c.expected ? c.expected : c.text) << c.text.size();
  }
  std::string wide("\xFE\xFF", 2);
  // With the two-byte mark this makes 2 + 2013 * 2 = 4028 bytes, the same length that is refused
  // for single-byte text.
  for (int i = 0; i < 2013; ++i) wide += std::string("\x00\x41", 2);
  // UTF-16 text needs two zero bytes as its end, since each 'A' already holds one zero byte and
  // c_str() adds just one.
  wide += std::string(2, '\0');
  CString out;
  EXPECT_FALSE(PDTextToCStringA(wide.c_str(), out));  // the mark counts: 2014 units
  CString none("x");
  EXPECT_FALSE(PDTextToCStringA(nullptr, none));
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(SystemUtils, CosStringsToText) {
  PDDoc doc = PDDocCreate();
  CosDoc cos = PDDocGetCosDoc(doc);
  struct Case {
    std::string bytes;
    bool ok;
    const char* narrow;
    std::u16string wide;
  } cases[] = {
      {"Plain", true, "Plain", u"Plain"},
      {std::string("\xFE\xFF\x04\x1F\x00\x21", 6), true, "\xD0\x9F!", u"\u041F!"},
      {"", false, "", u""},
  };
  for (const Case& c : cases) {
    // The length is passed explicitly because UTF-16 bytes contain zeros: the second row holds 00
    // 21 for '!'.
    CosObj s = CosNewString(cos, false, c.bytes.data(), static_cast<ASTArraySize>(c.bytes.size()));
    CString narrow("stale");
    CStringW wide(u"stale");
    EXPECT_EQ(CosStringToCStringA(s, narrow), c.ok);
    EXPECT_EQ(std::string(narrow), c.narrow);
    EXPECT_EQ(CosStringToCString(s, wide), c.ok);
    EXPECT_EQ(std::u16string(wide), c.wide);
  }
  // Not a string: the host error becomes false.
  CString narrow("stale");
  EXPECT_FALSE(CosStringToCStringA(CosObj{}, narrow));
  EXPECT_TRUE(narrow.IsEmpty());
  PDDocClose(doc);
}

// The icons the dialogs name are pictures read through the module instance,
// at the size asked for; an id the module has no picture for gives none.
TEST_F(SystemUtils, ModuleIconsArePicturesOfTheirSize) {
  HINSTANCE module = GetModuleInstance();
  ASSERT_NE(module, nullptr);
  struct Case {
    int id;
    int x, y;         // a point of the 32-pixel picture in its sign colour
    COLORREF colour;  // near which the drawn pixel lies
  } cases[] = {{122, 10, 5, RGB(204, 32, 32)}, {149, 12, 24, RGB(250, 200, 30)}, {150, 6, 16, RGB(204, 32, 32)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HICON shared = LoadIcon(module, MAKEINTRESOURCE(c.id));
    ASSERT_NE(shared, nullptr);
    // LoadIcon gives the same shared handle every time, so it is never destroyed here. LoadImage
    // without LR_SHARED makes a separate icon, which the loop has to destroy.
    EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(c.id)), shared);
    for (int size : {16, 32}) {
      auto icon = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(c.id), IMAGE_ICON, size, size, 0));
      ASSERT_NE(icon, nullptr);
      EXPECT_NE(icon, shared);
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP bitmap = CreateBitmap(size, size, 1, 32, nullptr);
      HGDIOBJ old = SelectObject(dc, bitmap);
      RECT all{0, 0, size, size};
      // The white ground shows through where the icon is transparent, which the corner check below
      // relies on.
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
      // Scales the point from the 32-pixel picture: (10, 5) becomes (5, 2) at size 16. The
      // tolerance of 40 allows for colours blended by resizing.
      COLORREF p = GetPixel(dc, c.x * size / 32, c.y * size / 32);
      EXPECT_NEAR(GetRValue(p), GetRValue(c.colour), 40) << size;
      EXPECT_NEAR(GetGValue(p), GetGValue(c.colour), 40) << size;
      EXPECT_NEAR(GetBValue(p), GetBValue(c.colour), 40) << size;
      EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "the corner is transparent";
      // A bitmap cannot be deleted properly while it is selected into a device context, so the old
      // one goes back first.
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
      DestroyIcon(icon);
    }
  }
  EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(9999)), nullptr);
  EXPECT_EQ(LoadImage(module, MAKEINTRESOURCE(9999), IMAGE_ICON, 16, 16, 0), nullptr);
  EXPECT_NE(LoadIcon(nullptr, IDI_WARNING), nullptr) << "system icons stay tokens";
}

}  // namespace
