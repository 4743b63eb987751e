// The host's document progress monitor (AVAppGetDocProgressMonitor) as the
// host's own code and its tests see it.
#pragma once
#include "core/HostImpl.h"

namespace host {

// Back to no operation, nothing shown, not cancelled (tests).
void ResetDocProgress();

}  // namespace host
