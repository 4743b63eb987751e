// Document scripts, as the "JavaScript" batch command and the Forms table's
// script call run them.
#pragma once
#include <string>

#include "core/HostImpl.h"

namespace host {

struct DocScriptOutcome {
  bool ok = false;
  ASErrorCode code = 0;   // when not ok: genErrBadParm, genErrNoMemory or genErrGeneral
  std::string error;      // when not ok: the message, one line
  bool hasValue = false;  // the script's completion value was not undefined
  std::string value;      // that value as text
};

// Runs the script with the document as "this". Never raises: every
// failure, the script's own included, comes back in the outcome. With a
// time limit, a script that does not finish within it is not run at all
// (it is tried first in a silent copy of the process).
DocScriptOutcome RunDocumentScript(PDDoc doc, const std::string& name, const std::string& code,
                                   int timeLimitSeconds = 0);

}  // namespace host
