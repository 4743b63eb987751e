// Picking one bookmark of a document: its outline shown as a tree, each
// bookmark marked by whether it leads into the document (and can give a
// page range) or somewhere else (and cannot be chosen).
#pragma once

#include <vector>

#include "DialogIds.h"
#include "HostAPI.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CAcrobatDoc;

class CDlgSelectBookmark : public CDialog {
 public:
  enum { IDD = IDD_SELECT_BOOKMARK };
  // Images of the tree: a bookmark into the document, one leading outside.
  enum { ImageInside = 0, ImageOutside = 1 };

  explicit CDlgSelectBookmark(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Set by the caller; none shows no bookmarks.
  CAcrobatDoc* m_document = nullptr;
  // The bookmark chosen, read after OK.
  PDBookmark m_bookmark{};

  CTreeCtrl m_tree;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Adds the outline below the root, depth first in document order.
  void AddBookmarks(PDBookmark root);

  CImageList m_images;
  // The bookmark each item shows; an item's data is its index here plus 1.
  std::vector<PDBookmark> m_itemBookmarks;
};
