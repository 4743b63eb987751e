// Cabinet form of the merge-by-name settings and the process-wide records.
#include "merge/MergeByNameSettings.h"

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SettingsFields.h"

namespace {

// SaveFields and LoadFields both walk this table, so an entry added here is stored and read alike.
// A member left out, such as LastOutputFiles or NumFailed, stays out of the cabinet. The value
// given here can differ from the member's own initializer: MinMaxLength has 4 here but starts at 0
// in a new record.
const auto kMergeByNameFields = std::tuple{
    BoolField("UseRegexToCompareFilename", &CMergeByNameSettings::UseRegexToCompareFilename, false),
    TextField("RegexToCompareFilenames", &CMergeByNameSettings::RegexToCompareFilenames),
    TextListField("InputFolders", &CMergeByNameSettings::InputFolders),
    BoolField("LimitOutputFilenameToMinMatch", &CMergeByNameSettings::LimitOutputFilenameToMinMatch, true),
    BoolField("PDFOnly", &CMergeByNameSettings::PDFOnly, false),
    BoolField("AddBookmarks", &CMergeByNameSettings::AddBookmarks, false),
    BoolField("CreateReportFile", &CMergeByNameSettings::CreateReportFile, true),
    IntField("MinMaxLength", &CMergeByNameSettings::MinMaxLength, 4),
    BoolField("CreatePortfolio", &CMergeByNameSettings::CreatePortfolio, false),
    BoolField("TransferBookmarks", &CMergeByNameSettings::TransferBookmarks, false),
    BoolField("ProcessSubfolders", &CMergeByNameSettings::ProcessSubfolders, false),
    TextField("DestinationFolder", &CMergeByNameSettings::DestinationFolder),
    IntField("PostProcessing", &CMergeByNameSettings::PostProcessing, 0),
    BoolField("CreateCoverPage", &CMergeByNameSettings::CreateCoverPage, true),
    TextMapField("AllowedFileExtensions", &CMergeByNameSettings::AllowedFileExtensions),
};

}  // namespace

bool CMergeByNameSettings::SaveToCab(ASCab cab) const {
  HostCab security(ASCabNew());
  SecuritySettings.SaveToCab(security.get());
  // release() hands the sub-cabinet to the outer one. Until then HostCab owns it, and keeping it
  // there would free it twice.
  ASCabPutCab(cab, "SecuritySettings", security.release());
  HostCab naming(ASCabNew());
  FilenameSettings.SaveToCab(naming.get());
  ASCabPutCab(cab, "FilenameSettings", naming.release());
  SaveFields(kMergeByNameFields, *this, cab);
  return true;
}

bool CMergeByNameSettings::LoadFromCab(ASConstCab cab) {
  // Both sub-cabinets are looked up before anything is read, so a false answer leaves the record
  // as it was.
  ASCab security = ASCabGetCab(cab, "SecuritySettings");
  if (!security) return false;
  ASCab naming = ASCabGetCab(cab, "FilenameSettings");
  if (!naming) return false;
  SecuritySettings.LoadFromCab(security);
  FilenameSettings.LoadFromCab(naming);
  LoadFields(kMergeByNameFields, *this, cab);
  return true;
}

void CMergeByNameSettings::RemoveMissingInputs(CStringArrayW& removed) {
  // Runs from the end because RemoveAt shifts the later entries down. With inputs A, B, C where B
  // and C are gone, C is removed at 2 and B at 1, and A keeps its index.
  for (INT_PTR i = InputFolders.GetSize() - 1; i >= 0; --i) {
    if (IsFolder(InputFolders[i]) || FileExists(InputFolders[i])) continue;
    removed.Add(InputFolders[i]);
    InputFolders.RemoveAt(i);
  }
}

bool LoadMergeSettingsFile(CMergeByNameSettings& settings, const CStringW& path) {
  HostCab cab(ReadCabFromFile(path));
  if (!cab) return false;
  // A file without these settings' sub-cabinets is some other settings
  // file: the caller must not run as if it had loaded.
  return settings.LoadFromCab(cab.get());
}

void CopySettingsThroughCab(CMergeByNameSettings& target, const CMergeByNameSettings& source) {
  // The record cannot be copied directly, as its copy operations are deleted. The load finds both
  // sub-cabinets, since SaveToCab has just written them.
  HostCab cab(ASCabNew());
  source.SaveToCab(cab.get());
  target.LoadFromCab(cab.get());
}

// GetRemembered picks its object by type, so the two merges keep separate records.
CMergeByNameSettings& GetMergeFromFoldersSettings() { return GetRemembered<CMergeByNameSettings>(); }

CMergeSimilarSettings& GetMergeSimilarSettings() { return GetRemembered<CMergeSimilarSettings>(); }
