#include "split/SplitIndexFiles.h"

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "document/AcrobatDoc.h"
#include "reports/ProcessingReport.h"
#include "split/SplitCommand.h"
#include "win/FsPath.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The output folder as the split left it, with its closing separator.
CStringW OutputFolderOf(const CSplitCommand& command) {
  CStringW folder = command.FilenameSettings.OutputFolder;
  if (!folder.IsEmpty() && !IsSeparator(folder[folder.GetLength() - 1])) folder += kPathSeparator;
  return folder;
}

// Output folder + the input's file name with its extension + the suffix;
// false without a document.
bool IndexFilePath(const CSplitCommand& command, CAcrobatDoc& input, const char16_t* suffix, CStringW& path) {
  CStringW name;
  if (!input.GetPDDoc() || !input.GetFileName(name, true)) return false;
  path = OutputFolderOf(command) + name + suffix;
  return true;
}

bool InputNameAndPath(CAcrobatDoc& input, CStringW& name, CStringW& path) {
  return input.GetFileName(name, true) && input.GetFilePath(path);
}

// A file the index needs beside it (its style sheet, script, pictures),
// copied from the plug-in's folder as one of the run's outputs: a new copy
// has an output's mode whatever the umask and the installed file's, one
// in place of a file keeps that file's mode. A file larger than any of
// them is no such file.
constexpr size_t kSupportFileBytes = 1 << 20;
void CopySupportFile(const CStringW& source, const CStringW& target) {
  std::string bytes;
  if (ReadSmallFile(FsPathFromWin(source), kSupportFileBytes, bytes) != SmallFileRead::Read) return;
  FileReplacement copy(FsPathFromWin(target));
  if (!copy.error() && WriteAllToFd(copy.fd(), bytes.data(), bytes.size()))
    copy.CommitWithTargetMode(kOutputFileMode, false);
}

// An index file asked for and not written fails the split: its path and
// the system's reason join the split's reason, one line each. False.
bool NotWritten(CSplitCommand& command, const CStringW& path, const CTextFileWrite& file) {
  if (!command.FailureReason.IsEmpty()) command.FailureReason += u"\n";
  command.FailureReason += NotWrittenText(u"The index file", path, file);
  return false;
}

}  // namespace

CIndexFileRecordInfo MakeIndexFileRecord(const CStringW& outputFolder, const CStringW& outputPath,
                                         const CStringW& title, int depth) {
  CIndexFileRecordInfo record;
  record.title = title;
  record.depth = depth;
  // Compare with one separator throughout: the folder may end in '\' while
  // the path joins its sub-folders with '/', or the other way round.
  auto unify = [](CStringW text) {
    text.Replace(u"\\", u"/");
    return text;
  };
  CStringW folder = unify(outputFolder);
  CStringW path = unify(outputPath);
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/') folder += u'/';
  CStringW relative;
  if (folder.GetLength() > 1 && path.GetLength() > folder.GetLength() && path.Left(folder.GetLength()) == folder)
    relative = path.Mid(folder.GetLength());
  else relative = GetFileName(outputPath);
  record.name = relative;
  return record;
}

bool WriteHtmlIndex(CSplitCommand& command, CAcrobatDoc& input, const CIndexFileRecordArray& records) {
  CStringW path, name, inputPath;
  if (!IndexFilePath(command, input, u"_index.htm", path) || !InputNameAndPath(input, name, inputPath)) return false;
  CTextFileWrite file;
  if (!file.Open(path, CTextFileBase::UTF_8)) return NotWritten(command, path, file);
  try {
    file.Write(u"<html>\n<head>\n");
    file.Write(u"<title>" + EscapeHtml(name) + u"</title>\n");
    file.Write(u"<link href=\"../css/index.css\" rel=\"stylesheet\" type=\"text/css\">\n");
    file.Write(u"<script language=\"JavaScript\" type=\"text/javascript\" src=\"../common/index.js\"></script>");
    file.Write(u"</head>\n<body onload=\"try{index_onload()}catch(er){}\">\n");
    file.Write(u"<h2>Input document: " + EscapeHtml(inputPath) + u"</h2>\n");
    file.Write(u"<h2>Output documents:</h2>\n");
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
      const CIndexFileRecordInfo& record = records[i];
      for (int level = 0; level < record.depth; ++level) file.Write(u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
      CStringW title = EscapeHtml(record.title);
      CStringW line;
      line.Format(u"<a title=\"%s\" href=\"%s\">%s</a><br />\n", title.GetString(),
                  UriFromRelativePath(record.name).GetString(), title.GetString());
      file.Write(line);
    }
    file.Write(u"</body>\n</html>\n");
    if (!file.Close()) return NotWritten(command, path, file);
  } catch (const CTextFileException&) {
    return NotWritten(command, path, file);
  }
  return true;
}

bool WriteTreeIndex(CSplitCommand& command, CAcrobatDoc& input, const CIndexFileRecordArray& records) {
  CStringW path, name, inputPath;
  if (!IndexFilePath(command, input, u"_treeindex.htm", path) || !InputNameAndPath(input, name, inputPath))
    return false;
  CTextFileWrite file;
  if (!file.Open(path, CTextFileBase::UTF_8)) return NotWritten(command, path, file);
  try {
    file.Write(u"<html>\n<head>\n<title>" + EscapeHtml(name) + u"</title>\n");
    file.Write(
        u"<link href=\"folinar.css\" rel=\"stylesheet\" type=\"text/css\">\n<script src=\"folinar.js\"></script>\n");
    file.Write(u"</head>\n<body onLoad=\"outlineInit()\">\n");
    file.Write(u"<h2>Input document: " + EscapeHtml(inputPath) + u"</h2>\n");
    file.Write(u"<h2>Output documents:</h2>\n");
    file.Write(
        u"<a class=\"navigation\" onclick=\"toggleAll(true)\">Expand All</a> | <a class=\"navigation\" "
        "onclick=\"toggleAll(false)\">Collapse All</a>\n");
    file.Write(u"<ul class=\"outline\">\n");
    int previous = 0;
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
      const CIndexFileRecordInfo& record = records[i];
      // A negative depth would unbalance the lists: it counts as the top.
      int depth = record.depth < 0 ? 0 : record.depth;
      for (int k = previous; k < depth; ++k) file.Write(u"<ul>\n");
      for (int k = depth; k < previous; ++k) file.Write(u"</ul>\n");
      if (i > 0) file.Write(u"</li>\n");
      CStringW title = EscapeHtml(record.title);
      CStringW item;
      item.Format(u"\n<li title=\"%s\"><a href=\"%s\">%s</a>", title.GetString(),
                  UriFromRelativePath(record.name).GetString(), title.GetString());
      file.Write(item);
      previous = depth;
    }
    for (int k = 0; k < previous; ++k) file.Write(u"</ul>\n");
    file.Write(u"</ul></body>\n</html>\n");
    if (!file.Close()) return NotWritten(command, path, file);
  } catch (const CTextFileException&) {
    return NotWritten(command, path, file);
  }
  // The outline needs its style sheet, script and pictures beside it; they
  // are installed with the plug-in, and one that is missing is skipped.
  CStringW moduleFolder = GetModuleFolder();
  if (!moduleFolder.IsEmpty()) {
    static const char16_t* const kSupportFiles[] = {u"folinar.css", u"folinar.js", u"oopen.png", u"oclose.png"};
    CStringW outputFolder = OutputFolderOf(command);
    for (const char16_t* support : kSupportFiles) {
      CStringW source = moduleFolder + support;
      if (!FileExists(source)) continue;
      CopySupportFile(source, outputFolder + support);
    }
  }
  return true;
}

bool WriteTextIndex(CSplitCommand& command, CAcrobatDoc& input, const CIndexFileRecordArray& records) {
  CStringW indexPath, listPath;
  if (!IndexFilePath(command, input, u"_index.txt", indexPath) ||
      !IndexFilePath(command, input, u"_filelist.txt", listPath))
    return false;
  if (records.GetSize() == 0) return true;
  // Each file written whole or named as not written; the second is tried
  // whatever became of the first.
  auto write = [&command](const CStringW& path, const auto& lines) {
    CTextFileWrite file;
    try {
      if (file.Open(path, CTextFileBase::UTF_8)) {
        lines(file);
        if (file.Close()) return true;
      }
    } catch (const CTextFileException&) {
    }
    return NotWritten(command, path, file);
  };
  const bool index = write(indexPath, [&records](CTextFileWrite& file) {
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
      const CIndexFileRecordInfo& record = records[i];
      CStringW line;
      line.Format(u"%s\t%d\t", EscapeHtml(record.title).GetString(), record.depth + 1);
      file.Write(line + EscapeUrl(record.name) + u"\n");
    }
  });
  const bool list = write(listPath, [&records](CTextFileWrite& file) {
    for (INT_PTR i = 0; i < records.GetSize(); ++i) file.Write(records[i].name + u"\n");
  });
  return index && list;
}
