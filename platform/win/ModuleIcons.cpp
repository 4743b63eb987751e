// Icons of a module's resources: pictures in the "icons" folder beside the
// module file, one PNG per resource id ("<id>.png").
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <cstdint>
#include <cstring>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "win/GdiInternal.h"
#include "win/System.h"
#include "win/WinUser.h"
#include "win/WindowImpl.h"

namespace {

struct SharedIcons {
  std::mutex lock;
  std::map<std::pair<HINSTANCE, uintptr_t>, HICON> icons;  // kept for the life of the process
};

SharedIcons& Shared() {
  static SharedIcons* shared = new SharedIcons;
  return *shared;
}

// The module's picture folder ("<module's folder>/icons/"), empty when the
// module's file is not known. Kept per module: a module stays where it was
// loaded, and finding its file resolves every part of its path.
std::string IconFolder(HINSTANCE instance) {
  static std::mutex lock;
  static auto* folders = new std::map<HINSTANCE, std::string>;
  std::lock_guard<std::mutex> guard(lock);
  auto it = folders->find(instance);
  if (it != folders->end()) return it->second;
  char path[PATH_MAX] = {};
  DWORD n = GetModuleFileNameA(instance, path, sizeof path);
  std::string file = n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
  size_t slash = file.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash) + "/icons/";
  (*folders)[instance] = folder;
  return folder;
}

std::string IconFile(HINSTANCE instance, uintptr_t id) {
  std::string folder = IconFolder(instance);
  return folder.empty() ? folder : folder + std::to_string(id) + ".png";
}

// Reads the picture at its own size, or scaled to width x height when both
// are given. No picture (or an unreadable one) gives no icon.
// The resource's picture; null when it is missing or does not read.
cairo_surface_t* ReadPicture(HINSTANCE instance, uintptr_t id) {
  std::string file = IconFile(instance, id);
  if (file.empty()) return nullptr;
  cairo_surface_t* picture = win::Drawing().cairo_image_surface_create_from_png(file.c_str());
  if (win::Drawing().cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) return picture;
  win::Drawing().cairo_surface_destroy(picture);
  return nullptr;
}

bool PictureSize(const std::string& file, int* width, int* height);

// The icon's size is known from the file's header; its pixels are decoded
// and scaled when first used (a picture that then no longer reads leaves
// the icon clear).
HICON ReadIcon(HINSTANCE instance, uintptr_t id, int width, int height) {
  std::string file = IconFile(instance, id);
  int w = 0, h = 0;
  if (file.empty() || !PictureSize(file, &w, &h)) return nullptr;
  if (width <= 0 || height <= 0) {
    width = w;
    height = h;
  }
  auto* icon = new HICON__;
  icon->width = width;
  icon->height = height;
  icon->remake = [instance, id, w, h, width, height]() {
    cairo_surface_t* picture = ReadPicture(instance, id);
    if (!picture) return win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_t* surface = gdi::ScaledPicture(picture, w, h, width, height, CAIRO_FORMAT_ARGB32);
    win::Drawing().cairo_surface_destroy(picture);
    return surface;
  };
  icon->surface.Defer(new gdi::PendingPixels{icon->remake});
  return icon;
}

// The size a PNG file's header gives; false for a file that is missing or
// does not start as a PNG.
bool PictureSize(const std::string& file, int* width, int* height) {
  unsigned char head[24];
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::read(fd, head, sizeof head) == ssize_t(sizeof head);
  ::close(fd);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!ok || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  auto number = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  uint32_t w = number(16), h = number(20);
  if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return false;
  *width = int(w);
  *height = int(h);
  return true;
}

// A bitmap resource: the picture at its own size, as a 32-bit bitmap. Its
// size comes from the file's header; the pixels are decoded when first
// used (a picture that then no longer reads leaves the bitmap blank).
HBITMAP ReadBitmap(HINSTANCE instance, uintptr_t id) {
  std::string file = IconFile(instance, id);
  int w = 0, h = 0;
  if (file.empty() || !PictureSize(file, &w, &h)) return nullptr;
  return gdi::NewPendingBitmap(w, h, 32, [file, w, h]() -> cairo_surface_t* {
    cairo_surface_t* picture = win::Drawing().cairo_image_surface_create_from_png(file.c_str());
    if (win::Drawing().cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
      win::Drawing().cairo_surface_destroy(picture);
      return nullptr;
    }
    cairo_surface_t* surface = gdi::ScaledPicture(picture, w, h, w, h, CAIRO_FORMAT_RGB24);
    win::Drawing().cairo_surface_destroy(picture);
    return surface;
  });
}

}  // namespace

namespace win::detail {

HICON SharedModuleIcon(HINSTANCE instance, uintptr_t id, int width, int height) {
  SharedIcons& shared = Shared();
  std::lock_guard<std::mutex> guard(shared.lock);
  auto key = std::make_pair(instance, id);
  auto it = shared.icons.find(key);
  if (it != shared.icons.end()) return it->second;
  HICON icon = ReadIcon(instance, id, width, height);
  if (icon) shared.icons[key] = icon;
  return icon;
}

}  // namespace win::detail

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!instance || !IS_INTRESOURCE(name)) return nullptr;
  auto id = reinterpret_cast<uintptr_t>(name);
  if (type == IMAGE_BITMAP) return ReadBitmap(instance, id);
  if (type != IMAGE_ICON) return nullptr;
  if (flags & LR_DEFAULTSIZE) {
    if (cx == 0) cx = GetSystemMetrics(SM_CXICON);
    if (cy == 0) cy = GetSystemMetrics(SM_CYICON);
  }
  // A shared icon is one per resource: the size of its first load holds.
  if (flags & LR_SHARED) return win::detail::SharedModuleIcon(instance, id, cx, cy);
  return ReadIcon(instance, id, cx, cy);
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  return LoadImageA(instance, reinterpret_cast<LPCSTR>(name), type, cx, cy, flags);
}
