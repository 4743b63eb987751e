// The output documents of "Separate Pages of Different Size into Different
// Files": one per distinct page size, named after its paper size.
#pragma once

#include "document/PageRanges.h"

class CAcrobatDoc;
class CSplitCommand;

// Fills outputs with one output document per distinct shown page size (in
// the order the sizes first appear), each holding one one-page range per
// page of that size; two sizes are the same when width and height each
// differ by at most tolerance points. Empty when there is no document or
// the sizes cannot be read. The command is not read.
void SeparatePagesBySize(CSplitCommand& command, CAcrobatDoc& input, CGroupOfPageRangesArray& outputs, int tolerance);
