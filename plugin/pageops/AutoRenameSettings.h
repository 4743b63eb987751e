// The settings of renaming PDF files from their content: the components
// that build a new name, the clean-up rules, the text case, the longest
// name, what happens to existing files, the folder renamed files move to
// and the script run after each rename. The auto-rename dialog embeds this
// record; every other user (the batch command, the command mode, the watch
// folder) builds one from a cabinet without showing anything. The same
// keys live in "AutoRenameFiles.cfg", in the watch folder's file and in
// ".docren" profiles.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "split/FileNaming.h"

class CAutoRenameSettings {
 public:
  // Reads every key with its default when absent (MaxFilename 100 here,
  // although construction gives 120). True when at least one component
  // was read; the components end at the first gap.
  bool LoadFromCab(ASConstCab cab);
  // Empties the cabinet and writes every stored member; always true.
  bool SaveToCab(ASCab cab) const;
  // A settings file or profile; false (the record unchanged) when the file
  // holds no cabinet.
  bool LoadFromFile(const CStringW& path);
  bool SaveToFile(const CStringW& path) const;
  void Copy(const CAutoRenameSettings& other);

  int TextCase = 0;
  CFileRenameRuleArray RenameRules;
  bool OverwriteExisting = false;
  int MaxFilename = 120;
  bool UseReplaceRules = false;
  bool ExecuteScript = false;
  CStringW Script;
  CFileNamePartArray NameParts;
  // Not stored: the watch folder's setup sets it before showing the dialog.
  bool BatchMode = false;
  CStringW OutputFolder;
  bool MoveOnSuccess = false;
};

// The text the watch folder's page shows for the settings: the longest
// name, then the components and the rules, one numbered line each.
bool DescribeRenameSettings(const CAutoRenameSettings& settings, CStringW& text);

// The last-used settings of the menu command: "AutoRenameFiles.cfg" in the
// per-user data folder.
CStringW GetAutoRenameSettingsPath();
// The extension of saved profiles.
inline constexpr const char16_t* kAutoRenameProfileExtension = u"docren";
