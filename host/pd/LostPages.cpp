#include "pd/LostPages.h"
#include "pd/Engine.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/HostLog.h"
#include "pd/PageMap.h"

namespace {

bool gPagesLost = false;

// The "Count" of the tree's root as the file says it, before the page map
// puts its own count there; -1 when there is none to read.
ASErrorCode ReadRootCount(fz_context* ctx, pdf_document* pdf, int* count) {
  *count = -1;
  fz_try(ctx) {
    pdf_obj* value = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages/Count");
    if (pdf_is_int(ctx, value)) *count = pdf_to_int(ctx, value);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

}  // namespace

namespace host {

std::string PagesReadText(int read, int claimed) {
  return std::to_string(read) + " of " + std::to_string(claimed) + " pages could be read";
}

void NoteLostPages(PDDoc doc, const std::string& file) {
  if (!doc || !doc->doc || !(doc->flags & PDDocWasRepaired)) return;
  int rootCount = -1;
  if (ReadRootCount(Engine(), doc->doc, &rootCount)) return;
  int read = 0;
  try {
    read = PageCount(doc);
  } catch (...) {
    return;  // no page tree at all: the document's first use raises that
  }
  // A kid that is no page can have been a page as well as a node of many:
  // it counts for one at least.
  const long long listed = static_cast<long long>(read) + doc->pageMap.unreadableKids;
  const long long claimed = std::min<long long>(INT_MAX, std::max<long long>(rootCount, listed));
  if (claimed <= read) return;
  doc->lostPages = static_cast<int>(claimed - read);
  gPagesLost = true;
  const std::string text = file + ": " + PagesReadText(read, static_cast<int>(claimed));
  std::fprintf(stderr, "folinar: %s\n", text.c_str());
  HostLog("damaged file repaired with pages lost: " + text);
}

bool PagesWereLost() { return gPagesLost; }
void ForgetLostPagesForTests() { gPagesLost = false; }

}  // namespace host

namespace hostimpl {

ASInt32 PDDocGetNumPagesLost(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc->lostPages;
}

}  // namespace hostimpl
