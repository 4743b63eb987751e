// The host's document progress monitor (AVAppGetDocProgressMonitor) as the
// host's own code and its tests see it.
#pragma once
#include <string>

#include "core/HostImpl.h"

namespace host {

// Back to no operation, nothing shown, not cancelled, standard error to be
// asked again (tests).
void ResetDocProgress();

// The line the monitor shows now on a terminal ("" for none), drawn or
// not yet (tests).
std::string DocProgressLine();

// The end of a command or an idle procedure: operations it left begun are
// forgotten and the progress line is blanked, so that what is written next
// starts on a clean line.
void FinishProgress();

}  // namespace host
