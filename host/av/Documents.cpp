// The documents the host program has open.
#include <vector>

#include "av/HostApp.h"
#include "core/HostImpl.h"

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
