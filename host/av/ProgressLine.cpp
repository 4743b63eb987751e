#include "av/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "win/IcuLibrary.h"
#include "win/Unicode.h"

namespace {

using Clock = std::chrono::steady_clock;

// A redraw at most every fifth of a second: a count that moves thousands of
// times a second costs a clock reading per move, not a write.
constexpr std::chrono::milliseconds kMinGap(200);
constexpr size_t kDefaultColumns = 80;

struct Line {
  int terminal = 0;  // 0 not asked yet, 1 a terminal, -1 not one
  bool drawn = false;
  size_t drawnColumns = 0;
  bool everDrawn = false;
  Clock::time_point last{};
  std::chrono::milliseconds gap = kMinGap;
};

Line& State() {
  static Line line;
  return line;
}

// One code point of UTF-8 at i, which moves past it; false (i unmoved) for
// a byte that starts no well-formed sequence.
bool NextCodePoint(const std::string& s, size_t& i, char32_t& cp) {
  const win::unicode::Decoded d = win::unicode::DecodeUtf8(s, i);
  if (!d.valid) return false;
  cp = d.cp;
  i += d.units;
  return true;
}

// The columns a terminal gives a character, from Unicode's own data (ICU):
// none for a combining mark or a format character (a joiner, a direction
// mark), two for a character of East Asian Width "wide" or "fullwidth"
// (CJK, Hangul, most emoji), one for the rest. Text below the combining
// marks is told without loading ICU.
size_t Columns(char32_t c) {
  if (c < 0x300) return 1;
  const auto cp = static_cast<UChar32>(c);
  const uint32_t category = win::GeneralCategoryMask(cp);
  // A soft hyphen is a format character terminals show.
  if ((category & (U_GC_MN_MASK | U_GC_ME_MASK | U_GC_CF_MASK)) != 0 && c != 0xAD) return 0;
  // Hangul's medial vowels and final consonants join the syllable before.
  if (c >= 0x1160 && c <= 0x11FF) return 0;
  const int width = win::Icu().u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

size_t WindowColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

// The escaped text cut to at most `room` columns; a cut text ends in "...".
// `used` receives the columns it takes.
std::string Fit(const std::string& text, size_t room, size_t& used) {
  used = host::TerminalColumns(text);
  if (used <= room) return text;
  const size_t keep = room > 3 ? room - 3 : 0;
  std::string out;
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t cp = 0;
    if (!NextCodePoint(text, i, cp)) break;  // escaped text is well formed
    size_t width = Columns(cp);
    if (columns + width > keep) break;
    columns += width;
    out.append(text, start, i - start);
  }
  const size_t dots = room - columns < 3 ? room - columns : 3;
  out.append(dots, '.');
  used = columns + dots;
  return out;
}

void Write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

namespace host {

bool ProgressOnTerminal() {
  Line& s = State();
  if (s.terminal == 0) s.terminal = isatty(STDERR_FILENO) ? 1 : -1;
  return s.terminal > 0;
}

// Logs, reports and the terminal show names alike, escaped in one place.
std::string EscapeForTerminal(const std::string& text) { return win::unicode::EscapeLineText(text); }

std::string EscapeLinesForTerminal(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && text[i] != '\n' && text[i] != '\t') continue;
    size_t stop = i;
    const bool lineEnd = !end && text[i] == '\n';
    const bool crlf = lineEnd && stop > start && text[stop - 1] == '\r';
    if (crlf) --stop;
    out += EscapeForTerminal(text.substr(start, stop - start));
    if (crlf) out += '\r';
    if (!end) out += text[i];
    start = i + 1;
  }
  return out;
}

size_t TerminalColumns(const std::string& text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    if (!NextCodePoint(text, i, cp)) {
      ++i;
      columns += 4;  // shown as \xNN
      continue;
    }
    columns += Columns(cp);
  }
  return columns;
}

bool DrawProgressLine(const std::string& text) {
  if (!ProgressOnTerminal()) return false;
  Line& s = State();
  const Clock::time_point now = Clock::now();
  if (s.everDrawn && now - s.last < s.gap) return false;
  // One column stays free: a line that fills the terminal's width moves
  // the cursor to the next row on some terminals, and the carriage return
  // would then redraw below it.
  const size_t width = WindowColumns();
  const size_t room = width > 1 ? width - 1 : 1;
  size_t used = 0;
  std::string out = "\r" + Fit(EscapeForTerminal(text), room, used);
  if (s.drawn && s.drawnColumns > used) out.append(s.drawnColumns - used, ' ');
  Write(out);
  s.drawn = true;
  s.drawnColumns = used;
  s.everDrawn = true;
  s.last = now;
  return true;
}

void ClearProgressLine() {
  Line& s = State();
  if (!s.drawn) return;
  Write("\r" + std::string(s.drawnColumns, ' ') + "\r");
  s.drawn = false;
  s.drawnColumns = 0;
}

void PrintOverProgressLine(const std::string& line) {
  if (!ProgressOnTerminal()) return;
  ClearProgressLine();
  Write(EscapeForTerminal(line) + "\n");
}

void ResetProgressLine() { State() = Line{}; }

void SetProgressRedrawGapForTests(int milliseconds) { State().gap = std::chrono::milliseconds(milliseconds); }

}  // namespace host
