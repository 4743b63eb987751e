// Documents opened in host document windows. The headless host keeps them
// in its list of open documents; the last one opened is the front one and
// the one with a view record.
#include "av/HostApp.h"
#include "core/HostImpl.h"

namespace hostimpl {

AVDoc AVDocOpenFromFile(ASPathName pathName, ASFileSys fileSys, ASText tempTitle) {
  if (!pathName) host::Raise(genErrBadParm);
  PDDoc doc = PDDocOpen(pathName, fileSys ? fileSys : ASGetDefaultFileSys(), nullptr, true);
  host::AddOpenDocument(doc);
  return AVAppGetActiveDoc();
}

}  // namespace hostimpl
