// The class library's application object, as a plug-in module keeps one.
// A module's application object is built with the module's static objects
// and registers itself; whoever loads the module starts it
// (AfxInitModuleApps, before it calls the module's entry) and ends it
// (AfxExitModuleApps, once the module's work is over and its caller can
// still take its last calls).
#pragma once

#include <string>

#include "base/CString.h"
#include "base/WinTypes.h"
#include "mfc/Object.h"

// HtmlHelp commands.
constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_DISPLAY_TOC = 0x0001;

class CWinApp : public CObject {
 public:
  explicit CWinApp(LPCSTR appName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  // The company key profile settings are kept under.
  void SetRegistryKey(LPCSTR key);
  LPCSTR GetRegistryKey() const { return m_registryKey.empty() ? nullptr : m_registryKey.c_str(); }

  // The help file. Replacing it frees the old text.
  LPCSTR GetHelpFilePath() const { return m_helpFilePath.c_str(); }
  void SetHelpFilePath(LPCSTR path) { m_helpFilePath = path ? path : ""; }
  // A plug-in's wide path, kept in the narrow text the class library shows.
  void SetHelpFilePath(const CStringW& path);

  // Opens the help file: HH_DISPLAY_TOC its contents; HH_DISPLAY_TOPIC the
  // topic whose name (a C string) is the data, as the file's section of
  // that name. The file is opened with the shell; a help file that is
  // missing is reported in a message box naming it. False when nothing
  // could be opened.
  virtual BOOL HtmlHelp(DWORD_PTR data, UINT command = HH_DISPLAY_TOPIC);

  bool IsInitialised() const { return m_initialised; }

  LPCSTR m_pszAppName = nullptr;

 private:
  friend void AfxInitModuleApps();
  friend void AfxExitModuleApps();
  std::string m_appName;
  std::string m_registryKey;
  std::string m_helpFilePath;
  bool m_initialised = false;
};

// The application object most recently built; null when there is none.
CWinApp* AfxGetApp();

// Runs InitInstance once on every application object built so far and not
// yet started; ExitInstance on every started one, newest first. Both are
// safe to call more than once.
void AfxInitModuleApps();
void AfxExitModuleApps();
