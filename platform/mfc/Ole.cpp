// In-process OLE data transfer: see Ole.h.
#include "mfc/Ole.h"

#include <algorithm>
#include <cstring>

namespace {

// Gives the caller a block of its own, so neither side can free or change the other's memory. A
// null block or a failed allocation gives null.
HGLOBAL CopyBlock(HGLOBAL block) {
  if (!block) return nullptr;
  size_t size = GlobalSize(block);
  // An empty block still gets one byte, so its copy is a real block rather than a zero-size
  // request.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(size, 1));
  if (!copy) return nullptr;
  const void* from = GlobalLock(block);
  void* to = GlobalLock(copy);
  if (from && to && size) std::memcpy(to, from, size);
  GlobalUnlock(copy);
  GlobalUnlock(block);
  return copy;
}

// The source whose data is on the clipboard; the clipboard keeps it alive.
COleDataSource*& ClipboardSource() {
  static COleDataSource* source = nullptr;
  return source;
}

// Keyed by window handle, so a window has at most one target. The map does not own the targets:
// Register adds an entry and Revoke, which the destructor also runs, takes it out.
std::map<HWND, COleDropTarget*>& Targets() {
  static std::map<HWND, COleDropTarget*> targets;
  return targets;
}

}  // namespace

BOOL AfxOleInit() { return TRUE; }

// ---------------------------------------------------------------------------
// CSharedFile

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes) : m_flags(allocFlags), m_grow(growBytes ? growBytes : 4096) {}

CSharedFile::~CSharedFile() {
  if (m_block) GlobalFree(m_block);
}

BOOL CSharedFile::Write(const void* data, UINT bytes) {
  if (!bytes) return TRUE;
  if (m_length + bytes > m_capacity) {
    size_t need = m_length + bytes;
    // Rounds up to a multiple of m_grow: with 4096, 4000 bytes held and 200 more need 4200, so the
    // capacity becomes 8192.
    size_t capacity = (need + m_grow - 1) / m_grow * m_grow;
    HGLOBAL grown =
        m_block ? GlobalReAlloc(m_block, capacity, GMEM_MOVEABLE) : GlobalAlloc(m_flags | GMEM_MOVEABLE, capacity);
    // The result is checked before m_block is replaced, because a failed reallocation leaves the
    // old block, and what was written so far, intact.
    if (!grown) return FALSE;
    m_block = grown;
    m_capacity = capacity;
  }
  auto* base = static_cast<unsigned char*>(GlobalLock(m_block));
  if (!base) return FALSE;
  std::memcpy(base + m_length, data, bytes);
  GlobalUnlock(m_block);
  m_length += bytes;
  return TRUE;
}

// Leaves the file empty, so a later Write starts a new block. Gives null when no block was ever
// allocated.
HGLOBAL CSharedFile::Detach() {
  HGLOBAL block = m_block;
  if (block && m_length < m_capacity) {
    // If trimming fails, the larger block is handed out as it is.
    if (HGLOBAL fitted = GlobalReAlloc(block, std::max<size_t>(m_length, 1), GMEM_MOVEABLE)) block = fitted;
  }
  m_block = nullptr;
  m_length = m_capacity = 0;
  return block;
}

// ---------------------------------------------------------------------------
// COleDataSource

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource() {
  // Clears the owner slot first, so that it never points at a deleted source.
  if (ClipboardSource() == this) ClipboardSource() = nullptr;
  Empty();
}

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block) {
  auto it = m_data.find(format);
  // Caching the same block again under its format must not free it; a different block replaces and
  // frees the old one.
  if (it != m_data.end() && it->second != block) GlobalFree(it->second);
  m_data[format] = block;
}

void COleDataSource::Empty() {
  for (auto& [format, block] : m_data) GlobalFree(block);
  m_data.clear();
}

HGLOBAL COleDataSource::CopyGlobalData(CLIPFORMAT format) const {
  auto it = m_data.find(format);
  return it == m_data.end() ? nullptr : CopyBlock(it->second);
}

void COleDataSource::SetClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  // The clipboard takes ownership of a handle given to it, so it gets copies and m_data keeps its
  // own blocks.
  for (auto& [format, block] : m_data)
    if (HGLOBAL copy = CopyBlock(block)) SetClipboardData(format, copy);
  CloseClipboard();
  COleDataSource* previous = ClipboardSource();
  // The slot changes before the previous source is deleted, so that source's destructor finds
  // another owner there and leaves it alone. Putting the same source up twice must not delete it.
  ClipboardSource() = this;
  if (previous && previous != this) delete previous;
}

void COleDataSource::FlushClipboard() {
  COleDataSource* source = ClipboardSource();
  ClipboardSource() = nullptr;
  delete source;  // its data was put on the clipboard whole
}

COleDataSource* COleDataSource::GetClipboardOwner() { return ClipboardSource(); }

namespace {

// The drop target of a window or of the nearest parent that has one.
COleDropTarget* TargetAt(HWND window) {
  for (HWND h = window; h; h = GetParent(h)) {
    auto it = Targets().find(h);
    if (it != Targets().end()) return it->second;
  }
  return nullptr;
}

// Uses the target's registered window, not the child that may lie under the mouse, so the point
// fits the window passed to the callbacks.
CPoint ClientPoint(COleDropTarget* target, POINT screen) {
  POINT p = screen;
  if (target && target->GetRegisteredWindow()) ScreenToClient(target->GetRegisteredWindow()->m_hWnd, &p);
  return p;
}

}  // namespace

// A target that has been entered gets either one OnDragLeave or one OnDrop, not both. The leave
// lambda clears current, and the drop path clears it before calling OnDrop.
DROPEFFECT COleDataSource::DoDragDrop(DWORD effects, LPCRECT, void*) {
  COleDataObject data;
  data.Attach(this);
  COleDropTarget* current = nullptr;
  DROPEFFECT effect = DROPEFFECT_NONE;
  auto leave = [&] {
    if (current) current->OnDragLeave(current->GetRegisteredWindow());
    current = nullptr;
  };
  MSG msg;
  // An empty queue means the person let go of nothing more: the drag ends
  // as cancelled rather than waiting.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posted again so that the message loop outside the drag still sees the quit.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      if (msg.hwnd) ClientToScreen(msg.hwnd, &screen);
      COleDropTarget* target = TargetAt(WindowFromPoint(screen));
      DWORD keys = DWORD(msg.wParam);
      // A release over a target not yet entered runs OnDragEnter here first, and its answer
      // decides the drop below.
      if (target != current) {
        leave();
        current = target;
        effect = current
                     ? current->OnDragEnter(current->GetRegisteredWindow(), &data, keys, ClientPoint(current, screen))
                     : DROPEFFECT_NONE;
      } else if (current) {
        effect = current->OnDragOver(current->GetRegisteredWindow(), &data, keys, ClientPoint(current, screen));
      }
      // Keeps only what the source allows: a target answering copy (1) when effects is move (2)
      // ends with 0, no drop.
      effect &= effects;
      if (msg.message == WM_LBUTTONUP) {
        if (!current || effect == DROPEFFECT_NONE) {
          leave();
          return DROPEFFECT_NONE;
        }
        COleDropTarget* target2 = current;
        current = nullptr;
        return target2->OnDrop(target2->GetRegisteredWindow(), &data, effect, ClientPoint(target2, screen))
                   ? effect
                   : DROPEFFECT_NONE;
      }
      continue;
    }
    if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN) break;
    // Other keys are swallowed, so typing during a drag does not reach the focused window.
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) continue;
    if (msg.hwnd && !IsWindow(msg.hwnd)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  leave();
  return DROPEFFECT_NONE;
}

// ---------------------------------------------------------------------------
// COleDataObject

BOOL COleDataObject::AttachClipboard() {
  Release();
  m_clipboard = true;
  return TRUE;
}

void COleDataObject::Attach(COleDataSource* source) {
  Release();
  m_source = source;
}

// Frees nothing, since the source is only borrowed. Both attach methods call this first, so
// clipboard and source are never set together.
void COleDataObject::Release() {
  m_clipboard = false;
  m_source = nullptr;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const {
  if (m_source) return m_source->HasFormat(format);
  if (m_clipboard) return IsClipboardFormatAvailable(format);
  return FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const {
  if (m_source) return m_source->CopyGlobalData(format);
  if (!m_clipboard || !OpenClipboard(nullptr)) return nullptr;
  // The handle belongs to the clipboard, so it is copied before the clipboard is closed.
  HGLOBAL copy = CopyBlock(static_cast<HGLOBAL>(GetClipboardData(format)));
  CloseClipboard();
  return copy;
}

// ---------------------------------------------------------------------------
// COleDropTarget

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* wnd) {
  // Checked before Revoke, so a refused call keeps the earlier registration. Registering again for
  // the same window is refused too.
  if (!wnd || !IsWindow(wnd->m_hWnd) || Targets().count(wnd->m_hWnd)) return FALSE;
  Revoke();
  m_pWnd = wnd;
  m_hWnd = wnd->m_hWnd;
  Targets()[m_hWnd] = this;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (m_hWnd) {
    auto it = Targets().find(m_hWnd);
    // Removes the entry only while it is still this target's own.
    if (it != Targets().end() && it->second == this) Targets().erase(it);
  }
  m_pWnd = nullptr;
  m_hWnd = nullptr;
}

COleDropTarget* COleDropTarget::ForWindow(HWND hwnd) {
  auto it = Targets().find(hwnd);
  return it == Targets().end() ? nullptr : it->second;
}

// The defaults refuse everything; a derived target must return an effect from the enter and over
// calls for a drop to reach OnDrop.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }
