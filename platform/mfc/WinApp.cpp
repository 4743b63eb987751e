#include "mfc/WinApp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "win/FsPath.h"
#include "win/System.h"
#include "win/WinUser.h"

namespace {

// Application objects in the order they were built; an object leaves the
// list when it is destroyed.
std::vector<CWinApp*>& Apps() {
  static std::vector<CWinApp*> apps;
  return apps;
}

// A path as a file address, with the characters an address cannot carry
// as they stand escaped.
std::string FileAddress(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

}  // namespace

CWinApp::CWinApp(LPCSTR appName) : m_appName(appName ? appName : "") {
  m_pszAppName = m_appName.empty() ? nullptr : m_appName.c_str();
  Apps().push_back(this);
}

CWinApp::~CWinApp() {
  auto& apps = Apps();
  apps.erase(std::remove(apps.begin(), apps.end(), this), apps.end());
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetRegistryKey(LPCSTR key) { m_registryKey = key ? key : ""; }

void CWinApp::SetHelpFilePath(const CStringW& path) { m_helpFilePath = ToNarrow(path).GetStdString(); }

BOOL CWinApp::HtmlHelp(DWORD_PTR data, UINT command) {
  std::string file = FsPathFromWin(m_helpFilePath);
  struct stat st;
  if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::string text =
        "Cannot open the help file " + (m_helpFilePath.empty() ? std::string("(none)") : m_helpFilePath) + ".";
    MessageBoxA(nullptr, text.c_str(), m_pszAppName ? m_pszAppName : "Help", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  std::string target = file;
  if (command == HH_DISPLAY_TOPIC && data) {
    // A topic is named as its page once was ("UsingPatterns.htm"); in the
    // one manual it is the section of that name less the extension.
    std::string topic = reinterpret_cast<const char*>(data);
    size_t dot = topic.rfind('.');
    if (dot != std::string::npos && dot > 0) topic.erase(dot);
    std::string anchor;
    for (unsigned char ch : topic)
      if (std::isalnum(ch) || ch == '-' || ch == '_') anchor += static_cast<char>(ch);
    if (!anchor.empty()) target = FileAddress(file) + "#" + anchor;
  }
  HINSTANCE result = ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<intptr_t>(result) > 32;
}

CWinApp* AfxGetApp() { return Apps().empty() ? nullptr : Apps().back(); }

void AfxInitModuleApps() {
  // A copy: InitInstance may build objects of its own.
  std::vector<CWinApp*> apps = Apps();
  for (CWinApp* app : apps) {
    if (app->m_initialised) continue;
    app->m_initialised = true;
    app->InitInstance();
  }
}

void AfxExitModuleApps() {
  std::vector<CWinApp*> apps = Apps();
  for (auto it = apps.rbegin(); it != apps.rend(); ++it) {
    if (!(*it)->m_initialised) continue;
    (*it)->m_initialised = false;
    (*it)->ExitInstance();
  }
}
