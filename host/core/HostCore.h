// The host core as the host's own code and its tests see it. This header
// names no table entry, so the plug-in's tests can include it beside the
// plug-in's own view of the tables; the host's code includes HostImpl.h.
#pragma once
#include <string>
#include <vector>

#include "ASExcept.h"
#include "AVTypes.h"
#include "PDTypes.h"

namespace host {

// Raises a host error: the top exception frame's restore procedure is told
// the code, then the error unwinds to the nearest handler.
[[noreturn]] void Raise(ASErrorCode code);

// The text of an error code ("" when none is known).
std::string ErrorText(ASErrorCode code);

// Function tables handed out by ASExtensionMgrGetHFT.
HFT TableByName(const char* name);
ASVersion TableCurrentVersion(const char* name);

// Test hook: offer the named table only at the given versions (an empty
// list: not at all). With reportUnknownVersion, HFTGetVersion answers
// HFT_ERROR_NO_VERSION for it.
void SetTableOffer(const char* name, std::vector<ASVersion> versions, bool reportUnknownVersion = false);
// Back to the host's normal offers.
void ResetTableOffers();

// The depth of the exception-frame stack (for tests and the callback guard).
int ExceptionFrameDepth();

// Takes all a stream over memory has left to read into `out`, in one
// copy; false, with nothing taken, for any other stream.
bool TakeMemoryStream(ASStm stm, std::string& out);

}  // namespace host
