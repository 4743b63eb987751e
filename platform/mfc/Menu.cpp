/*
 * Keeps a menu handle and frees it when replaced or destroyed. Loading or creating first calls
 * DestroyMenu, which drops the submenu views along with the handle. GetSubMenu makes the array of
 * views on first use and marks a view as borrowed, so that destroying it leaves the submenu to its
 * parent.
 */
#include "mfc/Menu.h"

#include "win/System.h"

BOOL CMenu::LoadMenu(UINT id) {
  DestroyMenu();
  m_hMenu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(id));
  return m_hMenu != nullptr;
}

BOOL CMenu::CreatePopupMenu() {
  DestroyMenu();
  m_hMenu = ::CreatePopupMenu();
  return m_hMenu != nullptr;
}

BOOL CMenu::DestroyMenu() {
  delete[] m_subMenus;
  m_subMenus = nullptr;
  m_subMenuCount = 0;
  if (!m_hMenu) return FALSE;
  BOOL done = m_borrowed ? TRUE : ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  return done;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text) { return ::AppendMenuA(m_hMenu, flags, id, text); }

CMenu* CMenu::GetSubMenu(int position) {
  HMENU sub = ::GetSubMenu(m_hMenu, position);
  if (!sub) return nullptr;
  if (!m_subMenus) {
    m_subMenuCount = ::GetMenuItemCount(m_hMenu);
    if (m_subMenuCount <= 0) return nullptr;
    m_subMenus = new CMenu[size_t(m_subMenuCount)];
  }
  if (position >= m_subMenuCount) return nullptr;
  // Refreshed on each call, so the same position gives the same address with the current handle.
  CMenu& view = m_subMenus[position];
  view.m_hMenu = sub;
  view.m_borrowed = true;
  return &view;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->GetSafeHwnd() : nullptr, rect);
}
