// Pages a repair could not bring back. A damaged file is repaired when it
// is opened; what the repair finds of the page tree may be less than the
// kids the tree lists: a file cut short keeps the head of its tree and
// loses the pages that lay further on. A "Count" alone is no loss. The pages read
// are used as usual, and the loss is said, never passed over.
#pragma once
#include <string>

#include "core/HostCore.h"

namespace host {

// Compares the kids the repaired document's page tree lists with the pages
// read, notes the loss on the document (PDDocGetNumPagesLost) and for the
// run, and says "N of M pages could be read" on stderr and in the host
// log. Nothing for a document that was not repaired or lost nothing, nor
// for one without a page tree (its first use says so).
void NoteLostPages(PDDoc doc, const std::string& file);

// Whether any document opened in this run lost pages in its repair; the
// host program then ends with kStatusPagesLost when nothing failed.
bool PagesWereLost();
void ForgetLostPagesForTests();

// "N of M pages could be read": the words every report of the loss uses.
std::string PagesReadText(int read, int claimed);

}  // namespace host
