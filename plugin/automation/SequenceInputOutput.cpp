// Opening a sequence's input files and saving its outputs, in the form the
// player needs now: PDF inputs, PDF outputs beside the input or in the
// sequence's output folder. Conversions to and from other formats are not
// made here: an input that is no PDF fails to open, an output asking for a
// converter fails to save.
#include "automation/SequencePlayer.h"
#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/UniqueNames.h"
#include "frame/PIMain.h"

bool CSequencePlayer::LoadInputFileTypes(CAcrobatCab&, CStringArray& converterIds, CStringArray& extensions) {
  (void)converterIds;
  for (int i = 0; i < extensions.GetSize(); ++i) LogValue("ALLOWED FILE EXTENSION", extensions[i], 1);
  LogLine("\tWARNING: List of allowed PDF converters is empty.");
  return true;
}

bool CSequencePlayer::OpenInputDocument(const CStringA& path, CAcrobatDoc& doc, const CStringArray&) {
  if (!FileExistsA(path)) {
    LogValue("File does not exist or is exclusively used by another application.", path, 1);
    return false;
  }
  CStringA extension = GetFileExtensionA(path);
  extension.MakeUpper();
  if (extension != "PDF") {
    LogValue("Preparing to convert from non-PDF file type", path, 1);
    LogLine("\tFile conversion failed. No file convertor found or invalid file format.");
    return false;
  }
  return doc.OpenPath(path);
}

bool CSequencePlayer::SaveOutputDocument(const CStringA& inputPath, CAcrobatDoc& doc, CAcrobatCab& output) {
  ASInt32 variation = 2;
  output.GetInt("FileVariation", variation, 2);
  if (variation == 3) return true;
  bool addToBaseName = output.GetBool("AddToBaseName", false);
  bool dontOverwrite = output.GetBool("DontOverwrite", true);
  bool optimize = output.GetBool("OptimizePDF", true);
  CStringA prefix, suffix;
  if (addToBaseName) {
    output.GetString("InsertBeforeBaseName", prefix);
    output.GetString("InsertAfterBaseName", suffix);
  }
  CStringA drive, dir, name, ext;
  SplitPathA(inputPath, drive, dir, name, ext);
  CStringA outputName = prefix + name + suffix;
  CStringA path;
  switch (variation) {
    case 0: {
      if (m_alternativeDestinationMode) {
        path = m_alternativeDestination;
        AddTrailingSlashA(path);
        path += outputName;
        break;
      }
      CAcrobatCab folder(1);
      CStringA di;
      if (!output.GetCab("PreselectedFolderPath", folder) || !folder.GetString("DI", di)) return false;
      ASPathName host = ASFileSysCreatePathName(nullptr, ASAtomFromString("DIPath"), di.GetString(), nullptr);
      if (!host) return false;
      char* display = ASFileSysDisplayStringFromPath(nullptr, host);
      ASFileSysReleasePath(nullptr, host);
      if (!display) return false;
      path = display;
      ASfree(display);
      path += "\\" + outputName;
      break;
    }
    case 1:
      // A folder chosen in a dialog: nobody is there to choose it.
      LogValue("ERROR: The sequence asks for its output folder in a dialog, which an unattended run cannot show",
               "", 2);
      return false;
    case 2:
      if (m_alternativeDestinationMode) {
        if (IsFolderA(m_alternativeDestination)) {
          path = m_alternativeDestination;
          AddTrailingSlashA(path);
          path += outputName;
        } else {
          path = RemoveFileExtensionA(m_alternativeDestination);
        }
      } else {
        path = drive + dir + outputName;
      }
      break;
    default:
      return false;
  }
  CStringA converter;
  if (output.GetString("HandlerUniqueID", converter) && !converter.IsEmpty()) {
    LogValue("Starting conversion handler", converter, 2);
    LogValue("Conversion status", "Failed", 2);
    return false;
  }
  path += ".pdf";
  if (dontOverwrite) MakeUniqueCopyNameA(path);
  if (optimize) doc.AddSaveFlags(5);
  LogValue("Saving output file:", path, 2);
  if (!doc.SaveTo(path)) {
    CStringA text;
    GetHostExceptionText(text);
    LogValue("File Saving Error:", text, 2);
    return false;
  }
  LogValue(FileExistsA(path) ? "Output file has been succesefully created:" : "ERROR: Output file does not exists:",
           path, 3);
  CStringA docPath;
  doc.GetFilePathA(docPath);
  LogValue("Path to the document:", docPath, 3);
  return FileExistsA(path);
}
