// Cabinet form of the merge-by-name settings and the process-wide records.
#include "merge/MergeByNameSettings.h"

#include "common/CabinetAccess.h"
#include "common/FileOps.h"

bool CMergeByNameSettings::SaveToCab(ASCab cab) const {
  ASCab security = ASCabNew();
  SecuritySettings.SaveToCab(security);
  ASCabPutCab(cab, "SecuritySettings", security);
  ASCab naming = ASCabNew();
  FilenameSettings.SaveToCab(naming);
  ASCabPutCab(cab, "FilenameSettings", naming);
  ASCabPutBool(cab, "UseRegexToCompareFilename", UseRegexToCompareFilename);
  CabPutText("RegexToCompareFilenames", cab, RegexToCompareFilenames);
  CabPutTextArray("InputFolders", cab, InputFolders);
  ASCabPutBool(cab, "LimitOutputFilenameToMinMatch", LimitOutputFilenameToMinMatch);
  ASCabPutBool(cab, "PDFOnly", PDFOnly);
  ASCabPutBool(cab, "AddBookmarks", AddBookmarks);
  ASCabPutBool(cab, "CreateReportFile", CreateReportFile);
  ASCabPutInt(cab, "MinMaxLength", MinMaxLength);
  ASCabPutBool(cab, "CreatePortfolio", CreatePortfolio);
  ASCabPutBool(cab, "TransferBookmarks", TransferBookmarks);
  ASCabPutBool(cab, "ProcessSubfolders", ProcessSubfolders);
  CabPutText("DestinationFolder", cab, DestinationFolder);
  ASCabPutInt(cab, "PostProcessing", static_cast<ASInt32>(PostProcessing));
  ASCabPutBool(cab, "CreateCoverPage", CreateCoverPage);
  CabPutTextMap("AllowedFileExtensions", cab, AllowedFileExtensions);
  return true;
}

bool CMergeByNameSettings::LoadFromCab(ASConstCab cab) {
  ASCab security = ASCabGetCab(cab, "SecuritySettings");
  if (!security) return false;
  ASCab naming = ASCabGetCab(cab, "FilenameSettings");
  if (!naming) return false;
  SecuritySettings.LoadFromCab(security);
  FilenameSettings.LoadFromCab(naming);
  UseRegexToCompareFilename = ASCabGetBool(cab, "UseRegexToCompareFilename", false);
  CabGetText(RegexToCompareFilenames, "RegexToCompareFilenames", cab);
  CabGetTextArray("InputFolders", cab, InputFolders);
  LimitOutputFilenameToMinMatch = ASCabGetBool(cab, "LimitOutputFilenameToMinMatch", true);
  PDFOnly = ASCabGetBool(cab, "PDFOnly", false);
  AddBookmarks = ASCabGetBool(cab, "AddBookmarks", false);
  CreateReportFile = ASCabGetBool(cab, "CreateReportFile", true);
  MinMaxLength = ASCabGetInt(cab, "MinMaxLength", 4);
  CreatePortfolio = ASCabGetBool(cab, "CreatePortfolio", false);
  TransferBookmarks = ASCabGetBool(cab, "TransferBookmarks", false);
  ProcessSubfolders = ASCabGetBool(cab, "ProcessSubfolders", false);
  CabGetText(DestinationFolder, "DestinationFolder", cab);
  PostProcessing = static_cast<unsigned>(ASCabGetInt(cab, "PostProcessing", 0));
  CreateCoverPage = ASCabGetBool(cab, "CreateCoverPage", true);
  CabGetTextMap("AllowedFileExtensions", cab, AllowedFileExtensions);
  return true;
}

void CMergeByNameSettings::RemoveMissingInputs(CStringArrayW& removed) {
  for (INT_PTR i = InputFolders.GetSize() - 1; i >= 0; --i) {
    if (IsFolder(InputFolders[i]) || FileExists(InputFolders[i])) continue;
    removed.Add(InputFolders[i]);
    InputFolders.RemoveAt(i);
  }
}

bool LoadMergeSettingsFile(CMergeByNameSettings& settings, const char* path) {
  ASCab cab = ReadCabFromFile(path);
  if (!cab) return false;
  // A file without these settings' sub-cabinets is some other settings
  // file: the caller must not run as if it had loaded.
  bool loaded = settings.LoadFromCab(cab);
  ASCabDestroy(cab);
  return loaded;
}

void CopySettingsThroughCab(CMergeByNameSettings& target, const CMergeByNameSettings& source) {
  ASCab cab = ASCabNew();
  source.SaveToCab(cab);
  target.LoadFromCab(cab);
  ASCabDestroy(cab);
}

CMergeByNameSettings& GetMergeFromFoldersSettings() {
  static CMergeByNameSettings settings;
  return settings;
}

CMergeSimilarSettings& GetMergeSimilarSettings() {
  static CMergeSimilarSettings settings;
  return settings;
}
