#include "split/SplitPostProcessing.h"

#include <string>

#include "common/AcrobatDialog.h"
#include "common/Filename.h"
#include "common/PIMain.h"
#include "common/ShellScript.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "document/AcrobatDoc.h"
#include "split/SplitCommand.h"
#include "win/FsPath.h"
#include "win/Unicode.h"

bool WriteBatchFile(CSplitCommand& command, const char* commands, CAcrobatDoc& input,
                    const CIndexFileRecordArray& records, CStringW* scriptPath) {
  if (!commands) return false;
  if (!*commands) return true;
  // Values are file-system paths: the folder ends in '/', outputs in
  // sub-folders keep them.
  std::string folder = FsPathFromWin(command.FilenameSettings.OutputFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  CStringW inputPath;
  input.GetFilePath(inputPath);

  std::string script;
  script += ShellExportLine("NUMFILES", std::to_string(records.GetSize()));
  script += ShellExportLine("OUTPUTFOLDER", folder);
  script += ShellExportLine("INPUTDOCUMENT", inputPath.IsEmpty() ? std::string() : FsPathFromWin(inputPath));
  // The script's bytes are UTF-8: each name is written in that form once,
  // for both of its variables.
  std::string outputFiles, fileNames;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    const std::string name = ToNarrow(records[i].name).GetStdString();
    outputFiles += ShellExportLine("OUTPUTFILE_" + std::to_string(i + 1), folder + name);
    fileNames += ShellExportLine("FILENAME_" + std::to_string(i + 1), name);
  }
  script += outputFiles + fileNames;
  // The split does not wait for the commands.
  return RunShellScript(script, commands, scriptPath);
}

bool WriteSplitErrorLog(CSplitCommand& command, CAcrobatDoc& input) {
  if (!input.GetPDDoc()) return false;
  CStringArrayW log;
  log.Copy(input.GetMessageLog());
  if (log.GetSize() == 0) return false;
  CStringW folder = command.FilenameSettings.OutputFolder;
  AddTrailingSlash(folder);
  CStringW name;
  if (!input.GetFileName(name, false)) return false;
  const CStringW path = folder + name + u"_split_errors.txt";
  command.ErrorLogPath = path;
  CTextFileWrite file;
  if (!file.Open(path, CTextFileBase::UTF_8)) return false;
  try {
    file.Write(u"Folinar Plug-in Error Log\n");
    ASUns16 major = 0;
    ASUns16 minor = 0;
    CStringW hostName;
    DURING
      hostName = AtomText(AVAppGetName());
      AVAppGetVersion(&major, &minor);
      HANDLER
      // The header then shows version 0.0 and no host name; the errors below are all written.
    END_HANDLER
    CStringW line;
    line.Format(u"Software build date: %s, Adobe Acrobat version: %d.%d \n", kFolinarBuildDateW, major, minor);
    file.Write(line);
    file.Write(u"Acrobat viewer host application: " + hostName + u"\n\n");
    for (INT_PTR k = 0; k < log.GetSize(); ++k) {
      CStringW number;
      number.Format(u"Error %d: ", static_cast<int>(k + 1));
      // One error a line, whatever names and texts of the document it quotes.
      CStringW shown(win::unicode::EscapeLineText(std::u16string_view(log[k].GetString(), log[k].GetLength())));
      file.Write(number + shown + u"\n");
    }
    file.Close();
  } catch (const CTextFileException&) {
    return false;
  }
  return true;
}
