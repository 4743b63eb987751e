// CSplitCommand::SplitDocument: one open document split by the command's
// settings, from the pre-split script to the e-mail of the outputs.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "document/PageSelection.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "reports/Messenger.h"
#include "selection/PageRangeQueries.h"
#include "selection/SeparatorPages.h"
#include "split/SplitCommand.h"
#include "split/SplitIndexFiles.h"
#include "split/SplitOutputWriter.h"
#include "split/SplitPostProcessing.h"
#include "win/FsPath.h"

namespace {

constexpr int kMaxOutputsOpened = 25;
constexpr unsigned kHostLinearizedFlag = 0x400;

// Automatic prefixes whose text the document does not supply.
bool IsTypedPrefix(int prefix) {
  switch (prefix) {
    case 1:   // the input's file name
    case 3:   // title
    case 4:   // author
    case 5:   // creation date
    case 14:  // Bates numbers
    case 15: return false;
    default: return true;
  }
}

// Whether every name part gives text the user typed or the split counts,
// none read from the document (its text, labels, information or name).
bool NamePartsAreTyped(const CFileNamingSettings& naming) {
  CFileNamePart part;
  for (int i = 0; naming.GetNamePart(i, part); ++i) {
    switch (part.FileConstructionMode) {
      case NamePartNumber:
      case NamePartLetter:
      case NamePartPageRange:
      case NamePartRule: break;
      case NamePartCustomText:
        if (part.CustomTextW.Find(u'<') >= 0) return false;
        break;
      default: return false;
    }
  }
  return true;
}

// Text that will stand inside one file name: no folder separator.
CStringW Flat(const CStringW& text) {
  CStringW flat = text;
  flat.Replace(u'\\', u'_');
  flat.Replace(u'/', u'_');
  return flat;
}

// The text below the output folder made safe one component at a time:
// every folder a valid file name ("." and ".." and control characters
// replaced), empty components dropped, the last a safe output name.
CStringW SafeRelativePath(const CStringW& relative) {
  CStringW out;
  int start = 0;
  const int length = relative.GetLength();
  CStringW last;
  for (int i = 0; i <= length; ++i) {
    if (i < length && relative[i] != u'\\' && relative[i] != u'/') continue;
    CStringW component = relative.Mid(start, i - start);
    start = i + 1;
    component.Trim();
    if (component.IsEmpty()) continue;
    if (!last.IsEmpty()) {
      MakeValidFileName(last);
      last.Trim();
      if (last.IsEmpty()) last = u"_";
      out += last + kPathSeparator;
    }
    last = component;
  }
  return SafeOutputPath(out, last);
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Whether the path lies below the folder: it starts with it and none of
// its further components is empty, ".", ".." or holds a control character.
bool StaysInFolder(const CStringW& folder, const CStringW& path) {
  if (path.GetLength() <= folder.GetLength() || path.Left(folder.GetLength()) != folder) return false;
  CStringW rest = path.Mid(folder.GetLength());
  if (rest.IsEmpty() || IsSeparator(rest[0])) return false;
  int start = 0;
  for (int i = 0; i <= rest.GetLength(); ++i) {
    if (i < rest.GetLength() && !IsSeparator(rest[i])) {
      if (rest[i] < 0x20 || rest[i] == 0x7F) return false;
      continue;
    }
    CStringW component = rest.Mid(start, i - start);
    if (component.IsEmpty() || component == u"." || component == u"..") return false;
    start = i + 1;
  }
  return true;
}

// Letter case for the part of the path the split made; the output folder
// (or the folder of a path the user gave) keeps its own.
void ApplyTextCase(CStringW& path, const CStringW& folder, int mode) {
  if (mode < 1 || mode > 3) return;
  int keep = 0;
  if (!folder.IsEmpty() && path.Left(folder.GetLength()) == folder) {
    keep = folder.GetLength();
  } else {
    for (int i = path.GetLength() - 1; i >= 0; --i)
      if (IsSeparator(path[i])) {
        keep = i + 1;
        break;
      }
  }
  CStringW tail = path.Mid(keep);
  ChangeCase(tail, mode);
  path = path.Left(keep) + tail;
}

CStringW Trimmed(const CStringW& text) {
  CStringW t = text;
  t.Trim();
  return t;
}

CStringW CutTo(const CStringW& text, int maxLength) { return text.Left(std::max(maxLength, 0)); }

CStringW LettersDigitsAndSpaces(const CStringW& text) {
  CStringW out;
  for (int i = 0; i < text.GetLength(); ++i) {
    char16_t c = text[i];
    if (iswalnum(c) || iswspace(c)) out += c;
  }
  return out;
}

// Keeps the first `limit` pages of the output; the shortened range is
// computed again so that names, padding, bookmarks and links see its real
// pages.
void CutToPageLimit(CGroupOfPageRanges& output, int limit, int documentPages) {
  int kept = 0;
  for (int r = 0; r < output.Ranges.GetSize();) {
    CRangeOfPages& range = output.Ranges[r];
    int pages = range.GetPageCount(documentPages);
    if (kept + pages <= limit) {
      kept += pages;
      ++r;
      continue;
    }
    int room = limit - kept;
    if (room <= 0) {
      output.RemoveRange(r);
      continue;
    }
    range.NumPages = std::min(range.NumPages, room * std::max(range.Step, 1));
    range.Calculate();
    while (range.NumPages > 0 && range.GetPageCount(documentPages) > room) {
      --range.NumPages;
      range.Calculate();
    }
    if (range.NumPages <= 0) {
      output.RemoveRange(r);
      continue;
    }
    kept += range.GetPageCount(documentPages);
    ++r;
  }
}

// The file a path names, whatever separators and "." steps spell it.
std::string FileIdentity(const CStringW& path) {
  std::error_code error;
  std::filesystem::path p = std::filesystem::weakly_canonical(FsPathFromWin(ToNarrow(path)), error);
  return error ? FsPathFromWin(ToNarrow(path)) : p.string();
}

// FileIdentity for the many outputs of one folder: the folder's own form
// is asked for once, and only a name that is a link on disk is followed
// on its own.
class FileIdentities {
 public:
  std::string Of(const CStringW& path) {
    std::filesystem::path p(FsPathFromWin(ToNarrow(path)));
    std::filesystem::path leaf = p.filename();
    std::error_code error;
    if (leaf.empty() || leaf == "." || leaf == ".." || std::filesystem::is_symlink(p, error)) return FileIdentity(path);
    std::string parent = p.parent_path().string();
    auto known = m_folders.find(parent);
    if (known == m_folders.end()) {
      std::filesystem::path folder = std::filesystem::weakly_canonical(p.parent_path(), error);
      known = m_folders.emplace(parent, error ? parent : folder.string()).first;
    }
    return (std::filesystem::path(known->second) / leaf).string();
  }

 private:
  std::map<std::string, std::string> m_folders;
};

// The output paths of one run: unique by the run's path map and, as the
// map compares texts, also by the file each names, so that no output
// replaces the input or another output spelled another way.
class RunPaths {
 public:
  // The input's own path and the paths a batch of files keeps from this
  // split (its other inputs and the outputs of the files before) are
  // taken from the start, so that overwriting never replaces them.
  RunPaths(const CStringW& inputPath, const CStringArrayW& reserved) {
    Reserve(inputPath);
    for (INT_PTR i = 0; i < reserved.GetSize(); ++i) Reserve(reserved[i]);
  }
  void MakeUnique(CStringW& out, const CStringW& path, bool overwrite) {
    CStringW candidate = path;
    for (int n = 1;; ++n) {
      MakeUniqueNameOnDiskAndInRun(m_map, out, candidate, overwrite);
      if (m_files.insert(m_identities.Of(out)).second) return;
      candidate = path;
      CStringW suffix;
      suffix.Format(u" (%d)", n);
      InsertBeforeExtension(candidate, suffix);
    }
  }

 private:
  void Reserve(const CStringW& path) {
    if (path.IsEmpty()) return;
    AddLowerCaseKey(m_map, path);
    m_files.insert(m_identities.Of(path));
  }

  FileIdentities m_identities;
  CMapStringToStringW m_map{10};
  std::set<std::string> m_files;
};

void SendOutputsByMail(const CGroupOfPageRangesArray& outputs) {
  CMessenger probe;
  if (!probe.IsMapiAvailable()) return;
  for (int i = 0; i < outputs.GetSize(); ++i) {
    const CGroupOfPageRanges& output = outputs[i];
    CStringA to, subject = "Attached Files", body = "Please find attached document.", value;
    if (output.GetEmailTo(value)) to = value;
    if (output.GetEmailSubject(value)) subject = value;
    if (output.GetEmailBody(value)) body = value;
    bool show = output.IsEmailDialogEnabled();
    to.TrimRight();
    subject.TrimRight();
    if (!output.IsEmailEnabled() || !FileExists(output.FilenameW)) continue;
    CMessenger messenger;
    // Without a recipient, or when asked, the message is left for review
    // in the mail dialog instead of going out.
    if (show || to.IsEmpty()) messenger.m_sendFlags = 0x0B;
    output.GetEmailCc(messenger.m_cc);
    output.GetEmailBcc(messenger.m_bcc);
    CFileAttachmentArray attachments;
    attachments.Add(CFileAttachment(output.FilenameW));
    messenger.SendMail(to, subject, body, attachments);
  }
}

}  // namespace

bool CSplitCommand::SplitDocument(CAcrobatDoc& document) {
  FailureReason.Empty();
  if (!document.GetPDDoc()) return false;
  RunPreprocessingScript(document);
  if (OutputSettings.UseDocumentSpecificSettings) LoadDocumentSpecificSettings(document);

  CFileNamingSettings& naming = FilenameSettings;
  CMapStringToStringW namesInRun(10);
  CStringW inputPath;
  document.GetFilePath(inputPath);
  RunPaths pathsInRun(inputPath, ReservedPaths);
  if (naming.UseInputFolder) naming.OutputFolder = GetFolderPath(inputPath);
  naming.OutputFolder.Trim();
  naming.BaseFilename.TrimRight();
  CStringW baseText = naming.BaseFilename;
  baseText.Replace(u"{space}", u" ");

  if (document.GetDocFlags() & kHostLinearizedFlag) OutputSettings.Linearize = true;

  // Links get named destinations on a working copy: the user's document
  // gains nothing and is not marked changed.
  std::unique_ptr<CAcrobatDoc> working;
  if (OutputSettings.UpdateLinks) {
    working = std::make_unique<CAcrobatDoc>();
    if (!working->CreateNew() || !working->InsertPages(document, PDBeforeFirstPage, 0, document.GetPageCount())) {
      document.LogMessage("Links could not be updated: the document could not be copied.");
      working.reset();
    } else {
      // Links to pages outside every output lead back to the user's file.
      working->m_targetPath = inputPath;
      CPageSelection all;
      int seen = 0, converted = 0, named = 0;
      working->ConvertLinksToNamedDests(all, seen, converted, named);
    }
  }

  const int pageCount = document.GetPageCount();
  bool rangesBuilt = true;
  switch (SplitMode) {
    case SplitModeEqualParts:
      OutputDocuments.RemoveAll();
      rangesBuilt = GetEqualPageRanges(document, OutputDocuments, OutputSettings.EqualPagesNumber, 0);
      break;
    case SplitModeBookmarkLevels: {
      OutputSettings.HTMLIndexNaming = 1;
      OutputDocuments.RemoveAll();
      int a = std::min(OutputSettings.StartBookmarkLevel, OutputSettings.EndBookmarkLevel);
      int b = std::max(OutputSettings.StartBookmarkLevel, OutputSettings.EndBookmarkLevel);
      rangesBuilt = document.GetBookmarkPageRanges(a, b, OutputDocuments,
                                                   naming.UseParentBookmarkTitles || naming.CreateFolders);
      for (int i = 0; i < OutputDocuments.GetSize(); ++i) {
        if (!naming.UseBookmarkTitlesToNameFiles) OutputDocuments[i].FilenameW.Empty();
        if (naming.UseParentBookmarkTitles) OutputDocuments[i].FilenameW.Replace(u'\\', u'-');
      }
      break;
    }
    case SplitModePageRanges: rangesBuilt = ResolvePageRangeQueries(document, OutputDocuments, 0, -1); break;
    case SplitModeSeparatorPages: {
      OutputDocuments.RemoveAll();
      double threshold = OutputSettings.BlankImageThreshold / 10000.0;
      int type = OutputSettings.SeparatorType;
      bool textChange = type >= 3 && type <= 6;
      rangesBuilt = GetSeparatorPageRanges(document, OutputDocuments, type, threshold,
                                           textChange ? OutputSettings.TextChangeQuery : OutputSettings.SeparatorQuery,
                                           textChange ? false : OutputSettings.AllowDuplicateSplitPages);
      break;
    }
    case SplitModeNone: OutputDocuments.RemoveAll(); break;
    default: break;
  }
  if (!rangesBuilt) return false;

  const CGroupOfPageRanges& excluded = OutputSettings.ExcludePageRanges;
  int skipped = 0;
  if (OutputSettings.ExcludePages && !excluded.FilenameW.IsEmpty() && excluded.Ranges.GetSize() > 0) {
    // Excluded pages are left out of the outputs that hold them; an output
    // left with no page is not written, and the log names it.
    for (int i = static_cast<int>(OutputDocuments.GetSize()) - 1; i >= 0; --i) {
      CGroupOfPageRanges& output = OutputDocuments[i];
      output.RemoveExcludedPages(excluded.Ranges, pageCount);
      bool empty = true;
      for (int r = 0; r < output.Ranges.GetSize() && empty; ++r) empty = output.Ranges[r].GetPageCount(pageCount) <= 0;
      if (!empty) continue;
      CStringW name = !output.FilenameW.IsEmpty() ? output.FilenameW : output.TitleW;
      CStringW line;
      if (name.IsEmpty())
        line.Format(u"Output document %d is skipped: all of its pages are excluded.", i + 1);
      else
        line.Format(u"Output document %d (%s) is skipped: all of its pages are excluded.", i + 1, name.GetString());
      document.LogMessage(ToNarrow(line));
      OutputDocuments.RemoveAt(i);
      ++skipped;
    }
  }

  if (OutputSettings.ExtractNPagesPerDocument)
    for (int i = 0; i < OutputDocuments.GetSize(); ++i)
      if (OutputDocuments[i].GetPageCount() > OutputSettings.MaxPagesPerDocument)
        CutToPageLimit(OutputDocuments[i], OutputSettings.MaxPagesPerDocument, pageCount);

  CStringW& folder = naming.OutputFolder;
  if (!folder.IsEmpty() && !IsSeparator(folder[folder.GetLength() - 1])) folder += kPathSeparator;
  if (OutputDocuments.GetSize() == 0) {
    // Parts left empty by excluded pages are skipped and named in the
    // error log: the split did what it was asked.
    if (skipped > 0) {
      WriteSplitErrorLog(*this, document);
      return true;
    }
    // A method that reads the document for where to cut and finds nothing
    // has done nothing: that is not a success.
    if (SplitMode == SplitModeBookmarkLevels) {
      FailureReason = u"Nothing to split by: the document has no bookmarks at the chosen levels.";
    } else if (SplitMode == SplitModeSeparatorPages) {
      FailureReason = u"Nothing to split by: no separator page was found.";
    } else {
      return true;
    }
    document.LogMessage(ToNarrow(FailureReason));
    return false;
  }

  const bool overwrite = naming.OverwriteExistingFiles;
  const bool typedNames = IsTypedPrefix(naming.FileAutoPrefix) && NamePartsAreTyped(naming);
  const bool namesFromDocument = SplitMode == SplitModeBookmarkLevels || SplitMode == SplitModeSeparatorPages;
  CIndexFileRecordArray records;
  int counter = 1;
  auto nameOutput = [&](int i) {
    CGroupOfPageRanges& output = OutputDocuments[i];
    CStringW prefix;
    GetFilenamePrefixValue(document, i, prefix);
    switch (naming.FileAutoPrefix) {
      case 12: prefix.Format(u"%04d", output.GetPageCount()); break;
      case 13: prefix.Format(u"%d ", counter++); break;
      case 16: prefix.Format(u"%04d ", counter++); break;
      default: break;
    }
    // Text from the document stands inside one name.
    if (!IsTypedPrefix(naming.FileAutoPrefix)) prefix = Flat(prefix);

    CStringW title;
    int depth = 0;
    bool userPath = false;  // a path the user typed or chose, which may lie anywhere
    if (output.FilenameW.IsEmpty()) {
      CStringW built;
      BuildSplitOutputName(*this, document, i, built);
      if (!typedNames) built = Flat(built);
      MakeUniqueNameInRun(namesInRun, built, built);
      CStringW full = Trimmed(prefix + baseText + built);
      CStringW plain;
      CStringW path;
      // Only a name made wholly of what the user typed may name a path of
      // its own.
      if (typedNames && IsValidPdfFilePath(full)) {
        userPath = true;
        CStringW cased = full;
        ApplyTextCase(cased, CStringW(), naming.TextCase);
        pathsInRun.MakeUnique(path, cased, overwrite);
        plain = GetFileNameWithoutExt(full);
      } else {
        CStringW name = CutTo(full, naming.MaxLength);
        if (naming.RemoveNonAlphaNumericChars) name = LettersDigitsAndSpaces(name);
        if (naming.UseRenamingRules) naming.ApplyRenameRules(name);
        name = Flat(name);
        MakeValidFileName(name);
        plain = Trimmed(name);
        if (plain.IsEmpty()) plain = u"_";
        // Letter case before the path is made unique: on a file system
        // that tells case apart, a change afterwards could meet the input.
        CStringW cased = folder + plain + u".pdf";
        ApplyTextCase(cased, folder, naming.TextCase);
        pathsInRun.MakeUnique(path, cased, overwrite);
      }
      output.FilenameW = path;
      title = OutputSettings.HTMLIndexNaming == 1 ? output.TitleW : plain;
      if (title.IsEmpty()) title = plain;
      depth = CountBackslashes(plain);
    } else {
      CStringW given = output.FilenameW;
      CStringW part = GetFileName(given);
      CStringW givenFolder;
      int last = -1;
      for (int k = given.GetLength() - 1; k >= 1; --k)
        if (IsSeparator(given[k])) {
          last = k;
          break;
        }
      if (last >= 1) givenFolder = given.Left(last + 1);
      CStringW head = naming.CreateFolders ? givenFolder : CStringW();
      CStringW built;
      BuildSplitOutputName(*this, document, i, built);
      // Only a path the user typed or chose in the document's name field
      // may lie outside the output folder; names from import files,
      // profiles, bookmark titles and page text never name a path.
      const bool givenAbsolute = !namesFromDocument && output.FilenameTypedInDialog && IsAbsolutePath(given);
      CStringW name;
      if (typedNames && IsValidPdfFilePath(built)) {
        output.FilenameW = built;
        given = built;
        name = built;
      } else {
        if (!typedNames) built = Flat(built);
        name = CutTo(head + prefix + baseText + part + built, naming.MaxLength);
        if (naming.RemoveNonAlphaNumericChars) name = LettersDigitsAndSpaces(name);
      }
      const bool absolute = givenAbsolute || (typedNames && IsValidPdfFilePath(built));
      userPath = absolute;
      if (givenAbsolute) name = output.FilenameW;
      MakeUniqueNameInRun(namesInRun, name, name);
      if (naming.UseRenamingRules) {
        CStringW renamed = name;
        if (naming.ApplyRenameRules(renamed)) name = renamed;
      }
      CStringW path;
      if (absolute) {
        path = name;
        MakeValidPath(path, u'_', 2024);
      } else {
        // Folders only where the user asked for them; every component a
        // valid name, so nothing leaves the output folder.
        path = folder + SafeRelativePath(name);
        MakeValidPath(path, u'_', 2024);
      }
      ApplyTextCase(path, absolute ? CStringW() : folder, naming.TextCase);
      CStringW unique;
      pathsInRun.MakeUnique(unique, path, overwrite);
      output.FilenameW = unique;
      if (OutputSettings.HTMLIndexNaming == 1) {
        title = output.TitleW;
        title.Replace(u'<', u' ');
        title.Replace(u'>', u' ');
        title.Trim();
        if (title.IsEmpty()) title = part;
      } else {
        title = part;
      }
      if (title.IsEmpty()) title = part;
      depth = CountBackslashes(given);
    }
    // The last guard: a path the split made from names lies inside the
    // output folder, whatever the names held.
    if (!userPath && !StaysInFolder(folder, output.FilenameW))
      pathsInRun.MakeUnique(output.FilenameW, SafeOutputPath(folder, GetFileName(output.FilenameW)), overwrite);
    records.Add(MakeIndexFileRecord(folder, output.FilenameW, ToNarrow(title), depth));
  };

  bool ok =
      WriteSplitDocuments(document, OutputDocuments, OutputSettings, SecuritySettings, working.get(), nameOutput);
  working.reset();
  WriteSplitErrorLog(*this, document);
  if (!ok) return false;

  if (OutputSettings.CreateHTMLIndex) {
    WriteHtmlIndex(*this, document, records);
    WriteTreeIndex(*this, document, records);
    WriteTextIndex(*this, document, records);
  }
  if (OutputSettings.ExecuteWHS && !OutputSettings.WSHCode.IsEmpty())
    WriteBatchFile(*this, OutputSettings.WSHCode, document, records);
  if (OutputSettings.OpenOutputDocumentsInViewer) {
    int n = std::min(static_cast<int>(OutputDocuments.GetSize()), kMaxOutputsOpened);
    for (int i = 0; i < n; ++i)
      if (FileExists(OutputDocuments[i].FilenameW)) ShowFileInViewer(OutputDocuments[i].FilenameW);
  }
  SendOutputsByMail(OutputDocuments);
  return true;
}
