// The class library's OLE data transfer, in process: data sources and data
// objects over the process clipboard, drop targets registered per window,
// and a drag loop driven by the posted-message queue.
//
// The drag loop (COleDataSource::DoDragDrop) takes the mouse and key
// messages already queued, as the platform's loop takes real input:
// - a mouse move goes, as DragEnter / DragOver / DragLeave, to the drop
//   target of the window under the point (the point is the message's client
//   point turned into screen coordinates);
// - releasing the left button drops on the target under the point;
// - Escape, a right button, or an empty queue cancels the drag.
// The effect offered is copy when the message says Ctrl is held (MK_CONTROL),
// else move, within the effects the source allows.
//
// Only CF_TEXT (and the other formats of an HGLOBAL) travel; text is UTF-8
// as everywhere in the layer.
#pragma once

#include <map>
#include <memory>

#include "mfc/Wnd.h"
#include "win/System.h"

typedef DWORD DROPEFFECT;
typedef WORD CLIPFORMAT;
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000u

// Starts OLE for the process; always succeeds here.
BOOL AfxOleInit();

// A growing memory file over one movable block (the class library's shared
// file): what is written can be handed to the clipboard as one block.
class CSharedFile {
 public:
  explicit CSharedFile(UINT allocFlags = GMEM_MOVEABLE, UINT growBytes = 4096);
  ~CSharedFile();
  CSharedFile(const CSharedFile&) = delete;
  CSharedFile& operator=(const CSharedFile&) = delete;

  // False when memory ran out (nothing of `bytes` is written then).
  BOOL Write(const void* data, UINT bytes);
  ULONGLONG GetLength() const { return m_length; }
  // The block, sized to what was written; the caller owns it.
  HGLOBAL Detach();

 private:
  HGLOBAL m_block = nullptr;
  size_t m_length = 0;
  size_t m_capacity = 0;
  UINT m_flags;
  UINT m_grow;
};

class COleDataSource : public CCmdTarget {
 public:
  COleDataSource();
  ~COleDataSource() override;

  // The source takes the block.
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL block);
  void Empty();
  // Puts the data on the clipboard; the source keeps owning the clipboard
  // until something else is put there.
  void SetClipboard();
  // Renders the clipboard owner's data for good (here it already is) and
  // gives up the ownership.
  static void FlushClipboard();
  static COleDataSource* GetClipboardOwner();
  // The drag loop described above. Returns the effect of the drop, or
  // DROPEFFECT_NONE when cancelled.
  DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT startDragRect = nullptr, void* dropSource = nullptr);
  // Deletes the source (the class library's reference count, here one).
  void InternalRelease() { delete this; }
  void ExternalRelease() { delete this; }

  // A copy of the block for a format, null when not cached.
  HGLOBAL CopyGlobalData(CLIPFORMAT format) const;
  BOOL HasFormat(CLIPFORMAT format) const { return m_data.count(format) != 0; }

 private:
  std::map<CLIPFORMAT, HGLOBAL> m_data;
};

class COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject() { Release(); }
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  // Reads from the clipboard.
  BOOL AttachClipboard();
  // Reads from a data source (the drag loop hands the dragged source over).
  void Attach(COleDataSource* source);
  void Release();

  BOOL IsDataAvailable(CLIPFORMAT format) const;
  // A new copy of the data; the caller frees it. Null when not available.
  HGLOBAL GetGlobalData(CLIPFORMAT format) const;

 private:
  bool m_clipboard = false;
  COleDataSource* m_source = nullptr;
};

class COleDropTarget : public CCmdTarget {
 public:
  COleDropTarget() = default;
  ~COleDropTarget() override;

  // Registers the target for the window; false when the window does not
  // exist or already has a target.
  BOOL Register(CWnd* wnd);
  void Revoke();
  CWnd* GetRegisteredWindow() const { return m_pWnd; }

  virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
  virtual void OnDragLeave(CWnd* wnd);
  virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point);
  virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

  // The target registered for a window, null when none.
  static COleDropTarget* ForWindow(HWND hwnd);

 protected:
  CWnd* m_pWnd = nullptr;
  HWND m_hWnd = nullptr;
};
