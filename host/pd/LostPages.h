// Pages a file could not give. What a damaged file's repair finds of the
// page tree may be less than the kids the tree lists: a file cut short
// keeps the head of its tree and loses the pages that lay further on. A
// sound table may lead to a page whose dictionary cannot be read. A node
// listed a second time is read once (other readers show its pages again).
// A "Count" alone is no loss. The pages read are used as usual, and the
// loss is said, never passed over.
#pragma once
#include <string>

#include "core/HostCore.h"

namespace host {

// Compares the kids the document's page tree lists with the pages read,
// repaired or not, notes the loss on the document (PDDocGetNumPagesLost)
// and for the run, and says "N of M pages could be read" on stderr and in
// the host log. Nothing for a document that lost nothing, nor for one
// without a page tree (its open refuses it).
void NoteLostPages(PDDoc doc, const std::string& file);

// Whether any document opened in this run lost pages; the
// host program then ends with kStatusPagesLost when nothing failed.
bool PagesWereLost();
void ForgetLostPagesForTests();

// "N of M pages could be read": the words every report of the loss uses.
std::string PagesReadText(int read, int claimed);

}  // namespace host
