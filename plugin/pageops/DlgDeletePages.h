// The list of pages and page ranges to delete from the front document:
// numbers, "last", and references by bookmark, named destination, page
// label or from the end, each item checked before the dialog closes.
#pragma once

#include "DialogIds.h"
#include "controls/HyperLink.h"
#include "document/PageAnchors.h"
#include "mfc/Dialog.h"

class CAcrobatDoc;

class CDlgDeletePages : public CDialog {
 public:
  enum { IDD = IDD_DELETE_PAGES };

  explicit CDlgDeletePages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnHelp();

  // Checks one item and appends its anchors; false when it is not
  // correctly specified.
  bool AddPageRangeItem(const CStringW& item);
  // What the anchor list accepts (IsValidAnchorItem), or "r:" at the
  // start (letter case as written).
  static bool IsValidPageReference(const CStringW& reference);

  // The typed text (preset by the caller, read back after OK).
  CStringW m_text;
  // The comma-separated items and their anchors after OK.
  CStringArrayW m_items;
  CPageRangeAnchorsArray m_anchors;
  // The document the pages are deleted from, when there is one: a
  // reference holding "-" after "l:", "b:" or "d:" that names a label,
  // bookmark or destination of it is one page, not a range.
  CAcrobatDoc* m_document = nullptr;
  // The dialog edits the "Ranges" of the batch command, whose run reads the
  // plain anchor list (ParsePageRangeAnchors): each item is checked by that
  // list's own rule, which has no "r:" form, so that nothing is stored that
  // the run refuses.
  bool m_anchorListOnly = false;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  CHyperLink m_helpLink;
};
