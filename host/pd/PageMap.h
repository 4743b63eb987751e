// The page map: page number to page object and back in constant time.
//
// The map is built from the page tree on first use, by an iterative walk
// that enters every node once (trees from the wild loop and nest deeply),
// and every page edit of the host goes through here, so that the tree and
// the map change together. Pages are inserted into and removed from their
// parent's "Kids" directly, with the "Count" of every ancestor brought up
// to date, instead of the engine's edits, which walk the tree for each page.
#pragma once
#include <vector>

#include "pd/Engine.h"

namespace host {

// The number of pages; raises pdErrBadFile when there is no page tree.
int PageCount(PDDoc doc);

// Builds the map, answering why the document's page tree is refused
// (pdErrPageTreeTooLarge: listing its pages would build more than a file
// of its size may), 0 when it is not; any other error is left to the
// map's first use.
ASErrorCode PageTreeRefusal(PDDoc doc);

// The page reference at the index (as the tree lists it, borrowed);
// nullptr when the index is out of range.
pdf_obj* PageRef(PDDoc doc, int index);

// The index of a page object (a reference or the page dictionary itself);
// -1 when it is no page of the document.
int PageIndexOf(PDDoc doc, pdf_obj* page);

// Puts the page objects (by object number, in order) into the page tree so
// that the first becomes page `at`; 0 <= at <= count.
void InsertPageObjects(PDDoc doc, int at, const std::vector<int>& objNums);

// Takes pages first..last out of the page tree.
void RemovePages(PDDoc doc, int first, int last);

// Moves page `from` so that it becomes page `to` (numbers after the move).
void MovePageTo(PDDoc doc, int from, int to);

// Drops the map; the next use builds it again from the tree.
void ForgetPageMap(PDDoc doc);

// Loading a page in the engine by number without the engine's own walk of
// the tree, which costs time in proportion to the page's number: the
// numbers come first (may raise a host error; call it outside any engine
// frame), then, inside the engine frame, the load, which gives the page
// the map lists at that number. Null numbers: the engine's own walk.
struct EnginePageNumbers {
  const int* numbers = nullptr;
  int count = 0;
};
EnginePageNumbers PageNumbersForEngine(PDDoc doc);
pdf_page* LoadEnginePage(fz_context* ctx, pdf_document* pdf, int number, const EnginePageNumbers& numbers);

}  // namespace host
