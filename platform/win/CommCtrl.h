// Common controls and the rich edit control: class names, styles, messages,
// notifications and records. The narrow (A) and wide (W) records differ only
// in their text pointers; the unsuffixed names are the narrow ones, as the
// plug-in is built with narrow TCHAR.
#pragma once

#include "win/WinUser.h"

#define WC_BUTTONA "Button"
#define WC_STATICA "Static"
#define WC_EDITA "Edit"
#define WC_COMBOBOXA "ComboBox"
#define WC_LISTBOXA "ListBox"
#define WC_SCROLLBARA "ScrollBar"
#define WC_LISTVIEWA "SysListView32"
#define WC_TREEVIEWA "SysTreeView32"
#define WC_TABCONTROLA "SysTabControl32"
#define WC_HEADERA "SysHeader32"
#define UPDOWN_CLASSA "msctls_updown32"
#define PROGRESS_CLASSA "msctls_progress32"
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TOOLTIPS_CLASSA "tooltips_class32"
#define RICHEDIT_CLASSA "RichEdit20A"
// The only wide literal among the class names. The u prefix makes it an array of char16_t whatever
// the size of wchar_t, so it fits the W functions only, while the other names here are plain char
// strings.
#define RICHEDIT_CLASSW u"RichEdit20W"
#define WC_DIALOG "#32770"
#define WC_LISTVIEW WC_LISTVIEWA
#define WC_TREEVIEW WC_TREEVIEWA
#define WC_TABCONTROL WC_TABCONTROLA
#define UPDOWN_CLASS UPDOWN_CLASSA
#define PROGRESS_CLASS PROGRESS_CLASSA
#define TRACKBAR_CLASS TRACKBAR_CLASSA
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA
#define RICHEDIT_CLASS RICHEDIT_CLASSA

// dwSize is filled by its initializer, so a freshly declared record already carries its size.
// Clearing the whole record with memset afterwards would wipe that size. dwICC starts at 0, which
// selects no class, so the caller has to OR in the ICC_ bits it needs.
struct INITCOMMONCONTROLSEX {
  DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
  DWORD dwICC = 0;
};
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
// 0xFF covers every ICC_ bit listed above it, 0x01 to 0x20. ICC_STANDARD_CLASSES, 0x4000, lies
// outside that range and has to be added separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// Generic notifications.
#define NM_FIRST 0U
// Notification codes count down from an unsigned base, so they wrap: NM_CLICK is 0U - 2, or
// 0xFFFFFFFE with a 32-bit UINT. Each control has its own base further down, and the blocks do not
// overlap: NM_ ends at -16, LVN_ runs from -100 to -177, TVN_ from -401 to -458, TTN_ from -520 to
// -530, TCN_ from -550 to -552, and UDN_DELTAPOS is -722. A new code must stay inside its block.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)
#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)
#define CLR_HILIGHT CLR_DEFAULT

// ---------------------------------------------------------------------------
// Image lists (shared by list views, tree views and tabs).
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
// In Win32 an index of -1 appends the icon instead of replacing one, and the result is the index
// used, or -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Removing an image moves the later ones down by one, so iImage values already stored in items for
// higher indexes then point at the wrong picture. In Win32 an index of -1 removes them all.
BOOL ImageList_Remove(HIMAGELIST list, int index);
// By the Win32 contract this makes a new icon that the caller owns and must release with
// DestroyIcon.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
#define ILC_MASK 0x0001
// The ILC_COLOR values are bit depths, not independent flags: 0x18 is 24 and 0x20 is 32.
// ILC_COLOR24 contains the bits of both ILC_COLOR16 and ILC_COLOR8, so compare the whole depth
// field rather than testing one bit. ILC_MASK is bit 0, which no depth uses, so it can be ORed
// with any of them.
#define ILC_COLOR 0x0000
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_SELECTED 0x0004

// ---------------------------------------------------------------------------
// List view
#define LVS_ICON 0x0000
// The view mode is a two-bit number, not a set of flags. LVS_LIST (3) contains the bits of both
// LVS_REPORT and LVS_SMALLICON, and LVS_ICON is 0, so the test has to be (style & LVS_TYPEMASK) ==
// LVS_REPORT. For example, style 0x0007 gives 3, a list view, with LVS_SINGLESEL also set.
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
// Extended styles live in a word of their own, reached through LVM_SETEXTENDEDLISTVIEWSTYLE. Their
// values overlap the window styles: LVS_EX_GRIDLINES and LVS_REPORT are both 1, so putting one in
// the window style would change the view mode.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_TWOCLICKACTIVATE 0x00000080
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_LABELTIP 0x00004000
#define LVS_EX_DOUBLEBUFFER 0x00010000

// Offsets are decimal while the base is hexadecimal: LVM_GETITEMTEXTA is 0x1000 + 45, or 0x102D.
// The highest list view message here is 0x1074, below the tree view base 0x1100, and the tab
// messages start at 0x1300, so these three families never share a number.
#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
// In this family each wide message sits 70 above its narrow twin: LVM_GETITEMA is +5 and
// LVM_GETITEMW is +75, LVM_GETITEMTEXTA is +45 and LVM_GETITEMTEXTW is +115. The distance differs
// for the other controls, so it cannot be carried over.
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_SORTITEMSEX (LVM_FIRST + 81)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
// The message number is what tells the receiver how to read pszText, so message and record must
// match. Sending LVM_SETITEM, which is the A form, with an LVITEMW would have UTF-16 text read as
// narrow characters, ending at the first zero byte.
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_FINDITEM LVM_FINDITEMA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA

// These bits go in LVITEM's mask and say which members count. The TVIF_ set agrees for the first
// four bits but then differs: 0x0010 is the indent here and the item handle there.
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
// An item's state packs three things: single-bit flags in the low byte, an overlay image index in
// bits 8 to 11 and a state image index in bits 12 to 15. The two indexes are numbers, so replace
// the whole field under its mask instead of ORing a new value in.
#define LVIS_OVERLAYMASK 0x0F00
#define LVIS_STATEIMAGEMASK 0xF000
// Moves a state image index into bits 12 to 15: 1 becomes 0x1000 and 2 becomes 0x2000. The field
// holds 0 to 15; 16 would give 0x10000, outside LVIS_STATEIMAGEMASK. Indexes count from 1, as 0
// means no state image.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_BELOW 0x0200
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
// Negative because real widths are not: these two stand in for a pixel width in LVM_SETCOLUMNWIDTH
// and ask for the width to be computed.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
// The value is 2 | 4 | 8 = 0xE, so test it with & and check for nonzero. Comparing for equality
// would fail, since a hit on the label alone reports 4.
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// An all-ones address used as a marker, not a string: the owner is asked for the text through
// LVN_GETDISPINFO. Code that receives a pszText must compare it with this value before reading
// through it. Going through LONG_PTR widens -1 to the full pointer size.
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(LONG_PTR)-1)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
#define I_IMAGECALLBACK (-1)

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5)
#define LVN_ENDLABELEDITA (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_GETDISPINFOA (LVN_FIRST - 50)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_GETINFOTIPA (LVN_FIRST - 57)
#define LVN_GETINFOTIPW (LVN_FIRST - 58)
// A handler that serves both text forms has to test both codes, and their distance is not
// constant: the label edit pair is 70 apart, LVN_GETDISPINFO 27 (-50 and -77), and LVN_GETINFOTIP
// just 1.
#define LVN_BEGINLABELEDITW (LVN_FIRST - 75)
#define LVN_ENDLABELEDITW (LVN_FIRST - 76)
#define LVN_GETDISPINFOW (LVN_FIRST - 77)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITA
#define LVN_GETDISPINFO LVN_GETDISPINFOA

// One list view item or subitem, used both to set and to query. The mask starts at 0, so nothing
// counts until the caller sets the LVIF_ bits for the members it filled or wants back. For a
// query, pszText points to a buffer the caller provides and cchTextMax gives its length in
// characters, not bytes: 80 in an LVITEMW means 160 bytes.
template <typename Ch>
struct LVITEM_T {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  // Selects which bits of state take part. With state 0 and stateMask LVIS_SELECTED the item is
  // deselected and its focus bit is left alone.
  UINT stateMask = 0;
  Ch* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
  int iGroupId = 0;
  UINT cColumns = 0;
  UINT* puColumns = nullptr;
  int* piColFmt = nullptr;
  int iGroup = 0;
};
typedef LVITEM_T<char> LVITEMA;
typedef LVITEM_T<char16_t> LVITEMW;
typedef LVITEMA LVITEM;
typedef LVITEM* LPLVITEM;
typedef LVITEMW* LPLVITEMW;
// One column of a report view. As with items, the LVCF_ bits in mask decide which members count.
// iSubItem ties the column to the subitem it shows, while iOrder is its place from left to right,
// so the two can differ once columns are rearranged.
template <typename Ch>
struct LVCOLUMN_T {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  Ch* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
  int iImage = 0;
  int iOrder = 0;
  int cxMin = 0;
  int cxDefault = 0;
  int cxIdeal = 0;
};
typedef LVCOLUMN_T<char> LVCOLUMNA;
typedef LVCOLUMN_T<char16_t> LVCOLUMNW;
typedef LVCOLUMNA LVCOLUMN;
typedef LVCOLUMN* LPLVCOLUMN;
// Search criteria for LVM_FINDITEM. The text is only read, hence the const pointer, unlike the one
// in LVITEM_T. The flags choose between matching psz and matching lParam.
template <typename Ch>
struct LVFINDINFO_T {
  UINT flags = 0;
  const Ch* psz = nullptr;
  LPARAM lParam = 0;
  POINT pt;
  UINT vkDirection = 0;
};
typedef LVFINDINFO_T<char> LVFINDINFOA;
typedef LVFINDINFO_T<char16_t> LVFINDINFOW;
typedef LVFINDINFOA LVFINDINFO;
// The caller fills pt, and the control answers in the other members. iItem starts at -1, the value
// for no item, because 0 is a valid row.
struct LVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
  int iGroup = 0;
};
typedef LVHITTESTINFO* LPLVHITTESTINFO;
// hdr has to stay the first member: WM_NOTIFY delivers a pointer to an NMHDR, and the handler
// casts it to the full record once the code tells it which one arrived. The same holds for the
// other notification records below.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;
// Repeats the members of NMLISTVIEW in the same order and adds uKeyFlags at the end. Keep the two
// in step, since code that casts the same notification to either one relies on the shared start.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
typedef NMLVKEYDOWN* LPNMLVKEYDOWN;
// A request for data: the mask in item names what the control wants, and the handler writes the
// answer into the same record. It is the counterpart of LPSTR_TEXTCALLBACK and I_IMAGECALLBACK.
template <typename Ch>
struct NMLVDISPINFO_T {
  NMHDR hdr;
  LVITEM_T<Ch> item;
};
typedef NMLVDISPINFO_T<char> NMLVDISPINFOA;
typedef NMLVDISPINFO_T<char16_t> NMLVDISPINFOW;
typedef NMLVDISPINFOA NMLVDISPINFO;
typedef NMLVDISPINFOA LV_DISPINFO;
template <typename Ch>
struct NMLVGETINFOTIP_T {
  NMHDR hdr;
  DWORD dwFlags = 0;
  Ch* pszText = nullptr;
  int cchTextMax = 0;
  int iItem = 0;
  int iSubItem = 0;
  LPARAM lParam = 0;
};
typedef NMLVGETINFOTIP_T<char> NMLVGETINFOTIPA;
typedef NMLVGETINFOTIP_T<char16_t> NMLVGETINFOTIPW;
typedef NMLVGETINFOTIPA NMLVGETINFOTIP;
// Returns a negative, zero or positive number for before, equal or after. The third argument is
// the caller's own value, passed through unchanged. In Win32 the first two are the items' lParam
// values for LVM_SORTITEMS but their indexes for LVM_SORTITEMSEX, so a callback written for one
// does not fit the other.
typedef int (*PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// ---------------------------------------------------------------------------
// Tree view
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
// Wide tree messages sit 50 above their narrow twins, not 70 as in the list view: +0 and +50, +12
// and +62, +13 and +63.
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIS_FOCUSED 0x0001
#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_STATEIMAGEMASK 0xF000
// Relations are plain numbers, not flags: TVGN_PARENT is 3, not TVGN_NEXT combined with
// TVGN_PREVIOUS. TVGN_CARET means the selected item, both when asking with TVM_GETNEXTITEM and
// when choosing with TVM_SELECTITEM.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002
#define TVSIL_NORMAL 0
#define TVSIL_STATE 2
#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMSTATEICON 0x0040
// 2 | 4 | 0x40 = 0x46. The expand button, 0x10, is left out, so a click on the button does not
// count as a click on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
// Markers near the top of the address range, never real items, so they must not be read through.
// With 64-bit pointers -0x10000 becomes 0xFFFFFFFFFFFF0000, and the next three end in 0001, 0002
// and 0003. TVI_ROOT is for hParent; the other three go in hInsertAfter and choose a place among
// the siblings.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
// The wide tree codes here lie 49 below the narrow ones, for example -1 and -50, or -9 and -58.
// The unsuffixed names cover only the narrow codes, so a handler for a control that reports in
// wide form needs the W names.
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINDRAG TVN_BEGINDRAGA

// One tree item. It is identified by hItem, not by an index as in the list view, and the TVIF_
// bits in mask decide which other members count. iImage and iSelectedImage are separate, so an
// item whose picture should not change on selection needs both set to the same index.
template <typename Ch>
struct TVITEM_T {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  Ch* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
};
typedef TVITEM_T<char> TVITEMA;
typedef TVITEM_T<char16_t> TVITEMW;
typedef TVITEMA TVITEM;
typedef TVITEM* LPTVITEM;
typedef TVITEMA TV_ITEM;
template <typename Ch>
struct TVINSERTSTRUCT_T {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEM_T<Ch> item;
};
typedef TVINSERTSTRUCT_T<char> TVINSERTSTRUCTA;
typedef TVINSERTSTRUCT_T<char16_t> TVINSERTSTRUCTW;
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef TVINSERTSTRUCT* LPTVINSERTSTRUCT;
// Carries the item before and after a change, so a selection handler can see both what is left and
// what is entered. The meaning of action depends on the code: a TVC_ cause for selection changes,
// a TVE_ value for expanding.
template <typename Ch>
struct NMTREEVIEW_T {
  NMHDR hdr;
  UINT action = 0;
  TVITEM_T<Ch> itemOld;
  TVITEM_T<Ch> itemNew;
  POINT ptDrag;
};
typedef NMTREEVIEW_T<char> NMTREEVIEWA;
typedef NMTREEVIEW_T<char16_t> NMTREEVIEWW;
typedef NMTREEVIEWA NMTREEVIEW;
typedef NMTREEVIEW* LPNMTREEVIEW;
typedef NMTREEVIEWA NM_TREEVIEW;
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
typedef NMTVKEYDOWN* LPNMTVKEYDOWN;
struct TVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};
typedef TVHITTESTINFO* LPTVHITTESTINFO;
typedef int (*PFNTVCOMPARE)(LPARAM, LPARAM, LPARAM);
// Sorts the children of hParent only; deeper levels need a call of their own. lParam is handed to
// lpfnCompare as its third argument, and the first two are the lParam values of the items
// compared.
struct TVSORTCB {
  HTREEITEM hParent = nullptr;
  PFNTVCOMPARE lpfnCompare = nullptr;
  LPARAM lParam = 0;
};
typedef TVSORTCB* LPTVSORTCB;

// ---------------------------------------------------------------------------
// Up-down (spin)
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// The older range and position messages pack 16-bit values, so they reach only from UD_MINVAL to
// UD_MAXVAL, -32767 to 32767. The 32 forms take full integers, and in Win32 the order changes too:
// UDM_SETRANGE32 takes the minimum in WPARAM and the maximum in LPARAM, while UDM_SETRANGE has the
// maximum in the low word of LPARAM.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
struct UDACCEL {
  UINT nSec = 0;
  UINT nInc = 0;
};
// Sent before the position changes: iPos is the current value and iDelta the proposed step. In
// Win32 the handler may alter iDelta, or return nonzero to refuse the step.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};
typedef NMUPDOWN* LPNMUPDOWN;
typedef NMUPDOWN NM_UPDOWN;

// ---------------------------------------------------------------------------
// Progress bar
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBS_MARQUEE 0x08
// Numbers from WM_USER up have a meaning only within one window class. WM_USER + 1 is PBM_SETRANGE
// here, TBM_GETRANGEMIN for a trackbar and TTM_ACTIVATE for a tooltip, so a message sent to the
// wrong kind of window is taken for a different request.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
// Shared with other common controls, so it is 0x2001 and lies outside the WM_USER block of the
// messages around it.
#define PBM_SETBKCOLOR CCM_SETBKCOLOR
#define PBM_GETSTEP (WM_USER + 13)
struct PBRANGE {
  int iLow = 0;
  int iHigh = 0;
};

// ---------------------------------------------------------------------------
// Trackbar (slider)
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// TBS_HORZ and TBS_BOTTOM are 0, the defaults, so they cannot be tested with &. A trackbar is
// horizontal when TBS_VERT is not set.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
// These arrive as the low word of WPARAM in WM_HSCROLL or WM_VSCROLL, since a trackbar reports
// like a scroll bar. In Win32 the high word holds the position for TB_THUMBPOSITION and
// TB_THUMBTRACK only; for the others ask with TBM_GETPOS.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---------------------------------------------------------------------------
// Tab control
#define TCS_BUTTONS 0x0100
#define TCS_MULTILINE 0x0200
#define TCS_FIXEDWIDTH 0x0400
#define TCS_FOCUSNEVER 0x8000
#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
// For tabs the wide messages are 55 above the narrow ones: +5 and +60, +6 and +61, +7 and +62.
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
// Not the same bit as in the other controls: LVIF_PARAM and TVIF_PARAM are 0x0004, and 0x0008
// means state there. Using one of those names in a TCITEM would leave lParam ignored.
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)
template <typename Ch>
struct TCITEM_T {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  Ch* pszText = nullptr;
  int cchTextMax = 0;
  // Starts at -1, no image, unlike the list and tree items, whose default of 0 is the first image
  // in the list.
  int iImage = -1;
  LPARAM lParam = 0;
};
typedef TCITEM_T<char> TCITEMA;
typedef TCITEM_T<char16_t> TCITEMW;
typedef TCITEMA TCITEM;
typedef TCITEM* LPTCITEM;

// ---------------------------------------------------------------------------
// Tooltip
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_BALLOON 0x40
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
// Narrow and wide tooltip messages are not a fixed distance apart: adding, deleting and moving a
// tool differ by 46 (+4 and +50), while the text and info messages differ by 45 (+11 and +56).
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_GETDISPINFO TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_NEEDTEXTA
// Describes one tool. cbSize is set for each instantiation, so it matches the record as long as
// the record is not cleared afterwards. In Win32, hwnd and uId together identify the tool, so
// later calls must repeat the pair used when it was added. With TTF_IDISHWND, uId holds a window
// handle instead of a number and that whole window is the tool.
template <typename Ch>
struct TOOLINFO_T {
  UINT cbSize = sizeof(TOOLINFO_T);
  UINT uFlags = 0;
  HWND hwnd = nullptr;
  UINT_PTR uId = 0;
  RECT rect;
  HINSTANCE hinst = nullptr;
  Ch* lpszText = nullptr;
  LPARAM lParam = 0;
  void* lpReserved = nullptr;
};
typedef TOOLINFO_T<char> TOOLINFOA;
typedef TOOLINFO_T<char16_t> TOOLINFOW;
typedef TOOLINFOA TOOLINFO;
typedef TOOLINFO* LPTOOLINFO;
// The handler supplies the tip text either by copying it into szText, which holds 79 characters
// and the terminator, or by pointing lpszText at a longer string. Such a string has to outlive the
// handler, because the control reads it after the notification returns.
template <typename Ch>
struct NMTTDISPINFO_T {
  NMHDR hdr;
  Ch* lpszText = nullptr;
  Ch szText[80] = {};
  HINSTANCE hinst = nullptr;
  UINT uFlags = 0;
  LPARAM lParam = 0;
};
typedef NMTTDISPINFO_T<char> NMTTDISPINFOA;
typedef NMTTDISPINFO_T<char16_t> NMTTDISPINFOW;
typedef NMTTDISPINFOA NMTTDISPINFO;
typedef NMTTDISPINFOA TOOLTIPTEXTA;
typedef NMTTDISPINFOW TOOLTIPTEXTW;
typedef NMTTDISPINFOA TOOLTIPTEXT;

// ---------------------------------------------------------------------------
// Rich edit (2.0). Text is UTF-16; paragraphs end with a CR.
#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FINDTEXT (WM_USER + 56)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_SETTARGETDEVICE (WM_USER + 72)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_FINDTEXTEX (WM_USER + 79)
#define EM_SETUNDOLIMIT (WM_USER + 82)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_SETTEXTMODE (WM_USER + 89)
#define EM_GETTEXTMODE (WM_USER + 90)
#define EM_AUTOURLDETECT (WM_USER + 91)
#define EM_GETTEXTEX (WM_USER + 94)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)
#define EM_SETTEXTEX (WM_USER + 97)
// The wide search messages have numbers of their own, +123 and +124, against +56 and +79 for the
// plain forms, so FINDTEXTEXW belongs with EM_FINDTEXTEXW.
#define EM_FINDTEXTW (WM_USER + 123)
#define EM_FINDTEXTEXW (WM_USER + 124)
#define ST_DEFAULT 0
#define ST_KEEPUNDO 1
#define ST_SELECTION 2
#define ST_NEWCHARS 4
#define ST_UNICODE 8
#define GT_DEFAULT 0
// Turns each paragraph's CR into CR LF, so the copy is longer than the stored text: a, CR, b is 3
// characters inside and 4 outside. Ask for the length with GTL_USECRLF as well, or the buffer
// comes out too small.
#define GT_USECRLF 1
#define GT_SELECTION 2
#define GT_RAWTEXT 4
#define GT_NOHIDDENTEXT 8
#define GTL_DEFAULT 0
#define GTL_USECRLF 1
#define GTL_PRECISE 2
#define GTL_CLOSE 4
#define GTL_NUMCHARS 8
#define GTL_NUMBYTES 16
#define CP_ACP 0
#define CP_UTF8 65001
#define CP_UNICODE 1200
#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_WORD 0x0002
#define SCF_ALL 0x0004
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_WEIGHT 0x00400000
#define CFM_BACKCOLOR 0x04000000
#define CFM_CHARSET 0x08000000
#define CFM_OFFSET 0x10000000
#define CFM_FACE 0x20000000
#define CFM_COLOR 0x40000000
#define CFM_SIZE 0x80000000
// Works out to 0x4000003F: the six low effect bits and the colour. CFE_PROTECTED has the same
// value as CFM_PROTECTED, 0x10. Mask and effect bits share values throughout, so dwMask says which
// properties to change and the same bit in dwEffects says whether to turn them on.
#define CFM_EFFECTS (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFE_PROTECTED | CFM_LINK)
// Works out to 0xF800003F. Weight and background colour are not included, as they exist only in
// CHARFORMAT2, so they need their own bits in dwMask.
#define CFM_ALL (CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET)
#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_STRIKEOUT 0x00000008
#define CFE_PROTECTED 0x00000010
#define CFE_LINK 0x00000020
#define CFE_AUTOBACKCOLOR CFM_BACKCOLOR
// With this bit in dwEffects the system colour is used and crTextColor is ignored. To set an
// explicit colour, put CFM_COLOR in dwMask and leave the bit clear in dwEffects.
#define CFE_AUTOCOLOR CFM_COLOR
#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SCROLL 0x00000004
// The ENM_ bits are the events an owner asks for with EM_SETEVENTMASK; the EN_ codes below are
// what it then receives. Without the matching bit the notification is not sent, so a handler alone
// is not enough.
#define ENM_KEYEVENTS 0x00010000
#define ENM_MOUSEEVENTS 0x00020000
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000
#define ENM_PROTECTED 0x00200000
#define ENM_LINK 0x04000000
#define EN_MSGFILTER 0x0700
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define EN_PROTECTED 0x0704
#define EN_LINK 0x070B
#define ECO_AUTOVSCROLL 0x00000040
#define ECO_AUTOHSCROLL 0x00000080
#define ECO_NOHIDESEL 0x00000100
#define ECO_READONLY 0x00000800
#define ECO_WANTRETURN 0x00001000
#define ECO_SELECTIONBAR 0x01000000
// Operations are numbers, not flags: ECOOP_AND is 3, not ECOOP_SET with ECOOP_OR. ECOOP_SET
// replaces all options, so use ECOOP_OR to add a single one.
#define ECOOP_SET 0x0001
#define ECOOP_OR 0x0002
#define ECOOP_AND 0x0003
#define ECOOP_XOR 0x0004
#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define FR_DOWN 0x00000001
#define FR_WHOLEWORD 0x00000002
#define FR_MATCHCASE 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3
#define TM_PLAINTEXT 1
#define TM_RICHTEXT 2

// A half-open range of character positions: 3 to 8 covers the five characters 3 to 7, and equal
// ends mean a bare insertion point. In Win32, 0 to -1 means the whole text.
struct CHARRANGE {
  LONG cpMin = 0;
  LONG cpMax = 0;
};
// The caller provides the buffer and the record has no member for its size, so it must hold cpMax
// - cpMin characters and a terminator: 6 for the range 3 to 8. A cpMax of -1 has to be resolved to
// a real length before sizing it.
template <typename Ch>
struct TEXTRANGE_T {
  CHARRANGE chrg;
  Ch* lpstrText = nullptr;
};
typedef TEXTRANGE_T<char> TEXTRANGEA;
typedef TEXTRANGE_T<char16_t> TEXTRANGEW;
typedef TEXTRANGEA TEXTRANGE;
// chrg is the range to search and chrgText receives the range found, so the next search can start
// from chrgText.cpMax.
template <typename Ch>
struct FINDTEXTEX_T {
  CHARRANGE chrg;
  const Ch* lpstrText = nullptr;
  CHARRANGE chrgText;
};
typedef FINDTEXTEX_T<char> FINDTEXTEXA;
typedef FINDTEXTEX_T<char16_t> FINDTEXTEXW;
typedef FINDTEXTEXA FINDTEXTEX;
struct SETTEXTEX {
  DWORD flags = 0;
  UINT codepage = 0;
};
struct GETTEXTEX {
  // Size of the output buffer in bytes, not characters, so a buffer of 100 UTF-16 units needs 200
  // here.
  DWORD cb = 0;
  DWORD flags = 0;
  UINT codepage = 0;
  LPCSTR lpDefaultChar = nullptr;
  LPBOOL lpUsedDefChar = nullptr;
};
struct GETTEXTLENGTHEX {
  DWORD flags = 0;
  UINT codepage = 0;
};
// Character formatting, where only the properties named in dwMask are applied. yHeight and yOffset
// are in twips, a twentieth of a point, so 12 point text is 240.
template <typename Ch>
struct CHARFORMAT_T {
  UINT cbSize = sizeof(CHARFORMAT_T);
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;
  LONG yOffset = 0;
  COLORREF crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  Ch szFaceName[LF_FACESIZE] = {};
};
template <typename Ch>
struct CHARFORMAT2_T : CHARFORMAT_T<Ch> {
  // The base initializer has already stored the smaller CHARFORMAT size, so the body overwrites it
  // with the full one. The receiver uses cbSize to tell the two records apart, and would ignore
  // the members below if the old value stayed. The this-> is required because cbSize belongs to a
  // base that depends on Ch.
  CHARFORMAT2_T() { this->cbSize = sizeof(CHARFORMAT2_T); }
  WORD wWeight = 0;
  SHORT sSpacing = 0;
  COLORREF crBackColor = 0;
  DWORD lcid = 0;
  DWORD dwCookie = 0;
  SHORT sStyle = 0;
  WORD wKerning = 0;
  BYTE bUnderlineType = 0;
  BYTE bAnimation = 0;
  BYTE bRevAuthor = 0;
  BYTE bUnderlineColor = 0;
};
typedef CHARFORMAT_T<char> CHARFORMATA;
typedef CHARFORMAT_T<char16_t> CHARFORMATW;
typedef CHARFORMATA CHARFORMAT;
typedef CHARFORMAT2_T<char> CHARFORMAT2A;
typedef CHARFORMAT2_T<char16_t> CHARFORMAT2W;
typedef CHARFORMAT2A CHARFORMAT2;
// Paragraph formatting, where dwMask again decides what is applied: wAlignment starts as PFA_LEFT
// but has no effect without PFM_ALIGNMENT. cTabCount says how many entries of rgxTabs are in use
// and must not exceed 32.
struct PARAFORMAT {
  UINT cbSize = sizeof(PARAFORMAT);
  DWORD dwMask = 0;
  WORD wNumbering = 0;
  WORD wEffects = 0;
  LONG dxStartIndent = 0;
  LONG dxRightIndent = 0;
  LONG dxOffset = 0;
  WORD wAlignment = PFA_LEFT;
  SHORT cTabCount = 0;
  LONG rgxTabs[32] = {};
};
// The same type under a second name, so cbSize is equal for both and there are no extra members to
// set.
typedef PARAFORMAT PARAFORMAT2;
// Passes on the mouse message that hit a link in msg, wParam and lParam, with the link's
// characters in chrg. The record has no address text, so the handler fetches it with
// EM_GETTEXTRANGE over that range.
struct ENLINK {
  NMHDR nmhdr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  CHARRANGE chrg;
};
struct MSGFILTER {
  NMHDR nmhdr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
struct SELCHANGE {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp = 0;
};

// ---------------------------------------------------------------------------
// Convenience macros of the common-control header.
#define ListView_GetItemCount(h) (int)SendMessageW((h), LVM_GETITEMCOUNT, 0, 0)
// WPARAM is the mask of styles to change, and 0 means all of them, so s replaces the whole set. To
// add one style, read the current value with LVM_GETEXTENDEDLISTVIEWSTYLE first and OR it in.
#define ListView_SetExtendedListViewStyle(h, s) (DWORD) SendMessageW((h), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)(s))
// The search begins after item i, so start with -1 and feed each result back in until -1 returns.
// Passing LVNI_SELECTED this way visits every selected row, row 0 included.
#define ListView_GetNextItem(h, i, f) (int)SendMessageW((h), LVM_GETNEXTITEM, (WPARAM)(i), MAKELPARAM((f), 0))
// The message carries the index in WPARAM and the record in LPARAM, so the state bits and their
// mask travel in a temporary LVITEMW. Its address stays valid because SendMessageW returns only
// once the message is handled. The do/while makes the macro one statement, so it works under an if
// without braces but cannot be used as a value.
#define ListView_SetItemState(h, i, data, mask)                      \
  do {                                                               \
    LVITEMW lvi_;                                                    \
    lvi_.stateMask = (mask);                                         \
    lvi_.state = (data);                                             \
    SendMessageW((h), LVM_SETITEMSTATE, (WPARAM)(i), (LPARAM)&lvi_); \
  } while (0)
#define ListView_GetItemState(h, i, mask) (UINT) SendMessageW((h), LVM_GETITEMSTATE, (WPARAM)(i), (LPARAM)(mask))
// A check box is a state image: number 1 is unchecked and 2 is checked, so f true stores 0x2000
// and false stores 0x1000. Only those four bits change, and selection and focus are kept.
#define ListView_SetCheckState(h, i, f) \
  ListView_SetItemState(h, i, INDEXTOSTATEIMAGEMASK((f) ? 2 : 1), LVIS_STATEIMAGEMASK)
// The reverse of the macro above: 0x2000 >> 12 is 2, less 1 gives 1 for checked, and 0x1000 gives
// 0. An item with no state image gives 0 - 1, which wraps to the largest UINT and is not zero, so
// compare with 1 where a list may lack check boxes.
#define ListView_GetCheckState(h, i) \
  ((((UINT)(SendMessageW((h), LVM_GETITEMSTATE, (WPARAM)(i), LVIS_STATEIMAGEMASK))) >> 12) - 1)
#define ListView_EnsureVisible(h, i, partial) \
  (BOOL) SendMessageW((h), LVM_ENSUREVISIBLE, (WPARAM)(i), (LPARAM)(partial))
#define ListView_SetSelectionMark(h, i) (int)SendMessageW((h), LVM_SETSELECTIONMARK, 0, (LPARAM)(i))
#define ListView_GetSelectionMark(h) (int)SendMessageW((h), LVM_GETSELECTIONMARK, 0, 0)
#define ListView_DeleteAllItems(h) (BOOL) SendMessageW((h), LVM_DELETEALLITEMS, 0, 0)
// The relation goes in WPARAM and the item in LPARAM, the opposite of the macro's argument order.
// The result is null when there is no such item, which ends a walk that takes TreeView_GetChild
// once and then TreeView_GetNextSibling repeatedly.
#define TreeView_GetNextItem(h, item, code) \
  (HTREEITEM) SendMessageW((h), TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(item))
#define TreeView_GetChild(h, item) TreeView_GetNextItem(h, item, TVGN_CHILD)
#define TreeView_GetNextSibling(h, item) TreeView_GetNextItem(h, item, TVGN_NEXT)
#define TreeView_GetParent(h, item) TreeView_GetNextItem(h, item, TVGN_PARENT)
#define TreeView_GetRoot(h) TreeView_GetNextItem(h, nullptr, TVGN_ROOT)
#define TreeView_GetSelection(h) TreeView_GetNextItem(h, nullptr, TVGN_CARET)
// TVGN_CARET makes this a change of selection; the same message with TVGN_DROPHILITE would only
// mark a drop target. A null item clears the selection.
#define TreeView_SelectItem(h, item) (BOOL) SendMessageW((h), TVM_SELECTITEM, TVGN_CARET, (LPARAM)(HTREEITEM)(item))
#define TreeView_Expand(h, item, code) (BOOL) SendMessageW((h), TVM_EXPAND, (WPARAM)(code), (LPARAM)(HTREEITEM)(item))
