// The name and language the host application reports about itself.
#include <cstring>

#include "core/HostImpl.h"
#include "win/System.h"

namespace {

// The host's maker and product name its per-user data folder (its log, its
// profile, the plug-in's settings), given as the host library loads so that
// the host program and every test of it agree.
[[maybe_unused]] const bool kDataFolderNamed = (win::SetDataFolderNames("Corvantis", "Folinar"), true);

}  // namespace

namespace hostimpl {

ASAtom AVAppGetName(void) { return ASAtomFromString("Folinar"); }

// Three letters and a terminating zero, as the host interface fixes: the
// stand-in host speaks English.
void AVAppGetLanguage(char* buffer) {
  if (buffer) std::memcpy(buffer, "ENU", 4);
}

}  // namespace hostimpl
