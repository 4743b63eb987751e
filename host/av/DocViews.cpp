// The active document's view record and the window the plug-in's modal
// dialogs are shown over.
#include <map>
#include <memory>

#include "av/HostApp.h"
#include "core/HostImpl.h"
#include "win/WinUser.h"

struct _t_AVDocRec {
  PDDoc pdDoc = nullptr;
};

namespace hostimpl {

// One view record per open document, made when first asked for.
AVDoc AVAppGetActiveDoc(void) {
  static std::map<PDDoc, std::unique_ptr<_t_AVDocRec>> views;
  PDDoc doc = host::ActiveDocument();
  if (!doc) return nullptr;
  auto& view = views[doc];
  if (!view) {
    view = std::make_unique<_t_AVDocRec>();
    view->pdDoc = doc;
  }
  return view.get();
}

// The host's main window when it has one (none in the headless host
// program: dialogs then have no owner, as over the desktop).
HWND WinAppGetModalParent(AVDoc) {
  return FindWindowA("AcrobatSDIWIndow", nullptr);
}

}  // namespace hostimpl
