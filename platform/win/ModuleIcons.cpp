// Icons of a module's resources: pictures in the "icons" folder beside the
// module file, one PNG per resource id ("<id>.png").
#include <cairo.h>
#include <climits>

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

std::string IconFile(HINSTANCE instance, uintptr_t id) {
  char path[PATH_MAX] = {};
  DWORD n = GetModuleFileNameA(instance, path, sizeof path);
  if (n == 0 || n >= sizeof path) return {};
  std::string file(path, n);
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  return file.substr(0, slash) + "/icons/" + std::to_string(id) + ".png";
}

// Reads the picture at its own size, or scaled to width x height when both
// are given. No picture (or an unreadable one) gives no icon.
// The resource's picture; null when it is missing or does not read.
cairo_surface_t* ReadPicture(HINSTANCE instance, uintptr_t id) {
  std::string file = IconFile(instance, id);
  if (file.empty()) return nullptr;
  cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) return picture;
  cairo_surface_destroy(picture);
  return nullptr;
}

HICON ReadIcon(HINSTANCE instance, uintptr_t id, int width, int height) {
  cairo_surface_t* picture = ReadPicture(instance, id);
  if (!picture) return nullptr;
  int w = cairo_image_surface_get_width(picture);
  int h = cairo_image_surface_get_height(picture);
  if (width <= 0 || height <= 0) {
    width = w;
    height = h;
  }
  auto* icon = new HICON__;
  icon->width = width;
  icon->height = height;
  icon->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(icon->surface);
  cairo_scale(cr, double(width) / w, double(height) / h);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(picture);
  cairo_surface_flush(icon->surface);
  return icon;
}

// A bitmap resource: the picture at its own size, as a 32-bit bitmap.
HBITMAP ReadBitmap(HINSTANCE instance, uintptr_t id) {
  cairo_surface_t* picture = ReadPicture(instance, id);
  if (!picture) return nullptr;
  int w = cairo_image_surface_get_width(picture);
  int h = cairo_image_surface_get_height(picture);
  HBITMAP bitmap = w > 0 && h > 0 ? gdi::NewBitmap(w, h, 32) : nullptr;
  if (bitmap && bitmap->surface) {
    cairo_t* cr = cairo_create(bitmap->surface);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(bitmap->surface);
  }
  cairo_surface_destroy(picture);
  return bitmap;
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
