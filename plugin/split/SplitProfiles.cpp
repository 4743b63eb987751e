#include "split/SplitProfiles.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "split/SplitCommand.h"

const char16_t kSplitProfileFilter[] = u"Folinar Profiles (*.apr)|*.apr; *.apr|All Files (*.*)|*.*||";

CStringW GetDefaultSplitProfilePath() {
  CSplitFeatureState& state = GetSplitFeatureState();
  if (state.LastSplitProfilePath.IsEmpty()) state.LastSplitProfilePath = GetLangString("IDS_DEFAULT", "");
  return ToWide(state.LastSplitProfilePath);
}

bool LoadSplitProfile(const CStringW& path, CSplitCommand& command) {
  CStringW chosen = path;
  chosen.Trim();
  CSplitFeatureState& state = GetSplitFeatureState();
  state.LastSplitProfilePath = chosen.IsEmpty() ? CStringA(GetLangString("IDS_DEFAULT", "")) : ToNarrow(chosen);
  HostCab cab(ReadCabFromFile(ToWide(state.LastSplitProfilePath)));
  if (!cab) return false;
  return command.LoadFromCab(cab.get());
}

bool SaveSplitProfile(const CStringW& path, const CSplitCommand& command) {
  HostCab cab(ASCabNew());
  bool saved = command.SaveToCab(cab.get());
  if (saved) {
    GetSplitFeatureState().LastSplitProfilePath = ToNarrow(path);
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
