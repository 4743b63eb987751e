// CSplitCommand::SplitDocument: one open document split by the command's
// settings, from the pre-split script to the e-mail of the outputs.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/Run.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "document/PageSelection.h"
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
    case AutoPrefixInputFilename:
    case AutoPrefixDocumentTitle:
    case AutoPrefixDocumentAuthor:
    case AutoPrefixCreationDate:
    case AutoPrefixBatesRange:
    case AutoPrefixFirstBatesNumber: return false;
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
std::string Spelling(const CStringW& path) {
  std::error_code error;
  std::filesystem::path p = std::filesystem::weakly_canonical(FsPathFromWin(path), error);
  return error ? FsPathFromWin(path) : p.string();
}

// The files one run has taken. A file already on disk is the file the
// file system says it is (device and inode, as SameFile asks), so a hard
// or symbolic link to the input is the input; a file not yet written is
// known by its resolved spelling, the folder's own form asked for once per
// folder and only a name that is a link followed on its own.
class TakenFiles {
 public:
  // False when the path names a file taken before; the file is taken now.
  bool Take(const CStringW& path) {
    const std::string fsPath = FsPathFromWin(path);
    bool fresh = m_spellings.insert(SpellingOf(path, fsPath)).second;
    FileId id;
    if (GetFileId(fsPath, id)) fresh = m_ids.insert(id).second && fresh;
    return fresh;
  }

  // Take for a path under which nothing stood when the run looked, or the
  // run has just made a file exclusively (no link, no file id another name
  // could share): its spelling only, without asking the file system again.
  // (fsPath: the path's file-system form.)
  bool TakeMade(const CStringW& path, const std::string& fsPath) {
    return m_spellings.insert(SpellingOf(path, fsPath, false)).second;
  }

 private:
  // The folder's resolved form (asked once per folder) and the name, joined
  // by plain text: one name a run gives among thousands.
  std::string SpellingOf(const CStringW& path, const std::string& fsPath, bool mayBeLink = true) {
    const size_t slash = fsPath.rfind('/');
    const std::string leaf = slash == std::string::npos ? fsPath : fsPath.substr(slash + 1);
    std::error_code error;
    if (leaf.empty() || leaf == "." || leaf == ".." || (mayBeLink && std::filesystem::is_symlink(fsPath, error)))
      return Spelling(path);
    const std::string parent = slash == std::string::npos ? std::string() : slash == 0 ? "/" : fsPath.substr(0, slash);
    auto known = m_folders.find(parent);
    if (known == m_folders.end()) {
      std::filesystem::path folder = std::filesystem::weakly_canonical(parent, error);
      known = m_folders.emplace(parent, error ? parent : folder.string()).first;
    }
    const std::string& folder = known->second;
    if (folder.empty()) return leaf;
    return folder.back() == '/' ? folder + leaf : folder + "/" + leaf;
  }

  std::map<std::string, std::string> m_folders;
  std::set<std::string> m_spellings;
  std::set<FileId> m_ids;
};

// The output paths of one run: unique by the run's path map and, as the
// map compares texts, also by the file each names, so that no output
// replaces the input or another output spelled another way.
class RunPaths {
 public:
  // The input's own path and the paths a batch of files keeps from this
  // split (its other inputs and the outputs of the files before) are
  // taken from the start, so that overwriting never replaces them.
  RunPaths(COutputNameClaims& claims, const CStringW& inputPath, const CStringArrayW& reserved) : m_claims(claims) {
    Reserve(inputPath);
    for (INT_PTR i = 0; i < reserved.GetSize(); ++i) Reserve(reserved[i]);
  }
  // The name is also claimed (held for the run, its COutputNameClaims):
  // splits run at once into one folder would otherwise find the same name
  // free, and the later save would replace the earlier one's output.
  // Overwriting replaces only a file that stood there before the run. A
  // name another run holds or wrote in between stays in the run's table,
  // so the search passes it over for the next. A name other outputs will
  // not point to is held in the table only (HoldKind::TableOnly): nothing
  // is made on disk for it until the output is placed, exclusively.
  void MakeUnique(CStringW& out, const CStringW& path, bool overwrite, HoldKind kind) {
    if (ClaimAsAsked(out, path, kind)) return;
    CStringW candidate = path;
    CStringW refused;  // the first name overwriting did not take
    for (int n = 1;;) {
      MakeUniqueNameOnDiskAndInRun(m_map, out, candidate, overwrite);
      if (!m_files.Take(out)) {
        candidate = path;
        CStringW suffix;
        suffix.Format(u" (%d)", n++);
        InsertBeforeExtension(candidate, suffix);
        continue;
      }
      if (overwrite ? m_claims.ClaimToReplace(out, kind) : m_claims.TryClaim(out, kind)) {
        m_claimed.Add(out);
        if (!refused.IsEmpty()) m_refused[out] = refused;
        return;
      }
      if (overwrite && refused.IsEmpty()) refused = out;
      AddLowerCaseKey(m_map, out);
    }
  }

  // The output could not be placed under its name, held in the table only:
  // another run placed a file there first. The hold goes, the name stays
  // taken in the run, and the output gets the next free one.
  // A name held on the strength of its folder's listing was never looked
  // at: the output is named as the look would have named it, the name
  // being there.
  void Rename(CStringW& path, bool overwrite) {
    m_claims.Release(path);
    const CStringW taken = path;
    if (m_listedHolds.erase(taken.GetStdString()) > 0) {
      m_listed.NoteTaken(FsPathFromWin(taken));
      RemoveLowerCaseKey(m_map, taken);
    }
    MakeUnique(path, taken, overwrite, HoldKind::TableOnly);
    auto refused = m_refused.find(taken);
    if (refused == m_refused.end()) return;
    m_refused.try_emplace(path, refused->second);
    m_refused.erase(refused);
  }

  // The line that says overwriting kept a file for the output written at
  // `path` (COutputNameClaims::KeptLine); empty when it kept none.
  CStringW KeptLine(const CStringW& path) const {
    auto refused = m_refused.find(path);
    return refused == m_refused.end() ? CStringW() : m_claims.KeptLine(refused->second, path);
  }

  // The output is whole under its name.
  void Placed(const CStringW& path) { m_listedHolds.erase(path.GetStdString()); }

  // The names claimed and not written (a part that failed, or one named
  // ahead of a stop) are given back: their holds go.
  void ReleaseUnwritten() {
    for (INT_PTR i = 0; i < m_claimed.GetSize(); ++i) m_claims.Release(m_claimed[i]);
    m_claimed.RemoveAll();
    m_listedHolds.clear();
  }

 private:
  // The common case in one hold: a name new to the run whose claim
  // succeeds was free on disk, so the search below would give it as it
  // is; its checks (is it there, is it a link, which file is it) are
  // answered by the hold. Anything else is left to the search. A name
  // nothing points to, in a folder listed free of it when the split began
  // naming there, is held without another look at it: one that came since
  // is met when the output is placed, and the output is named again.
  bool ClaimAsAsked(CStringW& out, const CStringW& path, HoldKind kind) {
    CStringW name = path;
    FitFileName(name);
    if (HasLowerCaseKey(m_map, name)) return false;
    const std::string fsPath = FsPathFromWin(name);
    if (kind == HoldKind::TableOnly && m_listed.SawFree(fsPath)) kind = HoldKind::TableOnlyListed;
    if (!m_claims.ClaimIfFree(name, kind)) return false;
    if (kind == HoldKind::TableOnlyListed) m_listedHolds.insert(name.GetStdString());
    if (!m_files.TakeMade(name, fsPath)) {
      // Another spelling of a file the run keeps for itself.
      m_claims.Release(name);
      return false;
    }
    NoteChosenNameInRun(m_map, name);
    m_claimed.Add(name);
    out = name;
    return true;
  }

  void Reserve(const CStringW& path) {
    if (path.IsEmpty()) return;
    AddLowerCaseKey(m_map, path);
    m_files.Take(path);
  }

  CMapStringToStringW m_map{10};
  TakenFiles m_files;
  FolderListings m_listed;                           // the output folders as the split found them
  std::unordered_set<std::u16string> m_listedHolds;  // names held on their listing alone
  COutputNameClaims& m_claims;                       // the run's
  CStringArrayW m_claimed;
  std::map<CStringW, CStringW> m_refused;  // an output's name in the run -> the name overwriting did not take
};

// Sends each output asked for by e-mail. A message that does not go out
// (the mail interface is not there, a server refused it or could not be
// reached, it has no To address) is said, with why, in the split's
// messages and in `failures`; the outputs themselves are whole and stay. A
// message cancelled at its review is no failure.
void SendOutputsByMail(const CGroupOfPageRangesArray& outputs, CAcrobatDoc& document, CStringArrayW& failures) {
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
    output.GetEmailCc(messenger.m_cc);
    output.GetEmailBcc(messenger.m_bcc);
    const CStringW name = GetFileName(output.FilenameW);
    auto fail = [&](const CStringW& why) {
      CStringW line;
      line.Format(u"E-mail of %s was not sent: %s", name.GetString(), why.GetString());
      document.LogMessage(line);
      failures.Add(line);
    };
    // A line break in an address list would start a header of its own; the
    // message is refused rather than sent somewhere else or silently not.
    const CStringA lists[] = {to, messenger.m_cc, messenger.m_bcc};
    bool broken = false;
    for (const CStringA& list : lists) broken = broken || list.FindOneOf("\r\n") >= 0;
    if (broken) {
      fail(u"its To, Cc or Bcc holds a line break.");
      continue;
    }
    // When asked, the message is shown for review before it goes out (the
    // mail layer asks "Send this message?"); one without a To address is
    // refused by the send itself, and said as above.
    if (show) messenger.m_sendFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG;
    CFileAttachmentArray attachments;
    attachments.Add(CFileAttachment(output.FilenameW));
    if (messenger.SendMail(to, subject, body, attachments) || messenger.m_lastResult == MAPI_USER_ABORT) continue;
    fail(messenger.m_lastError + u".");
  }
}

// The naming settings made ready for the run: the input's folder when
// asked, the folder and base name trimmed.
void PrepareNaming(CFileNamingSettings& naming, const CStringW& inputPath) {
  if (naming.UseInputFolder) naming.OutputFolder = GetFolderPath(inputPath);
  naming.OutputFolder.Trim();
  naming.BaseFilename.TrimRight();
}

// Links get named destinations on a working copy: the user's document
// gains nothing and is not marked changed. None when links are not
// updated or the copy could not be made (which the log says).
std::unique_ptr<CAcrobatDoc> MakeLinkedWorkingCopy(CAcrobatDoc& document, const CStringW& inputPath) {
  auto working = std::make_unique<CAcrobatDoc>();
  if (!working->CreateNew() || !working->InsertPages(document, PDBeforeFirstPage, 0, document.GetPageCount())) {
    document.LogMessage(u"Links could not be updated: the document could not be copied.");
    return nullptr;
  }
  // Links to pages outside every output lead back to the user's file.
  working->SetTargetPath(inputPath);
  CPageSelection all;
  int seen = 0, converted = 0, named = 0;
  working->ConvertLinksToNamedDests(all, seen, converted, named);
  return working;
}

// The outputs the split method finds in the document; false when the
// method fails.
bool BuildOutputRanges(CSplitCommand& command, CAcrobatDoc& document) {
  CGroupOfPageRangesArray& outputs = command.OutputDocuments;
  CSplitOutputSettings& settings = command.OutputSettings;
  const CFileNamingSettings& naming = command.FilenameSettings;
  switch (command.SplitMode) {
    case SplitModeEqualParts:
      outputs.RemoveAll();
      return GetEqualPageRanges(document, outputs, settings.EqualPagesNumber, 0);
    case SplitModeBookmarkLevels: {
      settings.HTMLIndexNaming = 1;
      outputs.RemoveAll();
      int a = std::min(settings.StartBookmarkLevel, settings.EndBookmarkLevel);
      int b = std::max(settings.StartBookmarkLevel, settings.EndBookmarkLevel);
      bool built =
          document.GetBookmarkPageRanges(a, b, outputs, naming.UseParentBookmarkTitles || naming.CreateFolders);
      for (int i = 0; i < outputs.GetSize(); ++i) {
        if (!naming.UseBookmarkTitlesToNameFiles) outputs[i].FilenameW.Empty();
        if (naming.UseParentBookmarkTitles) outputs[i].FilenameW.Replace(u'\\', u'-');
      }
      return built;
    }
    case SplitModePageRanges: return ResolvePageRangeQueries(document, outputs, 0, -1);
    case SplitModeSeparatorPages: {
      outputs.RemoveAll();
      double threshold = settings.BlankImageThreshold / 10000.0;
      int type = settings.SeparatorType;
      bool textChange = type >= kSeparatorTextChange && type <= kSeparatorStamp;
      return GetSeparatorPageRanges(document, outputs, type, threshold,
                                    textChange ? settings.TextChangeQuery : settings.SeparatorQuery,
                                    textChange ? false : settings.AllowDuplicateSplitPages);
    }
    case SplitModeNone: outputs.RemoveAll(); return true;
    default: return true;
  }
}

// Excluded pages are left out of the outputs that hold them; an output
// left with no page is not written, and the log names it. Answers how many
// outputs were left out.
int LeaveOutExcludedPages(CSplitCommand& command, CAcrobatDoc& document) {
  const CSplitOutputSettings& settings = command.OutputSettings;
  const CGroupOfPageRanges& excluded = settings.ExcludePageRanges;
  if (!settings.ExcludePages || excluded.FilenameW.IsEmpty() || excluded.Ranges.GetSize() == 0) return 0;
  CGroupOfPageRangesArray& outputs = command.OutputDocuments;
  const int pageCount = document.GetPageCount();
  int skipped = 0;
  for (int i = static_cast<int>(outputs.GetSize()) - 1; i >= 0; --i) {
    CGroupOfPageRanges& output = outputs[i];
    output.RemoveExcludedPages(excluded.Ranges, pageCount);
    bool empty = true;
    for (int r = 0; r < output.Ranges.GetSize() && empty; ++r) empty = output.Ranges[r].GetPageCount(pageCount) <= 0;
    if (!empty) continue;
    CStringW name = !output.FilenameW.IsEmpty() ? output.FilenameW : output.TitleW;
    CStringW line;
    if (name.IsEmpty()) line.Format(u"Output document %d is skipped: all of its pages are excluded.", i + 1);
    else line.Format(u"Output document %d (%s) is skipped: all of its pages are excluded.", i + 1, name.GetString());
    document.LogMessage(line);
    outputs.RemoveAt(i);
    ++skipped;
  }
  return skipped;
}

void CutOutputsToPageLimit(CSplitCommand& command, int documentPages) {
  const CSplitOutputSettings& settings = command.OutputSettings;
  if (!settings.ExtractNPagesPerDocument) return;
  CGroupOfPageRangesArray& outputs = command.OutputDocuments;
  for (int i = 0; i < outputs.GetSize(); ++i)
    if (outputs[i].GetPageCount() > settings.MaxPagesPerDocument)
      CutToPageLimit(outputs[i], settings.MaxPagesPerDocument, documentPages);
}

// The end of a split left with no output: true when excluded pages
// emptied every part (skipped and named in the error log) or the method
// simply gave none; false when a method that reads the document for where
// to cut found nothing, which has done nothing.
bool FinishWithoutOutputs(CSplitCommand& command, CAcrobatDoc& document, int skipped) {
  if (skipped > 0) {
    WriteSplitErrorLog(command, document);
    return true;
  }
  if (command.SplitMode == SplitModeBookmarkLevels) {
    command.FailureReason = u"Nothing to split by: the document has no bookmarks at the chosen levels.";
  } else if (command.SplitMode == SplitModeSeparatorPages) {
    command.FailureReason = u"Nothing to split by: no separator page was found.";
  } else {
    return true;
  }
  document.LogMessage(command.FailureReason);
  return false;
}

// What naming one output gives its index entry, and whether its path is
// one the user typed or chose, which may lie anywhere.
struct NamedOutput {
  CStringW title;
  int depth = 0;
  bool userPath = false;
};

// Names the outputs of one split, each when the writer asks for it, and
// keeps the index records of the names given.
class OutputNamer {
 public:
  OutputNamer(CRun& run, CSplitCommand& command, CAcrobatDoc& document, const CStringW& inputPath)
      : m_command(command),
        m_document(document),
        m_naming(command.FilenameSettings),
        m_folder(command.FilenameSettings.OutputFolder),
        m_paths(run.Claims(), inputPath, command.ReservedPaths),
        m_baseText(BaseText(command.FilenameSettings)),
        m_typedNames(IsTypedPrefix(m_naming.FileAutoPrefix) && NamePartsAreTyped(m_naming)),
        m_namesFromDocument(command.SplitMode == SplitModeBookmarkLevels ||
                            command.SplitMode == SplitModeSeparatorPages) {}

  // promised: other outputs will point to the name, which may then never
  // change.
  void Name(int i, bool promised) {
    m_kind = promised ? HoldKind::Marked : HoldKind::TableOnly;
    CGroupOfPageRanges& output = m_command.OutputDocuments[i];
    const CStringW prefix = Prefix(i);
    NamedOutput named = output.FilenameW.IsEmpty() ? NameFromParts(i, prefix) : NameFromGiven(i, prefix);
    // The last guard: a path the split made from names lies inside the
    // output folder, whatever the names held.
    if (!named.userPath && !StaysInFolder(m_folder, output.FilenameW))
      m_paths.MakeUnique(output.FilenameW, SafeOutputPath(m_folder, GetFileName(output.FilenameW)), Overwrite(),
                         m_kind);
    m_records.Add(MakeIndexFileRecord(m_folder, output.FilenameW, named.title, named.depth));
  }

  // Output i's name was taken by another run before the output was placed
  // (only a name that was not promised): the next free one, in the index
  // too.
  void Rename(int i) {
    CGroupOfPageRanges& output = m_command.OutputDocuments[i];
    m_paths.Rename(output.FilenameW, Overwrite());
    if (i < m_records.GetSize()) {
      CIndexFileRecordInfo& record = m_records[i];
      record = MakeIndexFileRecord(m_folder, output.FilenameW, record.title, record.depth);
    }
  }

  const CIndexFileRecordArray& Records() const { return m_records; }
  void Placed(int i) { m_paths.Placed(m_command.OutputDocuments[i].FilenameW); }
  void ReleaseUnwritten() { m_paths.ReleaseUnwritten(); }
  CStringW KeptLine(const CStringW& path) const { return m_paths.KeptLine(path); }

 private:
  static CStringW BaseText(const CFileNamingSettings& naming) {
    CStringW text = naming.BaseFilename;
    text.Replace(u"{space}", u" ");
    return text;
  }

  bool Overwrite() const { return m_naming.OverwriteExistingFiles; }

  CStringW Prefix(int i) {
    CStringW prefix;
    m_command.GetFilenamePrefixValue(m_document, i, prefix);
    switch (m_naming.FileAutoPrefix) {
      case AutoPrefixPageCount: prefix.Format(u"%04d", m_command.OutputDocuments[i].GetPageCount()); break;
      case AutoPrefixCounter: prefix.Format(u"%d ", m_counter++); break;
      case AutoPrefixPaddedCounter: prefix.Format(u"%04d ", m_counter++); break;
      default: break;
    }
    // Text from the document stands inside one name.
    if (!IsTypedPrefix(m_naming.FileAutoPrefix)) prefix = Flat(prefix);
    return prefix;
  }

  // An output without a name of its own: named by the prefix, the base name
  // and the name parts.
  NamedOutput NameFromParts(int i, const CStringW& prefix) {
    CGroupOfPageRanges& output = m_command.OutputDocuments[i];
    CStringW parts;
    BuildSplitOutputName(m_command, m_document, i, parts);
    if (!m_typedNames) parts = Flat(parts);
    MakeUniqueNameInRun(m_namesInRun, parts, parts);
    CStringW full = Trimmed(prefix + m_baseText + parts);
    NamedOutput named;
    CStringW plain;
    CStringW path;
    // Only a name made wholly of what the user typed may name a path of
    // its own.
    if (m_typedNames && IsValidPdfFilePath(full)) {
      named.userPath = true;
      CStringW cased = full;
      ApplyTextCase(cased, CStringW(), m_naming.TextCase);
      m_paths.MakeUnique(path, cased, Overwrite(), m_kind);
      plain = GetFileNameWithoutExt(full);
    } else {
      plain = PlainName(full);
      // Letter case before the path is made unique: on a file system
      // that tells case apart, a change afterwards could meet the input.
      CStringW cased = m_folder + plain + u".pdf";
      ApplyTextCase(cased, m_folder, m_naming.TextCase);
      m_paths.MakeUnique(path, cased, Overwrite(), m_kind);
    }
    output.FilenameW = path;
    named.title = m_command.OutputSettings.HTMLIndexNaming == 1 ? output.TitleW : plain;
    if (named.title.IsEmpty()) named.title = plain;
    named.depth = CountBackslashes(plain);
    return named;
  }

  // The file name (without folder and extension) a made name becomes:
  // cut, cleaned and renamed as the settings ask, one valid name.
  CStringW PlainName(const CStringW& full) {
    CStringW name = CutTo(full, m_naming.MaxLength);
    if (m_naming.RemoveNonAlphaNumericChars) name = LettersDigitsAndSpaces(name);
    if (m_naming.UseRenamingRules) m_naming.ApplyRenameRules(name);
    name = Flat(name);
    MakeValidFileName(name);
    CStringW plain = Trimmed(name);
    if (plain.IsEmpty()) plain = u"_";
    return plain;
  }

  // An output that came with a name (a range's, a bookmark's, a
  // separator's): the name parts join it, folders only where asked.
  NamedOutput NameFromGiven(int i, const CStringW& prefix) {
    CGroupOfPageRanges& output = m_command.OutputDocuments[i];
    CStringW given = output.FilenameW;
    const CStringW part = GetFileName(given);
    CStringW parts;
    BuildSplitOutputName(m_command, m_document, i, parts);
    // Only a path the user typed or chose in the document's name field
    // may lie outside the output folder; names from import files,
    // profiles, bookmark titles and page text never name a path.
    const bool givenAbsolute = !m_namesFromDocument && output.FilenameTypedInDialog && IsAbsolutePath(given);
    const bool typedPath = m_typedNames && IsValidPdfFilePath(parts);
    CStringW name;
    if (typedPath) {
      output.FilenameW = parts;
      given = parts;
      name = parts;
    } else {
      if (!m_typedNames) parts = Flat(parts);
      CStringW head = m_naming.CreateFolders ? FolderOfGiven(given) : CStringW();
      name = CutTo(head + prefix + m_baseText + part + parts, m_naming.MaxLength);
      if (m_naming.RemoveNonAlphaNumericChars) name = LettersDigitsAndSpaces(name);
    }
    const bool absolute = givenAbsolute || typedPath;
    if (givenAbsolute) name = output.FilenameW;
    output.FilenameW = PlaceGivenName(name, absolute);
    NamedOutput named;
    named.userPath = absolute;
    named.title = GivenTitle(output, part);
    named.depth = CountBackslashes(given);
    return named;
  }

  // The folder part of a given name ("" when it has none).
  static CStringW FolderOfGiven(const CStringW& given) {
    for (int k = given.GetLength() - 1; k >= 1; --k)
      if (IsSeparator(given[k])) return given.Left(k + 1);
    return CStringW();
  }

  // The unique path of a given name: a path of its own when absolute,
  // otherwise below the output folder.
  CStringW PlaceGivenName(CStringW name, bool absolute) {
    MakeUniqueNameInRun(m_namesInRun, name, name);
    if (m_naming.UseRenamingRules) {
      CStringW renamed = name;
      if (m_naming.ApplyRenameRules(renamed)) name = renamed;
    }
    // Folders only where the user asked for them; every component a valid
    // name, so nothing leaves the output folder.
    CStringW path = absolute ? name : m_folder + SafeRelativePath(name);
    MakeValidPath(path, u'_', 2024);
    ApplyTextCase(path, absolute ? CStringW() : m_folder, m_naming.TextCase);
    CStringW unique;
    m_paths.MakeUnique(unique, path, Overwrite(), m_kind);
    return unique;
  }

  CStringW GivenTitle(const CGroupOfPageRanges& output, const CStringW& part) const {
    if (m_command.OutputSettings.HTMLIndexNaming != 1) return part;
    CStringW title = output.TitleW;
    title.Replace(u'<', u' ');
    title.Replace(u'>', u' ');
    title.Trim();
    return title.IsEmpty() ? part : title;
  }

  CSplitCommand& m_command;
  CAcrobatDoc& m_document;
  CFileNamingSettings& m_naming;
  const CStringW& m_folder;
  CMapStringToStringW m_namesInRun{10};
  RunPaths m_paths;
  const CStringW m_baseText;
  const bool m_typedNames;
  const bool m_namesFromDocument;
  int m_counter = 1;
  CIndexFileRecordArray m_records;
  HoldKind m_kind = HoldKind::Marked;
};

// What follows a split whose outputs were written: index files, the
// post-processing script, the outputs in the viewer, the e-mails. False
// when an index file asked for was not written (the reason is the
// command's): the outputs are whole and stay, but the split has not done
// all it was asked.
bool FinishAfterWrite(CSplitCommand& command, CAcrobatDoc& document, const CIndexFileRecordArray& records) {
  const CSplitOutputSettings& settings = command.OutputSettings;
  bool indexed = true;
  if (settings.CreateHTMLIndex) {
    // All three are tried, each failure named.
    indexed = WriteHtmlIndex(command, document, records);
    indexed = WriteTreeIndex(command, document, records) && indexed;
    indexed = WriteTextIndex(command, document, records) && indexed;
  }
  if (settings.ExecuteWHS && !settings.WSHCode.IsEmpty()) WriteBatchFile(command, settings.WSHCode, document, records);
  if (settings.OpenOutputDocumentsInViewer) {
    const CGroupOfPageRangesArray& outputs = command.OutputDocuments;
    int n = std::min(static_cast<int>(outputs.GetSize()), kMaxOutputsOpened);
    for (int i = 0; i < n; ++i)
      if (FileExists(outputs[i].FilenameW)) ShowFileInViewer(outputs[i].FilenameW);
  }
  SendOutputsByMail(command.OutputDocuments, document, command.MailFailures);
  // The error log names the messages that did not go out as well.
  if (!command.MailFailures.IsEmpty()) WriteSplitErrorLog(command, document);
  return indexed;
}

}  // namespace

bool CSplitCommand::SplitDocument(CAcrobatDoc& document) {
  CRun run;
  return SplitDocument(run, document);
}

bool CSplitCommand::SplitDocument(CRun& run, CAcrobatDoc& document) {
  FailureReason.Empty();
  MailFailures.RemoveAll();
  KeptFiles.RemoveAll();
  Cancelled = false;
  if (!document.GetPDDoc()) return false;
  RunPreprocessingScript(document);
  if (OutputSettings.UseDocumentSpecificSettings) LoadDocumentSpecificSettings(document);
  CStringW inputPath;
  document.GetFilePath(inputPath);
  PrepareNaming(FilenameSettings, inputPath);
  if (document.GetDocFlags() & kHostLinearizedFlag) OutputSettings.Linearize = true;
  std::unique_ptr<CAcrobatDoc> working;
  if (OutputSettings.UpdateLinks) working = MakeLinkedWorkingCopy(document, inputPath);

  if (!BuildOutputRanges(*this, document)) return false;
  const int skipped = LeaveOutExcludedPages(*this, document);
  CutOutputsToPageLimit(*this, document.GetPageCount());
  CStringW& folder = FilenameSettings.OutputFolder;
  if (!folder.IsEmpty() && !IsSeparator(folder[folder.GetLength() - 1])) folder += kPathSeparator;
  if (OutputDocuments.GetSize() == 0) return FinishWithoutOutputs(*this, document, skipped);

  OutputNamer namer(run, *this, document, inputPath);
  SplitOutputNaming naming;
  naming.name = [&namer](int i, bool promised) { namer.Name(i, promised); };
  naming.nameAgain = [&namer](int i) { namer.Rename(i); };
  naming.placed = [this, &namer](int i) {
    namer.Placed(i);
    if (OutputPlaced) OutputPlaced(OutputDocuments[i].FilenameW);
  };
  bool ok = WriteSplitDocuments(document, OutputDocuments, OutputSettings, SecuritySettings, working.get(), naming,
                                &Cancelled);
  namer.ReleaseUnwritten();
  working.reset();
  for (INT_PTR i = 0; ok && i < OutputDocuments.GetSize(); ++i) {
    const CStringW kept = namer.KeptLine(OutputDocuments[i].FilenameW);
    if (!kept.IsEmpty()) KeptFiles.Add(kept);
  }
  // A stop is no failure: no error log says it was one.
  if (!Cancelled) WriteSplitErrorLog(*this, document);
  if (!ok) return false;
  return FinishAfterWrite(*this, document, namer.Records());
}
