/*
 * Shows a document's bookmarks as a tree and returns the one the user picks. OnInitDialog walks
 * the outline, and AddBookmarkItem adds one tree item per bookmark while recording the bookmark in
 * m_itemBookmarks. The item's data leads OnOK back to that vector, so the two must be filled
 * together. A double click takes the same route as the OK button, and bookmarks leading elsewhere
 * are displayed but refused there.
 */
#include "split/DlgSelectBookmark.h"

#include <map>
#include <utility>

#include "DialogIds.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "win/WinUser.h"

namespace {

constexpr int kTree = IDC_SB_TREE;
constexpr int kIconInside = 107;
constexpr int kIconOutside = 114;

// LR_SHARED leaves the icon owned by the system, so callers must not destroy it, and loading the
// same one again for the legend costs no extra handle.
HICON SmallIcon(int id) {
  return static_cast<HICON>(LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_SHARED));
}

using BookmarkKey = std::pair<void*, CosDoc>;
// Identifies a bookmark by its underlying Cos object and document, so that the parent handed back
// by PDBookmarkGetParent can be matched with the bookmark met earlier in the walk. The pair also
// supplies the ordering std::map needs.
BookmarkKey KeyOf(PDBookmark bookmark) {
  CosObj obj = PDBookmarkGetCosObj(bookmark);
  return {obj.objRef, obj.docRef};
}

// State carried through the walk's untyped client data pointer; it points at the dialog's own tree
// and vector, and items lives only as long as the walk.
struct TreeFill {
  CTreeCtrl* tree;
  std::vector<PDBookmark>* bookmarks;
  std::map<BookmarkKey, HTREEITEM> items;
};

// One bookmark of the walk, placed last among its parent's items (the
// walk goes in document order, so parents come before their children).
bool AddBookmarkItem(PDBookmark bookmark, void* clientData) {
  auto* fill = static_cast<TreeFill*>(clientData);
  // A parent that is not in the map puts the bookmark at the top level instead of dropping it.
  HTREEITEM parent = TVI_ROOT;
  auto found = fill->items.find(KeyOf(PDBookmarkGetParent(bookmark)));
  if (found != fill->items.end()) parent = found->second;
  int image = IsGoToBookmark(bookmark) ? CDlgSelectBookmark::ImageInside : CDlgSelectBookmark::ImageOutside;
  const CStringW title = GetBookmarkTitle(bookmark, true);
  HTREEITEM item = fill->tree->InsertItem(title, image, image, parent, TVI_LAST);
  // A bookmark whose item could not be made is left out of the vector and the map, so its children
  // go to the top level.
  if (!item) return true;
  fill->bookmarks->push_back(bookmark);
  // The size is taken after the push, so the first bookmark gets 1 and 0 remains free to mean that
  // an item has no bookmark.
  fill->tree->SetItemData(item, DWORD_PTR(fill->bookmarks->size()));
  fill->items[KeyOf(bookmark)] = item;
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelectBookmark, CDialog)
ON_NOTIFY(NM_DBLCLK, kTree, &CDlgSelectBookmark::OnTreeDoubleClick)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgSelectBookmark::CDlgSelectBookmark(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSelectBookmark::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTree, m_tree);
}

BOOL CDlgSelectBookmark::OnInitDialog() {
  CDialog::OnInitDialog();
  m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1);
  // The order of these two calls fixes the image indexes and must match ImageInside (0) and
  // ImageOutside (1).
  m_images.Add(SmallIcon(kIconInside));
  m_images.Add(SmallIcon(kIconOutside));
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  // The legend's pictures.
  const int legend[][2] = {{IDC_SB_ICON_INSIDE, kIconInside}, {IDC_SB_ICON_OUTSIDE, kIconOutside}};
  for (const auto& [control, icon] : legend)
    ::SendMessageA(::GetDlgItem(m_hWnd, control), STM_SETICON, reinterpret_cast<WPARAM>(SmallIcon(icon)), 0);

  HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  PDBookmark root;
  if (m_document && m_document->GetBookmarkRoot(root) && PDBookmarkIsValid(root) && PDBookmarkHasChildren(root))
    AddBookmarks(root);
  ::SetCursor(previous);
  // Also reached when m_document is null or has no usable root, since the tree is then still
  // empty. DoModal returns IDCANCEL.
  if (m_tree.GetCount() == 0) {
    ShowLangAlert("IDS_NO_BOOKMARKS_EXIST");
    EndDialog(IDCANCEL);
  }
  return TRUE;
}

void CDlgSelectBookmark::AddBookmarks(PDBookmark root) {
  TreeFill fill{&m_tree, &m_itemBookmarks, {}};
  // Seeding the map with the root makes its direct children find TVI_ROOT as their parent item.
  fill.items[KeyOf(root)] = TVI_ROOT;
  WalkBookmarks(root, AddBookmarkItem, &fill, true);
}

void CDlgSelectBookmark::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
  // Posted instead of calling OnOK directly, so the tree finishes handling the click before an
  // alert opens or the dialog ends.
  PostMessage(WM_COMMAND, IDOK, 0);
  *result = 1;  // the choice is the double click's meaning, not expanding
}

void CDlgSelectBookmark::OnOK() {
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) {
    ShowLangAlert("IDS_NO_BOOKMARK_IS_SELECTED");
    return;
  }
  size_t index = size_t(m_tree.GetItemData(item));
  // Valid data runs from 1 to the vector's size: the third bookmark added carries 3 and is read
  // from element 2.
  if (index == 0 || index > m_itemBookmarks.size()) {
    ShowLangAlert("IDS_SELECTED_BOOKMARK_IS_INVALID");
    return;
  }
  PDBookmark bookmark = m_itemBookmarks[index - 1];
  if (!IsGoToBookmark(bookmark)) {
    ShowLangAlert("IDS_BOOKMARK_POINTS_OUTSIDE");
    return;
  }
  m_bookmark = bookmark;
  EndDialog(IDOK);
}

// Only the list behind the tree is cleared; m_bookmark stays for the caller to read after the
// dialog has closed.
void CDlgSelectBookmark::OnDestroy() {
  m_itemBookmarks.clear();
  CDialog::OnDestroy();
}
