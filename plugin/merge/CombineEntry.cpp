/*
 * Decides which pages of an input pass its odd, even or every-Nth filter, and keeps an entry in a
 * cabinet. Saving and loading run over one field table, so a field added there is both written and
 * read, while the barcode travels beside it through calls of its own. In both page methods an odd
 * or even choice takes precedence over the Nth-page filter, and the two must agree on which pages
 * are dropped.
 */
#include "merge/CombineEntry.h"

#include "common/CabinetAccess.h"
#include "common/SettingsFields.h"

namespace {

// Missing keys load as a stored entry would have them, which is not always
// what a new entry has.
const auto kCombineEntryFields = std::tuple{
    IntField("BookmarksCopyToLevel", &CCombineEntry::BookmarksCopyToLevel, 0),
    IntField("Indent", &CCombineEntry::Indent, 0),
    IntField("StartPage", &CCombineEntry::StartPage, 0),
    IntField("LastPage", &CCombineEntry::LastPage, -1),
    IntField("NthPageFilter", &CCombineEntry::NthPageFilter, 1),
    IntField("NumPagesPerInsert", &CCombineEntry::NumPagesPerInsert, 1),
    IntField("CurrentPage", &CCombineEntry::CurrentPage, 0),
    IntField("TotalPages", &CCombineEntry::TotalPages, 0),
    IntField("StopPage", &CCombineEntry::StopPage, 0),
    IntField("SortOrder", &CCombineEntry::SortOrder, 0),
    BoolField("SortFilesInFolder", &CCombineEntry::SortFilesInFolder, true),
    BoolField("IncludeSubfolders", &CCombineEntry::IncludeSubfolders, false),
    BoolField("ReversePageOrder", &CCombineEntry::ReversePageOrder, false),
    IntField("PageSubset", &CCombineEntry::PageSubset, 0),
    BoolField("TransferBookmarks", &CCombineEntry::TransferBookmarks, false),
    BoolField("HierarchicalFolderBookmarks", &CCombineEntry::HierarchicalFolderBookmarks, true),
    BoolField("PointFolderBookmarkToFirstFile", &CCombineEntry::PointFolderBookmarkToFirstFile, true),
    BoolField("UseLastBookmarkParent", &CCombineEntry::UseLastBookmarkParent, false),
    BoolField("UsePDFOnly", &CCombineEntry::UsePDFOnly, false),
    BoolField("UseFileExtensionInBookmarkName", &CCombineEntry::UseFileExtensionInBookmarkName, true),
    BoolField("InsertCoverPage", &CCombineEntry::InsertCoverPage, false),
    BoolField("AddBarcode", &CCombineEntry::AddBarcode, false),
    TextField("InputDocument", &CCombineEntry::InputDocument),
    TextField("BookmarkTitle", &CCombineEntry::BookmarkTitle),
    TextField("CoverPageText", &CCombineEntry::CoverPageText),
    TextField("StartPageExpression", &CCombineEntry::StartPageExpression),
    TextField("LastPageExpression", &CCombineEntry::LastPageExpression),
};

}  // namespace

// Odd and even go by the page number in the document, but every Nth counts from StartPage: with
// StartPage 2 and N 3, pages 2, 5 and 8 stay.
bool CCombineEntry::DropsPage(int page) const {
  const int number = page + 1;  // page numbers as the reader counts them
  if (PageSubset == 1) return number % 2 == 0;
  if (PageSubset == 2) return number % 2 != 0;
  if (NthPageFilter > 1) return (page - StartPage) % NthPageFilter != 0;
  return false;
}

int CCombineEntry::KeptPageAtOrAfter(int page, int last) const {
  if (page < StartPage || page > last) return -1;
  long long kept = page;
  if (PageSubset == 1 || PageSubset == 2) {
    // Neighbouring pages differ in parity, so one step always reaches a kept page.
    if (DropsPage(page)) ++kept;
  } else if (NthPageFilter > 1) {
    // Up to the next multiple of N from the range's start, in 64 bits.
    const long long offset = page - StartPage;
    // With StartPage 2, N 3 and page 6 the offset 4 rounds up to 6, giving page 8.
    kept = StartPage + (offset + NthPageFilter - 1) / NthPageFilter * NthPageFilter;
  }
  // The step or the rounding may have passed the end of the range.
  return kept <= last ? static_cast<int>(kept) : -1;
}

bool CCombineEntry::SaveToCab(ASCab cab) const {
  // Keys left from an earlier use of the cabinet must not survive beside the new ones.
  ASCabMakeEmpty(cab);
  SaveFields(kCombineEntryFields, *this, cab);
  Barcode.SaveToCab("Barcode", cab);
  return true;
}

bool CCombineEntry::LoadFromCab(ASConstCab cab) {
  LoadFields(kCombineEntryFields, *this, cab);
  // Starts from a fresh barcode so that nothing of the one held before the load remains.
  Barcode = CBarcode();
  Barcode.LoadFromCab("Barcode", cab);
  return true;
}
