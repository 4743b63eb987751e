// Image lists: the pictures a control shows beside its items, kept as
// icons of one size.
#include <vector>

#include "win/CommCtrl.h"
#include "win/WindowImpl.h"

// Keeps icon handles in a vector whose positions are the indexes callers use. Adding returns the
// new last index, and drawing looks the icon up and stretches it to the list's size. The list does
// not own its icons: removing one or destroying the list leaves the icons themselves alone.
struct HIMAGELIST__ {
  int cx = 16;
  int cy = 16;
  UINT flags = 0;
  std::vector<HICON> images;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  auto* list = new HIMAGELIST__;
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  return list;
}
BOOL ImageList_Destroy(HIMAGELIST list) {
  delete list;
  return list != nullptr;
}
int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
  if (!list) return -1;
  list->images.push_back(icon);
  return int(list->images.size()) - 1;
}
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!list) return -1;
  // An index outside the list, such as -1, appends instead of failing, so the result may differ
  // from the index passed in.
  if (index < 0 || index >= int(list->images.size())) return ImageList_AddIcon(list, icon);
  list->images[size_t(index)] = icon;
  return index;
}
// The bitmap is not kept; an empty slot still takes an index, so later pictures keep their
// numbers. Drawing such a slot returns FALSE.
int ImageList_Add(HIMAGELIST list, HBITMAP, HBITMAP) { return ImageList_AddIcon(list, nullptr); }
int ImageList_AddMasked(HIMAGELIST list, HBITMAP, COLORREF) { return ImageList_AddIcon(list, nullptr); }
int ImageList_GetImageCount(HIMAGELIST list) { return list ? int(list->images.size()) : 0; }
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!list) return FALSE;
  if (cx) *cx = list->cx;
  if (cy) *cy = list->cy;
  return TRUE;
}
BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!list) return FALSE;
  // Index -1 empties the list; removing a single icon moves each later one down by one.
  if (index == -1) list->images.clear();
  else if (index >= 0 && index < int(list->images.size())) list->images.erase(list->images.begin() + index);
  else return FALSE;
  return TRUE;
}
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
  if (!list || index < 0 || index >= int(list->images.size())) return nullptr;
  return list->images[size_t(index)];
}
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
  HICON icon = ImageList_GetIcon(list, index, 0);
  if (!icon || !dc) return FALSE;
  return DrawIconEx(dc, x, y, icon, list->cx, list->cy, 0, nullptr, DI_NORMAL);
}
