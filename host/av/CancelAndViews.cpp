// The host's cancel check and the view of a given document.
#include "av/HostApp.h"
#include "core/HostImpl.h"

namespace {

bool g_userCancelled = false;

ASBool CancelRequested(void*) { return g_userCancelled; }

}  // namespace

namespace host {
void SetUserCancel(bool cancelled) { g_userCancelled = cancelled; }
}  // namespace host

namespace hostimpl {

// The host shows one document at a time: only the active document has a
// view.
AVDoc AVDocFromPDDoc(PDDoc pdDoc) {
  if (!pdDoc) return nullptr;
  AVDoc active = AVAppGetActiveDoc();
  return active && AVDocGetPDDoc(active) == pdDoc ? active : nullptr;
}

// True once the user asked to stop (tests ask through host::SetUserCancel).
CancelProc AVAppGetCancelProc(void** cancelProcClientDataP) {
  if (cancelProcClientDataP) *cancelProcClientDataP = nullptr;
  return CancelRequested;
}

}  // namespace hostimpl
