// Opening a sequence's input files, converting those that are no PDF through
// the host's converters that the sequence allows, and saving each processed
// document as PDF or through one of the host's converters from PDF, under
// the name and in the place the sequence's output options give.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "automation/SequenceFiles.h"
#include "automation/SequencePlayer.h"
#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/Run.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "document/Conversion.h"
#include "document/TextConversion.h"
#include "win/FsPath.h"

namespace {

// The record handed through one enumeration of the host's converters.
struct CConversionRequest {
  CAcrobatDoc* document = nullptr;
  CStringW path;             // input (to PDF) or output (from PDF), which a converter may extend
  CStringW converterId;      // the converter wanted (from PDF)
  CStringArrayW allowedIds;  // the converters allowed (to PDF)
  CStringW extension;        // the input extension being tried (to PDF)
  bool result = false;
  // From PDF: the output name, once the converter has given its extension,
  // is made unique rather than written over an existing file (the input
  // among them), and claimed: runs beside this one may convert files of
  // the same name into the folder.
  bool dontOverwrite = false;
  // The run the player plays: its claims, and the temporary file a
  // conversion to PDF saves.
  CRun* run = nullptr;
};

// The lists that the filter of converters to PDF builds.
struct CInputTypeLists {
  CStringArrayW extensions;  // collected from the converters
  CStringArrayW allowedIds;
  CStringArrayW filter;  // the player's input formats, when it has any
  bool allowAll = false;
};

// The extensions a converter's filter names (none when it names none).
CStringArrayW FilterExtensions(const AVFileFilterRec& filter) {
  CStringArrayW extensions;
  GetFileFilterExtensions(&filter, extensions);
  return extensions;
}

// A converter's unique id, the host's char text, as wide text: read here
// for the converters to PDF and from PDF alike.
template <class Handler>
CStringW ConverterId(Handler handler) {
  return ToWide(handler->uniqueID);
}

ASBool ToPDFConverterFilter(AVConversionToPDFHandler handler, AVConversionEnumProcData data) {
  auto* lists = static_cast<CInputTypeLists*>(data);
  if (!handler || !lists) return true;
  const CStringW id = ConverterId(handler);
  if (!lists->allowAll) {
    if (!ContainsNoCase(lists->allowedIds, id)) return true;
  } else {
    lists->allowedIds.Add(id);
  }
  const CStringArrayW extensions = FilterExtensions(handler->convFilter);
  if (extensions.GetSize() == 0) return true;
  if (lists->filter.GetSize() == 0) {
    lists->extensions.Append(extensions);
    return true;
  }
  bool wanted = false;
  for (int i = 0; i < extensions.GetSize() && !wanted; ++i) wanted = ContainsNoCase(lists->filter, extensions[i]);
  if (wanted) {
    lists->extensions.Append(extensions);
  } else if (lists->allowAll && lists->allowedIds.GetSize() > 0) {
    lists->allowedIds.RemoveAt(lists->allowedIds.GetSize() - 1);
  }
  return true;
}

void ConversionStatusReport(ASReportType reportType, ASErrorCode, ASText message, ASText, ASText, void*) {
  const char16_t* label = reportType == kASReportNote      ? u"Note"
                          : reportType == kASReportWarning ? u"Warning"
                                                           : u"Error";
  LogValue(label, message ? ASTextToCString(message) : CStringW(), 2);
}

ASBool ToPDFConverterCallback(AVConversionToPDFHandler handler, AVConversionEnumProcData data) {
  auto* request = static_cast<CConversionRequest*>(data);
  if (!handler || !request) return true;
  if (!handler->canDoSync || !ContainsNoCase(request->allowedIds, ConverterId(handler))) return true;
  const CStringArrayW extensions = FilterExtensions(handler->convFilter);
  if (!ContainsNoCase(extensions, request->extension)) return true;

  LogValue(u"File extension has been matched", request->extension, 1);
  ASFileSys fs = nullptr;
  HostPath path(nullptr, ToHostPath(request->path.GetString(), &fs));
  if (!path) return false;

  LogValue(u"Converting to PDF from", extensions[0], 1);
  AVStatusMonitorProcsRec monitor;
  std::memset(&monitor, 0, sizeof monitor);
  monitor.size = sizeof monitor;
  monitor.reportProc = ConversionStatusReport;
  PDDoc made = nullptr;
  AVConversionStatus status = kAVConversionFailed;
  DURING
    status =
        AVConversionConvertToPDFWithHandler(handler, nullptr, kAVConversionNoFlags, path.get(), fs, &made, &monitor);
    HANDLER
    status = kAVConversionFailed;
  END_HANDLER
  path.reset();

  // Only an answer of success counts; a document handed back with any
  // other answer is not the caller's to keep, and is closed.
  HostDoc converted(made);
  if (status == kAVConversionSuccess && converted) {
    request->document->Attach(converted.release(), false);
    SaveTemporaryDocument(*request->run, *request->document, GetFileNameWithoutExt(request->path));
    request->result = request->document->GetPDDoc() != nullptr;
  }
  // Only the first converter that takes the extension is tried.
  return false;
}

// What stands under a path: whether a file does, which one and how big.
struct FileState {
  bool exists = false;
  unsigned long long device = 0, inode = 0;
  long long size = 0;
};

FileState StateOf(const CStringW& path) {
  FileState state;
  const std::string fsPath = FsPathFromWin(path);
  struct stat st {};
  if (fsPath.empty() || ::stat(fsPath.c_str(), &st) != 0) return state;
  state.exists = true;
  state.device = static_cast<unsigned long long>(st.st_dev);
  state.inode = static_cast<unsigned long long>(st.st_ino);
  state.size = static_cast<long long>(st.st_size);
  return state;
}

// Whether a conversion wrote its output: a file stands there that is not
// what stood there before (a new file, or the old one changed in size). A
// file merely existing proves nothing: it may have stood there already.
bool WroteOutput(const FileState& before, const CStringW& path) {
  const FileState after = StateOf(path);
  return after.exists &&
         (!before.exists || after.device != before.device || after.inode != before.inode || after.size != before.size);
}

ASBool FromPDFConverterCallback(AVConversionFromPDFHandler handler, AVConversionEnumProcData data) {
  auto* request = static_cast<CConversionRequest*>(data);
  if (!handler || !request) return true;
  ASBool goOn = false;
  ASFileSys fs = nullptr;
  HostPath path;
  const CStringW id = ConverterId(handler);
  DURING
    request->result = false;
    LogValue(u"Checking conversion handler", id, 2);
    if (request->converterId != id) {
      goOn = true;
    } else {
      if (handler->convFilter.numFileDescs > 0 && handler->convFilter.fileDescs) {
        const CStringArrayW extensions = FilterExtensions(handler->convFilter);
        request->path += u".";
        if (extensions.GetSize() > 0 && handler->convFilter.fileDescs[0].extension[0]) request->path += extensions[0];
        if (request->dontOverwrite) request->run->Claims().ClaimCopyName(request->path);
        LogValue(u"Trying to convert to output file", request->path, 2);
      }
      path = HostPath(nullptr, ToHostPath(request->path.GetString(), &fs));
      const FileState before = StateOf(request->path);
      AVStatusMonitorProcsRec monitor;
      std::memset(&monitor, 0, sizeof monitor);
      monitor.size = sizeof monitor;
      AVConversionStatus status = AVConversionConvertFromPDFWithHandler(
          handler, nullptr, kAVConversionNoFlags, request->document->GetPDDoc(), path.get(), fs, &monitor);
      LogNumber(u"Conversion result code", status, 2);
      // A cancelled conversion, or one that answered done and wrote
      // nothing, saved no output.
      request->result =
          (status == kAVConversionSuccess || status == kAVConversionSuccessAsync) && WroteOutput(before, request->path);
    }
    HANDLER
    CStringW text;
    GetHostExceptionText(text);
    LogValue(u"Conversion to output file format failed", text, 2);
    goOn = true;
  END_HANDLER
  // A name taken and not written is given back: no empty file stays.
  if (!request->result && request->dontOverwrite) request->run->Claims().Release(request->path);
  return goOn;
}

}  // namespace

bool CSequencePlayer::LoadInputFileTypes(CAcrobatCab& input, CStringArrayW& converterIds, CStringArrayW& extensions) {
  CInputTypeLists lists;
  CAcrobatCab options(1);
  if (input.GetCab("SourceFileOptions", options)) {
    CAcrobatCab formats(1);
    if (options.GetCab("Formats", formats)) {
      for (int i = 0; i < 100; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%d", i);
        CStringW id;
        if (!formats.GetString(key, id)) break;
        if (id.IsEmpty()) continue;
        lists.allowedIds.Add(id);
        LogValue(u"Allowed input file handler", id, 1);
      }
    } else {
      LogLine(u"\tNo <Format> section is found in SEQU file. Allowing all input file types.");
      lists.allowAll = true;
    }
  } else if (m_inputFormats.GetSize() > 0) {
    lists.allowAll = true;
    lists.filter.Append(m_inputFormats);
  } else {
    LogValue(u"Allowing all input file types.", u"", 1);
    lists.allowAll = true;
  }

  LogLine(u"\tEnumerating PDF converters.");
  DURING
    AVConversionEnumToPDFConverters(ToPDFConverterFilter, &lists);
    HANDLER
    LogValue(u"Enumerating PDF converters failed; the types found so far are used", HostErrorText(ERRORCODE), 1);
  END_HANDLER
  extensions.Append(lists.extensions);
  converterIds.Append(lists.allowedIds);

  for (int i = 0; i < extensions.GetSize(); ++i) LogValue(u"ALLOWED FILE EXTENSION", extensions[i], 1);
  if (extensions.GetSize() == 0) LogLine(u"\tWARNING: No other file types are allowed.");
  for (int i = 0; i < converterIds.GetSize(); ++i) LogValue(u"ALLOWED FILE TYPE HANDLERS", converterIds[i], 1);
  if (converterIds.GetSize() == 0) LogLine(u"\tWARNING: List of allowed PDF converters is empty.");
  return true;
}

bool CSequencePlayer::OpenInputDocument(const CStringW& path, CAcrobatDoc& doc, const CStringArrayW& converterIds) {
  if (!FileExists(path)) {
    LogValue(u"File does not exist or is exclusively used by another application.", path, 1);
    return false;
  }
  CStringW extension = GetFileExtension(path);
  extension.MakeUpper();
  if (extension == u"PDF") return doc.Open(path);

  LogValue(u"Preparing to convert from non-PDF file type", path, 1);
  CConversionRequest request;
  request.document = &doc;
  request.run = &m_run;
  request.path = path;
  request.allowedIds.Append(converterIds);
  request.extension = extension;
  CStringW working = path;
  // report.doc.txt is tried as TXT, then as doc, then given up. Each round
  // drops one extension, so the loop ends.
  while (true) {
    if (!request.extension.IsEmpty()) {
      DURING
        AVConversionEnumToPDFConverters(ToPDFConverterCallback, &request);
        HANDLER
        request.result = false;
      END_HANDLER
    }
    if (request.result) {
      LogLine(u"\tFile conversion status is ok.");
      return true;
    }
    if (request.extension.IsEmpty()) {
      LogLine(u"\tFile conversion failed. No file convertor found or invalid file format.");
      return false;
    }
    working = GetFileNameWithoutExt(working);
    request.extension = GetFileExtension(working);
  }
}

namespace {

// The display path of the folder the sequence's output names by its
// device-independent path; false when it names none.
bool PreselectedOutputFolder(CAcrobatCab& output, CStringW& folderPath) {
  CAcrobatCab folder(1);
  CStringW di;
  return output.GetCab("PreselectedFolderPath", folder) && folder.GetString("DI", di) &&
         DisplayPathFromDI(di, folderPath);
}

// The name without extension after the folder part, as the platform's
// splitter gives it.
CStringW NamePartOf(const CStringW& path, const CStringW& folderPart) {
  CStringW name = path.Mid(folderPart.GetLength());
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

// The output through the converter the sequence names, which writes the
// file itself.
bool ConvertOutput(CRun& run, CAcrobatDoc& doc, const CStringW& path, const CStringW& converterId, bool dontOverwrite) {
  LogValue(u"Starting conversion handler", converterId, 2);
  CConversionRequest request;
  request.document = &doc;
  request.run = &run;
  request.path = path;
  request.converterId = converterId;
  request.dontOverwrite = dontOverwrite;
  DURING
    AVConversionEnumFromPDFConverters(FromPDFConverterCallback, &request);
    HANDLER
    request.result = false;
  END_HANDLER
  LogValue(u"Conversion status", request.result ? u"Completed" : u"Failed", 2);
  // A conversion that failed saved nothing: the file counts as failed.
  return request.result;
}

// Why a save failed, as far as the document's permissions tell.
void LogSaveFailure(CAcrobatDoc& doc) {
  CStringW text;
  GetHostExceptionText(text);
  LogValue(u"File Saving Error:", text, 2);
  if (doc.RequestDocPermission(PDPermReqOprModify) != 0)
    LogValue(u"Warning", u"Security permissions do not allow document modification", 3);
  if (doc.RequestDocPermission(PDPermReqOprFullSave) != 0)
    LogValue(u"Warning", u"Security permissions do not allow full save of this document", 3);
}

// The output saved as a PDF at the path (without its extension).
bool SavePdfOutput(COutputNameClaims& claims, CAcrobatDoc& doc, CStringW path, bool dontOverwrite, bool optimize) {
  path += u".pdf";
  // Claimed (for the run), not merely found free: runs beside this one may
  // save files of the same name into the folder, and the later save would
  // replace the earlier one's output.
  if (dontOverwrite) claims.ClaimCopyName(path);
  if (optimize) doc.AddSaveFlags(PDSaveFull | PDSaveLinearized);
  LogValue(u"Saving output file:", path, 2);
  CStringW docPath;
  const bool saved = doc.SaveToPath(path, false);
  // The empty file that held the name goes unless the save replaced it: it
  // is no output.
  if (dontOverwrite) claims.Release(path);
  if (saved) {
    LogValue(FileExists(path) ? u"Output file has been succesefully created:" : u"ERROR: Output file does not exists:",
             path, 3);
    doc.GetFilePath(docPath);
    LogValue(u"Path to the document:", docPath, 3);
    // A save the host reported done that left no file saved nothing.
    return FileExists(path);
  }
  LogSaveFailure(doc);
  // The unprocessed input is not copied to the output location: a file
  // there would pass for a processed one.
  return false;
}

}  // namespace

// The alternative destination is a folder the output goes into, or the
// output's own path.
CStringW CSequencePlayer::PathInAlternativeDestination(const CStringW& outputName) const {
  if (!IsFolder(m_alternativeDestination)) return RemoveFileExtension(m_alternativeDestination);
  CStringW path = m_alternativeDestination;
  AddTrailingSlash(path);
  return path + outputName;
}

// Where the output goes, without its extension, as the sequence's file
// variation says; false when no path can be had unattended.
bool CSequencePlayer::ChooseOutputPath(const CStringW& inputPath, CAcrobatCab& output, ASInt32 variation,
                                       CStringW& path) {
  CStringW prefix, suffix;
  if (output.GetBool("AddToBaseName", false)) {
    output.GetString("InsertBeforeBaseName", prefix);
    output.GetString("InsertAfterBaseName", suffix);
  }
  const CStringW folder = FolderPartOf(inputPath);
  CStringW outputName = prefix + NamePartOf(inputPath, folder) + suffix;
  switch (variation) {
    case kOutputPreselectedFolder:
      if (m_alternativeDestinationMode) {
        path = m_alternativeDestination;
        AddTrailingSlash(path);
        path += outputName;
        return true;
      }
      if (!PreselectedOutputFolder(output, path)) return false;
      path += kPathSeparatorText + outputName;
      return true;
    case kOutputChosenFolder:
      if (m_alternativeDestinationMode) {
        path = PathInAlternativeDestination(outputName);
        return true;
      }
      // The folder would be chosen in a dialog, and an unattended run has
      // no one to choose it.
      LogValue(u"ERROR: The sequence asks for its output folder in a dialog, which an unattended run cannot show", u"",
               2);
      return false;
    case kOutputInputFileFolder:
      path = m_alternativeDestinationMode ? PathInAlternativeDestination(outputName) : folder + outputName;
      return true;
    default: return false;
  }
}

bool CSequencePlayer::SaveOutputDocument(const CStringW& inputPath, CAcrobatDoc& doc, CAcrobatCab& output) {
  ASInt32 variation = kOutputInputFileFolder;
  output.GetInt("FileVariation", variation, kOutputInputFileFolder);
  if (variation == kOutputNotSaved) return true;
  bool dontOverwrite = output.GetBool("DontOverwrite", true);
  bool optimize = output.GetBool("OptimizePDF", true);
  output.GetBool("RunPDFOptimizer", false);  // read; it has no effect
  CStringW path;
  if (!ChooseOutputPath(inputPath, output, variation, path)) return false;
  // An id given empty names no converter: the output is a PDF, named and
  // kept from overwriting like any other (not a file without extension
  // written over whatever has the name).
  CStringW converterId;
  output.GetString("HandlerUniqueID", converterId);
  if (!converterId.IsEmpty()) return ConvertOutput(m_run, doc, path, converterId, dontOverwrite);
  return SavePdfOutput(m_run.Claims(), doc, path, dontOverwrite, optimize);
}

bool DisplayPathFromDI(const CStringW& di, CStringW& display) {
  display.Empty();
  ASFileSys fs = ASGetDefaultFileSys();
  HostPath host;
  DURING
    HostTextOwner text(CreateASText(di));
    host = HostPath(fs, ASFileSysPathFromDIPathEx(fs, text.get(), nullptr));
    HANDLER
    host.reset();
  END_HANDLER
  return host && HostPathToString(host.get(), display);
}

CStringW FolderPartOf(const CStringW& path) {
  const int name = GetFileName(path).GetLength();
  if (name < path.GetLength()) return path.Left(path.GetLength() - name);
  return path.GetLength() >= 2 && path[1] == u':' ? path.Left(2) : CStringW();
}
