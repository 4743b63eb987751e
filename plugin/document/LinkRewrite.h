// Links rewritten page by page: after a split, to the right page of the
// same output document, to another output document's file or to the
// source file; after a merge, to the shifted page; and, before a split,
// plain GoTo links given named destinations so that they survive it.
//
// ConvertLinksToNamedDests changes the document it is given (that is its
// purpose): a split runs it on its working copy, never on the document the
// user has open.
#pragma once

#include <optional>
#include <vector>

#include "HostAPI.h"
#include "document/NamedDestinations.h"

class CAcrobatDoc;
class CPageSelection;

typedef bool (*LinkFixupProc)(int page, int annotIndex, bool firstVisited, PDAnnot annot, void* clientData);
typedef bool (*LinkPageFilterProc)(int page, void* clientData);

struct CNamedDestConversion {
  PDWordFinder wordFinder = nullptr;
  PDDoc doc = nullptr;
  int seen = 0;
  int converted = 0;
  int alreadyNamed = 0;
  CDestinationNames names;  // the names this run gave
};

// What copies of links onto one page know of its annotations from one
// copy to the next: per annotation, in order, the rectangle of a link and
// nothing for any other. Read again whenever the page, or the count of its
// annotations, is not what the last copy left.
struct CLinkPageScan {
  int page = -1;
  std::vector<std::optional<ASFixedRect>> rects;
};

struct CMergedLinksContext {
  int offset = 0;
  int lastPage = -1;
  PDDoc destination = nullptr;
  PDDoc source = nullptr;
  CLinkPageScan scan;  // the links of one source page go onto one page
};

bool UpdateLinksOnPages(CAcrobatDoc& doc, const CPageSelection& selection, LinkFixupProc proc,
                        LinkPageFilterProc filter, void* clientData);
bool UpdateMergedLinks(CAcrobatDoc& destination, CAcrobatDoc& source, const CPageSelection& selection, int offset);
// A link of the source put on the destination's page, leading to the
// target page there; links of the page that lie inside it give way. With
// `scan`, what the last copy onto the same page read of it is not read again.
bool CopyLinkWithNewTarget(PDAnnot annot, PDDoc destination, int linkPage, int targetPage, ASAtom fit,
                           const ASFixedRect& rect, ASFixed zoom, CLinkPageScan* scan = nullptr);
// Where a GoTo link (action or destination) leads in its document.
bool GetLinkGoToTarget(PDAnnot annot, PDDoc source, int& page, ASAtom& fit, ASFixedRect& rect, ASFixed& zoom);
bool CopyMergedLinkProc(int page, int annotIndex, bool firstVisited, PDAnnot annot, void* clientData);
bool ConvertLinkToNamedDestProc(int page, int annotIndex, bool firstVisited, PDAnnot annot, void* clientData);
