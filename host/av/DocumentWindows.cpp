// Documents opened in host document windows. The headless host keeps them
// in its list of open documents; the last one opened is the front one and
// the one with a view record.
#include <map>
#include <string>

#include "av/HostApp.h"
#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

namespace {
// The temporary titles of windows opened on documents without a file.
std::map<PDDoc, std::string>& Titles() {
  static std::map<PDDoc, std::string> titles;
  return titles;
}
}  // namespace

namespace host {
std::string DocumentWindowTitle(PDDoc doc) {
  auto found = Titles().find(doc);
  return found == Titles().end() ? std::string() : found->second;
}
void ForgetDocumentWindowTitle(PDDoc doc) { Titles().erase(doc); }
}  // namespace host

namespace hostimpl {

AVDoc AVDocOpenFromFile(ASPathName pathName, ASFileSys fileSys, ASText tempTitle) {
  if (!pathName) host::Raise(genErrBadParm);
  PDDoc doc = PDDocOpen(pathName, fileSys ? fileSys : ASGetDefaultFileSys(), nullptr, true);
  if (tempTitle) Titles()[doc] = host::TextToUtf8(tempTitle);
  host::AddOpenDocument(doc);
  host::HostLog("window opened on " + host::PathOf(pathName) +
                (tempTitle ? " titled \"" + host::TextToUtf8(tempTitle) + "\"" : std::string()));
  return AVAppGetActiveDoc();
}

// A window on a document already open in memory; the window keeps the
// document from then on. Without a title of its own it shows the file's.
AVDoc AVDocOpenFromPDDoc(PDDoc doc, ASText tempTitle) {
  if (!doc) host::Raise(genErrBadParm);
  if (tempTitle) Titles()[doc] = host::TextToUtf8(tempTitle);
  else Titles().erase(doc);
  host::AddOpenDocument(doc);
  host::HostLog("window opened on a new document" +
                (tempTitle ? " titled \"" + host::TextToUtf8(tempTitle) + "\"" : std::string()));
  return AVAppGetActiveDoc();
}

}  // namespace hostimpl
