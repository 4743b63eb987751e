// The host's application preferences that plug-ins read. The user's page
// units live in the registry profile, section "Host Preferences", entry
// "PageUnits": 0 points (the default), 1 inches, 2 millimetres.
#include "core/HostImpl.h"
#include "win/Profile.h"

namespace hostimpl {

// Preferences the host does not keep answer 0.
void* AVAppGetPreference(AVPrefsType preference) {
  if (preference != avpPageUnits) return nullptr;
  int units = static_cast<int>(win::GetProfileInt("Host Preferences", "PageUnits", 0));
  if (units < 0 || units > 2) units = 0;
  return reinterpret_cast<void*>(static_cast<intptr_t>(units));
}

}  // namespace hostimpl
