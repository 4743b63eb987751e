#include "common/QuirnelApp.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <system_error>

#include "common/ActivityLog.h"
#include "common/CabinetAccess.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "win/FsPath.h"
#include "win/System.h"
#include "win/WinUser.h"

namespace {

void LogQuietly(const CStringW& line) {
  try {
    LogLine(line);
  } catch (const std::system_error&) {
  }
}

// Built with the module's static objects, so the class library finds it
// and starts it before the host's handshake.
CQuirnelApp theApp;

}  // namespace

CQuirnelApp& GetQuirnelApp() { return theApp; }

namespace {
struct LastUsedControlFile {
  CStringW path;
};
}  // namespace

CStringW& GetLastUsedControlFile() { return GetRemembered<LastUsedControlFile>().path; }

CQuirnelApp::CQuirnelApp() : CWinApp("Folinar") {}

CStringW CQuirnelApp::HelpFileForModule(const CStringW& modulePath) {
  int slash = std::max(modulePath.ReverseFind(u'\\'), modulePath.ReverseFind(u'/'));
  int dot = modulePath.ReverseFind(u'.');
  if (dot <= slash + 1 || dot < 0) return modulePath;
  CStringW extension = modulePath.Mid(dot);
  if (extension.CompareNoCase(u".api") != 0) return modulePath;
  return modulePath.Left(dot) + u".html";
}

void CQuirnelApp::SetUpPaths() {
  m_modulePath = GetModuleFilePath();
  CStringW appData;
  GetAppDataFolder(appData);
  if (!appData.IsEmpty() && appData.Right(1) != u"\\" && appData.Right(1) != u"/") appData += kPathSeparator;
  m_dataFolderNoSlash = appData + u"Corvantis" + kPathSeparatorText + u"Folinar";
  m_dataFolder = m_dataFolderNoSlash + kPathSeparatorText;
  m_settingsFilePath = m_dataFolder + u"Folinar.cfs";
}

BOOL CQuirnelApp::InitInstance() {
  SetRegistryKey("Corvantis");
  SetUpPaths();
  SetHelpFilePath(HelpFileForModule(m_modulePath));

  CStringArrayW missing;
  LoadLanguageFiles(nullptr, missing);
  for (INT_PTR i = 0; i < missing.GetSize(); ++i) MessageBoxW(nullptr, missing[i], u"Folinar", MB_OK);

  // The settings and the log live here from the first start; later steps
  // (and other programs reading the log) need not wonder whether it is
  // there.
  win::MakeFolders(FsPathFromWin(m_dataFolderNoSlash));
  OpenLogFile(m_dataFolder + u"Folinar.log", true);
  return CWinApp::InitInstance();
}

int CQuirnelApp::ExitInstance() {
  CloseLogFile(u"Folinar");
  return CWinApp::ExitInstance();
}

ASCab ReadSettingsForUpdate(const CStringW& path) {
  CabFileRead how = CabFileRead::Missing;
  ASCab cab = ReadCabFromFile(path, &how);
  if (cab) return cab;
  std::string file = FsPathFromWin(path);
  struct stat st;
  if (how == CabFileRead::Unsettled) {
    // Another program is still writing it: what it writes is not ours to
    // set aside nor to write over.
    CStringW line;
    line.Format(u"Settings file %s was being changed by another program while it was read; it is left as it is",
                path.GetString());
    LogQuietly(line);
    return nullptr;
  }
  if (how == CabFileRead::Unreadable && ::stat(file.c_str(), &st) == 0) {
    // Kept beside under a name of its own: a person can still repair it,
    // and the next start reads the new file.
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    std::string aside = file + ".unreadable-" + stamp;
    for (int n = 2; ::stat(aside.c_str(), &st) == 0 && n < 1000; ++n)
      aside = file + ".unreadable-" + stamp + "-" + std::to_string(n);
    CStringW line;
    if (::rename(file.c_str(), aside.c_str()) == 0) {
      line.Format(u"Settings file %s could not be read; kept as %hs", path.GetString(), aside.c_str());
    } else {
      // Nothing may replace what could not be kept.
      line.Format(u"Settings file %s could not be read nor moved aside; it is left as it is", path.GetString());
      LogQuietly(line);
      return nullptr;
    }
    LogQuietly(line);
  }
  return ASCabNew();
}
