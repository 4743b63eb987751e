// What the edit and rich edit controls share about the clipboard: putting
// and taking text, shaping pasted text, and the keyboard chords that reach
// the clipboard.
#include <algorithm>
#include <cstring>

#include "win/System.h"
#include "win/WindowImpl.h"

namespace win::detail {

// Returns true only once the clipboard has accepted the block; what it held before is gone by
// then.
bool PutClipboardText(HWND owner, const std::u16string& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  bool put = false;
  // One extra unit holds the terminating zero that CF_UNICODETEXT calls for: "abc" takes 4 units,
  // 8 bytes.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t))) {
    auto* units = static_cast<char16_t*>(GlobalLock(block));
    std::copy(text.begin(), text.end(), units);
    units[text.size()] = 0;
    GlobalUnlock(block);
    put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    // After a successful SetClipboardData the system owns the block, so it is freed here only when
    // the hand-over failed.
    if (!put) GlobalFree(block);
  }
  CloseClipboard();
  return put;
}

bool TakeClipboardText(HWND owner, std::u16string* text) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return false;
  bool taken = false;
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    const auto* units = static_cast<const char16_t*>(GlobalLock(block));
    // The block may be larger than the text asked for, so this size only bounds the search for the
    // terminator.
    size_t size = GlobalSize(block) / sizeof(char16_t);
    if (units) {
      // The text ends at its terminator or, without one, at the block's end.
      text->assign(units, std::find(units, units + size, u'\0'));
      taken = true;
    }
    GlobalUnlock(block);
  }
  CloseClipboard();
  return taken;
}

bool ClipboardHasText() { return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }

std::u16string PasteText(const std::u16string& text, bool multiLine, const std::u16string& lineEnd) {
  // A single line keeps what precedes the first break: "ab\r\ncd" gives "ab"; without a break,
  // npos keeps it all.
  if (!multiLine) return text.substr(0, text.find_first_of(u"\r\n"));
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      // A CR LF pair counts as one break, so "a\r\nb\rc" gets lineEnd twice, not three times.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += lineEnd;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool EditCommonMessage(HWND control, UINT msg, LPARAM lp, LRESULT* result) {
  if (msg == WM_GETDLGCODE) {
    *result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // With this flag a dialog leaves Enter and Tab to the control as well.
    if (GetWindowLongPtrW(control, GWL_STYLE) & ES_MULTILINE) *result |= DLGC_WANTALLKEYS;
    return true;
  }
  if (msg == WM_SETCURSOR && LOWORD(lp) == HTCLIENT) {
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    *result = TRUE;
    return true;
  }
  return false;
}

bool EditKeyChord(HWND control, UINT msg, WPARAM wp) {
  UINT command = 0;
  // Ctrl with a letter arrives as the letter's place in the alphabet: Ctrl+C is 0x03.
  if (msg == WM_CHAR) {
    switch (wp) {
      case 0x01: SendMessageW(control, EM_SETSEL, 0, -1); return true;
      case 0x03: command = WM_COPY; break;
      case 0x16: command = WM_PASTE; break;
      case 0x18: command = WM_CUT; break;
      case 0x1A:
        // Read-only text has nothing to undo, yet the chord counts as handled.
        if (GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY) return true;
        command = WM_UNDO;
        break;
      default: return false;
    }
  } else if (msg == WM_KEYDOWN) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // Exactly one modifier must be down: Ctrl+Shift+Insert and a plain Delete return false and
    // stay with the caller.
    if (wp == VK_INSERT && ctrl && !shift) command = WM_COPY;
    else if (wp == VK_INSERT && shift && !ctrl) command = WM_PASTE;
    else if (wp == VK_DELETE && shift && !ctrl) command = WM_CUT;
    else return false;
  } else {
    return false;
  }
  SendMessageW(control, command, 0, 0);
  return true;
}

}  // namespace win::detail
