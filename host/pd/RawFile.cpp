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
// (the engine looks in its last kilobyte), a window at a time from each
// cross-reference section on, the bytes before a broken object's end.
constexpr long long kTailBytes = 4096;
constexpr long long kWindowBytes = 16 * 1024;
constexpr long long kBrokenObjectBytes = 64 * 1024;
// Sections followed through /Prev and /XRefStm: far more than incremental
// updates make. A chain longer than this is not vouched for.
constexpr size_t kMostSections = 1024;
// What the check of the sections reads at most: the file a few times over
// (sections may overlap), a megabyte at least. Sections that take more are
// not vouched for.
constexpr long long kCheckBytesPerFileByte = 4;
constexpr long long kCheckBytesLeast = 1 << 20;
// The length of one row of a classic table.
constexpr long long kRowBytes = 20;
// The widest field of a cross-reference stream's row that the engine reads
// as a number; a wider one it reads a byte at a time for every entry.
constexpr long long kWidestField = 8;
// Numbers are held at a bound far above any object number or offset.
constexpr long long kHugeNumber = 1LL << 40;
// A table of this many entries costs the engine a few megabytes at most,
// whatever the file's size.
constexpr long long kEntriesAlwaysAllowed = 1 << 16;

// The bytes of [from, from + length) of the file, fewer at its end.
class FileBytes {
 public:
  explicit FileBytes(const std::string& path) : fd_(OpenRegularFile(path, O_RDONLY)), owned_(true) {}
  // Over a file the caller opened and keeps open: what its start holds is
  // taken from the bytes read already.
  explicit FileBytes(const host::OpenedFileBytes& file) : fd_(file.fd), owned_(false), opened_(&file) {}
  ~FileBytes() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  bool ok() const { return fd_ >= 0; }
  std::string Read(long long from, long long length) const {
    length = std::max(0LL, length);
    if (opened_ && from >= 0) {
      const std::string& head = opened_->head;
      const long long held = static_cast<long long>(head.size());
      if (from + length <= held || (opened_->whole && from <= held))
        return head.substr(static_cast<size_t>(from), static_cast<size_t>(std::min(length, held - from)));
    }
    std::string data(static_cast<size_t>(length), '\0');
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
  bool owned_;
  const host::OpenedFileBytes* opened_ = nullptr;
};

bool IsWhite(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(int c) { return c > 0 && std::strchr("()<>[]{}/%", c) != nullptr; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool EndsToken(const std::string& w, size_t i) { return i >= w.size() || IsWhite(w[i]) || IsDelimiter(w[i]); }
int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A cursor over the file from any offset on, read a window at a time, with
// the few tokens a cross-reference is made of. Every window it reads is
// taken from a budget of bytes; once that is spent, the cursor stands at
// the end and says so. Masked bytes read as blanks.
class Cursor {
 public:
  Cursor(const FileBytes& file, long long fileBytes, long long budget, const host::FileMask* mask = nullptr)
      : file_(file), fileBytes_(fileBytes), budget_(budget), mask_(mask) {}

  long long Offset() const { return base_ + static_cast<long long>(i_); }
  bool Spent() const { return spent_; }
  void Seek(long long at) {
    if (at >= base_ && at < base_ + static_cast<long long>(w_.size())) {
      i_ = static_cast<size_t>(at - base_);
      return;
    }
    w_.clear();
    base_ = at;
    i_ = 0;
  }
  // The byte k after the cursor; -1 at the file's end.
  int Peek(size_t k = 0) {
    if (i_ + k >= w_.size() && !Fill(Offset(), k + 1)) return -1;
    return static_cast<unsigned char>(w_[i_ + k]);
  }
  void Next(size_t n = 1) { i_ += n; }
  bool EndsHere(size_t k = 0) {
    const int c = Peek(k);
    return c < 0 || IsWhite(c) || IsDelimiter(c);
  }

  void SkipWhite() {
    for (int c = Peek(); c >= 0; c = Peek()) {
      if (IsWhite(c)) Next();
      else if (c == '%')
        while ((c = Peek()) >= 0 && c != '\n' && c != '\r') Next();
      else break;
    }
  }
  // The word at the cursor, taken when it is there (a word of letters
  // only as a whole token).
  bool Keyword(const char* word) {
    SkipWhite();
    const size_t n = std::strlen(word);
    for (size_t k = 0; k < n; ++k)
      if (Peek(k) != static_cast<unsigned char>(word[k])) return false;
    if (!IsDelimiter(static_cast<unsigned char>(word[n - 1])) && !EndsHere(n)) return false;
    Next(n);
    return true;
  }
  // A number, integer or real, as the engine takes it for an integer (a
  // real rounded); big ones are held at kHugeNumber.
  bool Number(long long* value) {
    SkipWhite();
    size_t k = 0;
    const bool negative = Peek() == '-';
    if (Peek() == '-' || Peek() == '+') ++k;
    long long v = 0;
    bool digits = false, dot = false, up = false;
    for (int c = Peek(k); c >= 0 && !IsWhite(c) && !IsDelimiter(c); c = Peek(++k)) {
      if (IsDigit(c) && !dot) v = std::min(v * 10 + (c - '0'), kHugeNumber);
      else if (IsDigit(c)) up = up || (Peek(k - 1) == '.' && c >= '5');
      else if (c == '.' && !dot) dot = true;
      else return false;
      digits = digits || IsDigit(c);
    }
    if (!digits) return false;
    Next(k);
    v = std::min(v + (up ? 1 : 0), kHugeNumber);
    *value = negative ? -v : v;
    return true;
  }
  // A name at the cursor, its escapes ("#7a") decoded; the first letters
  // kept, which is all any key looked for has.
  bool Name(std::string* name) {
    SkipWhite();
    if (Peek() != '/') return false;
    Next();
    name->clear();
    while (!EndsHere()) {
      int c = Peek();
      if (c == '#' && HexValue(Peek(1)) >= 0 && HexValue(Peek(2)) >= 0) {
        c = HexValue(Peek(1)) * 16 + HexValue(Peek(2));
        Next(2);
      }
      Next();
      if (name->size() < 16) name->push_back(static_cast<char>(c));
    }
    return true;
  }
  // Over a string from its "(" to the ")" that closes it; false when the
  // file ends first.
  bool SkipString() {
    int depth = 0;
    for (int c = Peek(); c >= 0; c = Peek()) {
      Next();
      if (c == '\\') {
        if (Peek() >= 0) Next();
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return true;
      }
    }
    return false;
  }
  // Steps over one object of any kind, without recursion; false at the
  // file's end or at the end of the enclosing dictionary or array.
  bool SkipObject() {
    int depth = 0;
    do {
      SkipWhite();
      const int c = Peek();
      if (c < 0) return false;
      if (c == ']' || (c == '>' && Peek(1) == '>')) {
        if (depth == 0) return false;
        --depth;
        Next(c == ']' ? 1 : 2);
      } else if (c == '[' || (c == '<' && Peek(1) == '<')) {
        ++depth;
        Next(c == '[' ? 1 : 2);
      } else if (c == '(') {
        SkipString();
      } else if (c == '<') {
        while (Peek() >= 0 && Peek() != '>') Next();
        if (Peek() >= 0) Next();
      } else if (IsDelimiter(c) && c != '/') {
        Next();  // a stray ")", ">", "{" or "}"
      } else {
        // A name, a number, a keyword: up to the next delimiter.
        Next();
        while (!EndsHere()) Next();
      }
    } while (depth > 0);
    return true;
  }
  // Whatever is left of a dictionary's value, up to its next key or end.
  void SkipToNextKey() {
    for (SkipWhite(); Peek() >= 0 && Peek() != '/' && !(Peek() == '>' && Peek(1) == '>'); SkipWhite())
      if (!SkipObject()) return;
  }
  // Past the next occurrence of the text; false when there is none.
  bool SkipPast(const char* text) {
    const size_t n = std::strlen(text);
    for (int c = Peek(); c >= 0; c = Peek()) {
      size_t k = 0;
      while (k < n && Peek(k) == static_cast<unsigned char>(text[k])) ++k;
      if (k == n) {
        Next(n);
        return true;
      }
      Next();
    }
    return false;
  }

 private:
  // A window from `at` holding at least `least` bytes, unless the file
  // ends first.
  bool Fill(long long at, size_t least) {
    if (at >= fileBytes_) return false;
    const long long n = std::min(std::max(kWindowBytes, static_cast<long long>(least)), fileBytes_ - at);
    if (budget_ < n) {
      spent_ = true;
      return false;
    }
    budget_ -= n;
    w_ = file_.Read(at, n);
    if (mask_)
      for (size_t k = 0; k < w_.size(); ++k)
        if (mask_->Covers(at + static_cast<long long>(k))) w_[k] = ' ';
    base_ = at;
    i_ = 0;
    return w_.size() >= least;
  }

  const FileBytes& file_;
  long long fileBytes_;
  long long budget_;
  const host::FileMask* mask_;
  std::string w_;
  long long base_ = 0;
  size_t i_ = 0;
  bool spent_ = false;
};

// What one section says.
struct Section {
  long long claimed = 0;        // the largest /Size or end of a range
  std::vector<long long> next;  // /Prev and /XRefStm
  std::string damage;           // a field width the engine cannot read
};

// The end of a range of `count` objects from `first`, held at the bound.
long long RangeEnd(long long first, long long count) {
  return std::min(std::max(0LL, first) + std::max(0LL, count), kHugeNumber);
}

// The numbers of an array whose "[" was read, each passed to `take`, up to
// its "]"; items of other kinds are stepped over.
template <typename Take>
void ReadNumbers(Cursor& c, Take take) {
  for (c.SkipWhite(); c.Peek() >= 0 && !c.Keyword("]"); c.SkipWhite()) {
    long long value = 0;
    if (c.Number(&value)) take(value);
    else if (!c.SkipObject()) return;
  }
}

// The entries of a trailer or cross-reference stream dictionary that
// start at the cursor ("<<").
void ReadDictionary(Cursor& c, Section& s) {
  if (!c.Keyword("<<")) return;
  std::string key;
  while (c.Name(&key)) {
    long long value = 0;
    if (key == "Size" && c.Number(&value)) {
      s.claimed = std::max(s.claimed, value);
    } else if ((key == "Prev" || key == "XRefStm") && c.Number(&value)) {
      s.next.push_back(value);
    } else if (key == "Index" && c.Keyword("[")) {
      long long first = -1;
      ReadNumbers(c, [&](long long n) {
        if (first < 0) {
          first = std::max(0LL, n);
          return;
        }
        s.claimed = std::max(s.claimed, RangeEnd(first, n));
        first = -1;
      });
    } else if (key == "W" && c.Keyword("[")) {
      ReadNumbers(c, [&](long long n) {
        if ((n < 0 || n > kWidestField) && s.damage.empty())
          s.damage = "a field of its cross-reference stream is " + std::to_string(n) + " bytes wide";
      });
    }
    // What is left of the value (all of it for any other entry).
    c.SkipToNextKey();
  }
}

// A classic table, the cursor after its "xref": its subsections' headers,
// found by counting rows, and its trailer.
void ReadTable(Cursor& c, long long fileBytes, Section& s) {
  for (;;) {
    if (c.Keyword("trailer")) {
      ReadDictionary(c, s);
      return;
    }
    long long first = 0, count = 0;
    if (!c.Number(&first) || !c.Number(&count)) {
      // Rows not of the usual length: the trailer is looked for in the
      // bytes that follow.
      const long long from = c.Offset();
      if (c.SkipPast("trailer") && c.Offset() - from <= kWindowBytes) ReadDictionary(c, s);
      return;
    }
    s.claimed = std::max(s.claimed, RangeEnd(first, count));
    c.SkipWhite();
    const long long rows = c.Offset();
    // Rows the file has no room for: the claim is read, the rest is not.
    if (count < 0 || count > (fileBytes - rows) / kRowBytes) return;
    c.Seek(rows + count * kRowBytes);
  }
}

// The section at `offset`: a classic table or a cross-reference stream.
Section ReadSection(Cursor& c, long long offset, long long fileBytes) {
  Section s;
  c.Seek(offset);
  long long number = 0, generation = 0;
  if (c.Keyword("xref")) ReadTable(c, fileBytes, s);
  else if (c.Number(&number) && c.Number(&generation) && c.Keyword("obj")) ReadDictionary(c, s);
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
    size_t i = at + 9;
    while (i < tail.size() && IsWhite(tail[i])) ++i;
    size_t j = i;
    long long value = 0;
    while (j < tail.size() && IsDigit(tail[j])) value = std::min(value * 10 + (tail[j++] - '0'), kHugeNumber);
    start = j > i && EndsToken(tail, j) ? value : -1;
  }
  return start;
}

}  // namespace

namespace host {

bool ClaimsMoreObjectsThanBytes(long long objects, long long fileBytes) {
  return objects > kEntriesAlwaysAllowed && objects > fileBytes;
}

namespace {

CrossReferenceClaim ReadClaim(const FileBytes& file, long long fileBytes) {
  CrossReferenceClaim claim;
  if (!file.ok()) return claim;
  const long long start = StartOffsets(file, fileBytes, nullptr);
  if (start < 0 || start >= fileBytes) return claim;
  Cursor c(file, fileBytes, std::max(kCheckBytesLeast, kCheckBytesPerFileByte * fileBytes));
  std::vector<long long> queue{start};
  std::set<long long> seen;
  while (!queue.empty()) {
    const long long offset = queue.back();
    queue.pop_back();
    if (offset < 0 || offset >= fileBytes || seen.count(offset)) continue;
    if (seen.size() >= kMostSections) {
      claim.damage = "more than " + std::to_string(kMostSections) + " cross-reference sections";
      break;
    }
    seen.insert(offset);
    Section s = ReadSection(c, offset, fileBytes);
    if (c.Spent()) {
      claim.damage = "cross-reference sections longer than the file can hold";
      break;
    }
    claim.objects = std::max(claim.objects, s.claimed);
    if (claim.damage.empty()) claim.damage = s.damage;
    queue.insert(queue.end(), s.next.begin(), s.next.end());
  }
  return claim;
}

}  // namespace

CrossReferenceClaim ReadCrossReferenceClaim(const std::string& path, long long fileBytes) {
  return ReadClaim(FileBytes(path), fileBytes);
}

CrossReferenceClaim ReadCrossReferenceClaim(const OpenedFileBytes& file, long long fileBytes) {
  return ReadClaim(FileBytes(file), fileBytes);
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

bool ObjectWithUnclosedString(const std::string& path, long long fileBytes, const FileMask& mask, long long* from,
                              long long* to) {
  FileBytes file(path);
  if (!file.ok()) return false;
  // One pass over the file, and one more over the object found.
  Cursor c(file, fileBytes, 2 * fileBytes + 2 * kWindowBytes, &mask);
  // The offsets of the last two tokens when they were integers: an object
  // header is two integers and "obj". Dictionaries and arrays are read a
  // bracket at a time, so a string inside one is met as a string.
  long long header = -1, last = -1, beforeLast = -1;
  for (;;) {
    c.SkipWhite();
    const long long at = c.Offset();
    const int ch = c.Peek();
    bool integer = false;
    if (ch < 0) return false;
    if (ch == '(') {
      if (!c.SkipString()) {
        if (header < 0) return false;
        *from = header;
        c.Seek(at);
        *to = c.SkipPast("endobj") ? c.Offset() : fileBytes;
        return true;
      }
    } else if ((ch == '<' || ch == '>') && c.Peek(1) == ch) {
      c.Next(2);
    } else if (ch == '<') {
      while (c.Peek() >= 0 && c.Peek() != '>') c.Next();
      c.Next();
    } else if (IsDelimiter(ch) && ch != '/') {
      c.Next();
    } else {
      // A name, a number or a keyword, up to the next delimiter.
      std::string word;
      do {
        if (word.size() < 16) word.push_back(static_cast<char>(c.Peek()));
        c.Next();
      } while (!c.EndsHere());
      integer = word.size() <= 10 && std::all_of(word.begin(), word.end(), [](char d) { return IsDigit(d); });
      if (word == "obj" && beforeLast >= 0 && last >= 0) header = beforeLast;
      // A stream's bytes may hold anything: its end is looked for.
      if (word == "stream" && !c.SkipPast("endstream")) return false;
    }
    beforeLast = integer ? last : -1;
    last = integer ? at : -1;
  }
}

}  // namespace host
