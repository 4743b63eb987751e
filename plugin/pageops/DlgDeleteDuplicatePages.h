// Review of the duplicate pages found: each earlier page with its
// duplicates below it in a tree of check boxes, the earlier and the
// selected page side by side; the ticked pages are deleted by the caller,
// or extracted, bookmarked or reported from here.
#pragma once

#include "DialogIds.h"
#include "controls/HyperLink.h"
#include "controls/PageViewControl.h"
#include "document/AcrobatDoc.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "pageops/DuplicatePages.h"
#include "pageops/DuplicatePagesSettings.h"

class CDlgDeleteDuplicatePages : public CDialog {
 public:
  enum { IDD = IDD_DELETE_DUPLICATE_PAGES };

  explicit CDlgDeleteDuplicatePages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Filled by the caller before the dialog is shown.
  CDuplicatePagesSettings m_settings;
  DuplicatePageEntries m_entries;
  // The ticked pages after OK.
  CPageSet m_pages;

  HTREEITEM InsertPageItem(HTREEITEM parent, const CStringW& text, int page, bool ticked);
  // Adds the ticked pages of the item, its following siblings and their
  // children to the page set.
  void CollectCheckedPages(HTREEITEM item);
  void ShowPages(int leftPage, int rightPage);

  void OnCheckAll();
  void OnUncheckAll();
  void OnBookmarkPages();
  void OnExtractPages();
  void OnSaveReport();
  void OnSelectionChanged(NMHDR* header, LRESULT* result);
  void OnSize(UINT type, int cx, int cy);

  // The page each view shows, -1 for none.
  int LeftPage() const { return m_leftPage; }
  int RightPage() const { return m_rightPage; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void FillTree();
  // Refills the page set with the ticked pages of the whole tree.
  void CollectAllCheckedPages();
  // Ticks or unticks the earlier pages and their duplicates.
  void SetAllChecks(BOOL earlier, BOOL duplicates);
  void Layout(int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CTreeCtrl m_tree;
  CPageViewControl m_leftView;
  CPageViewControl m_rightView;
  CHyperLink m_helpLink;
  PDDoc m_document = nullptr;
  int m_leftPage = -1;
  int m_rightPage = -1;
};
