// The rich edit control (2.0): UTF-16 text whose paragraphs end with a CR,
// a character format per character, selection, undo, event mask and the
// EN_ notifications the parent asks for.
//
// Two classes share the procedure: "RichEdit20W" reads and writes wide text
// in its text-range, find and selection-text messages; "RichEdit20A" reads
// and writes UTF-8 there. EM_SETTEXTEX and EM_GETTEXTEX follow their code
// page (1200 = UTF-16, anything else = UTF-8) in both.
#include <algorithm>
#include <cstring>
#include <utility>

#include "base/CString.h"
#include "win/ControlPaint.h"
#include "win/System.h"
#include "win/WindowImpl.h"

using namespace win::detail;

namespace {

// The format of one UTF-16 unit of the text. Heights and offsets are in twips, 20 to a point, so
// the default height of 200 is 10 points. Boldness is held twice, as CFE_BOLD in effects and as
// weight, and Apply derives one from the other when only one is given.
struct CharFormat {
  DWORD effects = CFE_AUTOCOLOR;
  LONG height = 200;  // twips
  LONG offset = 0;
  // Counts only while CFE_AUTOCOLOR is clear in effects; otherwise the system's window text colour
  // is used for painting.
  COLORREF color = 0;
  BYTE charSet = 0;
  BYTE pitchAndFamily = 0;
  std::u16string face = u"Arial";
  WORD weight = 400;
  COLORREF backColor = 0;
  bool operator==(const CharFormat&) const = default;
};

// The state of one control. The rule the rest depends on is that formats holds exactly one entry
// for each unit of text, so every change must alter both over the same range. The selection obeys
// 0 <= selMin <= selMax <= text.size(), and the two are equal when there is only a caret.
struct RichState : ControlState {
  // Set for "RichEdit20A": text ranges, searches and selected text then pass as UTF-8.
  bool narrow = false;
  std::u16string text;  // paragraphs end with '\r'
  std::vector<CharFormat> formats;
  CharFormat defaultFormat;
  // The format waiting for the next typed text. It is valid only while insertFormatSet is true,
  // and a selection change or an edit drops it.
  CharFormat insertFormat;
  bool insertFormatSet = false;
  LONG selMin = 0;
  LONG selMax = 0;
  DWORD eventMask = 0;
  // The most UTF-16 units the text may hold, a paragraph end counting as one. ReplaceSel enforces
  // it.
  LONG limit = 32767;
  bool modified = false;
  bool canUndo = false;
  // Undo and redo are one step deep: each keeps a full copy of the text and its formats, valid
  // only while canUndo or canRedo is set.
  std::u16string undoText;
  std::vector<CharFormat> undoFormats;
  bool canRedo = false;
  std::u16string redoText;
  std::vector<CharFormat> redoFormats;
  COLORREF background = CLR_DEFAULT;
  DWORD options = 0;
  PARAFORMAT para;
  // Index of the paragraph at the top of the view; the position messages count their rows from it.
  int firstLine = 0;
  bool hideSelection = false;
  int textMode = TM_RICHTEXT;
};

// Brings all line ends to a single CR, so that a paragraph end takes one position: "a\r\nb\nc"
// becomes "a\rb\rc". A CR LF pair is taken as one end, not two.
std::u16string Normalize(const std::u16string& in) {
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'\r') {
      out.push_back(u'\r');
      if (i + 1 < in.size() && in[i + 1] == u'\n') ++i;
    } else if (in[i] == u'\n') {
      out.push_back(u'\r');
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// The opposite of Normalize, for text that leaves the control. Each paragraph end adds one unit,
// so "a\rb" grows from 3 to 4 and lengths measured here do not match character positions inside
// the control.
std::u16string WithCrLf(const std::u16string& in) {
  std::u16string out;
  for (char16_t c : in) {
    out.push_back(c);
    if (c == u'\r') out.push_back(u'\n');
  }
  return out;
}

template <typename Ch>
const Ch* FaceOf(const CHARFORMAT_T<Ch>* cf) {
  return cf->szFaceName;
}

// Reads any of the four character-format records, told apart by size.
struct FormatIn {
  // Says which fields of value the caller meant; the others are copied too but must be ignored.
  DWORD mask = 0;
  CharFormat value;
  // True when the record was one of the longer kind, which alone carries a weight and a background
  // colour.
  bool has2 = false;
};

// Copies every field whatever the mask says and leaves the choosing to Apply. `two` must be true
// only if the record really is the longer one, because the cast below relies on it.
template <typename Ch>
FormatIn ReadFormat(const CHARFORMAT_T<Ch>* cf, bool two) {
  FormatIn in;
  in.mask = cf->dwMask;
  in.value.effects = cf->dwEffects;
  in.value.height = cf->yHeight;
  in.value.offset = cf->yOffset;
  in.value.color = cf->crTextColor;
  in.value.charSet = cf->bCharSet;
  in.value.pitchAndFamily = cf->bPitchAndFamily;
  // One unit longer than the record's field and zeroed, so that a face name filling all
  // LF_FACESIZE units still ends with a zero.
  Ch face[LF_FACESIZE + 1] = {};
  std::copy(cf->szFaceName, cf->szFaceName + LF_FACESIZE, face);
  in.value.face = TextIn<Ch>(face);
  if (two) {
    auto* cf2 = static_cast<const CHARFORMAT2_T<Ch>*>(cf);
    in.value.weight = cf2->wWeight;
    in.value.backColor = cf2->crBackColor;
    in.has2 = true;
  }
  return in;
}

// The caller's size field comes first in all four records and decides how the rest is read, so it
// must be filled in beforehand. A null pointer or an unknown size gives false and leaves `in`
// untouched.
bool ReadAnyFormat(LPARAM lp, FormatIn* in) {
  if (!lp) return false;
  UINT size = *reinterpret_cast<const UINT*>(lp);
  if (size == sizeof(CHARFORMAT2W)) *in = ReadFormat(reinterpret_cast<const CHARFORMAT2W*>(lp), true);
  else if (size == sizeof(CHARFORMAT2A)) *in = ReadFormat(reinterpret_cast<const CHARFORMAT2A*>(lp), true);
  else if (size == sizeof(CHARFORMATW)) *in = ReadFormat(reinterpret_cast<const CHARFORMATW*>(lp), false);
  else if (size == sizeof(CHARFORMATA)) *in = ReadFormat(reinterpret_cast<const CHARFORMATA*>(lp), false);
  else return false;
  return true;
}

// Merges into f only the fields the mask names. For example, a mask of CFM_BOLD with no effects
// set, applied to a bold italic character, clears bold, sets the weight to 400 and leaves italic
// alone.
void Apply(CharFormat& f, const FormatIn& in) {
  DWORD m = in.mask;
  // These mask bits have the same values as their CFE_ effect bits, so one number selects both
  // what to clear in the old effects and what to take from the new.
  DWORD effectBits = m & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK);
  f.effects = (f.effects & ~effectBits) | (in.value.effects & effectBits);
  // The automatic colour flag travels with the colour: giving a colour without CFE_AUTOCOLOR in
  // the effects switches the automatic colour off.
  if (m & CFM_COLOR) {
    f.effects = (f.effects & ~CFE_AUTOCOLOR) | (in.value.effects & CFE_AUTOCOLOR);
    f.color = in.value.color;
  }
  if (m & CFM_SIZE) f.height = in.value.height;
  if (m & CFM_OFFSET) f.offset = in.value.offset;
  if (m & CFM_CHARSET) f.charSet = in.value.charSet;
  if (m & CFM_FACE) {
    f.face = in.value.face;
    f.pitchAndFamily = in.value.pitchAndFamily;
  }
  // A given weight decides the bold flag: 700 and above sets it, 600 clears it.
  if (in.has2 && (m & CFM_WEIGHT)) {
    f.weight = in.value.weight;
    f.effects = (f.effects & ~CFE_BOLD) | (f.weight >= 700 ? CFE_BOLD : 0);
  }
  if (in.has2 && (m & CFM_BACKCOLOR)) {
    f.effects = (f.effects & ~CFE_AUTOBACKCOLOR) | (in.value.effects & CFE_AUTOBACKCOLOR);
    f.backColor = in.value.backColor;
  }
  // Runs after the effects are merged, since it reads the resulting bold flag. It is skipped when
  // the mask names a weight, so that a weight such as 900 is not flattened to 700.
  if ((m & CFM_BOLD) && !(m & CFM_WEIGHT)) f.weight = (f.effects & CFE_BOLD) ? 700 : 400;
}

// Fills every field, also those missing from the mask; the mask tells the caller which ones hold
// for the whole range. The record's size field is left as the caller set it.
template <typename Ch>
void WriteFormat(const CharFormat& f, DWORD mask, CHARFORMAT_T<Ch>* cf, bool two) {
  cf->dwMask = mask;
  cf->dwEffects = f.effects;
  cf->yHeight = f.height;
  cf->yOffset = f.offset;
  cf->crTextColor = f.color;
  cf->bCharSet = f.charSet;
  cf->bPitchAndFamily = f.pitchAndFamily;
  // Clears the whole field first, so nothing the caller had there remains behind a shorter name.
  std::fill(cf->szFaceName, cf->szFaceName + LF_FACESIZE, Ch(0));
  CopyOut(f.face, cf->szFaceName, LF_FACESIZE);
  if (two) {
    auto* cf2 = static_cast<CHARFORMAT2_T<Ch>*>(cf);
    cf2->wWeight = f.weight;
    cf2->crBackColor = f.backColor;
  }
}

// Chooses the layout by the caller's size field, as ReadAnyFormat does; an unknown size writes
// nothing. The pointer is read without a test, so it must not be null.
void WriteAnyFormat(LPARAM lp, const CharFormat& f, DWORD mask) {
  UINT size = *reinterpret_cast<const UINT*>(lp);
  if (size == sizeof(CHARFORMAT2W)) WriteFormat(f, mask, reinterpret_cast<CHARFORMAT2W*>(lp), true);
  else if (size == sizeof(CHARFORMAT2A)) WriteFormat(f, mask, reinterpret_cast<CHARFORMAT2A*>(lp), true);
  else if (size == sizeof(CHARFORMATW)) WriteFormat(f, mask, reinterpret_cast<CHARFORMATW*>(lp), false);
  else if (size == sizeof(CHARFORMATA)) WriteFormat(f, mask, reinterpret_cast<CHARFORMATA*>(lp), false);
}

// Tells the parent what happened, limited to the events its mask asks for, in the order update,
// change, selection. The editing helpers do not call this themselves, so that a message's handler
// can finish its own changes before the parent looks.
void Notify(HWND h, RichState* st, bool changed, bool selChanged) {
  if (changed && (st->eventMask & ENM_UPDATE)) NotifyCommand(h, EN_UPDATE);
  if (changed && (st->eventMask & ENM_CHANGE)) NotifyCommand(h, EN_CHANGE);
  if (selChanged && (st->eventMask & ENM_SELCHANGE)) {
    // The parent runs its own code on the notifications above and may destroy the control there,
    // so the state is looked up again before the selection is read.
    if (!(st = StateOf<RichState>(h))) return;
    SELCHANGE sc;
    sc.chrg.cpMin = st->selMin;
    sc.chrg.cpMax = st->selMax;
    sc.seltyp = st->selMin == st->selMax ? SEL_EMPTY : SEL_TEXT;
    NotifyParent(h, &sc.nmhdr, EN_SELCHANGE);
  }
}

// Sets the selection from unchecked numbers. With 5 characters, (0, -1) selects everything, (4, 2)
// becomes 2 to 4, and a start of -1 drops the selection and leaves the caret at its old end.
void SetSel(HWND h, RichState* st, LONG a, LONG b, bool notify) {
  LONG n = LONG(st->text.size());
  if (a == -1) {
    a = b = st->selMax;
  } else {
    // The end is settled first, with negative or too large meaning the end of the text; the swap
    // comes last, so it works on two positions already in range.
    if (b < 0 || b > n) b = n;
    a = std::clamp<LONG>(a, 0, n);
    if (a > b) std::swap(a, b);
  }
  // Compared before the new values are stored, so that setting the same selection again sends no
  // EN_SELCHANGE.
  bool changed = a != st->selMin || b != st->selMax;
  st->selMin = a;
  st->selMax = b;
  // A pending format belongs to the caret where it was set, and goes even if the selection comes
  // out the same.
  st->insertFormatSet = false;
  InvalidateRect(h, nullptr, FALSE);
  if (changed && notify) Notify(h, st, false, true);
}

// Must run before the text changes. It overwrites the one saved step and ends any redo, because
// the redo text would no longer follow from the new text.
void SaveUndo(RichState* st) {
  st->undoText = st->text;
  st->undoFormats = st->formats;
  st->canUndo = true;
  st->canRedo = false;
}

// Replaces the selection; the new text takes the insertion format (the
// format set on an empty selection, else that of the first replaced
// character, else that of the character before).
void ReplaceSel(HWND h, RichState* st, std::u16string text, bool keepUndo) {
  // Comes before the limit is measured, so that a CR LF pair costs one unit, not two.
  text = Normalize(text);
  LONG a = st->selMin, b = st->selMax;
  // The limit less what stays once the selection is gone. With a limit of 10, 8 units of text and
  // 3 of them selected, room is 10 - 5 = 5, and a new text of 7 units is cut to 5.
  LONG room = st->limit - (LONG(st->text.size()) - (b - a));
  // Room is negative when the limit was lowered below the length of the text already there; the
  // selection is then removed and nothing is put in.
  if (LONG(text.size()) > room) text.resize(size_t(std::max<LONG>(room, 0)));
  // Picked before the erase below, which would take the first replaced character's format with it.
  CharFormat fmt = st->defaultFormat;
  if (st->insertFormatSet) fmt = st->insertFormat;
  else if (a < LONG(st->formats.size())) fmt = st->formats[size_t(a)];
  else if (a > 0 && size_t(a - 1) < st->formats.size()) fmt = st->formats[size_t(a - 1)];
  // Without a saved step the older one has to go as well: undoing to it would jump back over this
  // edit.
  if (keepUndo) SaveUndo(st);
  else st->canUndo = false;
  // The text and the formats change over the same range and by the same count, which keeps one
  // format per unit.
  st->text.replace(size_t(a), size_t(b - a), text);
  st->formats.erase(st->formats.begin() + a, st->formats.begin() + b);
  st->formats.insert(st->formats.begin() + a, text.size(), fmt);
  st->selMin = st->selMax = a + LONG(text.size());
  st->insertFormatSet = false;
  st->modified = true;
  // The parent is not notified here. Callers do that after their own finishing touches, such as
  // clearing the modified flag.
  InvalidateRect(h, nullptr, TRUE);
}

// Replaces the whole text by selecting it and going through ReplaceSel, so line ends, the limit
// and the undo rules apply here too. The caret ends at the start, not behind the new text.
void SetAll(HWND h, RichState* st, const std::u16string& text, bool keepUndo) {
  st->selMin = 0;
  st->selMax = LONG(st->text.size());
  st->insertFormatSet = true;
  // The first character's format carries over to all of the new text; an empty control uses its
  // default format.
  st->insertFormat = st->formats.empty() ? st->defaultFormat : st->formats.front();
  ReplaceSel(h, st, text, keepUndo);
  st->selMin = st->selMax = 0;
}

// Splits the text into pairs of start and length, the CR not counted: "ab\rc" gives {0, 2} and {3,
// 1}. The last paragraph is added even when it is empty, so the result has at least one entry and
// callers may index it without a test.
std::vector<std::pair<LONG, LONG>> Paragraphs(const std::u16string& t) {
  std::vector<std::pair<LONG, LONG>> lines;
  LONG start = 0;
  for (LONG i = 0; i < LONG(t.size()); ++i)
    if (t[size_t(i)] == u'\r') {
      lines.push_back({start, i - start});
      start = i + 1;
    }
  lines.push_back({start, LONG(t.size()) - start});
  return lines;
}

// Finds the last paragraph that starts at or before ch. In "ab\rc", position 2, the CR itself, is
// still in paragraph 0 and position 3 is in paragraph 1. A position past the end gives the last
// paragraph.
LONG LineOf(const std::vector<std::pair<LONG, LONG>>& lines, LONG ch) {
  for (LONG i = LONG(lines.size()) - 1; i >= 0; --i)
    if (ch >= lines[size_t(i)].first) return i;
  return 0;
}

std::u16string SelectedText(RichState* st) {
  return st->text.substr(size_t(st->selMin), size_t(st->selMax - st->selMin));
}

// Writes text to a caller's buffer as UTF-16 or UTF-8 (with a zero).
LRESULT PutText(const std::u16string& text, void* buffer, bool wide, int units) {
  if (!buffer) return 0;
  // Negative units mean that the message carries no buffer size: everything is copied, and the
  // caller's buffer must have room for the text and its zero. The result leaves out the zero and
  // counts UTF-16 units or UTF-8 bytes, whichever was written.
  if (wide)
    return units < 0 ? (std::copy(text.begin(), text.end(), static_cast<char16_t*>(buffer)),
                        static_cast<char16_t*>(buffer)[text.size()] = 0, LRESULT(text.size()))
                     : CopyOut(text, static_cast<char16_t*>(buffer), units);
  std::string u = ToUtf8(text);
  if (units < 0) {
    std::memcpy(buffer, u.c_str(), u.size() + 1);
    return LRESULT(u.size());
  }
  return CopyOut(text, static_cast<char*>(buffer), units);
}

// Gives the start of the match, or -1 for none or for an empty search text. Matches are found in a
// lower-cased copy but returned as positions in the real text, so Lower must not change the
// length.
LONG FindText(RichState* st, DWORD flags, LONG from, LONG to, const std::u16string& what) {
  if (what.empty()) return -1;
  bool down = (flags & FR_DOWN) != 0;
  bool matchCase = (flags & FR_MATCHCASE) != 0;
  std::u16string hay = matchCase ? st->text : Lower(st->text);
  std::u16string needle = matchCase ? what : Lower(what);
  LONG n = LONG(hay.size());
  if (to < 0 || to > n) to = n;
  // Everything above 0x7F counts as part of a word, so accented letters do not split one.
  auto isWord = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c > 0x7F;
  };
  // Whole-word test for a match at i: neither neighbour may be a word character, and the ends of
  // the text count as boundaries. "cat" is refused in "cat_1" because of the underscore.
  auto ok = [&](LONG i) {
    if (!(flags & FR_WHOLEWORD)) return true;
    bool before = i > 0 && isWord(hay[size_t(i - 1)]);
    LONG e = i + LONG(needle.size());
    bool after = e < n && isWord(hay[size_t(e)]);
    return !before && !after;
  };
  if (down) {
    // A match must lie wholly before `to`. Searching "abcab" for "ab" from 1 finds position 3 when
    // `to` is 5, but nothing when it is 4.
    for (LONG i = std::max<LONG>(from, 0); i + LONG(needle.size()) <= to; ++i)
      if (hay.compare(size_t(i), needle.size(), needle) == 0 && ok(i)) return i;
  } else {
    // Searching upwards takes the two bounds in either order and begins at the last place where
    // the text still fits: "ab" in "abcab" between 5 and 0 is found at 3 first.
    LONG lo = std::min(from, to), hi = std::max(from, to);
    for (LONG i = hi - LONG(needle.size()); i >= std::max<LONG>(lo, 0); --i)
      if (hay.compare(size_t(i), needle.size(), needle) == 0 && ok(i)) return i;
  }
  return -1;
}

// Offers a key or mouse message to the parent before the control acts on it, if the event mask
// asks for that kind. A nonzero reply means the parent has dealt with it and the control must
// ignore it.
bool Filtered(HWND h, RichState* st, UINT msg, WPARAM wp, LPARAM lp) {
  bool key = msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
  bool mouse = msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
  if (!((key && (st->eventMask & ENM_KEYEVENTS)) || (mouse && (st->eventMask & ENM_MOUSEEVENTS)))) return false;
  MSGFILTER mf;
  mf.msg = msg;
  mf.wParam = wp;
  mf.lParam = lp;
  return NotifyParent(h, &mf.nmhdr, EN_MSGFILTER) != 0;
}

// The class name the window was made with settles the narrow flag. Text given at creation goes in
// without a notification and does not count as a modification.
LRESULT RichCreate(HWND h, RichState* st) {
  Window* w = Find(h);
  st->narrow = w && w->cls && EqualsNoCase(w->cls->name, u"RichEdit20A");
  if (w && !w->text.empty()) {
    std::u16string t = w->text;
    SetAll(h, st, t, false);
    st->modified = false;
  }
  return 0;
}

// The text is read as UTF-16 in both classes, null standing for empty. ReplaceSel marks the
// control modified, so the flag is cleared afterwards, and before Notify, so that the parent's
// EN_CHANGE handler already sees it clear.
LRESULT RichSetText(HWND h, RichState* st, LPARAM lp) {
  std::u16string t = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : u"";
  SetAll(h, st, t, false);
  st->modified = false;
  Notify(h, st, true, false);
  return TRUE;
}

LRESULT RichSetTextEx(HWND h, RichState* st, WPARAM wp, LPARAM lp) {
  auto* ste = reinterpret_cast<const SETTEXTEX*>(wp);
  if (!ste) return 0;
  std::u16string t;
  if (lp) {
    if (ste->codepage == CP_UNICODE) t = reinterpret_cast<const char16_t*>(lp);
    else t = FromUtf8(reinterpret_cast<const char*>(lp));
  }
  bool keepUndo = (ste->flags & ST_KEEPUNDO) != 0;
  // Replacing only the selection counts as an edit and leaves the modified flag set; replacing
  // everything counts as loading and clears it.
  if (ste->flags & ST_SELECTION) ReplaceSel(h, st, t, keepUndo);
  else {
    SetAll(h, st, t, keepUndo);
    st->modified = false;
  }
  Notify(h, st, true, (ste->flags & ST_SELECTION) != 0);
  return 1;
}

LRESULT RichGetTextEx(RichState* st, WPARAM wp, LPARAM lp) {
  auto* gte = reinterpret_cast<const GETTEXTEX*>(wp);
  if (!gte || !lp) return 0;
  std::u16string t = (gte->flags & GT_SELECTION) ? SelectedText(st) : st->text;
  if (gte->flags & GT_USECRLF) t = WithCrLf(t);
  // The caller gives its buffer size in bytes, while CopyOut counts units here: 20 bytes hold 10
  // units.
  if (gte->codepage == CP_UNICODE) return CopyOut(t, reinterpret_cast<char16_t*>(lp), int(gte->cb / sizeof(char16_t)));
  return CopyOut(t, reinterpret_cast<char*>(lp), int(gte->cb));
}

// Measures without the closing zero. For the text "é\r" with GTL_USECRLF the answer is 3 units, 6
// bytes when GTL_NUMBYTES is asked with UTF-16, and 4 bytes with UTF-8.
LRESULT RichGetTextLengthEx(RichState* st, WPARAM wp) {
  auto* gtl = reinterpret_cast<const GETTEXTLENGTHEX*>(wp);
  std::u16string t = st->text;
  if (gtl && (gtl->flags & GTL_USECRLF)) t = WithCrLf(t);
  if (gtl && (gtl->flags & GTL_NUMBYTES) && gtl->codepage != CP_UNICODE) return LRESULT(ToUtf8(t).size());
  if (gtl && (gtl->flags & GTL_NUMBYTES)) return LRESULT(t.size() * 2);
  return LRESULT(t.size());
}

LRESULT RichExSetSel(HWND h, RichState* st, LPARAM lp) {
  auto* cr = reinterpret_cast<const CHARRANGE*>(lp);
  if (!cr) return 0;
  SetSel(h, st, cr->cpMin, cr->cpMax, true);
  return st->selMax;
}

LRESULT RichExGetSel(RichState* st, LPARAM lp) {
  if (auto* cr = reinterpret_cast<CHARRANGE*>(lp)) {
    cr->cpMin = st->selMin;
    cr->cpMax = st->selMax;
  }
  return 0;
}

// The packed result has 16 bits for each end and is capped at 65535; in longer texts only the two
// pointers give the true positions.
LRESULT RichGetSel(RichState* st, WPARAM wp, LPARAM lp) {
  if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(st->selMin);
  if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(st->selMax);
  return MAKELRESULT(std::min<LONG>(st->selMin, 0xFFFF), std::min<LONG>(st->selMax, 0xFFFF));
}

LRESULT RichReplaceSel(HWND h, RichState* st, WPARAM wp, LPARAM lp) {
  std::u16string t = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : u"";
  // A zero wp makes the edit one that cannot be undone and also drops the step saved before it.
  ReplaceSel(h, st, t, wp != 0);
  Notify(h, st, true, true);
  return 0;
}

LRESULT RichGetTextRange(RichState* st, LPARAM lp) {
  auto* tr = reinterpret_cast<TEXTRANGEW*>(lp);
  if (!tr) return 0;
  LONG n = LONG(st->text.size());
  LONG a = std::clamp<LONG>(tr->chrg.cpMin, 0, n);
  // A negative end means the end of the text. Clamping from a upwards keeps the length from going
  // negative, so a reversed range gives an empty string.
  LONG b = tr->chrg.cpMax < 0 ? n : std::clamp<LONG>(tr->chrg.cpMax, a, n);
  return PutText(st->text.substr(size_t(a), size_t(b - a)), tr->lpstrText, !st->narrow, -1);
}

// EM_FINDTEXT, EM_FINDTEXTW, EM_FINDTEXTEX and EM_FINDTEXTEXW.
LRESULT RichFindText(RichState* st, UINT msg, WPARAM wp, LPARAM lp) {
  // The W messages are wide in either class; the plain ones follow the class of the control.
  bool wide = msg == EM_FINDTEXTW || msg == EM_FINDTEXTEXW || !st->narrow;
  if (!lp) return -1;
  // Two views of the same record, of which only the one `wide` selects is read. The pointer type
  // is that of the longer record, but the plain messages bring one without chrgText.
  auto* fw = reinterpret_cast<FINDTEXTEXW*>(lp);
  auto* fa = reinterpret_cast<FINDTEXTEXA*>(lp);
  std::u16string what = wide ? TextIn(fw->lpstrText) : TextIn(fa->lpstrText);
  CHARRANGE range = wide ? fw->chrg : fa->chrg;
  LONG at = FindText(st, DWORD(wp), range.cpMin, range.cpMax, what);
  // Only the EX records have room for the found range; writing it for the others would run past
  // the caller's record. A match of 3 units at 10 gives {10, 13}, and no match gives {-1, -1}.
  if (msg == EM_FINDTEXTEX || msg == EM_FINDTEXTEXW) {
    CHARRANGE found{at, at < 0 ? -1 : at + LONG(what.size())};
    if (wide) fw->chrgText = found;
    else fa->chrgText = found;
  }
  return at;
}

// Picks what to format from wp: everything, the selection, or the default format alone. SCF_ALL is
// tested first and changes the default too, so that text entered later into an empty control
// matches.
LRESULT RichSetCharFormat(HWND h, RichState* st, WPARAM wp, LPARAM lp) {
  FormatIn in;
  if (!ReadAnyFormat(lp, &in)) return FALSE;
  if (wp & SCF_ALL) {
    for (auto& f : st->formats) Apply(f, in);
    Apply(st->defaultFormat, in);
  } else if (wp & SCF_SELECTION) {
    if (st->selMin == st->selMax) {
      // With only a caret, the change is kept for the next typed text. It starts from the
      // character before the caret just once, so bold followed by italic at the same caret adds up
      // to both.
      if (!st->insertFormatSet) {
        st->insertFormat = st->selMin > 0 && size_t(st->selMin - 1) < st->formats.size()
                               ? st->formats[size_t(st->selMin - 1)]
                               : st->defaultFormat;
        st->insertFormatSet = true;
      }
      Apply(st->insertFormat, in);
    } else {
      for (LONG i = st->selMin; i < st->selMax; ++i) Apply(st->formats[size_t(i)], in);
    }
  } else {
    Apply(st->defaultFormat, in);
    // In an empty control a pending format would hide the new default from the next text, so it is
    // dropped.
    if (st->text.empty()) st->insertFormatSet = false;
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// The format of a selection keeps in its mask only what all of its
// characters share.
LRESULT RichGetCharFormat(RichState* st, WPARAM wp, LPARAM lp) {
  if (!lp) return 0;
  if (!(wp & SCF_SELECTION)) {
    WriteAnyFormat(lp, st->defaultFormat, CFM_ALL | CFM_WEIGHT | CFM_BACKCOLOR);
    return CFM_ALL;
  }
  // Looks in the same order as ReplaceSel, so for a caret the answer is the format that typed text
  // would take.
  CharFormat first = st->insertFormatSet                     ? st->insertFormat
                     : st->selMin < LONG(st->formats.size()) ? st->formats[size_t(st->selMin)]
                     : st->selMin > 0                        ? st->formats[size_t(st->selMin - 1)]
                                                             : st->defaultFormat;
  DWORD mask = CFM_ALL | CFM_WEIGHT | CFM_BACKCOLOR;
  // Starts with all bits set and lets each further character clear those in which it differs from
  // the first. Heights of 200 and 240 in one font drop CFM_SIZE and keep CFM_FACE.
  for (LONG i = st->selMin + 1; i < st->selMax; ++i) {
    const CharFormat& f = st->formats[size_t(i)];
    DWORD diff = f.effects ^ first.effects;
    mask &= ~(diff & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK));
    if (f.height != first.height) mask &= ~CFM_SIZE;
    if (f.face != first.face) mask &= ~CFM_FACE;
    // One automatic and one fixed colour differ even if the stored values are equal, because the
    // automatic one ignores its stored value.
    if (f.color != first.color || ((f.effects ^ first.effects) & CFE_AUTOCOLOR)) mask &= ~CFM_COLOR;
    if (f.offset != first.offset) mask &= ~CFM_OFFSET;
  }
  WriteAnyFormat(lp, first, mask);
  return mask;
}

// EM_SETPARAFORMAT and EM_GETPARAFORMAT: only the alignment is kept.
LRESULT RichParaFormat(HWND h, RichState* st, UINT msg, LPARAM lp) {
  if (msg == EM_SETPARAFORMAT) {
    auto* pf = reinterpret_cast<const PARAFORMAT*>(lp);
    if (!pf) return FALSE;
    if (pf->dwMask & PFM_ALIGNMENT) st->para.wAlignment = pf->wAlignment;
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
  }
  if (auto* pf = reinterpret_cast<PARAFORMAT*>(lp)) {
    pf->dwMask = PFM_ALIGNMENT;
    pf->wAlignment = st->para.wAlignment;
  }
  return PFM_ALIGNMENT;
}

LRESULT RichSetBackground(HWND h, RichState* st, WPARAM wp, LPARAM lp) {
  COLORREF old = st->background;
  // A nonzero wp asks for the system's background, and the colour in lp is then ignored.
  st->background = wp ? CLR_DEFAULT : COLORREF(lp);
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

// EM_LIMITTEXT and EM_EXLIMITTEXT.
LRESULT RichSetLimit(RichState* st, UINT msg, WPARAM wp, LPARAM lp) {
  // The two messages bring the limit in different parameters. Lowering it does not cut text
  // already there; it only restricts later replacements.
  st->limit = LONG(msg == EM_LIMITTEXT ? wp : WPARAM(lp));
  // Zero or less stands for a default of 64000 units.
  if (st->limit <= 0) st->limit = 64000;
  return 0;
}

// EM_LINEINDEX, EM_LINELENGTH, EM_LINEFROMCHAR, EM_EXLINEFROMCHAR and
// EM_GETLINE: questions about the paragraphs, which are the lines here.
LRESULT RichLineMessage(RichState* st, UINT msg, WPARAM wp, LPARAM lp) {
  auto lines = Paragraphs(st->text);
  switch (msg) {
    case EM_LINEINDEX: {
      LONG line = LONG(LONG_PTR(wp));
      // A negative line number asks for the line holding the end of the selection.
      if (line < 0) line = LineOf(lines, st->selMax);
      return line < LONG(lines.size()) ? lines[size_t(line)].first : -1;
    }
    case EM_LINELENGTH: {
      // Despite the message's name, wp is a character position, not a line number; the answer is
      // the length of the paragraph around it, without its CR.
      LONG ch = LONG(LONG_PTR(wp));
      if (ch < 0) ch = st->selMax;
      return lines[size_t(LineOf(lines, ch))].second;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
      LONG ch = LONG(msg == EM_LINEFROMCHAR ? LONG_PTR(wp) : lp);
      if (ch < 0) ch = st->selMax;
      return LineOf(lines, ch);
    }
    default: {  // EM_GETLINE
      if (!lp || wp >= lines.size()) return 0;
      // The caller passes the buffer's size in its first word, so it must be read before the copy
      // overwrites it. No closing zero is written, and the caller has to go by the returned count.
      int size = *reinterpret_cast<WORD*>(lp);
      auto [start, len] = lines[wp];
      int n = std::min<int>(len, size);
      std::copy(st->text.begin() + start, st->text.begin() + start + n, reinterpret_cast<char16_t*>(lp));
      return n;
    }
  }
}

// The read-only option is copied into the window style, since the editing handlers test
// ES_READONLY there and not the options.
LRESULT RichSetOptions(HWND h, RichState* st, WPARAM wp, LPARAM lp) {
  DWORD opt = DWORD(lp);
  switch (wp) {
    case ECOOP_SET: st->options = opt; break;
    case ECOOP_OR: st->options |= opt; break;
    case ECOOP_AND: st->options &= opt; break;
    case ECOOP_XOR: st->options ^= opt; break;
  }
  DWORD s = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  SetWindowLongPtrW(h, GWL_STYLE, (st->options & ECO_READONLY) ? (s | ES_READONLY) : (s & ~DWORD(ES_READONLY)));
  return st->options;
}

// Exchanges the present text for the saved one and keeps the present one for redo. The saving must
// come first, as the next lines overwrite it.
LRESULT RichUndo(HWND h, RichState* st) {
  if (!st->canUndo) return FALSE;
  st->redoText = st->text;
  st->redoFormats = st->formats;
  st->text = st->undoText;
  st->formats = st->undoFormats;
  st->canUndo = false;
  st->canRedo = true;
  // The old selection may lie beyond the end of the restored text, so the caret goes to its end.
  st->selMin = st->selMax = LONG(st->text.size());
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, st, true, true);
  return TRUE;
}

LRESULT RichRedo(HWND h, RichState* st) {
  if (!st->canRedo) return FALSE;
  // Makes the redone edit undoable again. SaveUndo clears canRedo but leaves redoText and
  // redoFormats alone, so they can still be used below.
  SaveUndo(st);
  st->text = st->redoText;
  st->formats = st->redoFormats;
  st->canRedo = false;
  st->selMin = st->selMax = LONG(st->text.size());
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, st, true, true);
  return TRUE;
}

LRESULT RichPosFromChar(RichState* st, WPARAM wp, LPARAM lp) {
  auto lines = Paragraphs(st->text);
  // The message comes in two forms: wp points to a POINT and lp is the character, or wp is the
  // character itself. Values below 0x10000 cannot be valid pointers on Windows, which tells the
  // two apart.
  LONG ch = LONG(LONG_PTR(wp < 0x10000 && wp ? wp : WPARAM(lp)));
  LONG line = LineOf(lines, ch);
  POINT p{(ch - lines[size_t(line)].first) * 7 + 1, (line - st->firstLine) * 16};
  if (wp >= 0x10000) *reinterpret_cast<POINT*>(wp) = p;
  return MAKELRESULT(WORD(p.x), WORD(p.y));
}

LRESULT RichCharFromPos(RichState* st, LPARAM lp) {
  auto* p = reinterpret_cast<const POINT*>(lp);
  if (!p) return 0;
  auto lines = Paragraphs(st->text);
  // Points outside the text are drawn to the nearest line and column, so the answer is a valid
  // position for any point.
  LONG line = std::clamp<LONG>(st->firstLine + p->y / 16, 0, LONG(lines.size()) - 1);
  LONG col = std::clamp<LONG>(p->x / 7, 0, lines[size_t(line)].second);
  return lines[size_t(line)].first + col;
}

LRESULT RichClear(HWND h, RichState* st, DWORD style) {
  if ((style & ES_READONLY) || st->selMin == st->selMax) return 0;
  ReplaceSel(h, st, u"", true);
  Notify(h, st, true, true);
  return 0;
}

// WM_COPY and WM_CUT.
LRESULT RichCopy(HWND h, RichState* st, DWORD style, UINT msg) {
  // A password never leaves its box, not even by cutting it out.
  if ((style & ES_PASSWORD) || st->selMin == st->selMax) return 0;
  // Paragraphs leave as lines ending with CR LF.
  if (!PutClipboardText(h, WithCrLf(SelectedText(st)))) return 0;
  // Reached only when the clipboard has accepted the text, so a failed cut loses nothing. In a
  // read-only control a cut acts as a copy.
  if (msg == WM_CUT && !(style & ES_READONLY)) {
    ReplaceSel(h, st, u"", true);
    Notify(h, st, true, true);
  }
  return 0;
}

LRESULT RichPaste(HWND h, RichState* st, DWORD style) {
  if (style & ES_READONLY) return 0;
  std::u16string text;
  if (!TakeClipboardText(h, &text)) return 0;
  text = PasteText(text, (style & ES_MULTILINE) != 0, u"\r");
  // If nothing usable is left of the clipboard text, the selection must stay; ReplaceSel would
  // delete it.
  if (text.empty()) return 0;
  ReplaceSel(h, st, text, true);
  Notify(h, st, true, true);
  return 0;
}

LRESULT RichChar(HWND h, RichState* st, DWORD style, WPARAM wp) {
  // Key combinations get the first look, ahead of the read-only test; one that is taken is not
  // also typed.
  if (EditKeyChord(h, WM_CHAR, wp)) return 0;
  if (style & ES_READONLY) return 0;
  char16_t c = char16_t(wp);
  if (c == u'\b') {
    // With only a caret, backspace selects the character before it and then shares the deletion of
    // a selection.
    if (st->selMin == st->selMax && st->selMin > 0) --st->selMin;
    ReplaceSel(h, st, u"", true);
  } else if (c == u'\r') {
    if (!(style & ES_MULTILINE)) return 0;
    ReplaceSel(h, st, u"\r", true);
  } else if (c >= 0x20 || c == u'\t') {
    ReplaceSel(h, st, std::u16string(1, c), true);
  } else {
    // Other control characters change nothing, so the parent is not notified.
    return 0;
  }
  Notify(h, st, true, true);
  return 0;
}

LRESULT RichKeyDown(HWND h, RichState* st, DWORD style, WPARAM wp) {
  if (EditKeyChord(h, WM_KEYDOWN, wp)) return 0;
  LONG n = LONG(st->text.size());
  bool shift = GetKeyState(VK_SHIFT) < 0;
  // The end of the selection serves as the caret, and the arrow keys move from there.
  LONG caret = st->selMax;
  switch (wp) {
    case VK_DELETE:
      if (style & ES_READONLY) return 0;
      if (st->selMin == st->selMax && st->selMax < n) ++st->selMax;
      ReplaceSel(h, st, u"", true);
      Notify(h, st, true, true);
      return 0;
    case VK_LEFT: caret = std::max<LONG>(0, caret - 1); break;
    case VK_RIGHT: caret = std::min(n, caret + 1); break;
    // Home and End go to the ends of the whole text, not of the line.
    case VK_HOME: caret = 0; break;
    case VK_END: caret = n; break;
    default: return 0;
  }
  // With Shift the start stays where it is and the selection stretches to the new caret; without
  // it both ends meet there.
  SetSel(h, st, shift ? st->selMin : caret, caret, true);
  return 0;
}

// Enters text as a person would, and refuses where a person could not type: in a disabled, hidden
// or read-only control. Unlike RichSetText it can be undone and leaves the control modified. lp
// points to a std::u16string, not to plain characters.
LRESULT RichUserSetText(HWND h, RichState* st, DWORD style, LPARAM lp) {
  if (!IsWindowEnabled(h) || !IsWindowVisible(h) || (style & ES_READONLY) || !lp) return kUserInputRefused;
  SetFocus(h);
  // Moving the focus runs the parent's code, which may destroy the control, so the state must be
  // fetched again before it is used.
  if (!(st = StateOf<RichState>(h))) return kUserInputTaken;
  st->selMin = 0;
  st->selMax = LONG(st->text.size());
  ReplaceSel(h, st, *reinterpret_cast<const std::u16string*>(lp), true);
  Notify(h, st, true, true);
  return kUserInputTaken;
}

LRESULT RichHideSelection(HWND h, RichState* st, WPARAM wp) {
  st->hideSelection = wp != 0;
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

LRESULT RichSetTextMode(RichState* st, WPARAM wp) {
  // The mode can change only while the control is empty; 1 reports the refusal.
  if (!st->text.empty()) return 1;
  st->textMode = int(wp) & 3;
  return 0;
}

LRESULT RichLineScroll(HWND h, RichState* st, LPARAM lp) {
  st->firstLine = std::max(0, st->firstLine + int(lp));
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT RichCanPaste(DWORD style, WPARAM wp) {
  return (wp == 0 || wp == CF_TEXT || wp == CF_UNICODETEXT) && !(style & ES_READONLY) && ClipboardHasText();
}

// WM_SETFOCUS and WM_KILLFOCUS.
LRESULT RichFocus(HWND h, UINT msg) {
  NotifyCommand(h, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

LRESULT RichUserClick(HWND h) {
  if (!IsWindowEnabled(h)) return kUserInputRefused;
  SetFocus(h);
  return kUserInputTaken;
}

// The groups of messages RichProc hands on: each answers whether the message
// was one of its own. `style` is the style the message came with.

// Text, selection and search.
bool RichTextMessages(HWND h, RichState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD, LRESULT* answer) {
  switch (msg) {
    case WM_CREATE: return Answer(answer, RichCreate(h, st));
    case WM_SETTEXT: return Answer(answer, RichSetText(h, st, lp));
    // Must widen the text just as WM_GETTEXTLENGTH does, or a buffer sized from that length would
    // be too small for the CR LF pairs.
    case WM_GETTEXT: return Answer(answer, CopyOut(WithCrLf(st->text), reinterpret_cast<char16_t*>(lp), int(wp)));
    case WM_GETTEXTLENGTH: return Answer(answer, LRESULT(WithCrLf(st->text).size()));
    case EM_SETTEXTEX: return Answer(answer, RichSetTextEx(h, st, wp, lp));
    case EM_GETTEXTEX: return Answer(answer, RichGetTextEx(st, wp, lp));
    case EM_GETTEXTLENGTHEX: return Answer(answer, RichGetTextLengthEx(st, wp));
    case EM_EXSETSEL: return Answer(answer, RichExSetSel(h, st, lp));
    case EM_EXGETSEL: return Answer(answer, RichExGetSel(st, lp));
    case EM_SETSEL: SetSel(h, st, LONG(LONG_PTR(wp)), LONG(lp), true); return Answer(answer, 0);
    case EM_GETSEL: return Answer(answer, RichGetSel(st, wp, lp));
    case EM_SELECTIONTYPE: return Answer(answer, st->selMin == st->selMax ? SEL_EMPTY : SEL_TEXT);
    case EM_HIDESELECTION: return Answer(answer, RichHideSelection(h, st, wp));
    case EM_REPLACESEL: return Answer(answer, RichReplaceSel(h, st, wp, lp));
    case EM_GETSELTEXT: return Answer(answer, PutText(SelectedText(st), reinterpret_cast<void*>(lp), !st->narrow, -1));
    case EM_GETTEXTRANGE: return Answer(answer, RichGetTextRange(st, lp));
    case EM_FINDTEXT:
    case EM_FINDTEXTW:
    case EM_FINDTEXTEX:
    case EM_FINDTEXTEXW: return Answer(answer, RichFindText(st, msg, wp, lp));
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: return Answer(answer, RichSetLimit(st, msg, wp, lp));
    case EM_GETLIMITTEXT: return Answer(answer, st->limit);
  }
  return false;
}

// Character and paragraph formats, events, options and text mode.
bool RichFormatMessages(HWND h, RichState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD style, LRESULT* answer) {
  switch (msg) {
    case EM_SETCHARFORMAT: return Answer(answer, RichSetCharFormat(h, st, wp, lp));
    case EM_GETCHARFORMAT: return Answer(answer, RichGetCharFormat(st, wp, lp));
    case EM_SETPARAFORMAT:
    case EM_GETPARAFORMAT: return Answer(answer, RichParaFormat(h, st, msg, lp));
    case EM_SETEVENTMASK: return Answer(answer, std::exchange(st->eventMask, DWORD(lp)));
    case EM_GETEVENTMASK: return Answer(answer, st->eventMask);
    case EM_SETBKGNDCOLOR: return Answer(answer, RichSetBackground(h, st, wp, lp));
    case EM_SETREADONLY:
      // Only the window style changes; the handlers see it from the next message on, because
      // RichProc reads the style afresh each time.
      SetWindowLongPtrW(h, GWL_STYLE, wp ? (style | ES_READONLY) : (style & ~DWORD(ES_READONLY)));
      return Answer(answer, TRUE);
    case EM_SETOPTIONS: return Answer(answer, RichSetOptions(h, st, wp, lp));
    // The read-only bit is also taken from the style, because EM_SETREADONLY does not record it in
    // the options.
    case EM_GETOPTIONS: return Answer(answer, st->options | ((style & ES_READONLY) ? ECO_READONLY : 0));
    case EM_SETTEXTMODE: return Answer(answer, RichSetTextMode(st, wp));
    case EM_GETTEXTMODE: return Answer(answer, st->textMode);
    case EM_SETTARGETDEVICE:
    case EM_AUTOURLDETECT: return Answer(answer, 0);
  }
  return false;
}

// Undo, redo and the modified flag.
bool RichUndoMessages(HWND h, RichState* st, UINT msg, WPARAM wp, LPARAM, DWORD, LRESULT* answer) {
  switch (msg) {
    case EM_GETMODIFY: return Answer(answer, st->modified);
    case EM_SETMODIFY: st->modified = wp != 0; return Answer(answer, 0);
    case EM_CANUNDO: return Answer(answer, st->canUndo);
    case EM_CANREDO: return Answer(answer, st->canRedo);
    case EM_UNDO:
    case WM_UNDO: return Answer(answer, RichUndo(h, st));
    case EM_REDO: return Answer(answer, RichRedo(h, st));
    case EM_EMPTYUNDOBUFFER: st->canUndo = st->canRedo = false; return Answer(answer, 0);
    case EM_SETUNDOLIMIT:
      // A limit of zero discards the saved step; other values are returned as given, and the depth
      // stays at one step.
      if (wp == 0) st->canUndo = false;
      return Answer(answer, LRESULT(wp));
  }
  return false;
}

// Lines, scrolling and positions.
bool RichScrollMessages(HWND h, RichState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD, LRESULT* answer) {
  switch (msg) {
    case EM_GETLINECOUNT: return Answer(answer, LRESULT(Paragraphs(st->text).size()));
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR:
    case EM_GETLINE: return Answer(answer, RichLineMessage(st, msg, wp, lp));
    case EM_SCROLLCARET: return Answer(answer, 0);
    case EM_GETFIRSTVISIBLELINE: return Answer(answer, st->firstLine);
    case EM_LINESCROLL: return Answer(answer, RichLineScroll(h, st, lp));
    case EM_POSFROMCHAR: return Answer(answer, RichPosFromChar(st, wp, lp));
    case EM_CHARFROMPOS: return Answer(answer, RichCharFromPos(st, lp));
  }
  return false;
}

// Keyboard, mouse, clipboard, focus, painting and simulated input.
bool RichInputMessages(HWND h, RichState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD style, LRESULT* answer) {
  switch (msg) {
    case WM_CLEAR: return Answer(answer, RichClear(h, st, style));
    case WM_COPY:
    case WM_CUT: return Answer(answer, RichCopy(h, st, style, msg));
    case WM_PASTE: return Answer(answer, RichPaste(h, st, style));
    case EM_CANPASTE: return Answer(answer, RichCanPaste(style, wp));
    case WM_CHAR: return Answer(answer, RichChar(h, st, style, wp));
    case WM_KEYDOWN: return Answer(answer, RichKeyDown(h, st, style, wp));
    // A click takes the focus but does not move the caret.
    case WM_LBUTTONDOWN: SetFocus(h); return Answer(answer, 0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return Answer(answer, RichFocus(h, msg));
    case WM_GETDLGCODE:
    case WM_SETCURSOR: return EditCommonMessage(h, msg, lp, answer);
    case WM_PAINT: PaintControl(h, PaintKind::RichEdit); return Answer(answer, 0);
    case WMX_USERSETTEXT: return Answer(answer, RichUserSetText(h, st, style, lp));
    case WMX_USERCLICK: return Answer(answer, RichUserClick(h));
  }
  return false;
}

// Every message takes the same path: fetch the state, let the parent filter it, then offer it to
// the groups in turn and finally to the system's default handling.
LRESULT RichProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<RichState>(h);
  if (!st) return 0;
  // The style as it was when the message came, whatever the parent does
  // when it is asked to filter it.
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  if (Filtered(h, st, msg, wp, lp)) return 0;
  // The parent may have destroyed the control while filtering, so the earlier pointer cannot be
  // relied on.
  if (!(st = StateOf<RichState>(h))) return 0;
  LRESULT answer = 0;
  // The first group that claims a message ends the search, so a message listed in two groups would
  // never reach the later one.
  for (auto group : {RichTextMessages, RichFormatMessages, RichUndoMessages, RichScrollMessages, RichInputMessages})
    if (group(h, st, msg, wp, lp, style, &answer)) return answer;
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
// All three names share one procedure; RichCreate tells them apart, and "RICHEDIT50W" behaves like
// "RichEdit20W".
void RegisterRichEditClass() {
  RegisterBuiltinClass(u"RichEdit20W", RichProc, CS_DBLCLKS, IDC_IBEAM, COLOR_WINDOW);
  RegisterBuiltinClass(u"RichEdit20A", RichProc, CS_DBLCLKS, IDC_IBEAM, COLOR_WINDOW);
  RegisterBuiltinClass(u"RICHEDIT50W", RichProc, CS_DBLCLKS, IDC_IBEAM, COLOR_WINDOW);
}

// The format of one character of a rich edit control, for its painting.
bool RichEditCharFormat(HWND h, int index, bool* bold, bool* italic, bool* underline, COLORREF* color, int* heightTwips,
                        std::u16string* face) {
  auto* st = StateOf<RichState>(h);
  // The index counts in the control's own text, where a paragraph end is one unit. Outside it the
  // answer is false and the outputs stay as they were; otherwise all six are written without a
  // test, so none may be null.
  if (!st || index < 0 || index >= int(st->formats.size())) return false;
  const CharFormat& f = st->formats[size_t(index)];
  *bold = f.effects & CFE_BOLD;
  *italic = f.effects & CFE_ITALIC;
  *underline = f.effects & CFE_UNDERLINE;
  *color = (f.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : f.color;
  *heightTwips = f.height;
  *face = f.face;
  return true;
}
}  // namespace win::detail
