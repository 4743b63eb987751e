// Cabinet conventions of the settings records, and settings files.
#include "common/CabinetAccess.h"
#include "common/FileOps.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

// The hash's code is compiled in from the library's header, so that no
// further shared library is loaded at every start.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "win/FsPath.h"

namespace {

double FixedToDouble(ASFixed f) { return static_cast<double>(f) / 65536.0; }

ASFixed DoubleToFixed(double d) {
  double scaled = std::round(d * 65536.0);
  if (std::isnan(scaled)) return 0;
  if (scaled > 2147483647.0) return 0x7FFFFFFF;
  if (scaled < -2147483648.0) return static_cast<ASFixed>(0x80000000u);
  return static_cast<ASFixed>(scaled);
}

CStringA IndexKey(int i) {
  CStringA key;
  key.Format("%d", i);
  return key;
}

CStringA TextToNarrow(ASConstText text) {
  if (!text) return CStringA();
  const char* s = ASTextGetEncoded(text, ASGetHostEncoding());
  return CStringA(s ? s : "");
}

CStringW TextToWide(ASConstText text) {
  if (!text) return CStringW();
  const ASUTF16Val* s = ASTextGetUnicode(text);
  return CStringW(s ? s : u"");
}

ASText NarrowToText(const char* s) { return ASTextFromEncoded(s, ASGetHostEncoding()); }

ASText WideToText(const char16_t* s) { return ASTextFromUnicode(s, kUTF16HostEndian); }

// The number of items a list or map sub-cabinet says it holds.
struct HighestIndex {
  long claimed;
  long highest = -1;
};

ASBool NoteIndex(ASConstCab, const char* key, ASCabValueType, void* data) {
  auto* h = static_cast<HighestIndex*>(data);
  char* end = nullptr;
  long i = std::strtol(key, &end, 10);
  if (end != key && *end == '\0' && i >= 0 && i < h->claimed && i > h->highest) h->highest = i;
  return true;
}

// The item count a list or map section claims, cut to the items it can
// hold: a count edited by hand would otherwise have the readers ask for a
// billion missing items. A claim above the section's size is cut to its
// highest item, so items that are there are all still read.
int NumItems(ASConstCab sub) {
  int n = ASCabGetInt(sub, "NumItems", 0);
  if (n <= 0) return 0;
  if (static_cast<size_t>(n) <= static_cast<size_t>(ASCabNumEntries(sub))) return n;
  HighestIndex h{n};
  ASCabEnum(sub, NoteIndex, &h);
  return static_cast<int>(h.highest + 1);
}

}  // namespace

ASFixed CabGetFixed(const char* key, ASConstCab cab, double defaultValue) {
  return DoubleToFixed(cab ? ASCabGetDouble(cab, key, defaultValue) : defaultValue);
}

void CabPutFixed(const char* key, ASCab cab, ASFixed value) { ASCabPutDouble(cab, key, FixedToDouble(value)); }

bool CabGetRect(const char* name, ASConstCab cab, ASFixedRect& rect) {
  ASCab sub = cab ? ASCabGetCab(cab, name) : nullptr;
  if (!sub) return false;
  rect.left = DoubleToFixed(ASCabGetDouble(sub, "Left", 0));
  rect.right = DoubleToFixed(ASCabGetDouble(sub, "Right", 0));
  rect.top = DoubleToFixed(ASCabGetDouble(sub, "Top", 0));
  rect.bottom = DoubleToFixed(ASCabGetDouble(sub, "Bottom", 0));
  return true;
}

bool CabGetStringArray(const char* name, ASConstCab cab, CStringArray& list) {
  list.RemoveAll();
  ASCab sub = cab ? ASCabGetCab(cab, name) : nullptr;
  if (!sub) return false;
  int n = NumItems(sub);
  for (int i = 0; i < n; ++i) {
    CStringA key = IndexKey(i);
    if (ASText t = ASCabGetText(sub, key)) list.Add(TextToNarrow(t));
  }
  return true;
}

bool CabGetTextArray(const char* name, ASConstCab cab, CStringArrayW& list) {
  list.RemoveAll();
  ASCab sub = cab ? ASCabGetCab(cab, name) : nullptr;
  if (!sub) return false;
  int n = NumItems(sub);
  for (int i = 0; i < n; ++i) list.Add(TextToWide(ASCabGetText(sub, IndexKey(i))));
  return true;
}

bool CabGetStringMap(const char* name, ASConstCab cab, CMapStringToString& map) {
  map.RemoveAll();
  ASCab sub = cab ? ASCabGetCab(cab, name) : nullptr;
  if (!sub) return false;
  int pairs = NumItems(sub) / 2;
  for (int i = 0; i < pairs; ++i)
    map.SetAt(TextToNarrow(ASCabGetText(sub, IndexKey(2 * i))), TextToNarrow(ASCabGetText(sub, IndexKey(2 * i + 1))));
  return true;
}

bool CabGetTextMap(const char* name, ASConstCab cab, CMapStringToStringW& map) {
  map.RemoveAll();
  ASCab sub = cab ? ASCabGetCab(cab, name) : nullptr;
  if (!sub) return false;
  int pairs = NumItems(sub) / 2;
  for (int i = 0; i < pairs; ++i)
    map.SetAt(TextToWide(ASCabGetText(sub, IndexKey(2 * i))), TextToWide(ASCabGetText(sub, IndexKey(2 * i + 1))));
  return true;
}

bool CabGetTextIntMap(const char* name, ASConstCab cab, CMapStringWToInt& map) {
  map.RemoveAll();
  ASCab sub = cab ? ASCabGetCab(cab, name) : nullptr;
  if (!sub) return false;
  int pairs = NumItems(sub) / 2;
  for (int i = 0; i < pairs; ++i)
    map.SetAt(TextToWide(ASCabGetText(sub, IndexKey(2 * i))), ASCabGetInt(sub, IndexKey(2 * i + 1), 0));
  return true;
}

void CabGetString(CStringA& out, const char* key, ASConstCab cab, const char* defaultText) {
  ASText t = cab ? ASCabGetText(cab, key) : nullptr;
  out = t ? TextToNarrow(t) : CStringA(defaultText ? defaultText : "");
}

void CabGetText(CStringW& out, const char* key, ASConstCab cab, const char16_t* defaultText) {
  ASText t = cab ? ASCabGetText(cab, key) : nullptr;
  out = t ? TextToWide(t) : CStringW(defaultText ? defaultText : u"");
}

bool CabPutRect(const char* name, ASCab cab, const ASFixedRect& rect) {
  ASCab sub = ASCabNew();
  if (!sub) return false;
  ASCabPutDouble(sub, "Left", FixedToDouble(rect.left));
  ASCabPutDouble(sub, "Right", FixedToDouble(rect.right));
  ASCabPutDouble(sub, "Top", FixedToDouble(rect.top));
  ASCabPutDouble(sub, "Bottom", FixedToDouble(rect.bottom));
  ASCabPutCab(cab, name, sub);
  return true;
}

bool CabPutStringArray(const char* name, ASCab cab, const CStringArray& list) {
  ASCab sub = ASCabNew();
  if (!sub) return false;
  int n = static_cast<int>(list.GetSize());
  ASCabPutInt(sub, "NumItems", n);
  for (int i = 0; i < n; ++i) ASCabPutText(sub, IndexKey(i), NarrowToText(list[i]));
  ASCabPutCab(cab, name, sub);
  return true;
}

bool CabPutTextArray(const char* name, ASCab cab, const CStringArrayW& list) {
  ASCab sub = ASCabNew();
  if (!sub) return false;
  int n = static_cast<int>(list.GetSize());
  ASCabPutInt(sub, "NumItems", n);
  for (int i = 0; i < n; ++i) ASCabPutText(sub, IndexKey(i), WideToText(list[i]));
  ASCabPutCab(cab, name, sub);
  return true;
}

namespace {

// Writes a map as a sub-cabinet of pairs; putValue stores one value.
template <typename Map, typename Key, typename Value, typename PutValue>
bool PutPairs(const char* name, ASCab cab, const Map& map, PutValue putValue) {
  ASCab sub = ASCabNew();
  if (!sub) return false;
  ASCabPutInt(sub, "NumItems", static_cast<int>(map.GetCount()) * 2);
  int i = 0;
  Key key;
  Value value{};
  for (POSITION pos = map.GetStartPosition(); pos; ++i) {
    map.GetNextAssoc(pos, key, value);
    if constexpr (std::is_same_v<Key, CStringA>) ASCabPutText(sub, IndexKey(2 * i), NarrowToText(key));
    else ASCabPutText(sub, IndexKey(2 * i), WideToText(key));
    putValue(sub, IndexKey(2 * i + 1), value);
  }
  ASCabPutCab(cab, name, sub);
  return true;
}

}  // namespace

bool CabPutStringMap(const char* name, ASCab cab, const CMapStringToString& map) {
  return PutPairs<CMapStringToString, CStringA, CStringA>(
      name, cab, map, [](ASCab sub, const char* key, const CStringA& v) { ASCabPutText(sub, key, NarrowToText(v)); });
}

bool CabPutTextMap(const char* name, ASCab cab, const CMapStringToStringW& map) {
  return PutPairs<CMapStringToStringW, CStringW, CStringW>(
      name, cab, map, [](ASCab sub, const char* key, const CStringW& v) { ASCabPutText(sub, key, WideToText(v)); });
}

bool CabPutTextIntMap(const char* name, ASCab cab, const CMapStringWToInt& map) {
  return PutPairs<CMapStringWToInt, CStringW, int>(name, cab, map,
                                                   [](ASCab sub, const char* key, int v) { ASCabPutInt(sub, key, v); });
}

bool CabPutTextA(const char* key, ASCab cab, const char* text) {
  if (!key || !text) return false;
  ASCabPutText(cab, key, NarrowToText(text));
  return true;
}

bool CabPutText(const char* key, ASCab cab, const char16_t* text) {
  if (!key) return false;
  ASCabPutText(cab, key, WideToText(text ? text : u""));
  return true;
}

bool CabPutHostString(ASCab cab, const char* key, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  char* copy = static_cast<char*>(ASmalloc(n + 1));
  if (n) std::memcpy(copy, text, n);
  copy[n] = 0;
  ASCabPutString(cab, key, copy);
  return true;
}

namespace {

// Reads one cabinet from a file (and gives the path back); a host error
// at any step gives none.
ASCab ReadCabFromHostPath(ASPathName path) {
  HostPath hostPath(ASGetDefaultFileSys(), path);
  HostCab cab;
  if (!ReadHostFile(hostPath, [&](ASStm stm) {
        cab.reset(ASCabReadFromStream(stm));
        return true;
      }))
    return nullptr;
  return cab.release();
}

// Writes one cabinet to a new file; false on any failure.
bool WriteCabToHostPath(ASPathName path, ASConstCab cab) {
  ASFileSys fs = ASGetDefaultFileSys();
  HostFile file;
  bool ok = false;
  DURING
    ASFile opened = 0;
    if (ASFileSysOpenFile(fs, path, ASFILE_WRITE | ASFILE_CREATE, &opened) == 0) {
      file.reset(opened);
      HostStm stm(ASFileStmWrOpen(file.get(), 0));
      if (stm) {
        ASCabWriteToStream(cab, stm.get());
        stm.reset();
        ok = true;
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  // The file's close is where its last data reaches the disk.
  if (CloseHostFile(file) != 0) ok = false;
  return ok;
}

}  // namespace

namespace {

// What a file held when it was read: its length and a digest of its bytes.
// A digest stands in for a copy of the bytes: a large settings file is then
// held once in memory (by the host, in its parse), and comparing the file
// again reads it through a small buffer. The digest is 128 bits wide, not
// a quicker 64-bit hash's: a file taken for unchanged is not read again,
// and the settings written at unload are built on that parse, so a
// collision could write over what another program put in the file
// meanwhile. XXH3's 128-bit hash runs at memory speed.
struct Fingerprint {
  unsigned long long size = 0;
  XXH128_hash_t digest{};
  bool operator==(const Fingerprint& other) const { return size == other.size && XXH128_isEqual(digest, other.digest); }
};

// The largest file taken for a settings file.
constexpr unsigned long long kLargestSettingsFile = 64 << 20;

// Opens a settings file to read: a plain file no larger than any cabinet
// stream the host reads, its status in `st`; -1 for a file that is missing,
// not a plain file, unreadable or larger. Never waited on: a FIFO put in
// its place is simply not a settings file.
int OpenSettingsFile(const std::string& file, struct stat* st) {
  int fd = OpenRegularFile(file, O_RDONLY);
  if (fd < 0) return -1;
  if (::fstat(fd, st) == 0 && S_ISREG(st->st_mode) &&
      static_cast<unsigned long long>(st->st_size) <= kLargestSettingsFile)
    return fd;
  ::close(fd);
  return -1;
}

// The fingerprint of the open file's bytes, read to its end; false when a
// read fails or the file grows past the limit while it is read.
bool FingerprintOpenFile(int fd, Fingerprint* print) {
  XXH3_state_t digest;
  XXH3_128bits_reset(&digest);
  char piece[65536];
  unsigned long long at = 0;
  for (;;) {
    ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    at += static_cast<unsigned long long>(n);
    // A file that grows past the limit while it is read is no settings file either.
    if (at > kLargestSettingsFile) return false;
    XXH3_128bits_update(&digest, piece, static_cast<size_t>(n));
  }
  print->size = at;
  print->digest = XXH3_128bits_digest(&digest);
  return true;
}

// A settings file as it stood at one moment: its status, and the digest
// of its bytes when its status alone cannot tell a change (a file changed
// in the very tick it is looked at; see FileStatus, win/FsPath.h).
struct FileLook {
  FileStatus status;
  bool digested = false;
  Fingerprint print;

  // Whether `now`, a later look at the file, finds it as this look did.
  bool FoundAgainIn(const FileLook& now) const {
    if (!status.SameAs(now.status)) return false;
    return status.steady || (now.digested && print == now.print);
  }
};

// Looks at a settings file: its status, and its digest when it is not
// steady or `digest` asks (a comparison with a look that was not). False
// as OpenSettingsFile is, or when the digest's read fails.
bool LookAtFile(const std::string& file, FileLook* look, bool digest) {
  struct stat st;
  int fd = OpenSettingsFile(file, &st);
  if (fd < 0) return false;
  // The status the digest goes with: the one taken as its read begins.
  look->status = FileStatusOf(st);
  look->digested = digest || !look->status.steady;
  const bool ok = !look->digested || FingerprintOpenFile(fd, &look->print);
  ::close(fd);
  return ok;
}

// The last file read, parsed, with its look. The plug-in reads its settings
// file at start, when the watch folder starts and at unload, mostly
// unchanged in between: those reads share one parse, which the application
// object keeps for the process (the reads come before and after any run). The file is looked at again each
// time (its status, and its digest when the last look needed one), so a
// change by anyone, however quick, is seen.
struct LastRead {
  std::string path;
  FileLook look;
  ASCab cab = nullptr;
  LastRead() = default;
  LastRead(const LastRead&) = delete;
  LastRead& operator=(const LastRead&) = delete;
  // Kept by the application object: a process that never unloads the
  // plug-in (a test program) gives the last parse back with it.
  ~LastRead() { HostCab forgotten(cab); }
};

LastRead& Last() { return GetRemembered<LastRead>(); }

// A look at the file that can be compared with the last read's.
bool LookAgain(const std::string& file, FileLook* look) {
  const LastRead& last = Last();
  return LookAtFile(file, look, last.cab && last.path == file && !last.look.status.steady);
}

ASCab ReadCabFromPathText(const char16_t* path) { return ReadCabFromHostPath(ToHostPath(path)); }

}  // namespace

void ForgetLastReadCab() {
  LastRead& last = Last();
  HostCab forgotten(last.cab);
  last.cab = nullptr;
  last.path.clear();
  last.look = FileLook{};
}

namespace {

// True when the file is as it was at its last read and that read gave a
// cabinet equal to this one (what a new read of a rewrite would give).
bool FileAlreadyHolds(const std::string& file, ASConstCab cab) {
  const LastRead& last = Last();
  if (!last.cab || last.path != file || !ASCabEqual(last.cab, cab)) return false;
  FileLook now;
  return LookAgain(file, &now) && last.look.FoundAgainIn(now);
}

// A read that fails is looked at again after a pause, this many times at
// most, the pause doubling from the first: at most 20 + 40 + 80 + 160 +
// 320 + 640 ms of waiting in all. The first pause is longer than a tick of
// the clock that stamps a file's times. A file that fails is taken for one
// that does not read only once it has stood still for kSettled: another
// program writing it may be held up between two of its writes, on a busy
// machine for far longer than a pause.
constexpr int kReadTries = 6;
constexpr std::chrono::milliseconds kFirstPause{20};
constexpr std::chrono::seconds kSettled{1};

// Whether the file last changed at least kSettled ago.
bool Settled(const FileLook& look) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto since = std::chrono::seconds(now.tv_sec - look.status.changed.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - look.status.changed.tv_nsec);
  return since >= kSettled;
}

// Reads the file as `look` found it; the last parse is answered again for
// a file found as it was then.
ASCab ReadLookedAtFile(const char16_t* path, const std::string& file, const FileLook& look) {
  LastRead& last = Last();
  if (last.cab && last.path == file && last.look.FoundAgainIn(look)) return ASCabDup(last.cab);
  // The host reads the file whole into its own text, once, after the look
  // was taken: a change in between leaves a parse that is newer than its
  // look, which the next comparison takes for a change and reads again,
  // never an older parse taken for the file's present bytes.
  ASCab cab = ReadCabFromPathText(path);
  if (cab) {
    ForgetLastReadCab();
    last.cab = ASCabDup(cab);
    last.path = file;
    last.look = look;
  }
  return cab;
}

// Not a plain file of a reasonable size (or none at all): read through the
// host as it is, once.
ASCab ReadFileAsItIs(const char16_t* path, const std::string& file, CabFileRead* how) {
  ASCab cab = ReadCabFromPathText(path);
  struct stat st;
  *how = cab ? CabFileRead::Read : ::stat(file.c_str(), &st) == 0 ? CabFileRead::Unreadable : CabFileRead::Missing;
  return cab;
}

ASCab ReadSteadyFile(const char16_t* path, CabFileRead* how) {
  const std::string file = FsPathFromWin(CStringW(path));
  FileLook look;
  if (!LookAgain(file, &look)) return ReadFileAsItIs(path, file, how);
  ASCab cab = ReadLookedAtFile(path, file, look);
  std::chrono::milliseconds pause = kFirstPause;
  for (int tries = 1; !cab; ++tries, pause *= 2) {
    // A read caught half-way through another program's rewrite fails too:
    // only a file that stood still from well before the read until a
    // pause after it is one that does not read.
    std::this_thread::sleep_for(pause);
    FileLook again;
    if (!LookAtFile(file, &again, !look.status.steady)) return ReadFileAsItIs(path, file, how);
    const bool same = look.FoundAgainIn(again);
    if (same && Settled(again)) {
      *how = CabFileRead::Unreadable;
      return nullptr;
    }
    if (tries == kReadTries) {
      *how = CabFileRead::Unsettled;
      return nullptr;
    }
    // The same bytes would fail the same way: read only what changed.
    if (!same) cab = ReadLookedAtFile(path, file, again);
    look = again;
  }
  *how = CabFileRead::Read;
  return cab;
}

}  // namespace

ASCab ReadCabFromFile(const char16_t* path, CabFileRead* how) {
  CabFileRead outcome = CabFileRead::Missing;
  ASCab cab = path ? ReadSteadyFile(path, &outcome) : nullptr;
  if (how) *how = outcome;
  return cab;
}

// The settings are written to a new file beside the old one, which the new
// one then replaces in one step: a write that fails half-way never leaves a
// damaged settings file behind (it would read as none, and every setting
// would silently fall back to its default). The new file has a hidden name
// until then, and goes again on any failure (a full disk, a file size
// limit), as every replacement's does.
//
// A file that holds, unchanged since it was last read, the very settings
// to be written is left as it is: most runs end by storing what they
// started with, and rewriting it would only cost time and wear.
bool WriteCabToFile(const char16_t* path, ASConstCab cab) {
  if (path && cab && FileAlreadyHolds(FsPathFromWin(CStringW(path)), cab)) return true;
  ForgetLastReadCab();
  if (!path || !cab) return false;
  FileReplacement replacement(FsPathFromWin(CStringW(path)));
  if (replacement.error()) return false;
  // The host writes the cabinet's stream format, to a path of its own.
  ASFileSys fs = ASGetDefaultFileSys();
  HostPath temp(fs, ToHostPath(WinPathFromFsW(replacement.tempPath())));
  return temp && WriteCabToHostPath(temp.get(), cab) && replacement.Commit() == 0;
}
