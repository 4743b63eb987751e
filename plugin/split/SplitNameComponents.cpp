// The name components of the split settings dialog: the list of parts the
// split appends to every output name, and the commands that add, edit,
// remove and order them.
#include "DialogIds.h"
#include "document/AcrobatDoc.h"
#include "split/DlgNaming.h"
#include "split/DlgSplitSettings.h"
#include "split/DlgTextSearch.h"
#include "split/NamePartEditors.h"

namespace {

constexpr int kList = IDC_SS_NAME_COMPONENTS, kAdd = IDC_SS_NAME_ADD, kDelete = IDC_SS_NAME_DELETE,
              kClear = IDC_SS_NAME_CLEAR, kUp = IDC_SS_NAME_UP, kDown = IDC_SS_NAME_DOWN;

}  // namespace

// Lets the user set up one part according to its kind. True means the part may be stored; false
// means the dialog was cancelled or the kind does not belong here. Callers pass a copy, so
// whatever happens before a false never reaches the list.
bool CDlgSplitSettings::EditNameComponent(CFileNamePart& part) {
  switch (part.FileConstructionMode) {
    case NamePartNumber: return EditNumberPart(part, this);
    case NamePartLetter:
    case NamePartPageRange:
    case NamePartPageLabel:
    // These kinds have nothing to set, so they are accepted without a dialog.
    case NamePartOriginalFilename: return true;
    case NamePartTextFromArea:
      // The area editor gets a document only when one with pages is open; otherwise it gets a null
      // pointer.
      return EditAreaPart(part, this, Document && DocumentPageCount > 0 ? Document->GetPDDoc() : nullptr,
                          "This dialog provides a way to define location of the text that will be used as part of "
                          "the output file name. Folinar automatically extracts text located in the specified area "
                          "and appends it to the output file name.");
    case NamePartTextBySearch: {
      CDlgTextSearch search(this);
      search.m_query = part.SearchQuery;
      // Parts count pages from 0 and the dialog from 1: a stored 0 goes in as 1 and comes back as
      // 0. Both shifts must stay paired.
      search.m_pageNumber = part.PageNumber + 1;
      search.m_instruction = "Enter a search expression to use for finding text to add to the output filename.";
      search.m_forceRegex = true;
      search.m_showPageNumber = false;
      if (search.DoModal() != IDOK) return false;
      part.SearchQuery = search.m_query;
      part.PageNumber = search.m_pageNumber - 1;
      return true;
    }
    case NamePartCustomText: return EditCustomTextPart(part, this);
    case NamePartLookup: return EditLookupPart(part, this);
    default:
      // Rule parts belong to the renaming rules, never to this list.
      return false;
  }
}

// Brings the dialog in line with the name parts after a change. The list is refilled before the
// selection is set, and the controls are updated last because their state depends on the selected
// line. An index out of range, such as -1, selects nothing here.
void CDlgSplitSettings::SelectNameComponent(int index) {
  FillNameComponentList();
  if (index >= 0 && index < m_naming.NameParts.GetSize()) m_nameComponents.SetCurSel(index);
  UpdateControls();
}

// The new part joins the list only after both dialogs were accepted.
void CDlgSplitSettings::OnAddNameComponent() {
  CFileNamePart part;
  CDlgSelectWhatToAddToFilename kinds(this);
  kinds.m_kind = part.FileConstructionMode;
  if (kinds.DoModal() != IDOK) return;
  part.FileConstructionMode = kinds.m_kind;
  if (!EditNameComponent(part)) return;
  m_naming.NameParts.Add(part);
  SelectNameComponent(int(m_naming.NameParts.GetSize()) - 1);
}

void CDlgSplitSettings::OnNameComponentDoubleClick() {
  int line = m_nameComponents.GetCurSel();
  if (line < 0 || line >= m_naming.NameParts.GetSize()) return;
  CFileNamePart part(m_naming.NameParts[line]);
  if (!EditNameComponent(part)) return;
  m_naming.NameParts[line] = part;
  SelectNameComponent(line);
}

void CDlgSplitSettings::OnDeleteNameComponent() {
  int line = m_nameComponents.GetCurSel();
  if (line < 0 || line >= m_naming.NameParts.GetSize()) {
    AfxMessageBox("Please select a filename item you want to delete.");
    return;
  }
  m_naming.NameParts.RemoveAt(line);
  SelectNameComponent(line > 0 ? line - 1 : 0);
}

void CDlgSplitSettings::OnClearNameComponents() {
  m_naming.NameParts.RemoveAll();
  SelectNameComponent(-1);
}

// Swaps the selected part with its neighbour and keeps it selected, so repeated clicks carry it
// further. The test of line itself is needed: without a selection, -1 plus a step of 1 gives 0,
// which would pass as a valid neighbour.
void CDlgSplitSettings::MoveNameComponent(int step) {
  int line = m_nameComponents.GetCurSel();
  int other = line + step;
  if (line < 0 || other < 0 || other >= m_naming.NameParts.GetSize() || line >= m_naming.NameParts.GetSize()) return;
  CFileNamePart moved(m_naming.NameParts[line]);
  m_naming.NameParts[line] = m_naming.NameParts[other];
  m_naming.NameParts[other] = moved;
  SelectNameComponent(other);
}

void CDlgSplitSettings::OnNameComponentUp() { MoveNameComponent(-1); }
void CDlgSplitSettings::OnNameComponentDown() { MoveNameComponent(1); }

void CDlgSplitSettings::UpdateNameComponentControls() {
  int count = int(m_naming.NameParts.GetSize());
  // Before the list window exists there is no selection to ask for, so it counts as none.
  int line = m_nameComponents.GetSafeHwnd() ? m_nameComponents.GetCurSel() : -1;
  EnableControl(kClear, count > 0);
  EnableControl(kDelete, line >= 0);
  EnableControl(kUp, count >= 2 && line > 0);
  EnableControl(kDown, count >= 2 && line >= 0 && line < count - 1);
  EnableControl(kAdd, true);
  EnableControl(kList, true);
}
