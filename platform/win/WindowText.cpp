// Window text, and the text helpers the window layer and its controls share
// (case-blind comparison, copying out to a caller's buffer).
#include <algorithm>
#include <cstring>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

namespace win::detail {

std::u16string Lower(const std::u16string& text) {
  std::u16string r = text;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  // Letters outside ASCII go through the string class's case rules.
  bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  // Tested on the original text, so plain ASCII skips the conversion through CStringW.
  if (!ascii) {
    CStringW s(r.c_str());
    s.MakeLower();
    r = s.GetString();
  }
  return r;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
  // Differing lengths settle it before either text is lowered.
  return a.size() == b.size() && Lower(a) == Lower(b);
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// `size` counts the terminator, the result does not. With no buffer or no room, nothing is
// written.
int CopyOut(const std::u16string& text, char16_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = std::min<int>(int(text.size()), size - 1);
  // A cut must not split a surrogate pair: one letter and a pair (3 units) into a buffer of 3
  // gives n = 2, which ends on the high half, so only the letter is copied.
  if (n > 0 && n < int(text.size()) && win::unicode::IsHighSurrogate(text[n - 1])) --n;
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

int CopyOut(const std::u16string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string u = ToUtf8(text);
  // The size is in bytes of UTF-8. The loop below backs off while the first byte left out is a
  // continuation byte: "aé" (3 bytes) into a buffer of 3 starts at n = 2 and ends at 1, copying
  // "a".
  int n = std::min<int>(int(u.size()), size - 1);
  while (n > 0 && n < int(u.size()) && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, u.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

template <>
std::u16string TextIn<char16_t>(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}
template <>
std::u16string TextIn<char>(const char* text) {
  return text ? FromUtf8(text) : std::u16string();
}

std::u16string WideWindowText(HWND hwnd) {
  int n = int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  // One unit more than the length, for the terminator.
  std::u16string buf(size_t(std::max(n, 0)) + 1, u'\0');
  int got = int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(buf.size()), reinterpret_cast<LPARAM>(buf.data())));
  // Cut to what the procedure reports as copied, which may be less than the length it announced;
  // this also drops the terminator.
  buf.resize(size_t(std::clamp(got, 0, n)));
  return buf;
}

}  // namespace win::detail

using namespace win::detail;

// ---------------------------------------------------------------------------
// Text

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  // A null text is sent as an empty one, so the procedure gets a valid pointer.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) != 0;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  // Holds the converted text until the call below returns.
  std::u16string t = TextIn(text);
  return SetWindowTextW(hwnd, t.c_str());
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  // Refused before any message is sent, leaving the buffer untouched.
  if (!IsWindow(hwnd) || !buffer || size <= 0) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!IsWindow(hwnd) || !buffer || size <= 0) return 0;
  return int(SendMessageA(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

// The window's procedure is asked, so a control that keeps its own text can answer for it.
int GetWindowTextLengthW(HWND hwnd) { return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
int GetWindowTextLengthA(HWND hwnd) { return int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

namespace win {

std::u16string GetWindowTextString(HWND hwnd) {
  if (!IsWindow(hwnd)) return {};
  return WideWindowText(hwnd);
}

std::string GetWindowTextUtf8(HWND hwnd) { return ToUtf8(GetWindowTextString(hwnd)); }

}  // namespace win
