// The settings of the two merges that group files by their names (similar
// names in one or more folders; nearly equal names across folders), with
// the results of their last run, and the process-wide record of each.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "common/RegularExpression.h"
#include "document/SecuritySettings.h"
#include "mfc/Collections.h"
#include "split/FileNaming.h"

class CMergeByNameSettingsBase {
 public:
  CMergeByNameSettingsBase() = default;
  virtual ~CMergeByNameSettingsBase() = default;
  CMergeByNameSettingsBase(const CMergeByNameSettingsBase&) = delete;
  CMergeByNameSettingsBase& operator=(const CMergeByNameSettingsBase&) = delete;

  bool CreatePortfolio = false;
  CStringArrayW InputFolders;  // folders or single files, in the user's order
  bool PDFOnly = true;         // stored only
  bool AddBookmarks = false;
  bool TransferBookmarks = false;
  bool CreateReportFile = true;
  CSecuritySettings SecuritySettings;
  CFileNamingSettings FilenameSettings;  // its output folder and overwrite flag
  // Similar names: leading characters that must agree; folders: the most
  // characters two names may differ by.
  int MinMaxLength = 0;
  CStringW RegexToCompareFilenames;
  bool UseRegexToCompareFilename = false;
  bool LimitOutputFilenameToMinMatch = true;
  bool CreateCoverPage = true;
  bool ProcessSubfolders = false;
  CMapStringToStringW AllowedFileExtensions;  // lower-case extensions as keys
  unsigned PostProcessing = 0;                // 0 nothing, 1 copy, else move the inputs
  CStringW DestinationFolder;
};

class CMergeByNameSettings : public CMergeByNameSettingsBase {
 public:
  CMergeByNameSettings() = default;
  ~CMergeByNameSettings() override = default;

  bool SaveToCab(ASCab cab) const;
  // False (having read at most the security settings) without the
  // "SecuritySettings" or "FilenameSettings" sub-cabinet.
  bool LoadFromCab(ASConstCab cab);
  // Drops the inputs that exist neither as folder nor as file; the removed
  // ones are appended to the array, last first.
  void RemoveMissingInputs(CStringArrayW& removed);

  // Results of the last run.
  CStringArrayW LastOutputFiles;
  CStringW LastReportFile;
  // The report asked for and not written ("The report could not be
  // written: PATH: REASON"); empty when it was written or not asked for.
  CStringW ReportFailure;
  int NumCreated = 0;
  int NumFailed = 0;
};

// The similar-names record: the settings and the expression compiled from
// RegexToCompareFilenames by the merge.
class CMergeSimilarSettings : public CMergeByNameSettings {
 public:
  CRegularExpression Regex;
};

// The smallest MinMaxLength the merges take: a record with less (a new
// record has 0) would put every file into one group.
constexpr int kMinMergeNameLength = 1;

// Reads a settings file into the record; false when the file cannot be
// read or is not a record of these settings.
bool LoadMergeSettingsFile(CMergeByNameSettings& settings, const CStringW& path);
// Only the stored fields travel; the target's results stay.
void CopySettingsThroughCab(CMergeByNameSettings& target, const CMergeByNameSettings& source);

// The process-wide records ("MergeFromFolders" and "MergeSimilar").
CMergeByNameSettings& GetMergeFromFoldersSettings();
CMergeSimilarSettings& GetMergeSimilarSettings();
