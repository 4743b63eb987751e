/*
 * Styles dialog controls at run time, with one bold font shared by a group.
 */
#include "merge/MergeDialogSupport.h"

#include "common/SystemUtils.h"
#include "win/WinUser.h"

void SetUpHelpLink(CHyperLink& link, const char* topic, const char* tooltip) {
  link.SetURL(topic);
  link.SetToolTipText(tooltip);
  link.SetUnderline(1);
  link.SetLinkCursor(LoadCursorA(GetModuleInstance(), MAKEINTRESOURCEA(197)));
}

// The controls use the caller's font without copying it, so it must outlive them; with no ids or
// no font made, nothing changes.
void SetBoldFont(CDialog& dialog, CFont& font, std::initializer_list<int> ids) {
  if (ids.size() == 0 || !CreateBoldFont(::GetDlgItem(dialog.m_hWnd, *ids.begin()), font, 0, "Tahoma")) return;
  for (int id : ids)
    if (CWnd* w = dialog.GetDlgItem(id)) w->SetFont(&font);
}
