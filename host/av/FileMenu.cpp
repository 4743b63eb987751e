// The File menu's "Save" and "Save As...": the active document written
// through the document's own save, which writes beside the target and
// renames, so a failed save leaves the old file whole. "Save" of a
// document without changes leaves its file alone, byte for byte.
#include <string>
#include <vector>

#include "av/HostApp.h"
#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"
#include "win/Responder.h"

namespace {

bool SaveTo(PDDoc doc, const std::string& path) {
  ASPathName target = path.empty() ? nullptr : host::MakePath(path);
  try {
    hostimpl::PDDocSave(doc, PDSaveFull, target, nullptr, nullptr, nullptr);
  } catch (const ASHostError& e) {
    if (target) hostimpl::ASFileSysReleasePath(nullptr, target);
    std::string shown = path.empty() ? doc->path : path;
    host::HostLog("cannot save " + shown + ": " + host::ErrorText(e.code));
    std::string text = "The document could not be saved to " + shown + ": " + host::ErrorText(e.code);
    hostimpl::AVAlertNote(text.c_str());
    host::NoteCommandFailure(host::kStatusCommandFailed, text);
    return false;
  }
  if (target) hostimpl::ASFileSysReleasePath(nullptr, target);
  host::HostLog("saved " + doc->path);
  return true;
}

// Whether anything would be written: a change the host made (its flags) or
// one made through the document's objects (the engine's own account).
bool HasChanges(PDDoc doc) {
  if (doc->flags & (PDDocNeedsSave | PDDocIsModified | PDDocRequiresFullSave)) return true;
  return doc->doc && pdf_has_unsaved_changes(host::Engine(), doc->doc);
}

}  // namespace

namespace host {

bool SaveActiveDocument(bool askForPath) {
  PDDoc doc = ActiveDocument();
  if (!doc) return false;
  if (!askForPath && !doc->path.empty()) {
    if (!HasChanges(doc)) {
      host::HostLog("no changes to save in " + doc->path);
      return true;
    }
    return SaveTo(doc, std::string());
  }
  // A new path comes from the person (here: the answers file).
  std::vector<std::u16string> paths;
  if (!win::responder::ChoosePaths(win::responder::FileDialogKind::Save, u"Save As", &paths) || paths.empty() ||
      paths[0].empty())
    return false;
  return SaveTo(doc, Utf16ToUtf8(paths[0]));
}

}  // namespace host
