// Which pages of a document an operation looks at: all pages or a range
// given by numbers or by page anchors resolved on the document, optionally
// only odd or only even pages; the page-subset combo box and the check of
// typed page numbers.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CComboBox;

class CPageSelection {
 public:
  CPageSelection() = default;

  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  bool ResolveFirstPage(int& page, PDDoc doc) const;
  bool ResolveLastPage(int& page, PDDoc doc) const;
  bool Resolve(PDDoc doc);
  bool ContainsPage(int index) const;
  bool IsValid() const { return m_valid; }

  int FirstPage = 0;
  int LastPage = -1;
  CStringW FirstPageExpression;
  CStringW LastPageExpression;
  int PageSubset = 0;     // 0 all, 1 odd page numbers, 2 even page numbers
  int PageSelection = 0;  // 0 every page; 1 or 2 FirstPage..LastPage

 private:
  bool m_valid = true;
};

bool CabPutPageSelection(const CPageSelection& selection, const char* key, ASCab cab);
bool CabGetPageSelection(CPageSelection& selection, const char* key, ASConstCab cab);
bool IsPageInSubset(int index, int subset);
void FillPageSubsetCombo(CComboBox& combo);
bool ValidatePageRangeInput(int firstPage, int lastPage, bool checkDocument);
