// The plug-in's application object: the places it works with (its module,
// help file, language files, per-user data folder, settings file and
// activity log), set when the module starts and closed when it ends.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "common/ObjectsByType.h"
#include "mfc/WinApp.h"

class CQuirnelApp : public CWinApp {
 public:
  CQuirnelApp();

  BOOL InitInstance() override;
  int ExitInstance() override;

  // The full path of the plug-in's module file.
  const CStringW& GetModulePath() const { return m_modulePath; }
  // The data folder + "Folinar.cfs".
  const CStringW& GetSettingsFilePath() const { return m_settingsFilePath; }
  // The per-user data folder, with and without its closing '\'.
  const CStringW& GetDataFolder() const { return m_dataFolder; }
  const CStringW& GetDataFolderNoSlash() const { return m_dataFolderNoSlash; }

  // Fills the four paths from the module and the user's application-data
  // folder; done by InitInstance, and again by anything that needs them
  // before it ran.
  void SetUpPaths();

  // The help file for a module path: the module's ".api" extension
  // replaced by ".html"; a module without that extension keeps its own
  // path. Only the file's own extension counts, never a folder's.
  static CStringW HelpFileForModule(const CStringW& modulePath);

  // What the plug-in keeps for the life of the process, one of each kind
  // (GetRemembered<T>()): what the dialogs and commands remember (their
  // last settings and the folders chosen last), and what is read once for
  // every run (the last parse of the settings file, the locale's date
  // order). What one run uses is its own (CRun, common/Run.h).
  CObjectsByType& Remembered() { return m_remembered; }

 private:
  CObjectsByType m_remembered;
  CStringW m_modulePath;
  CStringW m_settingsFilePath;
  CStringW m_dataFolder;
  CStringW m_dataFolderNoSlash;
};

CQuirnelApp& GetQuirnelApp();

// The process's remembered T (see CQuirnelApp::Remembered).
template <class T>
T& GetRemembered() {
  return GetQuirnelApp().Remembered().Get<T>();
}

// The control file chosen last in the merge with a control file; kept in
// the settings file.
CStringW& GetLastUsedControlFile();

// Reads the settings file for a change of some of its entries. A file that
// is there but does not read is moved aside (renamed, and logged), so that
// writing the changed entries never throws away entries it held; the
// caller then starts from an empty cabinet. Null when no cabinet can be
// made, and for a file that another program kept changing while it was
// read (left as it is, and logged): nothing is to be written then.
ASCab ReadSettingsForUpdate(const CStringW& path);
