/*
 * Turns a typed, comma-separated list of pages into anchors that name single pages or ranges, and
 * refuses to close while an item is malformed. The caller presets m_text and, if there is one,
 * m_document before the dialog runs. OK reads the text back, cuts it into m_items and passes them
 * in order to AddPageRangeItem, which fills m_anchors. Both arrays are meant to be read after the
 * dialog has ended with OK, since a refused attempt leaves them partly filled.
 */
#include "pageops/DlgDeletePages.h"

#include "DialogIds.h"
#include "common/HelpFile.h"
#include "document/AcrobatDoc.h"

namespace {
constexpr int kPages = IDC_DP_PAGES;
constexpr char kHelpTopic[] = "DeletePageRanges.htm";
}  // namespace

BEGIN_MESSAGE_MAP(CDlgDeletePages, CDialog)
ON_BN_CLICKED(IDC_DP_HELP, &CDlgDeletePages::OnHelp)
END_MESSAGE_MAP()

CDlgDeletePages::CDlgDeletePages(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgDeletePages::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, kPages, m_text);
}

BOOL CDlgDeletePages::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_helpLink.SubclassDlgItem(IDC_DP_LINK, this))
    SetUpHelpLink(m_helpLink, kHelpTopic, "Click to open a help topic that explains how to use this operation");
  return TRUE;
}

void CDlgDeletePages::OnHelp() { OpenHelpTopic(kHelpTopic); }

bool CDlgDeletePages::IsValidPageReference(const CStringW& reference) {
  // The menu item's own form, a page counted from the end, besides the list's.
  return reference.Left(2) == u"r:" || IsValidAnchorItem(reference);
}

bool CDlgDeletePages::AddPageRangeItem(const CStringW& text) {
  CStringW item = text;
  item.Trim();
  if (item.IsEmpty()) return false;
  CPageRangeAnchors anchors;
  const CStringW prefix = item.Left(2);
  if (item.Find(u'-') >= 0 && m_document && (prefix == u"l:" || prefix == u"b:" || prefix == u"d:")) {
    // The dialog's own example, l:A-156, is one label: when the document
    // knows the whole reference it is not cut at its hyphen.
    int page = -1;
    if (m_document->ResolvePageAnchor(item, page)) {
      anchors.m_first = item;
      m_anchors.Add(anchors);
      return true;
    }
  }
  // A hyphenated reference that the document does not know falls through to here and is read by
  // the ordinary syntax, so it can still pass as a range.
  if (!ParseAnchorItem(item, anchors, m_anchorListOnly ? &IsValidAnchorItem : &IsValidPageReference)) return false;
  m_anchors.Add(anchors);
  return true;
}

void CDlgDeletePages::OnOK() {
  if (!UpdateData(TRUE)) return;
  CStringW text = m_text;
  text.Trim();
  // Both arrays start empty, because OK may be pressed again after a refused item and the earlier
  // anchors would otherwise be there twice.
  m_items.RemoveAll();
  m_anchors.RemoveAll();
  for (int position = 0;;) {
    CStringW item = text.Tokenize(u",", position);
    if (position < 0) break;
    m_items.Add(item);
  }
  if (m_items.IsEmpty()) {
    AfxMessageBox(u"Please enter at least one valid page number or page range.", MB_OK);
    return;
  }
  for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
    // A blank item is refused, not skipped: "5, ,9" stops at item 2.
    if (!AddPageRangeItem(m_items[i])) {
      CStringW message;
      message.Format(
          u"One of the pages (or page ranges) is not correctly specified.\nPlease check item number %d (%s).",
          static_cast<int>(i + 1), m_items[i].GetString());
      AfxMessageBox(message, MB_OK);
      return;
    }
  }
  CDialog::OnOK();
}
