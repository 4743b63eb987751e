// Bookmarks (outline items) of the host's plug-in interface. A bookmark is
// a small value, like a CosObj: the host hands out one canonical value per
// outline item, so two values name the same bookmark exactly when both
// words are equal. The null value names no bookmark.
#pragma once
#include "CosTypes.h"

typedef CosObj PDBookmark;

// PDBookmarkGetFlags / PDBookmarkSetFlags: the style bits of the item's "F".
#define kPDBookmarkFontItalic ((ASInt32)0x1)
#define kPDBookmarkFontBold ((ASInt32)0x2)

// PDBookmarkGetByTitle: search the whole subtree.
#define PDBookmarkSearchAllLevels ((ASInt32)-1)
