/*
 * Reads the text of a page area and carries page labels from one document to another. Both jobs
 * check their documents first, then make their host calls inside DURING, so a host error comes
 * back as false instead of reaching the caller. They share no state.
 */
#include "split/SplitPageFacts.h"

#include <algorithm>

#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"

bool GetTextInPageArea(CAcrobatDoc& doc, int page, const ASFixedRect& rect, CStringW& text, int withAnnots) {
  text.Empty();
  PDDoc pdDoc = doc.GetPDDoc();
  if (!pdDoc || page < 0 || page >= doc.GetPageCount()) return false;
  bool result = false;
  DURING
    HostWordFinder finder(PDDocCreateWordFinder(pdDoc, nullptr, nullptr, nullptr, 0, 4, nullptr));
    CAcrobatPage p;
    p.Attach(PDDocAcquirePage(pdDoc, page));
    result = p.GetText(finder.get(), rect, true, text, withAnnots != 0, 0.5);
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

bool CopyPageLabelsFrom(CAcrobatDoc& doc, CAcrobatDoc& source, const std::vector<int>& origin) {
  PDDoc to = doc.GetPDDoc();
  if (!to || !source.GetPDDoc()) return false;
  PDDoc from = source.GetPDDoc();
  const int sourceCount = source.GetPageCount(), count = std::min(doc.GetPageCount(), static_cast<int>(origin.size()));
  bool ok = true;
  DURING
    if (CosObjGetType(CosDictGetKeyString(source.GetCatalog(), "PageLabels")) != CosNull) {
      for (int i = 0; i < count; ++i) {
        const int o = origin[static_cast<size_t>(i)];
        // No label is set here, so the page counts on in the range before it.
        if (o < 0 || o >= sourceCount) continue;
        ASInt32 first = -1;
        PDPageLabel label = PDDocGetPageLabel(from, o, &first, nullptr);
        // A new range where the page does not carry on the one before it.
        if (i > 0 && origin[static_cast<size_t>(i - 1)] == o - 1 && first != o) continue;
        ASAtom style = ASAtomFromString("D");
        const char* prefix = nullptr;
        ASInt32 prefixChars = 0, start = o + 1;
        if (CosObjGetType(label) != CosNull) {
          style = PDPageLabelGetStyle(label);
          prefix = PDPageLabelGetPrefix(label, &prefixChars);
          // The range's start number plus the page's distance into it: a range from page 4
          // starting at 1 gives page 6 the number 1 + (6 - 4) = 3.
          start = PDPageLabelGetStart(label) + (o - first);
        }
        PDDocSetPageLabel(to, i, PDPageLabelNew(to, style, prefix, prefixChars, start));
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}
