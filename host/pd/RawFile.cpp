// A PDF file's own bytes read by the host: cross-reference claims, the
// start of the cross-reference, object headers.
#include "pd/RawFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "win/FsPath.h"

namespace {

// How far the host reads: the end of the file where "startxref" stands
// (the engine looks in its last kilobyte), one window per cross-reference
// section or subsection, the bytes before a broken object's end.
constexpr long long kTailBytes = 4096;
constexpr long long kWindowBytes = 16 * 1024;
constexpr long long kBrokenObjectBytes = 64 * 1024;
// Sections followed through /Prev and /XRefStm, and subsections read in
// each: far more than incremental updates or writers make.
constexpr int kMostSections = 64;
constexpr int kMostSubsections = 4096;
// The length of one row of a classic table.
constexpr long long kRowBytes = 20;

// The bytes of [from, from + length) of the file, fewer at its end.
class FileBytes {
 public:
  explicit FileBytes(const std::string& path) : fd_(OpenRegularFile(path, O_RDONLY)) {}
  ~FileBytes() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  bool ok() const { return fd_ >= 0; }
  std::string Read(long long from, long long length) const {
    std::string data(static_cast<size_t>(std::max(0LL, length)), '\0');
    size_t got = 0;
    while (got < data.size()) {
      ssize_t n = ::pread(fd_, data.data() + got, data.size() - got, static_cast<off_t>(from) + got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
  }

 private:
  int fd_;
};

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool EndsToken(const std::string& w, size_t i) { return i >= w.size() || IsWhite(w[i]) || IsDelimiter(w[i]); }

// A cursor over a window of the file, with the few tokens a
// cross-reference is made of.
struct Cursor {
  const std::string& w;
  size_t i = 0;

  void SkipWhite() {
    while (i < w.size()) {
      if (IsWhite(w[i])) ++i;
      else if (w[i] == '%')
        while (i < w.size() && w[i] != '\n' && w[i] != '\r') ++i;
      else break;
    }
  }
  bool Keyword(const char* word) {
    SkipWhite();
    const size_t n = std::strlen(word);
    if (w.compare(i, n, word) != 0 || !EndsToken(w, i + n)) return false;
    i += n;
    return true;
  }
  // A non-negative integer; big ones are held at a bound far above any
  // object number.
  bool Integer(long long* value) {
    SkipWhite();
    size_t j = i;
    long long v = 0;
    while (j < w.size() && IsDigit(w[j])) v = std::min(v * 10 + (w[j++] - '0'), 1LL << 40);
    if (j == i || !EndsToken(w, j)) return false;
    i = j;
    *value = v;
    return true;
  }
  // Steps over one object of any kind; false at the end of the window or
  // at the end of the enclosing dictionary or array.
  bool SkipObject() {
    SkipWhite();
    if (i >= w.size() || w[i] == ']' || w.compare(i, 2, ">>") == 0) return false;
    if (w.compare(i, 2, "<<") == 0 || w[i] == '[') {
      const bool dict = w[i] == '<';
      i += dict ? 2 : 1;
      while (SkipObject()) {
      }
      if (i >= w.size()) return false;
      i += dict ? 2 : 1;
    } else if (w[i] == '(') {
      int depth = 0;
      for (; i < w.size(); ++i) {
        if (w[i] == '\\') ++i;
        else if (w[i] == '(') ++depth;
        else if (w[i] == ')' && --depth == 0) break;
      }
      i = std::min(i + 1, w.size());
    } else if (w[i] == '<') {
      i = w.find('>', i);
      i = i == std::string::npos ? w.size() : i + 1;
    } else {
      // A name, a number, a keyword: up to the next delimiter.
      ++i;
      while (!EndsToken(w, i)) ++i;
    }
    return i < w.size();
  }
};

// What one section says.
struct Section {
  long long claimed = 0;        // the largest /Size or end of a range
  std::vector<long long> next;  // /Prev and /XRefStm
};

// The entries of a trailer or cross-reference stream dictionary that
// start at the cursor ("<<").
void ReadDictionary(Cursor& c, Section& s) {
  c.SkipWhite();
  if (c.w.compare(c.i, 2, "<<") != 0) return;
  c.i += 2;
  for (;;) {
    c.SkipWhite();
    if (c.i >= c.w.size() || c.w[c.i] != '/') return;
    size_t start = ++c.i;
    while (!EndsToken(c.w, c.i)) ++c.i;
    const std::string key = c.w.substr(start, c.i - start);
    long long value = 0;
    if (key == "Size" && c.Integer(&value)) {
      s.claimed = std::max(s.claimed, value);
    } else if ((key == "Prev" || key == "XRefStm") && c.Integer(&value)) {
      s.next.push_back(value);
    } else if (key == "Index" && c.Keyword("[")) {
      long long first = 0, count = 0;
      while (c.Integer(&first) && c.Integer(&count)) s.claimed = std::max(s.claimed, first + count);
      if (!c.Keyword("]")) return;
    } else {
      // Any other entry: its value, up to the next key. (A name as a value
      // reads as a key of its own, which is no entry looked for.)
      for (c.SkipWhite(); c.i < c.w.size() && c.w[c.i] != '/' && c.w.compare(c.i, 2, ">>") != 0; c.SkipWhite())
        if (!c.SkipObject()) return;
    }
  }
}

// A classic table at `offset`: its subsections' headers, found by
// counting rows, and its trailer.
void ReadTable(const FileBytes& file, long long offset, long long fileBytes, Section& s) {
  std::string w = file.Read(offset, kWindowBytes);
  Cursor c{w};
  if (!c.Keyword("xref")) return;
  for (int read = 0; read < kMostSubsections; ++read) {
    if (c.Keyword("trailer")) {
      ReadDictionary(c, s);
      return;
    }
    long long first = 0, count = 0;
    if (!c.Integer(&first) || !c.Integer(&count)) {
      // Rows not of the usual length: the trailer is looked for.
      const size_t at = w.find("trailer", c.i);
      if (at == std::string::npos) return;
      c.i = at;
      continue;
    }
    s.claimed = std::max(s.claimed, first + count);
    c.SkipWhite();
    const long long rows = offset + static_cast<long long>(c.i);
    // Rows the file has no room for: the claim is read, the rest is not.
    if (count > (fileBytes - rows) / kRowBytes) return;
    offset = rows + count * kRowBytes;
    w = file.Read(offset, kWindowBytes);
    c.i = 0;
  }
}

// The section at `offset`: a classic table or a cross-reference stream.
Section ReadSection(const FileBytes& file, long long offset, long long fileBytes) {
  Section s;
  std::string w = file.Read(offset, kWindowBytes);
  Cursor c{w};
  long long number = 0, generation = 0;
  if (c.Keyword("xref")) ReadTable(file, offset, fileBytes, s);
  else if (c.Integer(&number) && c.Integer(&generation) && c.Keyword("obj")) ReadDictionary(c, s);
  return s;
}

// The offsets of the "startxref" keywords in the file's last bytes, and
// the offset the last one gives (-1 when none).
long long StartOffsets(const FileBytes& file, long long fileBytes, std::vector<long long>* keywords) {
  const long long base = std::max(0LL, fileBytes - kTailBytes);
  const std::string tail = file.Read(base, fileBytes - base);
  long long start = -1;
  for (size_t at = tail.find("startxref"); at != std::string::npos; at = tail.find("startxref", at + 1)) {
    if (keywords) keywords->push_back(base + static_cast<long long>(at));
    Cursor c{tail, at + 9};
    long long value = 0;
    start = c.Integer(&value) ? value : -1;
  }
  return start;
}

}  // namespace

namespace host {

bool ClaimsMoreObjectsThanBytes(long long objects, long long fileBytes) {
  return objects > 1024 && objects > fileBytes;
}

long long ClaimedObjectCount(const std::string& path, long long fileBytes) {
  FileBytes file(path);
  if (!file.ok()) return -1;
  long long start = StartOffsets(file, fileBytes, nullptr);
  if (start < 0 || start >= fileBytes) return -1;
  long long claimed = -1;
  std::vector<long long> queue{start};
  std::set<long long> seen;
  while (!queue.empty() && static_cast<int>(seen.size()) < kMostSections) {
    const long long offset = queue.back();
    queue.pop_back();
    if (offset < 0 || offset >= fileBytes || !seen.insert(offset).second) continue;
    Section s = ReadSection(file, offset, fileBytes);
    claimed = std::max(claimed, s.claimed);
    queue.insert(queue.end(), s.next.begin(), s.next.end());
  }
  return claimed;
}

bool HideCrossReferenceStart(const std::string& path, long long fileBytes, FileMask& mask) {
  FileBytes file(path);
  std::vector<long long> keywords;
  if (!file.ok()) return false;
  StartOffsets(file, fileBytes, &keywords);
  for (long long at : keywords)
    if (!mask.Add(at, at + 9)) return false;
  return !keywords.empty();
}

long long ObjectHeaderBefore(const std::string& path, long long offset, const FileMask& mask) {
  FileBytes file(path);
  if (!file.ok() || offset <= 0) return -1;
  const long long base = std::max(0LL, offset - kBrokenObjectBytes);
  std::string w = file.Read(base, offset - base);
  for (size_t k = 0; k < w.size(); ++k)
    if (mask.Covers(base + static_cast<long long>(k))) w[k] = ' ';
  // "obj" as a token, after a generation and an object number.
  for (size_t at = w.rfind("obj"); at != std::string::npos && at > 0; at = w.rfind("obj", at - 1)) {
    if (!IsWhite(w[at - 1]) || !EndsToken(w, at + 3)) continue;
    size_t j = at;
    while (j > 0 && IsWhite(w[j - 1])) --j;
    size_t digits = j;
    while (j > 0 && IsDigit(w[j - 1])) --j;
    if (j == digits || j == 0 || !IsWhite(w[j - 1])) continue;
    while (j > 0 && IsWhite(w[j - 1])) --j;
    digits = j;
    while (j > 0 && IsDigit(w[j - 1])) --j;
    if (j == digits || (j > 0 && !IsWhite(w[j - 1]) && !IsDelimiter(w[j - 1]))) continue;
    return base + static_cast<long long>(j);
  }
  return -1;
}

}  // namespace host
