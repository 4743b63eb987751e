#include "pageops/RenameFile.h"

#include <set>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/Run.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "pageops/AutoRenameSettings.h"
#include "split/NamingEngine.h"
#include "win/FsPath.h"

int RenameCounter = 0;

namespace {

constexpr const char16_t* kEmptyName = u"Filename is empty. Please verify settings and input document content.";
// Attempts at a free name when another writer keeps taking them.
constexpr int kMaxPlacementTries = 1000;

// The files a run renamed and the inputs it still has to rename, by their
// file-system path.
struct RenamedFiles {
  std::set<std::string> targets;
  std::set<std::string> pending;

  bool IsProtected(const std::string& key) const { return targets.count(key) > 0 || pending.count(key) > 0; }
};

RenamedFiles& RunRenames(CRun& run) { return run.Cache<RenamedFiles>(); }

std::string Key(const CStringW& path) { return FsPathFromWin(path); }

bool IsSurrogatePair(const std::u16string& s, size_t i) {
  return i + 1 < s.size() && s[i] >= 0xD800 && s[i] <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
}

size_t CodePoints(const std::u16string& s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i, ++count)
    if (IsSurrogatePair(s, i)) ++i;
  return count;
}

// The first n code points.
std::u16string FirstCodePoints(const std::u16string& s, size_t n) {
  size_t i = 0;
  for (size_t taken = 0; i < s.size() && taken < n; ++taken) i += IsSurrogatePair(s, i) ? 2 : 1;
  return s.substr(0, i);
}

void AddMessage(CStringArrayW& messages, const char16_t* prefix, const CStringW& text) {
  messages.Add(CStringW(prefix) + u" " + text);
}

}  // namespace

void AddPendingRenameInput(CRun& run, const CStringW& path) { RunRenames(run).pending.insert(Key(path)); }
void RemovePendingRenameInput(CRun& run, const CStringW& path) { RunRenames(run).pending.erase(Key(path)); }

void LimitFileNameLength(CStringW& name, int maxChars) {
  std::u16string s = name.GetStdString();
  size_t dot = s.rfind(u'.');
  bool hasExt = dot != std::u16string::npos;
  std::u16string base = hasExt ? s.substr(0, dot) : s;
  std::u16string ext = hasExt ? s.substr(dot + 1) : std::u16string();
  if (maxChars < 1) maxChars = 1;
  if (CodePoints(s) > static_cast<size_t>(maxChars)) {
    if (hasExt) {
      long keep = static_cast<long>(maxChars) - static_cast<long>(CodePoints(ext) + 1);
      base = FirstCodePoints(base, keep < 1 ? 1 : static_cast<size_t>(keep));
    } else {
      base = FirstCodePoints(base, static_cast<size_t>(maxChars));
    }
  }
  name = CStringW(hasExt ? base + u"." + ext : base);
  FitFileName(name);
}

bool FinishRenamedFileName(const CAutoRenameSettings& settings, CStringW& name) {
  if (settings.UseReplaceRules) {
    for (INT_PTR i = 0; i < settings.RenameRules.GetSize(); ++i) {
      CStringW out;
      settings.RenameRules[i].Apply(name, out);
      name = out;
    }
  }
  ChangeCase(name, settings.TextCase);
  // Rules may bring back what the components' text had made valid: no
  // separator, control character or other invalid character survives.
  int dot = name.ReverseFind(u'.');
  CStringW base = dot >= 0 ? name.Left(dot) : name;
  CStringW ext = dot >= 0 ? name.Mid(dot + 1) : CStringW();
  // A name beginning with a dot is hidden on Linux; a name of dots alone
  // names no file.
  base.Trim();
  base.TrimLeft(u'.');
  base.Trim();
  MakeValidFileName(base);
  if (!ext.IsEmpty()) MakeValidFileName(ext);
  if (base.IsEmpty()) return false;
  name = dot >= 0 ? base + u"." + ext : base;
  LimitFileNameLength(name, settings.MaxFilename);
  return true;
}

bool ComputeRenamedFileName(CAcrobatDoc& document, const CAutoRenameSettings& settings, CStringW& fullPath,
                            CStringW& newName, CStringArrayW& messages) {
  fullPath.Empty();
  newName.Empty();
  CStringW path;
  document.GetFilePath(path);
  CStringW error;
  MakeOutputFileName(RenameCounter, path, settings.NameParts, false, fullPath, error, &document, false);
  CStringW name = GetFileName(fullPath);
  name.Trim();
  if (!FinishRenamedFileName(settings, name)) {
    messages.Add(kEmptyName);
    return false;
  }
  ++RenameCounter;
  newName = name;
  return true;
}

bool ComputeRenamedFileName(CAcrobatDoc& document, ASConstCab settings, CStringW& fullPath, CStringW& newName,
                            CStringArrayW& messages) {
  CAutoRenameSettings holder;
  holder.LoadFromCab(settings);
  return ComputeRenamedFileName(document, holder, fullPath, newName, messages);
}

bool PlaceRenamedFile(CRun& run, const CStringW& oldPath, CStringW& newPath, bool overwrite, bool move, DWORD& error,
                      CStringArrayW* notes) {
  error = 0;
  RenamedFiles& renamed = RunRenames(run);
  std::string from = Key(oldPath);
  std::string to = Key(newPath);
  // A move onto its own name is done already; a "unique" name would only
  // give the file a " (1)" it never needed.
  if (to == from && (overwrite || move)) {
    renamed.targets.insert(to);
    if (move) renamed.pending.erase(from);
    return true;
  }
  // Overwriting never reaches a file of this run, nor one another run
  // wrote after this one began (or holds the name for): those are treated
  // as if overwriting were off. (A claim would make a missing folder,
  // which a rename never does: there the move or copy fails as it is.)
  // The claims are the run's: only the names claimed here are given up
  // here, those of the run's other outputs stay claimed.
  COutputNameClaims& claims = run.Claims();
  std::vector<CStringW> claimedHere;
  const auto noteClaim = [&](const CStringW& path) {
    if (claims.Took(path)) claimedHere.push_back(path);
  };
  const auto releaseClaims = [&] {
    for (const CStringW& path : claimedHere) claims.Release(path);
  };
  const bool folderStands = IsFolder(GetFolderPath(newPath));
  const bool mayReplace = overwrite && !renamed.IsProtected(to);
  bool replace = mayReplace && (!folderStands || claims.ClaimToReplace(newPath));
  if (replace && folderStands) noteClaim(newPath);
  const CStringW asked = newPath;
  bool done = false;
  if (!move) {
    // The name is claimed first (held for this run): a run beside this one
    // that copies a file of the same name takes the next one.
    if (!replace && folderStands && claims.ClaimCopyName(newPath)) noteClaim(newPath);
    done = CopyFileLongPath(oldPath, newPath, error);
    releaseClaims();
    if (!done) return false;
  }
  // Each try searches from the asked name again, so a name taken between
  // the look and the move gives the next free copy name, not a copy name of it.
  // The free name is claimed too, where the folder stands: a name another
  // run holds (to replace the file there, or for an output of its own) is
  // passed over, not moved to ahead of it.
  for (int attempt = 0; move && attempt < kMaxPlacementTries && !done; ++attempt) {
    if (!replace) {
      newPath = asked;
      if (folderStands && claims.ClaimCopyName(newPath)) noteClaim(newPath);
      else MakeUniqueCopyName(newPath);
    }
    done = replace ? MoveFileOverwriteLongPath(oldPath, newPath, error) : MoveFileLongPath(oldPath, newPath, error);
    // Someone took the free name between the look and the move: look again.
    if (!done && (replace || error != EEXIST)) break;
  }
  // Only a replacement asked for here says why a file was kept: the run's
  // claims may have kept one of this name for another of its outputs.
  if (done && notes && mayReplace) {
    const CStringW kept = claims.KeptLine(asked, newPath);
    if (!kept.IsEmpty()) notes->Add(kept);
  }
  if (move) releaseClaims();
  if (!done) return false;
  renamed.targets.insert(Key(newPath));
  if (move) renamed.pending.erase(from);
  return true;
}

bool RenameDocumentFile(CRun& run, CAcrobatDoc& document, ASConstCab settings, bool closeAndMove,
                        CStringArrayW& messages) {
  CAutoRenameSettings holder;
  holder.LoadFromCab(settings);
  CStringW fullPath, newName;
  if (!ComputeRenamedFileName(document, holder, fullPath, newName, messages)) return false;
  CStringW oldPath;
  document.GetFilePath(oldPath);
  CStringW newPath = GetFolderPath(fullPath) + newName;
  // A file keeping its name is not made unique against itself.
  auto makeUnique = [&](CStringW& path) {
    if (!holder.OverwriteExisting && !(closeAndMove && Key(path) == Key(oldPath))) MakeUniqueCopyName(path);
  };
  makeUnique(newPath);
  if (holder.MoveOnSuccess && !holder.OutputFolder.IsEmpty()) {
    CStringW folder = holder.OutputFolder;
    // A Linux folder is joined with '/', so messages show the real path.
    char16_t last = folder[folder.GetLength() - 1];
    if (last != u'/' && last != u'\\') folder += folder.Find(u'/') >= 0 ? u"/" : u"\\";
    // Made unique in that folder as it is placed (PlaceRenamedFile), from
    // this name: a search here first would start the placement from a name
    // another run may take meanwhile, and give "a (1) (1).pdf" for "a (2).pdf".
    newPath = folder + GetFileName(newPath);
  }
  DWORD error = 0;
  if (closeAndMove) {
    document.Close();
    if (!PlaceRenamedFile(run, oldPath, newPath, holder.OverwriteExisting, true, error, &messages)) {
      CStringW text;
      text.Format(u"%s, error code: %d", newPath.GetString(), static_cast<int>(error));
      AddMessage(messages, u"Failed to move file to: ", text);
      return false;
    }
  } else if (!PlaceRenamedFile(run, oldPath, newPath, holder.OverwriteExisting, false, error, &messages)) {
    AddMessage(messages, u"Failed to copy file to: ", newPath);
    return false;
  }
  AddMessage(messages, u"File renamed to: ", newPath);
  return true;
}

bool RenameFileWithSettings(CRun& run, const CStringW& path, ASConstCab settings, CStringArrayW& messages) {
  CAcrobatDoc document;
  if (!document.OpenDocument(path)) return false;
  return RenameDocumentFile(run, document, settings, true, messages);
}
