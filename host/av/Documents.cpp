// The documents the host program has open.
#include <vector>

#include "av/HostApp.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"
#include "pd/OpenAhead.h"

namespace {
std::vector<PDDoc>& Open() {
  static std::vector<PDDoc> docs;
  return docs;
}
}  // namespace

namespace host {

void AddOpenDocument(PDDoc doc) { Open().push_back(doc); }

PDDoc ActiveDocument() { return Open().empty() ? nullptr : Open().back(); }

namespace {
// Nobody is asked at this host: changes not saved are dropped, the file
// stays as it was, and the log says so.
void LogUnsavedChanges(PDDoc d) {
  if (hostimpl::PDDocGetFlags(d) & PDDocNeedsSave)
    HostLog("changes to " + (d->path.empty() ? std::string("a new document") : d->path) +
            " were not saved; the file is left as it was");
}
}  // namespace

void CloseAllDocuments() {
  for (PDDoc d : Open()) {
    LogUnsavedChanges(d);
    ForgetDocumentWindowTitle(d);
    hostimpl::PDDocClose(d);
  }
  Open().clear();
}

void EndAllDocumentsAtExit() {
  EndWordsReadAheads();
  EndOpensAhead();
#ifdef FOLINAR_FREE_AT_EXIT
  CloseAllDocuments();
#else
  // Closing writes nothing: what it would do beyond the log is free every
  // object of every document one by one (milliseconds for a document of a
  // few thousand pages), which the process's exit does at once. The
  // documents stay reachable from the list until then.
  for (PDDoc d : Open()) LogUnsavedChanges(d);
#endif
}

}  // namespace host

#include "pd/Engine.h"
namespace host {
std::string LastEngineMessageForLog() { return LastEngineMessage(); }
}  // namespace host
