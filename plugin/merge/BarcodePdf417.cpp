// PDF417 encoding: the text is split into numeric, text and byte runs, each
// compacted into codewords, error correction is added over GF(929), and the
// codewords are drawn row by row with the patterns of their row's cluster.
#include "merge/BarcodePdf417.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "merge/BarcodePdf417Tables.h"

namespace {

constexpr int kMaxTextLength = 5420;
constexpr int kMaxCodewords = 928;
constexpr int kLatchText = 900, kLatchByte = 901, kLatchNumeric = 902, kShiftByte = 913, kLatchByte6 = 924;
constexpr std::uint32_t kStartPattern = 130728;  // 17 modules
constexpr std::uint32_t kStopPattern = 260649;   // 18 modules

enum RunKind { kNumeric, kText, kBytes };
struct Run {
  RunKind kind;
  int start;
  int length;
};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsTextChar(unsigned char c) { return c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 126); }

// Runs of text characters and of other bytes in [begin, end).
void SplitTextAndBytes(const unsigned char* s, int begin, int end, std::vector<Run>& runs) {
  for (int i = begin; i < end;) {
    bool text = IsTextChar(s[i]);
    int j = i;
    while (j < end && IsTextChar(s[j]) == text) ++j;
    runs.push_back({text ? kText : kBytes, i, j - i});
    i = j;
  }
}

void MergeInto(std::vector<Run>& runs, size_t first, size_t count, RunKind kind) {
  Run merged{kind, runs[first].start, 0};
  for (size_t k = first; k < first + count; ++k) merged.length += runs[k].length;
  runs.erase(runs.begin() + static_cast<long>(first), runs.begin() + static_cast<long>(first + count));
  runs.insert(runs.begin() + static_cast<long>(first), merged);
}

// One pass of the merging rules; answers whether it merged something (the
// rules then start over).
bool MergeOnce(std::vector<Run>& runs) {
  const size_t n = runs.size();
  // A lone byte between two text runs long enough together.
  for (size_t i = 1; i + 1 < n; ++i) {
    if (runs[i].kind == kBytes && runs[i].length == 1 && runs[i - 1].kind == kText && runs[i + 1].kind == kText &&
        runs[i - 1].length + runs[i + 1].length > 2) {
      MergeInto(runs, i - 1, 3, kText);
      return true;
    }
  }
  // A long text run takes in a lone byte or a text run beside it.
  for (size_t i = 0; i < n; ++i) {
    if (runs[i].kind != kText || runs[i].length <= 4) continue;
    auto takes = [&](const Run& r) { return r.kind == kText || (r.kind == kBytes && r.length == 1); };
    if (i > 0 && takes(runs[i - 1])) {
      MergeInto(runs, i - 1, 2, kText);
      return true;
    }
    if (i + 1 < n && takes(runs[i + 1])) {
      MergeInto(runs, i, 2, kText);
      return true;
    }
  }
  // A byte run takes in a short text run or a byte run beside it.
  for (size_t i = 0; i < n; ++i) {
    if (runs[i].kind != kBytes) continue;
    auto takes = [&](const Run& r) { return r.kind == kBytes || (r.kind == kText && r.length < 5); };
    if (i > 0 && takes(runs[i - 1])) {
      MergeInto(runs, i - 1, 2, kBytes);
      return true;
    }
    if (i + 1 < n && takes(runs[i + 1])) {
      MergeInto(runs, i, 2, kBytes);
      return true;
    }
  }
  return false;
}

void Segment(const unsigned char* s, int length, std::vector<Run>& runs) {
  runs.reserve(20);
  int textStart = 0;
  for (int i = 0; i < length;) {
    if (!IsDigit(s[i])) {
      ++i;
      continue;
    }
    int j = i;
    while (j < length && IsDigit(s[j])) ++j;
    if (j - i >= 13) {
      SplitTextAndBytes(s, textStart, i, runs);
      runs.push_back({kNumeric, i, j - i});
      textStart = j;
    }
    i = j;
  }
  SplitTextAndBytes(s, textStart, length, runs);
  while (MergeOnce(runs)) {
  }
  if (runs.size() == 1 && runs[0].kind == kText && runs[0].length > 7) {
    bool digits = true;
    for (int i = 0; i < runs[0].length && digits; ++i) digits = IsDigit(s[runs[0].start + i]);
    if (digits) runs[0].kind = kNumeric;
  }
}

// --- text compaction -----------------------------------------------------

enum SubMode { kAlpha, kLower, kMixed, kPunct };
constexpr int kLL = 27, kML = 28, kAL = 28, kPS = 29, kPL = 25, kAS = 27;

int MixedValue(unsigned char c) {
  static const char mixed[] = "0123456789&\r\t,:#-.$/+%*=^";
  if (c == ' ') return 26;
  const char* at = c ? std::strchr(mixed, c) : nullptr;
  return at ? static_cast<int>(at - mixed) : -1;
}

int PunctValue(unsigned char c) {
  static const char punct[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
  const char* at = c ? std::strchr(punct, c) : nullptr;
  return at ? static_cast<int>(at - punct) : -1;
}

bool IsUpper(unsigned char c) { return (c >= 'A' && c <= 'Z') || c == ' '; }
bool IsLower(unsigned char c) { return (c >= 'a' && c <= 'z') || c == ' '; }
bool IsMixed(unsigned char c) { return MixedValue(c) >= 0; }
bool IsPunct(unsigned char c) { return PunctValue(c) >= 0; }

// Text values of a text run, with byte shifts kept as codewords: the
// result is the run's codewords. Each character is taken in the sub-mode
// the compaction is in, or latched or shifted to one that has it.
class TextCompactor {
 public:
  TextCompactor(const unsigned char* s, int length, std::vector<int>& out) : m_s(s), m_length(length), m_out(out) {}

  void Compact() {
    for (int i = 0; i < m_length; ++i) {
      unsigned char c = m_s[i];
      if (m_mode == kPunct && !IsPunct(c)) {
        m_values.push_back(kPS);  // 29 in punctuation returns to alpha
        m_mode = kAlpha;
      }
      if (!TakeInMode(c, i)) TakeElsewhere(c, i);
    }
    Flush();
  }

 private:
  void Flush() {
    if (m_values.size() % 2) m_values.push_back(kPS);
    for (size_t i = 0; i < m_values.size(); i += 2) m_out.push_back(30 * m_values[i] + m_values[i + 1]);
    m_values.clear();
  }
  bool PunctFollows(int i) const { return i + 2 < m_length && IsPunct(m_s[i + 1]) && IsPunct(m_s[i + 2]); }
  bool CapitalsFollow(int i) const {
    return i + 2 < m_length && m_s[i + 1] >= 'A' && m_s[i + 1] <= 'Z' && m_s[i + 2] >= 'A' && m_s[i + 2] <= 'Z';
  }
  void Latch(int value, SubMode mode) {
    m_values.push_back(value);
    m_mode = mode;
  }

  // False when the character is for the fallback below.
  bool TakeInMode(unsigned char c, int i) {
    switch (m_mode) {
      case kAlpha: return TakeInAlpha(c);
      case kLower: return TakeInLower(c, i);
      case kMixed: return TakeInMixed(c, i);
      case kPunct: m_values.push_back(PunctValue(c)); return true;
    }
    return false;
  }
  bool TakeInAlpha(unsigned char c) {
    if (IsUpper(c)) {
      m_values.push_back(c == ' ' ? 26 : c - 'A');
      return true;
    }
    if (c >= 'a' && c <= 'z') {
      Latch(kLL, kLower);
      m_values.push_back(c - 'a');
      return true;
    }
    return false;
  }
  bool TakeInLower(unsigned char c, int i) {
    if (IsLower(c)) {
      m_values.push_back(c == ' ' ? 26 : c - 'a');
      return true;
    }
    if (c >= 'A' && c <= 'Z') {
      if (CapitalsFollow(i)) {
        m_values.push_back(kML);
        Latch(kAL, kAlpha);
      } else {
        m_values.push_back(kAS);
      }
      m_values.push_back(c - 'A');
      return true;
    }
    return false;
  }
  bool TakeInMixed(unsigned char c, int i) {
    if (IsMixed(c)) {
      m_values.push_back(MixedValue(c));
      return true;
    }
    if (c >= 'a' && c <= 'z') {
      Latch(kLL, kLower);
      m_values.push_back(c - 'a');
      return true;
    }
    if (c >= 'A' && c <= 'Z') {
      Latch(kAL, kAlpha);
      m_values.push_back(c - 'A');
      return true;
    }
    if (IsPunct(c)) {
      if (PunctFollows(i)) Latch(kPL, kPunct);
      else m_values.push_back(kPS);
      m_values.push_back(PunctValue(c));
      return true;
    }
    return false;
  }
  // From alpha or lower: mixed, punctuation, or a byte shift.
  void TakeElsewhere(unsigned char c, int i) {
    if (IsMixed(c)) {
      Latch(kML, kMixed);
      m_values.push_back(MixedValue(c));
    } else if (IsPunct(c)) {
      if (PunctFollows(i)) {
        m_values.push_back(kML);
        Latch(kPL, kPunct);
      } else {
        m_values.push_back(kPS);
      }
      m_values.push_back(PunctValue(c));
    } else {
      Flush();
      m_out.push_back(kShiftByte);
      m_out.push_back(c);
    }
  }

  const unsigned char* m_s;
  int m_length;
  std::vector<int>& m_out;
  std::vector<int> m_values;
  SubMode m_mode = kAlpha;
};

void CompactText(const unsigned char* s, int length, std::vector<int>& out) { TextCompactor(s, length, out).Compact(); }

// --- byte and numeric compaction ----------------------------------------

void CompactBytes(const unsigned char* s, int length, std::vector<int>& out) {
  out.push_back(length % 6 == 0 ? kLatchByte6 : kLatchByte);
  int i = 0;
  for (; i + 6 <= length; i += 6) {
    std::uint64_t v = 0;
    for (int k = 0; k < 6; ++k) v = (v << 8) | s[i + k];
    int group[5];
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<int>(v % 900);
      v /= 900;
    }
    out.insert(out.end(), group, group + 5);
  }
  for (; i < length; ++i) out.push_back(s[i]);
}

// Base 900 of "1" followed by up to 44 digits, by long division on the
// decimal digits.
void CompactDigitGroup(const unsigned char* s, int length, std::vector<int>& out) {
  std::vector<int> dec;
  dec.push_back(1);
  for (int i = 0; i < length; ++i) dec.push_back(s[i] - '0');
  std::vector<int> base900;
  while (!(dec.size() == 1 && dec[0] == 0)) {
    std::vector<int> quotient;
    int rem = 0;
    for (int d : dec) {
      rem = rem * 10 + d;
      int q = rem / 900;
      rem %= 900;
      if (!quotient.empty() || q) quotient.push_back(q);
    }
    base900.push_back(rem);
    dec = quotient.empty() ? std::vector<int>{0} : quotient;
  }
  out.insert(out.end(), base900.rbegin(), base900.rend());
}

void CompactNumeric(const unsigned char* s, int length, std::vector<int>& out) {
  out.push_back(kLatchNumeric);
  for (int i = 0; i < length; i += 44) CompactDigitGroup(s + i, length - i < 44 ? length - i : 44, out);
}

// --- error correction ----------------------------------------------------

// Coefficients of the generator polynomial (x - 3)(x - 3^2)...(x - 3^k),
// highest power first, its leading 1 included.
std::vector<int> Generator(int k) {
  std::vector<int> g{1};
  int root = 1;
  for (int i = 1; i <= k; ++i) {
    root = root * 3 % 929;
    std::vector<int> next(g.size() + 1, 0);
    for (size_t j = 0; j < g.size(); ++j) {
      next[j] = (next[j] + g[j]) % 929;
      next[j + 1] = (next[j + 1] + 929 - g[j] * root % 929) % 929;
    }
    g.swap(next);
  }
  return g;
}

// Appends the k correction codewords of codewords[0..n).
void AddErrorCorrection(int* codewords, int n, int k) {
  std::vector<int> g = Generator(k);
  std::vector<int> rem(static_cast<size_t>(k), 0);
  for (int i = 0; i < n; ++i) {
    int f = (codewords[i] + rem[0]) % 929;
    for (int j = 0; j + 1 < k; ++j) rem[j] = (rem[j + 1] + 929 - f * g[j + 1] % 929) % 929;
    rem[k - 1] = (929 - f * g[k] % 929) % 929;
  }
  for (int j = 0; j < k; ++j) codewords[n + j] = (929 - rem[j]) % 929;
}

// --- symbol ---------------------------------------------------------------

// Each run compacted into the codewords after the length descriptor;
// false when they do not fit a symbol.
bool CompactRuns(const unsigned char* s, const std::vector<Run>& runs, int* codewords, int& count) {
  std::vector<int> part;
  for (size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    part.clear();
    int projected = count;
    switch (run.kind) {
      case kBytes:
        projected = count + run.length - run.length / 6;
        if (projected < kMaxCodewords - 1) CompactBytes(s + run.start, run.length, part);
        break;
      case kNumeric:
        projected = count + run.length / 44 * 15 + (run.length % 44 ? (run.length % 44) / 3 + 1 : 0);
        if (projected < kMaxCodewords - 1) CompactNumeric(s + run.start, run.length, part);
        break;
      case kText:
        if (r > 0) part.push_back(kLatchText);
        CompactText(s + run.start, run.length, part);
        projected = count + static_cast<int>(part.size());
        break;
    }
    // The projections are the usual estimates; the codewords really made
    // must fit too, so that nothing is written past the record.
    if (projected >= kMaxCodewords - 1 || count + static_cast<int>(part.size()) > kMaxCodewords - 2) return false;
    for (int cw : part) codewords[count++] = cw;
  }
  return true;
}

struct SymbolShape {
  int rows;
  int columns;
  int level;  // of error correction
};

// Rows and columns near the aspect ratio for the data codewords, and the
// highest error level the rest of the symbol holds.
SymbolShape ChooseShape(int count, float aspectRatio, float yHeight) {
  // Error level from the amount of data, within what the symbol can hold.
  int level = count <= 40 ? 2 : count <= 160 ? 3 : count <= 320 ? 4 : 5;
  while (level > 0 && (2 << level) > kMaxCodewords - count) --level;

  const double n = count + (2 << level);
  const double m = 73 * aspectRatio - 4;
  int columns = static_cast<int>((std::sqrt(68 * aspectRatio * n * yHeight + m * m) - m) / (34 * aspectRatio) + 0.5);
  if (columns < 1) columns = 1;
  if (columns > 30) columns = 30;
  int rows = (static_cast<int>(n) - 1) / columns + 1;
  if (rows < 3) rows = 3;
  if (rows > 90) {
    rows = 90;
    columns = (static_cast<int>(n) - 1) / 90 + 1;
  }
  if (rows * columns > kMaxCodewords) {
    if (columns < 22) {
      columns = 16;
      rows = 58;
    } else {
      columns = 29;
      rows = 32;
    }
  }
  level = 8;
  while (level > 0 && (2 << level) > rows * columns - count) --level;
  return {rows, columns, level};
}

// One row r: start pattern, left indicator, the row's codewords, right
// indicator and stop pattern, in the patterns of the row's cluster.
void DrawRow(std::uint8_t* row, int r, const SymbolShape& shape, const int* codewords) {
  const int rows = shape.rows, columns = shape.columns, level = shape.level;
  int bit = 0;
  auto put = [&](std::uint32_t pattern, int width) {
    for (int k = width - 1; k >= 0; --k, ++bit) {
      if ((pattern >> k) & 1) row[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
  };
  const int cluster = r % 3;
  const int t = 30 * (r / 3);
  int left = 0, right = 0;
  switch (cluster) {
    case 0:
      left = t + (rows - 1) / 3;
      right = t + columns - 1;
      break;
    case 1:
      left = t + 3 * level + (rows - 1) % 3;
      right = t + (rows - 1) / 3;
      break;
    default:
      left = t + columns - 1;
      right = t + 3 * level + (rows - 1) % 3;
      break;
  }
  put(kStartPattern, 17);
  put(kPdf417Patterns[cluster][left], 17);
  for (int c = 0; c < columns; ++c) put(kPdf417Patterns[cluster][codewords[r * columns + c]], 17);
  put(kPdf417Patterns[cluster][right], 17);
  put(kStopPattern, 18);
}

}  // namespace

PDF417Encoder::PDF417Encoder() { SetDefaults(); }

PDF417Encoder::~PDF417Encoder() { ReleaseBitmap(); }

void PDF417Encoder::SetDefaults() {
  ReleaseBitmap();
  options = 0;
  aspectRatio = 0.5f;
  yHeight = 3.0f;
  text = "";
  textLength = -1;
  error = 0;
}

void PDF417Encoder::ReleaseBitmap() {
  std::free(bitmap);
  bitmap = nullptr;
  bitmapLength = 0;
}

void PDF417Encoder::Encode() {
  ReleaseBitmap();
  error = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
  size_t length = textLength < 0 ? std::strlen(reinterpret_cast<const char*>(s)) : static_cast<size_t>(textLength);
  if (length > static_cast<size_t>(kMaxTextLength)) {
    error = 1;
    return;
  }
  const int len = static_cast<int>(length);

  std::vector<Run> runs;
  Segment(s, len, runs);
  int count = 1;  // codeword 0 is the length descriptor
  if (!CompactRuns(s, runs, codewords, count)) {
    error = 1;
    return;
  }

  const SymbolShape shape = ChooseShape(count, aspectRatio, yHeight);
  const int correction = 2 << shape.level;
  const int dataCount = shape.rows * shape.columns - correction;
  while (count < dataCount) codewords[count++] = kLatchText;  // padding
  codewords[0] = dataCount;
  codewordCount = dataCount;
  errorLevel = shape.level;
  codeRows = shape.rows;
  codeColumns = shape.columns;
  AddErrorCorrection(codewords, dataCount, correction);

  bitColumns = 17 * shape.columns + 69;
  const int rowBytes = RowBytes();
  bitmapLength = rowBytes * shape.rows;
  bitmap = static_cast<std::uint8_t*>(std::calloc(static_cast<size_t>(bitmapLength), 1));
  if (!bitmap) {
    bitmapLength = 0;
    error = 1;
    return;
  }
  for (int r = 0; r < shape.rows; ++r) DrawRow(bitmap + r * rowBytes, r, shape, codewords);
}
