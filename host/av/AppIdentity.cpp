// The name and language the host application reports about itself.
#include <cstring>

#include "core/HostImpl.h"

namespace hostimpl {

ASAtom AVAppGetName(void) {
  return ASAtomFromString("Folinar");
}

// Three letters and a terminating zero, as the host interface fixes: the
// stand-in host speaks English.
void AVAppGetLanguage(char* buffer) {
  if (buffer) std::memcpy(buffer, "ENU", 4);
}

}  // namespace hostimpl
