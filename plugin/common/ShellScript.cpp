#include "common/ShellScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/SystemUtils.h"
#include "win/FsPath.h"
#include "win/System.h"

namespace {

// Names tried before giving up when every one is taken.
constexpr int kMaxScriptNames = 10000;

}  // namespace

std::string ShellExportLine(const std::string& name, const std::string& value) {
  std::string quoted = "export " + name + "='";
  for (char c : value) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += "'\n";
  return quoted;
}

bool RunShellScript(const std::string& exports, const std::string& commands, CStringW* scriptPath) {
  CStringW documents;
  if (!GetDocumentsFolder(documents) || documents.IsEmpty()) return false;
  std::string folder = FsPathFromWin(documents);
  if (!win::MakeFolders(folder)) return false;
  if (folder.back() != '/') folder += '/';

  // Commands typed in a dialog may end their lines in CR LF; the shell
  // would take each CR as part of the command.
  std::string lines;
  lines.reserve(commands.size());
  for (size_t i = 0; i < commands.size(); ++i)
    if (!(commands[i] == '\r' && i + 1 < commands.size() && commands[i + 1] == '\n')) lines += commands[i];
  std::string script = "#!/bin/sh\n" + exports + lines + "\nrm -f -- \"$0\"\n";

  // Creating the file is what takes the name: two scripts started at once
  // never share one, and a link someone left under a name is not followed.
  std::string path, name;
  int fd = -1;
  for (int n = 0; n < kMaxScriptNames && fd < 0; ++n) {
    name = n == 0 ? std::string("_batch.sh") : "_batch_" + std::to_string(n) + ".sh";
    path = folder + name;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool written = ::fchmod(fd, 0700) == 0 && WriteAllToFd(fd, script);
  if (::close(fd) != 0) written = false;
  if (!written) {
    ::unlink(path.c_str());
    return false;
  }
  // The path as the plug-in's other paths read: the folder as known, '\'.
  if (scriptPath) *scriptPath = documents + kPathSeparatorText + WinPathFromFsW(name);
  win::MakeFolders(win::DataFolder());
  return win::Spawn({"/bin/sh", path}, std::string(), win::HostLogPath());
}
