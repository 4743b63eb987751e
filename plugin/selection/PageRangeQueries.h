// Output documents from page counts and from page queries: a document cut
// into equal parts, and ranges whose pages are found at split time by text
// or page content turned into plain ranges.
#pragma once

#include "selection/PageRanges.h"

class CAcrobatDoc;
