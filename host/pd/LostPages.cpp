#include "pd/LostPages.h"
#include "pd/Engine.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/HostLog.h"
#include "pd/PageMap.h"
#include "win/Unicode.h"

namespace {

bool gPagesLost = false;

}  // namespace

namespace host {

std::string PagesReadText(int read, int claimed) {
  return std::to_string(read) + " of " + std::to_string(claimed) + " pages could be read";
}

void NoteLostPages(PDDoc doc, const std::string& file) {
  if (!doc || !doc->doc) return;
  int read = 0;
  try {
    read = PageCount(doc);
  } catch (...) {
    return;  // no page tree at all: the document's first use raises that
  }
  // A loss is a kid the file could not give (it can have been a page as
  // well as a node of many: it counts for one at least). A "Count" that
  // disagrees with the pages present was corrected by the page map, and is
  // no loss.
  const long long claimed = std::min<long long>(INT_MAX, static_cast<long long>(read) + doc->pageMap.unreadableKids);
  if (claimed <= read) return;
  doc->lostPages = static_cast<int>(claimed - read);
  gPagesLost = true;
  const std::string text = file + ": " + PagesReadText(read, static_cast<int>(claimed));
  // The file's name, escaped as the progress line and the logs show it.
  std::fprintf(stderr, "folinar: %s\n", win::unicode::EscapeLineText(text).c_str());
  HostLog("damaged file with pages lost: " + text);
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
