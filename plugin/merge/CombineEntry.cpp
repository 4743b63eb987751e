#include "merge/CombineEntry.h"

#include "common/CabinetAccess.h"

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
    if (DropsPage(page)) ++kept;
  } else if (NthPageFilter > 1) {
    // Up to the next multiple of N from the range's start, in 64 bits.
    const long long offset = page - StartPage;
    kept = StartPage + (offset + NthPageFilter - 1) / NthPageFilter * NthPageFilter;
  }
  return kept <= last ? static_cast<int>(kept) : -1;
}

bool CCombineEntry::SaveToCab(ASCab cab) const {
  ASCabMakeEmpty(cab);
  ASCabPutInt(cab, "BookmarksCopyToLevel", BookmarksCopyToLevel);
  ASCabPutInt(cab, "Indent", Indent);
  ASCabPutInt(cab, "StartPage", StartPage);
  ASCabPutInt(cab, "LastPage", LastPage);
  ASCabPutInt(cab, "NthPageFilter", NthPageFilter);
  ASCabPutInt(cab, "NumPagesPerInsert", NumPagesPerInsert);
  ASCabPutInt(cab, "CurrentPage", CurrentPage);
  ASCabPutInt(cab, "TotalPages", TotalPages);
  ASCabPutInt(cab, "StopPage", StopPage);
  ASCabPutInt(cab, "SortOrder", SortOrder);
  ASCabPutBool(cab, "SortFilesInFolder", SortFilesInFolder);
  ASCabPutBool(cab, "IncludeSubfolders", IncludeSubfolders);
  ASCabPutBool(cab, "ReversePageOrder", ReversePageOrder);
  ASCabPutInt(cab, "PageSubset", PageSubset);
  ASCabPutBool(cab, "TransferBookmarks", TransferBookmarks);
  ASCabPutBool(cab, "HierarchicalFolderBookmarks", HierarchicalFolderBookmarks);
  ASCabPutBool(cab, "PointFolderBookmarkToFirstFile", PointFolderBookmarkToFirstFile);
  ASCabPutBool(cab, "UseLastBookmarkParent", UseLastBookmarkParent);
  ASCabPutBool(cab, "UsePDFOnly", UsePDFOnly);
  ASCabPutBool(cab, "UseFileExtensionInBookmarkName", UseFileExtensionInBookmarkName);
  ASCabPutBool(cab, "InsertCoverPage", InsertCoverPage);
  ASCabPutBool(cab, "AddBarcode", AddBarcode);
  Barcode.SaveToCab("Barcode", cab);
  CabPutText("InputDocument", cab, InputDocument);
  CabPutText("BookmarkTitle", cab, BookmarkTitle);
  CabPutTextA("CoverPageText", cab, CoverPageText);
  CabPutText("StartPageExpression", cab, StartPageExpression);
  CabPutText("LastPageExpression", cab, LastPageExpression);
  return true;
}

bool CCombineEntry::LoadFromCab(ASConstCab cab) {
  BookmarksCopyToLevel = ASCabGetInt(cab, "BookmarksCopyToLevel", 0);
  Indent = ASCabGetInt(cab, "Indent", 0);
  StartPage = ASCabGetInt(cab, "StartPage", 0);
  LastPage = ASCabGetInt(cab, "LastPage", -1);
  NthPageFilter = ASCabGetInt(cab, "NthPageFilter", 1);
  NumPagesPerInsert = ASCabGetInt(cab, "NumPagesPerInsert", 1);
  CurrentPage = ASCabGetInt(cab, "CurrentPage", 0);
  TotalPages = ASCabGetInt(cab, "TotalPages", 0);
  StopPage = ASCabGetInt(cab, "StopPage", 0);
  SortOrder = ASCabGetInt(cab, "SortOrder", 0);
  SortFilesInFolder = ASCabGetBool(cab, "SortFilesInFolder", true);
  IncludeSubfolders = ASCabGetBool(cab, "IncludeSubfolders", false);
  ReversePageOrder = ASCabGetBool(cab, "ReversePageOrder", false);
  PageSubset = ASCabGetInt(cab, "PageSubset", 0);
  TransferBookmarks = ASCabGetBool(cab, "TransferBookmarks", false);
  HierarchicalFolderBookmarks = ASCabGetBool(cab, "HierarchicalFolderBookmarks", true);
  PointFolderBookmarkToFirstFile = ASCabGetBool(cab, "PointFolderBookmarkToFirstFile", true);
  UseLastBookmarkParent = ASCabGetBool(cab, "UseLastBookmarkParent", false);
  UsePDFOnly = ASCabGetBool(cab, "UsePDFOnly", false);
  UseFileExtensionInBookmarkName = ASCabGetBool(cab, "UseFileExtensionInBookmarkName", true);
  InsertCoverPage = ASCabGetBool(cab, "InsertCoverPage", false);
  AddBarcode = ASCabGetBool(cab, "AddBarcode", false);
  Barcode = CBarcode();
  Barcode.LoadFromCab("Barcode", cab);
  CabGetText(InputDocument, "InputDocument", cab);
  CabGetText(BookmarkTitle, "BookmarkTitle", cab);
  CabGetString(CoverPageText, "CoverPageText", cab);
  CabGetText(StartPageExpression, "StartPageExpression", cab);
  CabGetText(LastPageExpression, "LastPageExpression", cab);
  return true;
}
