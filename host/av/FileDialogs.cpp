// The host's open and choose-folder dialogs, answered by the scripted
// responder (nothing waits for a person; an unanswered dialog is cancelled).
#include <string>
#include <vector>

#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "core/HostCore.h"
#include "core/HostImpl.h"
#include "win/FsPath.h"
#include "win/Responder.h"

namespace {

std::u16string TitleOf(AVOpenSaveDialogParams params) {
  if (!params || !params->windowTitle) return {};
  return host::Utf8ToUtf16(host::TextToUtf8(params->windowTitle));
}

// True guarantees at least one path in out, which the callers rely on when they cut the list to
// one or take its front. On false, out is untouched. The responder's answers are UTF-16 Windows
// paths and are turned into the host's own form here.
bool Choose(win::responder::FileDialogKind kind, AVOpenSaveDialogParams params, std::vector<std::string>* out) {
  std::vector<std::u16string> chosen;
  if (!win::responder::ChoosePaths(kind, TitleOf(params), &chosen) || chosen.empty()) return false;
  for (const std::u16string& path : chosen) out->push_back(FsPathFromWin(host::Utf16ToUtf8(path)));
  return true;
}

}  // namespace

namespace hostimpl {

ASBool AVAppOpenDialog(AVOpenSaveDialogParams params, ASFileSys* outFileSys, ASPathName** outASPathNames,
                       AVArraySize* outNumASPathNames, AVFilterIndex* ioChosenFilterIndex) {
  // Cleared before the parameter check, so a caller sees no paths and a count of 0 after a raise
  // or a cancelled dialog as well.
  if (outASPathNames) *outASPathNames = nullptr;
  if (outNumASPathNames) *outNumASPathNames = 0;
  if (!params || !outASPathNames) host::Raise(genErrBadParm);
  std::vector<std::string> paths;
  if (!Choose(win::responder::FileDialogKind::Open, params, &paths)) return false;
  // One file unless the caller allows several.
  if (!(params->flags & kAVOpenSaveAllowMultiple)) paths.resize(1);
  // The array comes from ASmalloc and passes to the caller together with the paths in it; nothing
  // here keeps or releases them.
  auto* list = static_cast<ASPathName*>(ASmalloc(sizeof(ASPathName) * paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) list[i] = host::MakePath(paths[i]);
  *outASPathNames = list;
  if (outNumASPathNames) *outNumASPathNames = static_cast<AVArraySize>(paths.size());
  if (outFileSys) *outFileSys = host::DefaultFileSys();
  // A negative index, meaning no filter was picked, becomes the first one: -1 turns into 0, while
  // 2 stays 2.
  if (ioChosenFilterIndex && *ioChosenFilterIndex < 0) *ioChosenFilterIndex = 0;
  return true;
}

ASBool AVAppChooseFolderDialog(AVOpenSaveDialogParams params, ASFileSys* outFileSys, ASPathName* outASPathName) {
  // As in the open dialog, the result is null unless a folder was chosen; a cancel answers false
  // without raising.
  if (outASPathName) *outASPathName = nullptr;
  if (!params || !outASPathName) host::Raise(genErrBadParm);
  std::vector<std::string> paths;
  if (!Choose(win::responder::FileDialogKind::Folder, params, &paths)) return false;
  *outASPathName = host::MakePath(paths.front());
  if (outFileSys) *outFileSys = host::DefaultFileSys();
  return true;
}

}  // namespace hostimpl
