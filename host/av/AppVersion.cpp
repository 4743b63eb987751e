// The version the host application reports. The stand-in behaves as a
// current host: one whose file system takes Unicode text paths.
#include "core/HostImpl.h"

namespace hostimpl {

void AVAppGetVersion(ASUns16* major, ASUns16* minor) {
  if (major) *major = 11;
  if (minor) *minor = 0;
}

}  // namespace hostimpl
