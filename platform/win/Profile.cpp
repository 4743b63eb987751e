/*
 * Keeps settings as named sections of name=value lines in one text file, Profile.ini in the data
 * folder. Outside a batch, a lookup parses the whole file again, and a change loads it, edits the
 * sections in memory and replaces the file. While a ProfileWriteBatch is open, the first write
 * loads the sections into g_batch; later reads and writes use that copy, and the end of the
 * outermost batch saves it once if it changed. Integer and binary values are stored as text
 * through the same string functions. g_lock guards the file, the batch and the kept failure text.
 */
#include "win/Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "win/FsPath.h"
#include "win/System.h"

namespace win {
namespace {

// Names and values are held unescaped here; escaping exists only in the file.
struct Entry {
  std::string name;
  std::string value;
};
struct Section {
  std::string name;
  std::vector<Entry> entries;
};

// Not recursive: Lookup and WriteProfileString take it themselves, so neither may be called with
// it held. Load, Save and the Find functions leave locking to their caller.
std::mutex g_lock;

// Far more than the settings of every dialog and window placement.
constexpr size_t kProfileLimit = kProfileLargest;

// Used only to compare names, which therefore match without regard to case; the stored spelling
// stays as first written.
std::string Lower(const std::string& text) { return static_cast<const char*>(CStringA(text.c_str()).MakeLower()); }

// Keeps an entry on one line that Load can split again. Only names escape '=', since the first
// unescaped one ends the name: name "a=b" with value "c=d" is written a\=b=c=d. A leading '[' in a
// name is escaped so that the line cannot pass for a section header.
std::string Escape(const std::string& text, bool name) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '=': out += name ? "\\=" : "="; break;
      case '[': out += (name && i == 0) ? "\\[" : "["; break;
      default: out += ch;
    }
  }
  return out;
}

// Undoes Escape. A backslash before any character other than n, r or t yields that character, and
// a lone one at the end of the text is kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char ch = text[++i];
    out += ch == 'n' ? '\n' : ch == 'r' ? '\r' : ch == 't' ? '\t' : ch;
  }
  return out;
}

// The position of the first '=' that is not escaped.
size_t Separator(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // Steps over the escaped character as well, so a\=b=c splits at index 4, not 2.
    if (line[i] == '\\') ++i;
    else if (line[i] == '=') return i;
  }
  return std::string::npos;
}

// The sections of the file; false (and none) for a file that is there but
// cannot be taken: not a regular file, larger than the limit, unreadable.
bool Load(std::vector<Section>& sections, std::string* why = nullptr) {
  sections.clear();
  std::string bytes;
  SmallFileRead read = ReadSmallFile(ProfilePath(), kProfileLimit, bytes, why);
  // No file yet counts as an empty profile, which lets the first write create it.
  if (read == SmallFileRead::Missing) return true;
  if (read != SmallFileRead::Read) return false;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    // Accepts files with CRLF line ends; a carriage return inside a value is stored escaped, so it
    // is not lost here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      sections.push_back({Unescape(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    size_t eq = Separator(line);
    if (eq == std::string::npos || sections.empty()) continue;  // not ours: skipped
    sections.back().entries.push_back({Unescape(line.substr(0, eq)), Unescape(line.substr(eq + 1))});
  }
  return true;
}

// Why the first write since the last TakeProfileWriteFailure failed.
std::string g_writeFailure;

bool WriteFailed(const std::string& path, int error) {
  // Only the first failure is kept, until TakeProfileWriteFailure empties the text.
  if (g_writeFailure.empty()) g_writeFailure = path + ": " + std::strerror(error);
  return false;
}

bool Save(const std::vector<Section>& sections) {
  std::string path = ProfilePath();
  std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder)) return WriteFailed(folder, errno ? errno : EIO);
  std::ostringstream out;
  for (const Section& s : sections) {
    out << '[' << Escape(s.name, false) << "]\n";
    for (const Entry& e : s.entries) out << Escape(e.name, true) << '=' << Escape(e.value, false) << '\n';
  }
  // Answers 0 or an errno value, which WriteFailed turns into text.
  const int error = ReplaceFileContents(path, out.str());
  return error == 0 || WriteFailed(path, error);
}

// With duplicate names the first one wins. The pointer goes into the vector and is good only until
// sections are added or removed.
Section* FindSection(std::vector<Section>& sections, const std::string& name) {
  std::string key = Lower(name);
  for (Section& s : sections)
    if (Lower(s.name) == key) return &s;
  return nullptr;
}

// Takes a null section, so that a FindSection result can be passed straight in.
Entry* FindEntry(Section* section, const std::string& name) {
  if (!section) return nullptr;
  std::string key = Lower(name);
  for (Entry& e : section->entries)
    if (Lower(e.name) == key) return &e;
  return nullptr;
}

// The writes of the batches open now (ProfileWriteBatch): the file as the
// first write of the outermost batch read it, with the batch's changes.
struct Batch {
  // Number of ProfileWriteBatch objects alive; nested ones share this state.
  int depth = 0;
  // Set once loading has been tried, even if it failed, so that later writes of the batch do not
  // read the file again.
  bool loaded = false;
  bool readable = false;
  bool changed = false;
  std::vector<Section> sections;
};
Batch g_batch;

bool Lookup(LPCSTR section, LPCSTR entry, std::string* value) {
  if (!section || !entry) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<Section> sections;
  // Inside a batch that has written, its changes are what the profile says.
  const bool batched = g_batch.loaded && g_batch.readable;
  // The result is not needed: a failed load leaves no sections, so the lookup finds nothing and
  // the caller's default is used.
  if (!batched) Load(sections);
  Entry* e = FindEntry(FindSection(batched ? g_batch.sections : sections, section), entry);
  if (!e) return false;
  *value = e->value;
  return true;
}

}  // namespace

std::string ProfilePath() { return DataFolder() + "/Profile.ini"; }

bool ProfileReadable(std::string* why) {
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<Section> sections;
  std::string reason;
  if (Load(sections, &reason)) return true;
  if (why) *why = ProfilePath() + ": " + reason;
  return false;
}

CStringA GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) {
  std::string value;
  if (Lookup(section, entry, &value)) return CStringA(value.c_str(), static_cast<int>(value.size()));
  return CStringA(defaultValue);
}

// Values are stored as UTF-8 and converted here and in WriteProfileStringW.
CStringW GetProfileStringW(LPCSTR section, LPCSTR entry, LPCWSTR defaultValue) {
  std::string value;
  if (Lookup(section, entry, &value)) return CStringW(FromUtf8(value));
  return CStringW(defaultValue);
}

BOOL WriteProfileStringW(LPCSTR section, LPCSTR entry, LPCWSTR value) {
  return WriteProfileString(section, entry, value ? ToUtf8(value).c_str() : nullptr);
}

// A null entry removes the whole section, and a null value removes the entry; removing what is not
// there succeeds without a write. Inside a batch TRUE means the change was recorded, not that it
// reached the disk: a failure to save it shows up only in TakeProfileWriteFailure.
BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  if (!section) return FALSE;
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<Section> own;
  // A profile that cannot be read is not written over: what it holds
  // (or what stands in its place) stays as it is.
  if (g_batch.depth > 0) {
    if (!g_batch.loaded) {
      g_batch.readable = Load(g_batch.sections);
      g_batch.loaded = true;
    }
    if (!g_batch.readable) return FALSE;
  } else if (!Load(own)) {
    return FALSE;
  }
  std::vector<Section>& sections = g_batch.depth > 0 ? g_batch.sections : own;
  // A batch writes the file once, as its last holder ends it.
  auto commit = [&] {
    if (g_batch.depth == 0) return Save(sections);
    g_batch.changed = true;
    return true;
  };
  Section* s = FindSection(sections, section);
  if (!entry) {
    if (!s) return TRUE;
    sections.erase(sections.begin() + (s - sections.data()));
    return commit();
  }
  if (!value) {
    // s may be null here; FindEntry then gives null and the return below comes before s is used.
    Entry* e = FindEntry(s, entry);
    if (!e) return TRUE;
    s->entries.erase(s->entries.begin() + (e - s->entries.data()));
    return commit();
  }
  // The section is created only when there is a value to store, and s is taken again after
  // push_back, which may move the vector.
  if (!s) {
    sections.push_back({section, {}});
    s = &sections.back();
  }
  if (Entry* e = FindEntry(s, entry)) {
    // The file already says so: nothing to write (a dialog stores every
    // setting on each OK, most of them as they were).
    if (e->value == value) return TRUE;
    e->value = value;
  } else {
    s->entries.push_back({entry, value});
  }
  return commit();
}

ProfileWriteBatch::ProfileWriteBatch() {
  std::lock_guard<std::mutex> guard(g_lock);
  // The file is not read yet; a batch that writes nothing never loads or saves it.
  ++g_batch.depth;
}

ProfileWriteBatch::~ProfileWriteBatch() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (--g_batch.depth > 0) return;
  // A failed write is kept for TakeProfileWriteFailure, as a single write's.
  if (g_batch.changed) Save(g_batch.sections);
  // Drops the loaded copy, so the next batch starts from the file as it then stands.
  g_batch = Batch();
}

std::string TakeProfileWriteFailure() {
  std::lock_guard<std::mutex> guard(g_lock);
  std::string failure;
  // Taking the text also empties it, which lets the next failure be recorded.
  failure.swap(g_writeFailure);
  return failure;
}

UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
  std::string value;
  if (!Lookup(section, entry, &value)) return static_cast<UINT>(defaultValue);
  const char* start = value.c_str();
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(start, &end, 10);
  // Text without leading digits gives the default, while "12abc" gives 12. A stored -1 comes back
  // as the largest UINT and turns into -1 again when cast to int.
  if (end == start) return static_cast<UINT>(defaultValue);
  return static_cast<UINT>(static_cast<int>(n));
}

BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
  // Passed on, a null entry would remove the whole section.
  if (!entry) return FALSE;
  return WriteProfileString(section, entry, std::to_string(value).c_str());
}

// Decodes pairs of hex digits in either case: "0AFF" gives the bytes 10 and 255. On success the
// caller owns the buffer and frees it with delete[]; an empty value still gives a non-null buffer,
// with a count of 0. When decoding fails, the outputs are null and 0.
BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes) {
  if (!data || !bytes) return FALSE;
  *data = nullptr;
  *bytes = 0;
  std::string hex;
  if (!Lookup(section, entry, &hex) || hex.size() % 2) return FALSE;
  std::vector<BYTE> out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char ch) {
      if (ch >= '0' && ch <= '9') return ch - '0';
      if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
      if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
      return -1;
    };
    int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    // One bad digit refuses the whole value, before anything is allocated for the caller.
    if (hi < 0 || lo < 0) return FALSE;
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  *data = new BYTE[out.empty() ? 1 : out.size()];
  std::memcpy(*data, out.data(), out.size());
  *bytes = static_cast<UINT>(out.size());
  return TRUE;
}

BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes) {
  // Null data is accepted only with a count of 0, which stores an empty value.
  if (!entry || (!data && bytes)) return FALSE;
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (UINT i = 0; i < bytes; ++i) {
    // High half first, as GetProfileBinary reads it: 0x3C becomes "3C".
    hex += kHex[data[i] >> 4];
    hex += kHex[data[i] & 15];
  }
  return WriteProfileString(section, entry, hex.c_str());
}

}  // namespace win
