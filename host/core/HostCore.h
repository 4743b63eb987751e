// The host core as the host's own code and its tests see it. This header
// names no table entry, so the plug-in's tests can include it beside the
// plug-in's own view of the tables; the host's code includes HostImpl.h.
#pragma once
#include <cstddef>
#include <memory>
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

// Bytes read whole into one buffer, sized once and never zero-filled
// before the read fills it.
struct StreamText {
  struct Free {
    void operator()(char* p) const;
  };
  std::unique_ptr<char, Free> bytes;
  size_t size = 0;
  const char* data() const { return bytes.get(); }
  // Room for n bytes (raises genErrNoMemory). A large text is laid in
  // huge pages where the system offers them: filling and reading a few
  // megabytes then costs a handful of page faults, not thousands.
  void Allocate(size_t n);
};

// Takes all a stream over memory or over a file has left to read into
// `out`: from memory in one copy, from a file in one read of the length
// the file has. Raises fileErrBadFile when that is more than `limit`
// bytes; false, with nothing taken, for any other stream (or a file that
// grew while it was read: its stream is then read on as any other).
bool TakeWholeStream(ASStm stm, size_t limit, StreamText& out);

}  // namespace host
