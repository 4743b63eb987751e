// Rendering a page into an off-screen bitmap: the page's digest, its
// proportion of white pixels and the blank test.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/HostOwners.h"
#include "common/MD5.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "win/Gdi.h"

namespace {

// A bitmap side never exceeds this, and the pixels never exceed the area
// below: a huge page at divisor 1 would otherwise ask for gigabytes.
constexpr int kMaxBitmapSide = 8192;
constexpr double kMaxBitmapPixels = 16.0 * 1024 * 1024;

void BoundBitmapSize(int& w, int& h) {
  w = std::max(1, w);
  h = std::max(1, h);
  double shrink = 1.0;
  shrink = std::min(shrink, static_cast<double>(kMaxBitmapSide) / w);
  shrink = std::min(shrink, static_cast<double>(kMaxBitmapSide) / h);
  shrink = std::min(shrink, std::sqrt(kMaxBitmapPixels / (static_cast<double>(w) * h)));
  if (shrink < 1.0) {
    w = std::max(1, static_cast<int>(w * shrink));
    h = std::max(1, static_cast<int>(h * shrink));
  }
}

double Points(ASFixed f) { return f / 65536.0; }

// Rounded in 64 bits: a box read from a file can reach the top of the
// fixed range, where adding the half would overflow.
int RoundToInt(ASFixed f) { return static_cast<int>((static_cast<long long>(f) + 0x8000) >> 16); }

// Page space to pixels: the scale, the y axis flipped, and the lower-left
// corner of the given box moved to the bitmap's bottom-left pixel.
ASFixedMatrix PageToBitmap(double s, int height, const ASFixedRect& origin) {
  ASFixedMatrix m;
  m.a = FixedFromDouble(s);
  m.b = 0;
  m.c = 0;
  m.d = -m.a;
  double left = Points(std::min(origin.left, origin.right));
  double bottom = Points(std::min(origin.bottom, origin.top));
  m.h = FixedFromDouble(-left * s);
  m.v = FixedFromDouble(height + bottom * s);
  return m;
}

// A bitmap filled white with the page drawn into it, clipped to the clip
// box; the memory context stays open for reading pixels until Close.
class PageCanvas {
 public:
  ~PageCanvas() { Close(); }
  // False when the bitmap cannot be made; host errors of drawing pass on
  // after the context was closed.
  // A sampled drawing drops the pixels of shrunk images rather than
  // blending them (the stretch mode that says so).
  bool Draw(PDPage page, CBitmap& bitmap, int w, int h, double s, const ASFixedRect& origin, const ASFixedRect& clip,
            int bitsPerPixel, bool sampled = false) {
    bitmap.DeleteObject();
    if (!bitmap.CreateBitmap(w, h, 1, static_cast<UINT>(bitsPerPixel), nullptr)) return false;
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, static_cast<HBITMAP>(bitmap));
    RECT all{0, 0, w, h};
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(dc_, &all, white);
    DeleteObject(white);
    ASFixedMatrix m = PageToBitmap(s, h, origin);
    ASFixedRect box;
    ASFixedMatrixTransformRect(&box, &m, &clip);
    clip_.left = std::max(0, RoundToInt(std::min(box.left, box.right)));
    clip_.right = std::max(0, RoundToInt(std::max(box.left, box.right)));
    clip_.top = std::max(0, RoundToInt(std::min(box.top, box.bottom)));
    clip_.bottom = std::max(0, RoundToInt(std::max(box.top, box.bottom)));
    IntersectClipRect(dc_, clip_.left, clip_.top, clip_.right, clip_.bottom);
    if (sampled) SetStretchBltMode(dc_, COLORONCOLOR);
    ASErrorCode error = 0;
    DURING
      PDPageDrawContentsToWindow(page, nullptr, dc_, false, &m, nullptr, nullptr, nullptr);
      HANDLER
      error = ERRORCODE;
    END_HANDLER
    if (error) {
      Close();
      ASRaise(error);
    }
    return true;
  }
  void Close() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  HDC dc() const { return dc_; }
  const RECT& clip() const { return clip_; }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  RECT clip_;
};

// Content streams this short (as stored) are read to see whether they hold
// anything but white space; longer ones are drawn.
constexpr ASInt32 kShortContents = 64;

// Whether the stream, as the drawing reads it, holds only white space.
bool IsWhiteSpaceStream(CosObj stream) {
  if (CosObjGetType(stream) != CosStream || CosStreamLength(stream) > kShortContents) return false;
  HostStm stm(CosStreamOpenStm(stream, cosOpenFiltered));
  char block[256];
  bool white = true;
  for (ASTArraySize got; white && (got = ASStmRead(block, 1, sizeof block, stm.get())) > 0;)
    for (ASTArraySize i = 0; i < got && white; ++i)
      white = std::strchr(" \t\r\n\f", block[i]) != nullptr && block[i] != 0;
  return white;
}

// A first look before drawing: a page without contents, or whose contents
// are only white space, draws nothing, so the pixels would all be white.
// Anything else is drawn: text may be invisible, white, tiny or outside
// the crop box, and an image may be noise, which only the pixels tell.
bool DrawsNothing(PDPage page) {
  bool nothing = false;
  DURING
    CosObj contents = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
    switch (CosObjGetType(contents)) {
      case CosNull: nothing = true; break;
      case CosStream: nothing = IsWhiteSpaceStream(contents); break;
      case CosArray: {
        nothing = true;
        ASTArraySize n = CosArrayLength(contents);
        for (ASTArraySize i = 0; i < n && nothing; ++i) {
          CosObj part = CosArrayGet(contents, i);
          nothing = CosObjGetType(part) == CosNull || IsWhiteSpaceStream(part);
        }
        break;
      }
      default: break;
    }
    HANDLER
    nothing = false;
  END_HANDLER
  return nothing;
}

}  // namespace

namespace {

// The crop box drawn scaled to fit a bitmap of its size in points divided
// by the divisor, at least the smallest size.
bool DrawCropBox(PDPage page, const ASFixedRect& crop, CBitmap& bitmap, int divisor, int bitsPerPixel, int minWidth,
                 int minHeight, bool sampled) {
  if (divisor < 1) divisor = 1;
  ASFixed cwF = std::abs(GetRectWidth(crop)), chF = std::abs(GetRectHeight(crop));
  int w = std::max(RoundToInt(cwF) / divisor, minWidth);
  int h = std::max(RoundToInt(chF) / divisor, minHeight);
  BoundBitmapSize(w, h);
  double cw = Points(cwF), ch = Points(chF);
  double s = std::min((w + 1) / (cw + 1.0), (h + 1) / (ch + 1.0));
  PageCanvas canvas;
  return canvas.Draw(page, bitmap, w, h, s, crop, crop, bitsPerPixel, sampled);
}

}  // namespace

bool CAcrobatPage::DrawToBitmap(CBitmap& bitmap, int divisor, int bitsPerPixel, int minWidth, int minHeight) {
  if (!m_page) return false;
  ASFixedRect crop;
  GetCropBox(crop);
  return DrawCropBox(m_page, crop, bitmap, divisor, bitsPerPixel, minWidth, minHeight, false);
}

// The digest stands for the page at the cell size: an image gives each
// pixel its colour at one point of the cell, not a blend of the whole cell,
// so a speck in a scan smaller than a cell does not tell pages apart at
// coarse cells, while it does at a cell of one point. Text and lines stay
// smoothed: without it, small text vanishes at coarse cells and every
// page of text would look blank.
bool CAcrobatPage::GetImageMD5(CStringA& digest, int divisor, int minWidth, int minHeight) {
  if (!m_page) return false;
  ASFixedRect crop;
  GetCropBox(crop);
  CBitmap bitmap;
  if (!DrawCropBox(m_page, crop, bitmap, divisor, 32, minWidth, minHeight, true)) return false;
  BITMAP info;
  bitmap.GetBitmap(&info);
  std::vector<BYTE> bytes(static_cast<size_t>(info.bmWidthBytes) * static_cast<size_t>(info.bmHeight));
  bitmap.GetBitmapBits(static_cast<DWORD>(bytes.size()), bytes.data());
  digest.Empty();
  CKVLMD5 md5;
  md5.GetDataMD5(bytes.data(), static_cast<DWORD>(bytes.size()), digest);
  bitmap.DeleteObject();
  return true;
}

bool CAcrobatPage::GetWhiteRatio(double& ratio) {
  ratio = 1.0;
  if (!m_page) return false;
  ASFixedRect media, crop;
  GetMediaBox(media);
  GetCropBox(crop);
  ASFixed mwF = std::abs(GetRectWidth(media)), mhF = std::abs(GetRectHeight(media));
  int w = std::max(1, RoundToInt(mwF) / 8), h = std::max(1, RoundToInt(mhF) / 8);
  BoundBitmapSize(w, h);
  double mw = Points(mwF), mh = Points(mhF);
  double s = std::min((w + 1) / (mw + 1.0), (h + 1) / (mh + 1.0));
  CBitmap bitmap;
  PageCanvas canvas;
  // No bitmap, no answer: a page taken for white here would be dropped as
  // a blank separator.
  if (!canvas.Draw(m_page, bitmap, w, h, s, media, crop, 32)) return false;
  RECT c = canvas.clip();
  canvas.Close();
  // The pixels in one read (blue, green, red and a spare byte each), not
  // one call per pixel.
  size_t stride = static_cast<size_t>(w) * 4, size = stride * static_cast<size_t>(h);
  auto bytes = std::make_unique_for_overwrite<BYTE[]>(size);
  const size_t read = bitmap.GetBitmapBits(static_cast<DWORD>(size), bytes.get());
  // A read that comes short leaves the rest black, never unread memory.
  if (read < size) std::memset(bytes.get() + read, 0, size - read);
  bitmap.DeleteObject();
  // A pixel is ink when its red or its green is more than 20 below white;
  // the last row and column are never looked at.
  const int top = static_cast<int>(std::max<LONG>(0, c.top)), bottom = std::min<int>(c.bottom, h - 1);
  const int left = static_cast<int>(std::max<LONG>(0, c.left)), right = std::min<int>(c.right, w - 1);
  long ink = 0;
  for (int y = top; y < bottom; ++y) {
    const BYTE* row = bytes.get() + static_cast<size_t>(y) * stride;
    int x = left;
    // Four pixels at a time (little-endian words: red is the third byte,
    // green the second), each lane counting down by one per ink pixel.
    using Pixels = uint32_t __attribute__((vector_size(16)));
    using Counts = int32_t __attribute__((vector_size(16)));
    Counts lanes = {0, 0, 0, 0};
    for (; x + 4 <= right; x += 4) {
      Pixels v;
      std::memcpy(&v, row + static_cast<size_t>(x) * 4, sizeof v);
      lanes += (((v >> 16) & 0xFF) < 235) | (((v >> 8) & 0xFF) < 235);
    }
    int rowInk = -(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
    for (; x < right; ++x) rowInk += (row[x * 4 + 2] < 235) | (row[x * 4 + 1] < 235);
    ink += rowInk;
  }
  ratio = 1.0 - static_cast<double>(ink) / (static_cast<double>(w) * h);
  return true;
}

// Only an almost white page is blank: a page almost covered with ink (a
// dark photograph, a black separator sheet) holds something.
bool CAcrobatPage::TestBlank(double tolerance, bool& blank) {
  blank = false;
  if (!m_page) return false;
  // All white: blank for any tolerance the pixel test would accept.
  if (DrawsNothing(m_page)) {
    blank = tolerance > 0;
    return true;
  }
  double ratio;
  if (!GetWhiteRatio(ratio)) return false;
  blank = tolerance > std::fabs(1.0 - ratio);
  return true;
}

bool CAcrobatPage::IsBlank(double tolerance) {
  bool blank = false;
  return TestBlank(tolerance, blank) && blank;
}

bool CAcrobatPage::IsBlankStrict() { return IsBlank(1e-9); }
