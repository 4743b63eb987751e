// The documents the host program has open.
#include <vector>

#include "av/HostApp.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"

namespace {
std::vector<PDDoc>& Open() {
  static std::vector<PDDoc> docs;
  return docs;
}
}  // namespace

namespace host {

void AddOpenDocument(PDDoc doc) { Open().push_back(doc); }

PDDoc ActiveDocument() { return Open().empty() ? nullptr : Open().back(); }

void CloseAllDocuments() {
  for (PDDoc d : Open()) {
    // Nobody is asked at this host: changes not saved are dropped, the
    // file stays as it was, and the log says so.
    if (hostimpl::PDDocGetFlags(d) & PDDocNeedsSave)
      HostLog("changes to " + (d->path.empty() ? std::string("a new document") : d->path) +
              " were not saved; the file is left as it was");
    ForgetDocumentWindowTitle(d);
    hostimpl::PDDocClose(d);
  }
  Open().clear();
}

}  // namespace host

#include "pd/Engine.h"
namespace host {
std::string LastEngineMessageForLog() { return LastEngineMessage(); }
}  // namespace host
