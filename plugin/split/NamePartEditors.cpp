/*
 * Edits a name part through a modal dialog, one function for each kind. The part's values are
 * moved into the dialog's members before DoModal and back only after IDOK, so an added setting
 * needs both lines.
 */
#include "split/NamePartEditors.h"

#include "split/DlgNaming.h"
#include "split/DlgReplaceWithLookupTable.h"
#include "split/DlgTextFromPage.h"

bool EditNumberPart(CFileNamePart& part, CWnd* parent) {
  CDlgFileNumberingSettings numbering(parent);
  numbering.m_start = part.StartingNumber;
  numbering.m_increment = part.IncrementBy;
  numbering.m_digits = part.NumPadWithZeroes;
  numbering.m_space = part.AddSpaceInFront;
  if (numbering.DoModal() != IDOK) return false;
  part.StartingNumber = numbering.m_start;
  part.IncrementBy = numbering.m_increment;
  part.NumPadWithZeroes = numbering.m_digits;
  part.AddSpaceInFront = numbering.m_space != 0;
  return true;
}

bool EditCustomTextPart(CFileNamePart& part, CWnd* parent) {
  CDlgEnterCustomText custom(parent);
  custom.m_text = part.CustomTextW;
  if (custom.DoModal() != IDOK) return false;
  part.CustomTextW = custom.m_text;
  return true;
}

bool EditLookupPart(CFileNamePart& part, CWnd* parent) {
  CDlgReplaceWithLookupTable lookup(parent);
  // Only the pattern of the search is edited; the query's other settings stay as they are.
  lookup.SearchPattern = part.SearchQuery.Pattern;
  lookup.Table.Copy(part.LookupTable);
  lookup.ReplaceMissingValues = part.ReplaceMissingValues;
  lookup.MissingValuesText = part.MissingValuesText;
  if (lookup.DoModal() != IDOK) return false;
  part.SearchQuery.Pattern = lookup.SearchPattern;
  part.LookupTable.Copy(lookup.Table);
  part.ReplaceMissingValues = lookup.ReplaceMissingValues;
  part.MissingValuesText = lookup.MissingValuesText;
  return true;
}

bool EditAreaPart(CFileNamePart& part, CWnd* parent, PDDoc document, const char* explanation) {
  CDlgTextFromPage area(parent);
  area.m_rect = part.PageRect;
  area.m_pageNumber = part.PageNumber + 1;
  area.m_message = explanation;
  area.m_document = document;
  // The null test comes first, so the page count is asked only of a real document; one with no
  // pages counts as none.
  area.m_noDocument = !document || PDDocGetNumPages(document) == 0;
  if (area.DoModal() != IDOK) return false;
  part.PageRect = area.m_rect;
  // The dialog counts pages from 1, the part from 0.
  part.PageNumber = area.m_pageNumber - 1;
  return true;
}
