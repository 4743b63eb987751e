/*
 * Lets the user choose between all bookmarks and a list of titles, which is kept as plain text in
 * a rich edit, one title to a line. Titles typed, picked from the front document or loaded from a
 * file all end up in that text, the last two kinds through AppendText. There is no second copy
 * while the dialog is open: saving and OK read the control again through ListText. Only OK writes
 * the text back to m_titles and the choice to m_onlyListed, so cancelling leaves the caller's
 * values alone.
 */
#include "pageops/DlgExtractBookmarkedPages.h"

#include "DialogIds.h"
#include "common/StringParser.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "split/DlgSelectBookmark.h"
#include "win/WinUser.h"

namespace {

constexpr int kAllBookmarks = IDC_EBP_ALL;
constexpr int kListedBookmarks = IDC_EBP_LISTED;
constexpr int kList = IDC_EBP_TITLES;
constexpr int kAdd = IDC_EBP_ADD;
constexpr int kAddAll = IDC_EBP_ADD_ALL;
constexpr int kClear = IDC_EBP_CLEAR;
constexpr int kLoad = IDC_EBP_LOAD;
constexpr int kSave = IDC_EBP_SAVE;
constexpr char kFilter[] = "Text File (*.txt)|*.txt|All Files (*.*)|*.*||";
constexpr int kLineHeight = 16;  // the rich edit's line height in pixels

}  // namespace

BEGIN_MESSAGE_MAP(CDlgExtractBookmarkedPages, CDialog)
ON_BN_CLICKED(kAllBookmarks, &CDlgExtractBookmarkedPages::UpdateControls)
ON_BN_CLICKED(kListedBookmarks, &CDlgExtractBookmarkedPages::UpdateControls)
ON_BN_CLICKED(kAdd, &CDlgExtractBookmarkedPages::OnAdd)
ON_BN_CLICKED(kAddAll, &CDlgExtractBookmarkedPages::OnAddAll)
ON_BN_CLICKED(kClear, &CDlgExtractBookmarkedPages::OnClear)
ON_BN_CLICKED(kLoad, &CDlgExtractBookmarkedPages::OnLoadFromFile)
ON_BN_CLICKED(kSave, &CDlgExtractBookmarkedPages::OnSaveToFile)
END_MESSAGE_MAP()

CDlgExtractBookmarkedPages::CDlgExtractBookmarkedPages(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

BOOL CDlgExtractBookmarkedPages::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckRadioButton(kAllBookmarks, kListedBookmarks, m_onlyListed ? kListedBookmarks : kAllBookmarks);
  HWND list = ::GetDlgItem(m_hWnd, kList);
  ::SendMessageW(list, EM_EXLIMITTEXT, 0, 1000000);
  CStringW text;
  for (INT_PTR i = 0; i < m_titles.GetSize(); ++i) text += m_titles[i] + u"\r\n";
  SetRichEditText(list, text.GetString());
  UpdateControls();
  if (m_helpLink.SubclassDlgItem(IDC_EBP_LINK, this))
    SetUpHelpLink(m_helpLink, "ExtractBookmarkedPages.htm",
                  "Click to open a help topic that provides more information...");
  return TRUE;
}

CStringW CDlgExtractBookmarkedPages::ListText() {
  CStringW text;
  GetRichEditText(::GetDlgItem(m_hWnd, kList), text);
  return text;
}

void CDlgExtractBookmarkedPages::UpdateControls() {
  // Tested as "not all bookmarks", the same way as in OnOK, so the enabled controls agree with
  // what OK will store.
  const bool listed = IsDlgButtonChecked(kAllBookmarks) != BST_CHECKED;
  for (int id : {kList, kClear, kSave, kLoad}) EnableDlgItem(m_hWnd, id, listed);
  // Adding needs an open document to take bookmarks from, while typing, loading and saving the
  // list do not.
  const bool document = GetActivePDDoc() != nullptr;
  for (int id : {kAdd, kAddAll}) EnableDlgItem(m_hWnd, id, listed && document);
}

void CDlgExtractBookmarkedPages::AppendText(const CStringW& text) {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const LONG end = ::GetWindowTextLengthW(list);
  // Start and end are the same position, so the text is inserted there and nothing is replaced.
  ReplaceRichEditRange(list, text.GetString(), end, end);
  if (::GetFocus() == list) return;
  RECT client{};
  ::GetClientRect(list, &client);
  // At least one line is counted as visible, even if the control is lower than a line.
  const int visible = std::max(1, static_cast<int>(client.bottom - client.top) / kLineHeight);
  const int lines = static_cast<int>(::SendMessageW(list, EM_GETLINECOUNT, 0, 0));
  const int first = static_cast<int>(::SendMessageW(list, EM_GETFIRSTVISIBLELINE, 0, 0));
  ::SendMessageW(list, EM_LINESCROLL, 0, std::max(0, lines - visible) - first);
}

void CDlgExtractBookmarkedPages::OnAdd() {
  CAcrobatDoc front(true);
  if (!front.GetPDDoc()) return;
  CDlgSelectBookmark chooser(this);
  // The chooser holds a pointer to this local object, which must therefore outlive DoModal.
  chooser.m_document = &front;
  if (chooser.DoModal() != IDOK) return;
  CStringW title = GetBookmarkTitle(chooser.m_bookmark);
  title.Trim();
  CStringW current = ListText();
  // The line break goes before the title and not after it, so the first title of an empty list
  // starts on the first line.
  AppendText(current.IsEmpty() ? title : CStringW(u"\r\n") + title);
}

void CDlgExtractBookmarkedPages::OnAddAll() {
  CAcrobatDoc front(true);
  PDBookmark root{};
  if (!front.GetPDDoc() || !front.GetBookmarkRoot(root)) return;
  CBookmarkList bookmarks;
  CollectBookmarkDescendants(root, bookmarks);
  CStringW collected;
  for (INT_PTR i = 0; i < bookmarks.GetSize(); ++i) {
    if (!PDBookmarkIsValid(bookmarks[i])) continue;
    CStringW title = GetBookmarkTitle(bookmarks[i]);
    title.Trim();
    // Each title brings its own leading line break, which separates it both from the one before
    // and from text already in the list.
    collected += CStringW(u"\r\n") + title;
  }
  CStringW current = ListText();
  current.Trim();
  // With a blank list there is nothing to separate from, so the leading break is removed. If no
  // title was collected, the control is left untouched.
  if (current.IsEmpty()) collected.TrimLeft();
  if (!collected.IsEmpty()) AppendText(collected);
}

void CDlgExtractBookmarkedPages::OnClear() {
  if (!AVAlertConfirm("Do you want to clear bookmark titles list?")) return;
  SetRichEditText(::GetDlgItem(m_hWnd, kList), u"");
}

void CDlgExtractBookmarkedPages::OnLoadFromFile() {
  CStringArrayW paths;
  if (!OpenFilesDialog(paths, ".txt", kFilter, m_hWnd) || paths.IsEmpty()) return;
  CStringW text;
  try {
    CTextFileRead file;
    if (!file.Open(paths[0].GetString())) return;
    if (!file.ReadAllText(text)) return;
  } catch (const CTextFileException&) {
    return;
  }
  // Loaded text is added to the list instead of replacing it. The returns above leave the list
  // unchanged when the file cannot be opened or read.
  AppendText(text);
}

void CDlgExtractBookmarkedPages::OnSaveToFile() {
  CStringW text = ListText();
  if (text.IsEmpty()) {
    AVAlertNote("Please enter at least one bookmark title.");
    return;
  }
  CFileDialog chooser(FALSE, "txt", u"Bookmark List", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  if (chooser.DoModal() != IDOK) return;
  bool written = false;
  try {
    CTextFileWrite file;
    if (file.Open(chooser.GetPathName().GetString(), CTextFileBase::UTF_8)) {
      // The editor ends its lines with a carriage return alone; the file
      // has CR LF.
      text.Replace(u"\r\n", u"\r");
      // All line ends are a lone CR by now, so none is doubled: "A", CR LF, "B" was first cut to
      // one CR. Without that step its LF would remain and follow the new pair.
      text.Replace(u"\r", u"\r\n");
      file.Write(text.GetString());
      // Success is known only once Close has succeeded; a failed Open or an exception leaves the
      // flag false and leads to the message below.
      written = file.Close() != 0;
    }
  } catch (const CTextFileException&) {
    written = false;
  }
  if (!written) AVAlertNote("Cannot create an output text file.");
}

void CDlgExtractBookmarkedPages::OnOK() {
  m_titles.RemoveAll();
  // The titles are stored even when all bookmarks are chosen, so the typed list is not lost for
  // the next time the dialog is filled from them.
  SplitString(ListText(), u"\r\n", m_titles);
  m_onlyListed = IsDlgButtonChecked(kAllBookmarks) != BST_CHECKED;
  CDialog::OnOK();
}
