// The toolbar's pictures: the size chosen by host version and screen
// width, and the picture loaded as its resource file draws it.
#include <gtest/gtest.h>

#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "frame/PluginMenus.h"
#include "win/Gdi.h"

namespace {

// Checks the toolbar picture on both sides of each size limit, comparing the bitmap's size and one
// pixel with the PNG it should come from, then puts back the host version and screen size.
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

    auto opaque = testsupport::OpaquePixels(testsupport::BinDir() + "/icons/" + std::to_string(c.id) + ".png");
    ASSERT_FALSE(opaque.empty()) << "picture " << c.id;
    const testsupport::OpaquePixel& first = opaque.front();
    std::vector<unsigned char> bits(size_t(c.size) * size_t(c.size) * 4);
    ASSERT_EQ(GetBitmapBits(bitmap, LONG(bits.size()), bits.data()), LONG(bits.size()));
    // Four bytes a pixel, row by row: in a 20-wide picture, x 3 and y 2 start at (2 * 20 + 3) * 4
    // = 172. Blue comes first, hence the reversed indexes below.
    const unsigned char* p = &bits[(size_t(first.y) * size_t(c.size) + size_t(first.x)) * 4];
    EXPECT_EQ((std::vector<int>{p[2], p[1], p[0]}), (std::vector<int>{first.r, first.g, first.b}))
        << "picture " << c.id;
    DeleteObject(bitmap);
  }
  EXPECT_EQ(ChooseToolbarBitmap(9001, 9002, 9003), nullptr) << "a missing picture gives no bitmap";
  host::SetAppVersion(11, 0);
  win::SetScreenSize(1920, 1080);
}

}  // namespace
