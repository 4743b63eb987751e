#include "UniqueNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "FileOps.h"
#include "Filename.h"
#include "StringUtils.h"
#include "win/FsPath.h"
#include "win/IcuLibrary.h"
#include "win/Unicode.h"
#include "win/WinError.h"

namespace {

bool IsInvalidNameUnit(char32_t ch) {
  return (ch < 0x80 &&
          std::u16string_view(u"\"/*?<>:|\t\n\r\\").find(static_cast<char16_t>(ch)) != std::u16string_view::npos) ||
         IsNotPrintable(ch);
}

bool IsInvalidPathUnit(char32_t ch) {
  return (ch < 0x80 && std::u16string_view(u"<>?*|\"").find(static_cast<char16_t>(ch)) != std::u16string_view::npos) ||
         IsNotPrintable(ch);
}

// Bytes of the UTF-8 form of s[i], a whole character (a pair counts once).
size_t Utf8Length(const std::u16string& s, size_t i, size_t& units) {
  win::unicode::Decoded d = win::unicode::DecodeUtf16(s, i);
  units = d.units;
  return d.cp < 0x80 ? 1 : d.cp < 0x800 ? 2 : d.cp < 0x10000 ? 3 : 4;
}

// The first limit characters, and no more than limit UTF-8 bytes, never
// cutting a surrogate pair.
void CutName(std::u16string& s, size_t limit) {
  size_t i = 0, bytes = 0;
  while (i < s.size()) {
    size_t units;
    size_t b = Utf8Length(s, i, units);
    if (i + units > limit || bytes + b > limit) break;
    bytes += b;
    i += units;
  }
  s.resize(i);
}

// The walk from the end: an invalid character before a '_' goes, any
// other becomes '_'. Pairs are one character.
template <class T, class Invalid>
bool ReplaceFromEnd(std::basic_string<T>& s, Invalid invalid) {
  bool clean = true;
  for (size_t i = s.size(); i-- > 0;) {
    size_t width = 1;
    char32_t ch = static_cast<std::make_unsigned_t<T>>(s[i]);
    if constexpr (sizeof(T) == 2) {
      if (win::unicode::Utf16CharBefore(s, i + 1) == 2) {
        --i;
        width = 2;
        ch = win::unicode::DecodeUtf16(s, i).cp;
      }
    }
    if (!invalid(ch)) continue;
    clean = false;
    if (i + width < s.size() && s[i + width] == T('_')) s.erase(i, width);
    else s.replace(i, width, 1, T('_'));
  }
  return clean;
}

// The key of a name in a run: case-blind, and blind to which separators
// join its folders, so that "out\a.pdf", "out/a.pdf" and "out/\a.pdf"
// are one file.
CStringW Lowered(const CStringW& name) {
  // An ASCII name, as most are, in one pass: its letters lowered and each
  // run of separators one '/'.
  const std::u16string& text = name.GetStdString();
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    std::u16string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
      if (c == u'\\') c = u'/';
      if (c == u'/' && !ascii.empty() && ascii.back() == u'/') continue;
      ascii += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    return CStringW(std::move(ascii));
  }
  CStringW key = name;
  MakeLowerInvariant(key);
  key.Replace(u"\\", u"/");
  while (key.Replace(u"//", u"/") > 0) {
  }
  return key;
}

// The path with its name fitted and the suffix inserted.
CStringW Fitted(const CStringW& path, const CStringW& suffix) {
  CStringW out = path;
  FitFileName(out, suffix);
  return out;
}

// The first free "<path without extension><suffix of N>.<extension>", the
// name fitted to a file name's bytes.
template <class Str, class Exists, class Suffix>
void FirstFree(Str& path, Exists exists, Suffix suffix) {
  path = Fitted(path, Str());
  if (!exists(path)) return;
  for (int n = 1;; ++n) {
    Str candidate = Fitted(path, suffix(n));
    if (!exists(candidate)) {
      path = candidate;
      return;
    }
  }
}

// The format with its "%d" replaced by n (a copy number's suffix, once
// per name a run gives).
CStringW Counter(const char16_t* format, int n) {
  const std::u16string_view text(format);
  const size_t at = text.find(u"%d");
  if (at == std::u16string_view::npos) return CStringW(format);
  const std::string digits = std::to_string(n);
  std::u16string out(text.substr(0, at));
  out.append(digits.begin(), digits.end());
  out.append(text.substr(at + 2));
  return CStringW(std::move(out));
}

}  // namespace

bool IsNotPrintable(char32_t ch) {
  // The controls of ASCII are fixed for good: a name in plain ASCII, as
  // most are, is judged without loading the Unicode library, which a split
  // into parts named from its input would otherwise load for this alone.
  if (ch < 0x80) return ch < 0x20 || ch == 0x7F;
  if (win::unicode::IsSurrogate(ch)) return true;
  int8_t type = win::Icu().u_charType(static_cast<UChar32>(ch));
  return type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

CStringA GetInvalidFileNameCharsA() { return CStringA("\"/*?<>:|\t\n\r"); }

bool MakeValidFileName(CStringW& name) {
  std::u16string s = name.GetStdString();
  CutName(s, 240);
  bool clean = ReplaceFromEnd(s, IsInvalidNameUnit);
  // "." and ".." name the folder itself and its parent.
  if (s == u"." || s == u"..") {
    s.assign(s.size(), u'_');
    clean = false;
  }
  name = CStringW(std::move(s));
  return clean;
}

void CutNameToBytes(CStringW& name, size_t maxBytes) {
  std::u16string s = name.GetStdString();
  CutName(s, maxBytes);
  name = CStringW(std::move(s));
}

void FitFileName(CStringW& path, const CStringW& suffix) {
  std::u16string s = path.GetStdString();
  size_t sep = s.find_last_of(u"\\/");
  size_t start = sep == std::u16string::npos ? 0 : sep + 1;
  size_t dot = s.rfind(u'.');
  bool hasExt = dot != std::u16string::npos && dot >= start;
  std::u16string base = s.substr(start, hasExt ? dot - start : std::u16string::npos);
  std::u16string ext = hasExt ? s.substr(dot) : std::u16string();  // with its dot
  std::u16string tail = suffix.GetStdString() + ext;
  size_t tailBytes = win::unicode::Utf16ToUtf8(tail).size();
  std::u16string name;
  if (tailBytes < kFileNameBytes) {
    CutName(base, kFileNameBytes - tailBytes);
    name = base + tail;
  } else {
    // An extension or suffix too long to keep whole: the name is cut as one.
    name = base + tail;
    CutName(name, kFileNameBytes);
  }
  path = CStringW(s.substr(0, start) + name);
}

bool MakeValidFileNameA(CStringA& name) {
  std::string s = name.GetStdString();
  const std::string invalid = GetInvalidFileNameCharsA().GetStdString();
  bool clean = ReplaceFromEnd(s, [&](char32_t ch) {
    return ch < 0x80 &&
           (invalid.find(static_cast<char>(ch)) != std::string::npos || IsControlChar(static_cast<BYTE>(ch)));
  });
  if (s == "." || s == "..") {
    s.assign(s.size(), '_');
    clean = false;
  }
  name = CStringA(std::move(s));
  return clean;
}

bool MakeValidPath(CStringW& path, char16_t replacement, int maxLength) {
  std::u16string s = path.GetStdString();
  if (maxLength >= 0 && s.size() > static_cast<size_t>(maxLength)) {
    size_t cut = static_cast<size_t>(maxLength);
    if (cut > 0 && win::unicode::IsHighSurrogate(s[cut - 1])) --cut;
    s.resize(cut);
  }
  // The long-path prefix's '?' is not part of the name.
  size_t start = 0;
  if (s.rfind(u"\\\\?\\", 0) == 0) start = 4;
  bool clean = true;
  for (size_t i = start; i < s.size(); ++i) {
    char32_t ch = s[i];
    if (win::unicode::DecodeUtf16(s, i).units == 2) {
      ++i;  // a pair: printable
      continue;
    }
    if (IsInvalidPathUnit(ch)) {
      s[i] = replacement;
      clean = false;
    }
  }
  path = CStringW(std::move(s));
  return clean;
}

bool MakeSafeOutputName(CStringW& name) {
  CStringW base = name;
  CStringW extension = GetFileExtension(base);
  if (extension.CompareNoCase(u"pdf") == 0) base = base.Left(base.GetLength() - 4);
  for (int i = 0; i < base.GetLength(); ++i) {
    char16_t c = base[i];
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) base.SetAt(i, u'_');
  }
  // Leading dots would hide the file; trailing ones (a name computed
  // without an extension ends in ".") would double the one added.
  base.Trim(u" .");
  if (base.IsEmpty()) return false;
  MakeValidFileName(base);
  if (base.IsEmpty()) return false;
  CutNameToBytes(base, 250);
  name = base + u".pdf";
  return true;
}

CStringW SafeOutputPath(const CStringW& folder, const CStringW& name) {
  CStringW safe = name;
  if (!MakeSafeOutputName(safe)) safe = u"_.pdf";
  CStringW path = folder;
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'\\' && path[path.GetLength() - 1] != u'/')
    path += kPathSeparator;
  return path + safe;
}

bool MayReplaceWithOutput(const CStringW& path) {
  const std::string fsPath = FsPathFromWin(path);
  struct stat st {};
  if (lstat(fsPath.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  if (GetFileExtension(path).CompareNoCase(u"pdf") != 0) return true;
  // A PDF's header may follow some junk; readers look in the first kilobyte.
  int fd = open(fsPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char head[1024];
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return n > 0 && std::string_view(head, static_cast<size_t>(n)).find("%PDF-") != std::string_view::npos;
}

bool MakeUniqueFileName(CStringW& path) {
  FirstFree(
      path, [](const CStringW& p) { return FileExists(p); }, [](int n) { return Counter(u"_%d", n); });
  return true;
}

bool MakeUniqueCopyName(CStringW& path) {
  FirstFree(
      path, [](const CStringW& p) { return FileExists(p); }, [](int n) { return Counter(u" (%d)", n); });
  return true;
}

bool MakeUniqueFolderName(CStringW& folder) {
  if (folder.IsEmpty()) return false;
  CStringW base = folder;
  int n = base.GetLength();
  if (base[n - 1] == u'\\' || base[n - 1] == u'/') base.Truncate(n - 1);
  // The root (or nothing left of the path) is never made anew.
  if (base.IsEmpty()) return false;
  // A folder found free and made later could be made by a run beside this
  // one too, and both would write into it. mkdir is exclusive: the name is
  // taken by making the folder, and one that stands (folder or file) sends
  // the search to the next number.
  bool parentMade = false;
  CStringW candidate = base;
  for (int i = 1;;) {
    const std::string fsPath = FsPathFromWin(candidate);
    if (::mkdir(fsPath.c_str(), 0777) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOENT && !parentMade) {
      parentMade = true;
      if (CreateParentFolder(candidate)) continue;
    }
    if (error != EEXIST) {
      folder = candidate + kPathSeparator;
      return false;
    }
    candidate = base + Counter(u"_%d", i++);
  }
  folder = candidate + kPathSeparator;
  return true;
}

bool MoveToFreeName(const CStringW& source, CStringW& path, bool copyNames, DWORD& error,
                    const std::function<void(const CStringW&)>& beforeMove) {
  const CStringW asked = Fitted(path, CStringW());
  const char16_t* format = copyNames ? u" (%d)" : u"_%d";
  // Each name is tried once, so the moves end at the first name nothing
  // stands under (or at an error of another kind).
  for (int n = 0;; ++n) {
    const CStringW candidate = n == 0 ? asked : Fitted(asked, Counter(format, n));
    struct stat st {};
    // What stands there, a link too, is passed over without a try.
    if (::lstat(FsPathFromWin(candidate).c_str(), &st) == 0) continue;
    path = candidate;
    if (beforeMove) beforeMove(candidate);
    if (MoveFileLongPath(source, candidate, error)) return true;
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
  }
}

bool ReleaseFolderName(const CStringW& folder) {
  CStringW path = folder;
  int n = path.GetLength();
  if (n > 1 && (path[n - 1] == u'\\' || path[n - 1] == u'/')) path.Truncate(n - 1);
  if (path.IsEmpty()) return false;
  // rmdir takes only an empty folder: whatever a run wrote there stays.
  return ::rmdir(FsPathFromWin(path).c_str()) == 0;
}

bool HasLowerCaseKey(const CMapStringToStringW& names, const CStringW& name) {
  CStringW value;
  return names.Lookup(Lowered(name), value) != 0;
}

void AddLowerCaseKey(CMapStringToStringW& names, const CStringW& name) { names.SetAt(Lowered(name), u""); }

void RemoveLowerCaseKey(CMapStringToStringW& names, const CStringW& name) { names.RemoveKey(Lowered(name)); }

void NoteChosenNameInRun(CMapStringToStringW& names, const CStringW& path) { names.SetAt(Lowered(path), path); }

// The value kept under a name's key remembers, as "N|name", the number the
// last search for a free copy of exactly that name took. A run only ever
// adds names, so every number below it is still taken and the next search
// starts above it: the k-th output of one name costs one probe, not k (a
// split into single pages all named alike would otherwise be quadratic).
void MakeUniqueNameInRun(CMapStringToStringW& names, CStringW& out, const CStringW& name) {
  CStringW candidate = Fitted(name, CStringW());
  const CStringW nameKey = Lowered(name);
  if (HasLowerCaseKey(names, candidate)) {
    int n = 1, last = 0;
    CStringW memo;
    if (names.Lookup(nameKey, memo)) {
      int bar = memo.Find(u'|');
      if (bar > 0 && memo.Mid(bar + 1) == name && ReadWholeNumber(memo.Left(bar), last)) n = last + 1;
    }
    for (;; ++n) {
      candidate = Fitted(name, Counter(u" (%d)", n));
      if (!HasLowerCaseKey(names, candidate)) break;
    }
    AddLowerCaseKey(names, candidate);
    names.SetAt(nameKey, Counter(u"%d|", n) + name);
    out = candidate;
    return;
  }
  AddLowerCaseKey(names, candidate);
  out = candidate;
}

// Without overwriting, a name taken in the run must also be free on disk:
// a file of that name left by an earlier run is never written over.
//
// The run's outputs may be written as they are named, so a name the run
// chose counts as the disk stood when it was chosen, not as it stands now:
// its value in the map is the name, or the name after a '*' (a character
// no path holds) when it replaced a file that stood there. Names reserved
// beforehand have an empty value and count as the disk stands.
void MakeUniqueNameOnDiskAndInRun(CMapStringToStringW& names, CStringW& out, const CStringW& name, bool overwrite) {
  auto chosen = [&](const CStringW& path, bool& stood) {
    CStringW value;
    if (!names.Lookup(Lowered(path), value) || value.IsEmpty()) return false;
    stood = value[0] == u'*';
    return true;
  };
  auto exists = [&](const CStringW& path) {
    bool stood = false;
    return chosen(path, stood) ? stood : FileExists(path);
  };
  auto keep = [&](const CStringW& path) {
    bool stood = false;
    if (chosen(path, stood)) return false;  // free, or replaceable, when chosen
    return (!overwrite || !MayReplaceWithOutput(path)) && FileExists(path);
  };
  CStringW result = Fitted(name, CStringW());
  if (keep(result)) FirstFree(result, exists, [](int n) { return Counter(u"_%d", n); });
  CStringW key = Lowered(result);
  CStringW value;
  for (int n = 1; names.Lookup(key, value) || keep(result); ++n) {
    FitFileName(result, Counter(u" (%d)", n));
    key = Lowered(result);
  }
  names.SetAt(key, overwrite && FileExists(result) ? u"*" + result : result);
  out = result;
}

namespace {

// A name's digest with ASCII letters folded (FNV-1a, 64 bits): two names
// that differ only in case share it, as on a file system that does not
// tell case apart. Two other names sharing it only send a writer to look.
unsigned long long FoldedNameDigest(std::string_view name) {
  unsigned long long digest = 14695981039346656037ULL;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    digest ^= byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
    digest *= 1099511628211ULL;
  }
  return digest;
}

// The folder of a file-system path ("." for a bare name) and its name.
std::pair<std::string, std::string_view> FolderAndLeaf(const std::string& fsPath) {
  const size_t slash = fsPath.rfind('/');
  if (slash == std::string::npos) return {".", fsPath};
  return {slash == 0 ? "/" : fsPath.substr(0, slash), std::string_view(fsPath).substr(slash + 1)};
}

}  // namespace

bool FolderListings::SawFree(const std::string& fsPath) {
  const auto [folder, leaf] = FolderAndLeaf(fsPath);
  // Letters outside ASCII fold by rules a listing cannot follow here.
  if (leaf.empty() ||
      std::any_of(leaf.begin(), leaf.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return false;
  auto it = m_folders.find(folder);
  if (it == m_folders.end()) {
    DIR* dir = ::opendir(folder.c_str());
    // A folder not made yet is listed once it is.
    if (!dir && errno == ENOENT) return false;
    Listing listing;
    if (dir) {
      listing.known = true;
      for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(dir);
        if (!entry) {
          listing.known = errno == 0;
          break;
        }
        if (listing.names.size() == kMostListedNames) {
          listing.known = false;
          break;
        }
        listing.names.push_back(FoldedNameDigest(entry->d_name));
      }
      ::closedir(dir);
    }
    if (listing.known) std::sort(listing.names.begin(), listing.names.end());
    else listing.names = {};
    it = m_folders.emplace(folder, std::move(listing)).first;
  }
  const Listing& listing = it->second;
  return listing.known && !std::binary_search(listing.names.begin(), listing.names.end(), FoldedNameDigest(leaf));
}

void FolderListings::NoteTaken(const std::string& fsPath) {
  const auto [folder, leaf] = FolderAndLeaf(fsPath);
  auto it = m_folders.find(folder);
  if (it == m_folders.end() || !it->second.known) return;
  std::vector<unsigned long long>& names = it->second.names;
  const unsigned long long digest = FoldedNameDigest(leaf);
  auto at = std::lower_bound(names.begin(), names.end(), digest);
  if (at == names.end() || *at != digest) names.insert(at, digest);
}

bool COutputNameClaims::ClaimCopyName(CStringW& path) { return ClaimName(path, u'(', u" (%d)"); }

bool COutputNameClaims::ClaimFileName(CStringW& path) { return ClaimName(path, u'_', u"_%d"); }

bool COutputNameClaims::ClaimName(CStringW& path, char16_t kind, const char16_t* format) {
  const CStringW asked = Fitted(path, CStringW());
  auto memo = m_next.try_emplace(kind + asked.GetStdString(), 0).first;
  bool folderMade = false;
  for (int n = memo->second;; ++n) {
    const CStringW candidate = n == 0 ? asked : Fitted(asked, Counter(format, n));
    if (m_taken.count(Lowered(candidate).GetStdString()) > 0) continue;
    const int error = CreateClaim(candidate, &memo->first, n, folderMade);
    if (error == EEXIST) continue;
    path = candidate;
    if (error != 0) {
      memo->second = n;
      return false;
    }
    memo->second = n + 1;
    return true;
  }
}

bool COutputNameClaims::TryClaim(const CStringW& path, HoldKind kind) {
  if (Took(path)) return true;
  bool folderMade = false;
  return CreateClaim(path, nullptr, 0, folderMade, nullptr, kind) != EEXIST;
}

bool COutputNameClaims::ClaimIfFree(const CStringW& path, HoldKind kind) {
  if (Took(path)) return false;
  bool folderMade = false;
  return CreateClaim(path, nullptr, 0, folderMade, nullptr, kind) == 0;
}

bool COutputNameClaims::ClaimToReplace(const CStringW& path, HoldKind kind) {
  if (Took(path)) return false;
  const std::string fsPath = FsPathFromWin(path);
  FileStamp standing;
  const bool stands = GetFileStamp(fsPath, standing);
  if (stands) {
    const RunClock::Stood stood = m_clock.StoodBeforeRun(fsPath, standing);
    if (stood != RunClock::Stood::Before) {
      m_kept[Lowered(path).GetStdString()] = stood == RunClock::Stood::CannotKnow;
      return false;
    }
  }
  bool folderMade = false;
  return CreateClaim(path, nullptr, 0, folderMade, stands ? &standing : nullptr, kind) != EEXIST;
}

CStringW COutputNameClaims::KeptLine(const CStringW& kept, const CStringW& written) const {
  const CStringW key = Lowered(kept);
  auto it = m_kept.find(key.GetStdString());
  if (it == m_kept.end() || key == Lowered(written)) return CStringW();
  return CStringW(it->second ? u"Not replaced, as its folder's clock cannot be read: "
                             : u"Not replaced, as it may have been written after this run began: ") +
         kept + u"; written instead: " + written;
}

namespace {

// The clock of a process that is one run, once it says so: every claims
// object made after that counts from the process's start.
std::optional<RunClock> g_processRun;

}  // namespace

void CountRunsFromLoad() { g_processRun = RunClock::FromProcessStart(); }

COutputNameClaims::COutputNameClaims() : m_clock(g_processRun ? *g_processRun : RunClock()) {}

int COutputNameClaims::CreateClaim(const CStringW& path, const std::u16string* asked, int number, bool& folderMade,
                                   const FileStamp* replacing, HoldKind kind) {
  const std::string fsPath = FsPathFromWin(path);
  int error = 0;
  for (;;) {
    error = HoldOutputName(fsPath, replacing, kind);
    // The save would make the folder; the claim comes first, so it does.
    if (error != ENOENT || folderMade) break;
    folderMade = true;
    if (!CreateParentFolder(path)) return ENOENT;
  }
  if (error != 0) return error;
  Claim claim;
  claim.path = path;
  claim.asked = asked;
  claim.number = number;
  m_taken[Lowered(path).GetStdString()] = claim;
  return 0;
}

bool COutputNameClaims::Took(const CStringW& path) const { return m_taken.count(Lowered(path).GetStdString()) > 0; }

void COutputNameClaims::Release(const CStringW& path) {
  auto it = m_taken.find(Lowered(path).GetStdString());
  if (it == m_taken.end()) return;
  const Claim& claim = it->second;
  // Only the hold goes: an output placed under the name has given its hold
  // up already, and stays.
  ReleaseClaimedName(path);
  if (claim.asked) {
    auto memo = m_next.find(*claim.asked);
    if (memo != m_next.end() && claim.number < memo->second) memo->second = claim.number;
  }
  m_taken.erase(it);
}

void COutputNameClaims::ReleaseAll() {
  while (!m_taken.empty()) Release(CStringW(m_taken.begin()->second.path));
}

void ReleaseClaimedName(const CStringW& path) { ReleaseOutputName(FsPathFromWin(path)); }
