// Bitmaps read from a module's picture files: the size known from the start,
// the pixels decoded on first use as PIL reads them (and as they paint when
// the bitmap is selected and copied), and the cases without a picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "win/Gdi.h"
#include "win/System.h"
#include "win/WinUser.h"

namespace {

// The module whose picture folder is BinDir()/icons: this test program.
HINSTANCE ThisModule() { return static_cast<HINSTANCE>(win::ModuleOfAddress(reinterpret_cast<void*>(&ThisModule))); }

HBITMAP LoadBitmapId(int id) {
  return static_cast<HBITMAP>(LoadImageA(ThisModule(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

std::vector<unsigned char> Bits(HBITMAP bitmap) {
  std::vector<unsigned char> bits(size_t(bitmap->width) * size_t(bitmap->height) * 4);
  EXPECT_EQ(GetBitmapBits(bitmap, LONG(bits.size()), bits.data()), LONG(bits.size()));
  return bits;
}

// A picture file of the test's own in the module's folder, removed after.
struct ScratchPicture {
  std::string path;
  ScratchPicture(int id, const std::string& bytes)
      : path(testsupport::BinDir() + "/icons/" + std::to_string(id) + ".png") {
    testsupport::WriteFile(path, bytes);
  }
  ~ScratchPicture() { std::remove(path.c_str()); }
};

TEST(ModuleBitmap, PixelsOnFirstUseMatchThePicture) {
  int w = 0, h = 0;
  const auto opaque = testsupport::OpaquePixels(testsupport::BinDir() + "/icons/313.png", &w, &h);
  ASSERT_FALSE(opaque.empty());

  HBITMAP bitmap = LoadBitmapId(313);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->width, w);
  EXPECT_EQ(bitmap->height, h);
  EXPECT_EQ(bitmap->surface.Made(), nullptr) << "nothing decoded before the pixels are used";

  // Painted: selected into a memory context and copied into a fresh bitmap.
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(source, w, h);
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  HGDIOBJ oldTarget = SelectObject(target, copy);
  ASSERT_TRUE(BitBlt(target, 0, 0, w, h, source, 0, 0, SRCCOPY));
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);

  const std::vector<unsigned char> bits = Bits(bitmap), painted = Bits(copy);
  for (const testsupport::OpaquePixel& o : opaque) {
    const unsigned char* p = &bits[(size_t(o.y) * size_t(w) + size_t(o.x)) * 4];
    const unsigned char* q = &painted[(size_t(o.y) * size_t(w) + size_t(o.x)) * 4];
    ASSERT_EQ((std::vector<int>{p[2], p[1], p[0]}), (std::vector<int>{o.r, o.g, o.b})) << o.x << "," << o.y;
    ASSERT_EQ((std::vector<int>{q[2], q[1], q[0]}), (std::vector<int>{o.r, o.g, o.b}))
        << "painted " << o.x << "," << o.y;
  }
  DeleteObject(copy);
  DeleteObject(bitmap);
}

TEST(ModuleBitmap, PicturesThatDoNotRead) {
  const std::string good = testsupport::ReadFile(testsupport::BinDir() + "/icons/311.png");
  ASSERT_GT(good.size(), 40u);

  // Gone before its pixels are used: a blank bitmap of the size it had.
  HBITMAP gone = nullptr;
  {
    ScratchPicture picture(9871, good);
    gone = LoadBitmapId(9871);
  }
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->width, 20);
  EXPECT_EQ(gone->height, 20);
  for (unsigned char byte : Bits(gone)) ASSERT_EQ(byte, 0);
  DeleteObject(gone);

  // Damaged after the header: the same blank bitmap.
  {
    ScratchPicture picture(9872, good.substr(0, 40));
    HBITMAP damaged = LoadBitmapId(9872);
    ASSERT_NE(damaged, nullptr);
    for (unsigned char byte : Bits(damaged)) ASSERT_EQ(byte, 0);
    DeleteObject(damaged);
  }

  // No bitmap at all: missing, not a PNG, a header cut short, a zero size.
  std::string zeroWidth = good.substr(0, 24);
  zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a PNG", "GIF89a not a picture at all"}, {"cut short", good.substr(0, 20)}, {"zero width", zeroWidth}};
  for (const Case& c : cases) {
    ScratchPicture picture(9873, c.bytes);
    EXPECT_EQ(LoadBitmapId(9873), nullptr) << c.what;
  }
  EXPECT_EQ(LoadBitmapId(9874), nullptr) << "missing";
}

}  // namespace
