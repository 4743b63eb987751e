// The toolbar's pictures: the size chosen by host version and screen
// width, and the picture loaded as its resource file draws it.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "frame/PluginMenus.h"
#include "win/Gdi.h"

namespace {

// The first fully opaque pixel of a picture, as PIL reads it: "x y r g b".
std::string FirstOpaquePixel(const std::string& png) {
  auto r = testsupport::Run(
      {testsupport::Python(), "-c",
       "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGBA')\n"
       "w,h=im.size\nfor y in range(h):\n for x in range(w):\n  p=im.getpixel((x,y))\n"
       "  if p[3]==255:\n   print(x,y,p[0],p[1],p[2]); sys.exit(0)\n",
       png});
  return r.out;
}

TEST(ToolbarTest, BitmapSizeFollowsHostVersionAndScreenWidth) {
  ASSERT_TRUE(LoadPluginInProcess());
  struct Case {
    int major, width, size, id;
  } cases[] = {
      {22, 3840, 20, 311}, {23, 2200, 20, 311}, {23, 2201, 40, 312}, {23, 3839, 40, 312}, {23, 3840, 80, 313},
  };
  for (const Case& c : cases) {
    host::SetAppVersion(ASUns16(c.major), 0);
    win::SetScreenSize(c.width, 0);
    HBITMAP bitmap = ChooseToolbarBitmap(311, 312, 313);
    ASSERT_NE(bitmap, nullptr) << c.major << " " << c.width;
    EXPECT_EQ(bitmap->width, c.size) << c.major << " " << c.width;
    EXPECT_EQ(bitmap->height, c.size);

    std::istringstream pixel(FirstOpaquePixel(testsupport::BinDir() + "/icons/" + std::to_string(c.id) + ".png"));
    int x = -1, y = -1, r = 0, g = 0, b = 0;
    pixel >> x >> y >> r >> g >> b;
    ASSERT_GE(x, 0) << "picture " << c.id;
    std::vector<unsigned char> bits(size_t(c.size) * size_t(c.size) * 4);
    ASSERT_EQ(GetBitmapBits(bitmap, LONG(bits.size()), bits.data()), LONG(bits.size()));
    const unsigned char* p = &bits[(size_t(y) * size_t(c.size) + size_t(x)) * 4];
    EXPECT_EQ((std::vector<int>{p[2], p[1], p[0]}), (std::vector<int>{r, g, b})) << "picture " << c.id;
    DeleteObject(bitmap);
  }
  EXPECT_EQ(ChooseToolbarBitmap(9001, 9002, 9003), nullptr) << "a missing picture gives no bitmap";
  host::SetAppVersion(11, 0);
  win::SetScreenSize(1920, 1080);
}

}  // namespace
