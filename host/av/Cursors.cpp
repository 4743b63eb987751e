// The mouse cursor. Headless, the cursor is a value: the standard cursor
// showing now, which tests and the log read.
#include <map>
#include <memory>

#include "av/HostApp.h"
#include "core/HostImpl.h"

struct _t_AVCursorRec {
  ASInt32 number = 0;
};

namespace {

// One record per standard cursor number, made when first asked for, so a
// handle stays valid and equal for the life of the host.
std::map<ASInt32, std::unique_ptr<_t_AVCursorRec>>& StandardCursors() {
  static std::map<ASInt32, std::unique_ptr<_t_AVCursorRec>> cursors;
  return cursors;
}

AVCursor gCurrent = nullptr;

AVCursor Arrow() { return hostimpl::AVSysGetStandardCursor(0); }

}  // namespace

namespace host {

ASInt32 CurrentCursorNumber() {
  if (!gCurrent) gCurrent = Arrow();
  return gCurrent->number;
}

void ResetCursor() { gCurrent = Arrow(); }

}  // namespace host

namespace hostimpl {

AVCursor AVSysGetCursor(void) {
  if (!gCurrent) gCurrent = Arrow();
  return gCurrent;
}

// Null shows the arrow. Only cursors the host handed out are shown;
// anything else leaves the cursor as it is.
void AVSysSetCursor(AVCursor cursor) {
  if (!cursor) {
    gCurrent = Arrow();
    return;
  }
  for (const auto& [number, record] : StandardCursors())
    if (record.get() == cursor) {
      gCurrent = cursor;
      return;
    }
}

AVCursor AVSysGetStandardCursor(ASInt32 cursorID) {
  auto& slot = StandardCursors()[cursorID];
  if (!slot) {
    slot = std::make_unique<_t_AVCursorRec>();
    slot->number = cursorID;
  }
  return slot.get();
}

}  // namespace hostimpl
