/*
 * Keeps a choice of pages as plain fields, stores it in a cabinet, turns it into page indexes for
 * one document and then tells whether an index belongs to it. Saving and loading both run over a
 * single field table, so they share keys. Resolve overwrites FirstPage and LastPage and sets the
 * validity flag that ContainsPage checks first, so a choice given by anchors has to be resolved
 * before pages are tested. The free functions work without a selection object: parity test, combo
 * box filling and the check of typed numbers, which count from 1 while indexes count from 0.
 */
#include "document/PageSelection.h"

#include <utility>

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/SettingsFields.h"
#include "document/AcrobatDoc.h"
#include "mfc/Controls.h"
#include "mfc/Wnd.h"

namespace {

// The last value of each number entry equals the member's initial value in the class, so change
// both together. The validity flag is not in the table: loading leaves it as it was.
const auto kPageSelectionFields = std::tuple{
    IntField("FirstPage", &CPageSelection::FirstPage, 0),
    IntField("LastPage", &CPageSelection::LastPage, -1),
    IntField("PageSelection", &CPageSelection::PageSelection, 0),
    IntField("PageSubset", &CPageSelection::PageSubset, 0),
    TextField("FirstPageExpression", &CPageSelection::FirstPageExpression, u""),
    TextField("LastPageExpression", &CPageSelection::LastPageExpression, u""),
};

}  // namespace

bool CPageSelection::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  SaveFields(kPageSelectionFields, *this, cab);
  return true;
}

bool CPageSelection::LoadFromCab(ASConstCab cab) {
  if (!cab) return false;
  LoadFields(kPageSelectionFields, *this, cab);
  return true;
}

bool CabPutPageSelection(const CPageSelection& selection, const char* key, ASCab cab) {
  if (!cab || !key) return false;
  // The sub-cabinet is filled before it is attached, so a failed save leaves the parent untouched.
  // After that release() gives up ownership, or the owner would destroy a cabinet the parent now
  // holds.
  HostCab sub(ASCabNew());
  if (!selection.SaveToCab(sub.get())) return false;
  ASCabPutCab(cab, key, sub.release());
  return true;
}

bool CabGetPageSelection(CPageSelection& selection, const char* key, ASConstCab cab) {
  if (!cab || !key) return false;
  ASConstCab sub = ASCabGetCab(cab, key);
  if (!sub) return false;
  return selection.LoadFromCab(sub);
}

namespace {

// A blank or all-space expression means the plain number counts, and it is passed on without a
// check against the document's page count.
bool ResolveBound(const CStringW& expression, int number, int& page, PDDoc doc) {
  page = -1;
  CStringW anchor = expression;
  anchor.Trim();
  if (anchor.IsEmpty()) {
    page = number;
    return true;
  }
  CAcrobatDoc wrapper(doc, true);
  return wrapper.ResolvePageAnchor(anchor, page);
}

}  // namespace

bool CPageSelection::ResolveFirstPage(int& page, PDDoc doc) const {
  return ResolveBound(FirstPageExpression, FirstPage, page, doc);
}

bool CPageSelection::ResolveLastPage(int& page, PDDoc doc) const {
  return ResolveBound(LastPageExpression, LastPage, page, doc);
}

bool CPageSelection::Resolve(PDDoc doc) {
  int page = -1;
  bool firstResolved = ResolveFirstPage(page, doc);
  FirstPage = firstResolved ? page : -1;
  bool result = firstResolved;
  if (ResolveLastPage(page, doc)) {
    LastPage = page;
    m_valid = firstResolved;
    // A negative last page marks an open end and must not be swapped: 4 to -1 stays as it is,
    // while 7 to 3 becomes 3 to 7.
    if (LastPage >= 0 && LastPage < FirstPage) std::swap(FirstPage, LastPage);
  } else {
    LastPage = -1;
    m_valid = false;
    result = false;
  }
  if (FirstPage < 0) {
    // An unresolved first page leaves the last as the start of an open end.
    FirstPage = LastPage;
    LastPage = -LastPage;
  }
  return result;
}

// The index counts from 0, so odd page numbers are the even indexes: subset 1 keeps index 0, which
// is page 1. The subset applies even when every page is selected; the range counts only for
// PageSelection 1 or 2.
bool CPageSelection::ContainsPage(int index) const {
  if (!m_valid) return false;
  if (PageSubset == 1 && index % 2 != 0) return false;
  if (PageSubset == 2 && index % 2 == 0) return false;
  if (PageSelection != 1 && PageSelection != 2) return true;
  if (index < FirstPage) return false;
  if (LastPage < 0) return true;
  return index <= LastPage;
}

// Same parity rule as in ContainsPage, so the two have to change together. Any other subset value
// accepts every index.
bool IsPageInSubset(int index, int subset) {
  if (subset == 1) return index % 2 == 0;
  if (subset == 2) return index % 2 != 0;
  return true;
}

void FillPageSubsetCombo(CComboBox& combo) {
  const char* const names[] = {"All Pages", "Odd Pages Only", "Even Pages Only"};
  for (int i = 0; i < 3; ++i) {
    int item = combo.AddString(names[i]);
    // The subset value travels with the item, so it can be read back whatever position the combo
    // box gives the item. The order of the names must follow the PageSubset values.
    if (item >= 0) combo.SetItemData(item, static_cast<DWORD_PTR>(i));
  }
}

bool ValidatePageRangeInput(int firstPage, int lastPage, bool checkDocument) {
  if (firstPage < 1) {
    AfxMessageBox("Starting page number is less than 1. Please enter a valid page number.", MB_OK);
    return false;
  }
  if (lastPage < 1) {
    AfxMessageBox("Ending page number is less than 1. Please enter a valid page number.", MB_OK);
    return false;
  }
  if (lastPage < firstPage) {
    AfxMessageBox("Starting page number is greater than ending page number.\nPlease enter a valid page number.", MB_OK);
    return false;
  }
  if (!checkDocument) return true;
  AVDoc active = AVAppGetActiveDoc();
  PDDoc doc = active ? AVDocGetPDDoc(active) : nullptr;
  // With no document open there is no page count to compare with, so the numbers pass. Otherwise a
  // last page of 10 passes in a document of 10 pages and 11 is refused.
  if (!doc) return true;
  int count = PDDocGetNumPages(doc);
  if (count < lastPage) {
    CStringA text;
    text.Format(
        "Ending page number (%d) is greater than number of pages in the document (%d).\n"
        "Please enter a valid page number.",
        lastPage, count);
    AfxMessageBox(text, MB_OK);
    return false;
  }
  return true;
}
