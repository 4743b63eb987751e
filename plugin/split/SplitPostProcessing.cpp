#include "split/SplitPostProcessing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/Filename.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "split/SplitCommand.h"
#include "win/FsPath.h"
#include "win/System.h"

namespace {

// The compile date in the form "Jun  4 2025".
const char* const kBuildDate = __DATE__;

// One value for the shell: in single quotes, where nothing is special but
// the quote itself, which ends the quoting, is written escaped and quoting
// starts again. A newline, "$(...)" or a backquote stay plain data.
std::string ShellQuote(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string ExportLine(const std::string& name, const std::string& value) {
  return "export " + name + "=" + ShellQuote(value) + "\n";
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

bool WriteBatchFile(CSplitCommand& command, const char* commands, CAcrobatDoc& input,
                    const CIndexFileRecordArray& records, CStringA* scriptPath) {
  if (!commands) return false;
  if (!*commands) return true;
  CString documents;
  if (!GetDocumentsFolder(documents) || documents.IsEmpty()) return false;
  std::string documentsFs = FsPathFromWin(documents);
  if (!win::MakeFolders(documentsFs)) return false;
  CStringA path = documents + "\\_batch.sh";
  MakeUniqueFileNameA(path);
  std::string pathFs = FsPathFromWin(path);

  // Values are file-system paths: the folder ends in '/', outputs in
  // sub-folders keep them.
  std::string folder = FsPathFromWin(ToNarrow(command.FilenameSettings.OutputFolder));
  if (!folder.empty() && folder.back() != '/') folder += '/';
  CStringA inputPath;
  input.GetFilePathA(inputPath);

  std::string script = "#!/bin/sh\n";
  script += ExportLine("NUMFILES", std::to_string(records.GetSize()));
  script += ExportLine("OUTPUTFOLDER", folder);
  script += ExportLine("INPUTDOCUMENT", inputPath.IsEmpty() ? std::string() : FsPathFromWin(inputPath));
  for (INT_PTR i = 0; i < records.GetSize(); ++i)
    script += ExportLine("OUTPUTFILE_" + std::to_string(i + 1), folder + records[i].name.GetStdString());
  for (INT_PTR i = 0; i < records.GetSize(); ++i)
    script += ExportLine("FILENAME_" + std::to_string(i + 1), records[i].name.GetStdString());
  // Commands typed in a dialog may end their lines in CR LF; the shell
  // would take each CR as part of the command.
  std::string code = commands;
  std::string lines;
  lines.reserve(code.size());
  for (size_t i = 0; i < code.size(); ++i)
    if (!(code[i] == '\r' && i + 1 < code.size() && code[i + 1] == '\n')) lines += code[i];
  script += lines;
  script += "\nrm -f -- \"$0\"\n";

  // A new file only, never through a link someone left under that name.
  int fd = ::open(pathFs.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, 0700) == 0 && WriteAll(fd, script);
  if (::close(fd) != 0) written = false;
  if (!written) {
    ::unlink(pathFs.c_str());
    return false;
  }
  if (scriptPath) *scriptPath = path;
  // The split does not wait for the commands; what they print goes to the
  // host's log.
  win::MakeFolders(win::DataFolder());
  return win::Spawn({"/bin/sh", pathFs}, std::string(), win::HostLogPath());
}

bool WriteSplitErrorLog(CSplitCommand& command, CAcrobatDoc& input) {
  if (!input.GetPDDoc()) return false;
  CStringArrayW log;
  log.Copy(input.GetMessageLog());
  if (log.GetSize() == 0) return false;
  CStringA folder = ToNarrow(command.FilenameSettings.OutputFolder);
  AddTrailingSlashA(folder);
  CStringA name;
  if (!input.GetFileNameA(name, false)) return false;
  CStringA path;
  path.Format("%s%s_split_errors.txt", folder.GetString(), name.GetString());
  command.ErrorLogPath = path;
  CTextFileWrite file;
  if (!file.Open(ToWide(path), CTextFileBase::UTF_8)) return false;
  try {
    file.WriteA("Folinar Plug-in Error Log\n");
    ASUns16 major = 0;
    ASUns16 minor = 0;
    CStringA hostName;
    DURING
      hostName = ASAtomGetString(AVAppGetName());
      AVAppGetVersion(&major, &minor);
    HANDLER
    END_HANDLER
    CStringA line;
    line.Format("Software build date: %s, Adobe Acrobat version: %d.%d \n", kBuildDate, major, minor);
    file.WriteA(line);
    file.WriteA("Acrobat viewer host application: " + hostName + "\n\n");
    for (INT_PTR k = 0; k < log.GetSize(); ++k) {
      line.Format("Error %d: ", static_cast<int>(k + 1));
      file.Write(ToWide(line) + log[k] + u"\n");
    }
    file.Close();
  } catch (const CTextFileException&) {
    return false;
  }
  return true;
}
