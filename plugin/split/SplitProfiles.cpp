/*
 * Moves a split command to and from a profile file by way of a settings cabinet, and resets a
 * command. Loading and saving share the last profile path in the split feature state, which also
 * supplies the default name.
 */
#include "split/SplitProfiles.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "split/SplitCommand.h"

const char kSplitProfileFilter[] = "Folinar Profiles (*.apr)|*.apr; *.apr|All Files (*.*)|*.*||";

CStringW GetDefaultSplitProfilePath() {
  CSplitFeatureState& state = GetSplitFeatureState();
  if (state.LastSplitProfilePath.IsEmpty()) state.LastSplitProfilePath = GetLangString("IDS_DEFAULT", u"");
  return state.LastSplitProfilePath;
}

ASCab ReadSplitProfile(const CStringW& path) {
  CStringW& last = GetSplitFeatureState().LastSplitProfilePath;
  // `last` refers to the shared state, so the call below sees the trimmed path; a path of blanks
  // becomes empty and falls back to the default name.
  last = path;
  last.Trim();
  return ReadCabFromFile(GetDefaultSplitProfilePath());
}

bool LoadSplitProfile(const CStringW& path, CSplitCommand& command) {
  HostCab cab(ReadSplitProfile(path));
  if (!cab) return false;
  return command.LoadFromCab(cab.get());
}

bool SaveSplitProfile(const CStringW& path, const CSplitCommand& command) {
  HostCab cab(ASCabNew());
  bool saved = command.SaveToCab(cab.get());
  if (saved) {
    // Set before the write, so the path is remembered even when writing fails.
    GetSplitFeatureState().LastSplitProfilePath = path;
    saved = WriteCabToFile(path, cab.get());
  }
  return saved;
}

void ClearSplitSettings(CSplitCommand& command) {
  command.OutputSettings = CSplitOutputSettings();
  command.SecuritySettings = CSecuritySettings();
  command.FilenameSettings = CFileNamingSettings();
  command.SplitMode = SplitModeEqualParts;
  command.OutputDocuments.RemoveAll();
  GetSplitFeatureState().ManualOutputDocuments.RemoveAll();
}
