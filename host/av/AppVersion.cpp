// The version the host application reports. The stand-in behaves as a
// current host: one whose file system takes Unicode text paths.
#include "av/HostApp.h"
#include "core/HostImpl.h"

namespace {
ASUns16 gMajor = 11;
ASUns16 gMinor = 0;
}  // namespace

namespace host {
void SetAppVersion(ASUns16 major, ASUns16 minor) {
  gMajor = major;
  gMinor = minor;
}
}  // namespace host

namespace hostimpl {

void AVAppGetVersion(ASUns16* major, ASUns16* minor) {
  if (major) *major = gMajor;
  if (minor) *minor = gMinor;
}

}  // namespace hostimpl
