// The host's save-files command "WorkflowPlaybackSaveFiles": the last step
// of a sequence, which writes the processed document. It saves only into a
// folder: its parameters say "DocSaveDestType" "WorkflowPlaybackSaveInAFolder"
// and "PreselectedFolderPath" (a device-independent path as text or
// string); the document is written there under its own name with ".pdf",
// made unique (" (N)" before the extension) so nothing is overwritten. Any
// other destination kind, or a folder that does not exist, is an error: the
// document is never written over the file it came from.
#include <filesystem>
#include <string>

#include "av/Commands.h"
#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "pd/Engine.h"

namespace {

using namespace hostimpl;
namespace fs = std::filesystem;

// A string entry or an atom entry ("" when neither).
std::string NameEntry(ASConstCab cab, const char* key) {
  if (!cab) return {};
  switch (ASCabGetType(cab, key)) {
    case kASValueString: {
      const char* s = ASCabGetString(cab, key);
      return s ? s : "";
    }
    case kASValueAtom: return ASAtomGetString(ASCabGetAtom(cab, key, ASAtomNull));
    default: return {};
  }
}

// The folder as a Linux path ("" when the entry is missing or empty).
std::string FolderEntry(ASConstCab cab, const char* key) {
  if (!cab) return {};
  ASPathName path = nullptr;
  if (ASCabGetType(cab, key) == kASValueText) {
    path = ASFileSysPathFromDIPathEx(nullptr, ASCabGetText(cab, key), nullptr);
  } else {
    std::string di = NameEntry(cab, key);
    if (!di.empty()) path = ASFileSysPathFromDIPath(nullptr, di.c_str(), nullptr);
  }
  std::string folder = host::PathOf(path);
  if (path) ASFileSysReleasePath(nullptr, path);
  return folder;
}

std::string UniqueTarget(const fs::path& folder, const std::string& stem) {
  fs::path target = folder / (stem + ".pdf");
  std::error_code ec;
  for (int n = 1; fs::exists(target, ec); ++n) target = folder / (stem + " (" + std::to_string(n) + ").pdf");
  return target.string();
}

}  // namespace

namespace host {

AVCommandStatus SaveFilesWork(AVCommand cmd) {
  using namespace hostimpl;
  PDDoc doc = AVCommandGetPDDoc(cmd);
  if (!doc || !doc->doc) {
    host::ReportCommandError(cmd, genErrBadParm, "The command was given no document.");
    return kAVCommandInError;
  }
  ASConstCab params = AVCommandGetCab(cmd, "Params");
  if (NameEntry(params, "DocSaveDestType") != "WorkflowPlaybackSaveInAFolder") {
    host::ReportCommandError(cmd, genErrBadParm, "The save command has no folder to save into.");
    return kAVCommandInError;
  }
  std::string folder = FolderEntry(params, "PreselectedFolderPath");
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    host::ReportCommandError(cmd, fileErrNotFound, "The folder to save into does not exist: " + folder);
    return kAVCommandInError;
  }
  std::string stem;
  if (!doc->path.empty()) stem = fs::path(doc->path).stem().string();
  if (stem.empty()) {
    ASCab inputs = ASCabNew();
    AVCommandGetInputs(cmd, inputs);
    stem = NameEntry(inputs, "BaseFileName");
    ASCabDestroy(inputs);
  }
  if (stem.empty()) stem = "Untitled";
  ASPathName target = host::MakePath(UniqueTarget(folder, stem));
  try {
    // A copy: the document stays the one it was opened from.
    PDDocSave(doc, PDSaveFull | PDSaveCopy, target, nullptr, nullptr, nullptr);
  } catch (...) {
    ASFileSysReleasePath(nullptr, target);
    throw;
  }
  ASFileSysReleasePath(nullptr, target);
  return kAVCommandDone;
}

}  // namespace host
