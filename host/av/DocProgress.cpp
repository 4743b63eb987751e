// The host's document progress monitor. Operations nest (a split begins its
// own and each page copy inside it begins another), so the monitor keeps
// one level per operation begun and not yet ended. Headless: when standard
// error is a terminal the host's progress line (av/ProgressLine.h) shows
// the text of the innermost operation that gave one, with a count
// "[value/duration]" in front (LineOf); the line goes when the outermost
// operation ends. Otherwise nothing is shown and texts are not even read.
// Once the host's cancel check answers true (which says "Cancelled." on the
// terminal) the monitor takes no more values or texts until the next
// outermost operation begins; the operation itself learns of the cancel
// through the host's cancel check.
#include "av/DocProgress.h"

#include <array>
#include <string>

#include "av/ProgressLine.h"
#include "core/ASTextImpl.h"

namespace {

struct Level {
  ASInt32 duration = 0;
  ASInt32 current = 0;
  bool valueSet = false;
  std::string text;
};

// Deeper operations than this share the last level.
constexpr int kMaxLevels = 8;

struct DocProgress {
  std::array<Level, kMaxLevels> levels;
  int depth = 0;  // operations begun and not ended
  bool cancelled = false;
};

DocProgress& State() {
  static DocProgress state;
  return state;
}

DocProgress& Of(void* clientData) { return clientData ? *static_cast<DocProgress*>(clientData) : State(); }

// The level of the innermost operation; the first one also takes values
// given outside any operation.
size_t CurrentIndex(const DocProgress& p) {
  return static_cast<size_t>(p.depth < 1 ? 0 : (p.depth > kMaxLevels ? kMaxLevels : p.depth) - 1);
}
Level& Current(DocProgress& p) { return p.levels[CurrentIndex(p)]; }

// The text of the innermost operation that gave one, after the count of
// that operation or, when it counts nothing itself, of the innermost one
// inside it that does (the pages of one output of a split).
std::string LineOf(const DocProgress& p) {
  const int top = static_cast<int>(CurrentIndex(p));
  const auto counts = [](const Level& l) { return l.valueSet && l.duration > 0; };
  int textLevel = top;
  while (textLevel >= 0 && p.levels[static_cast<size_t>(textLevel)].text.empty()) --textLevel;
  int countLevel = -1;
  if (textLevel >= 0 && counts(p.levels[static_cast<size_t>(textLevel)])) {
    countLevel = textLevel;
  } else {
    for (int i = top; i > textLevel && countLevel < 0; --i)
      if (counts(p.levels[static_cast<size_t>(i)])) countLevel = i;
  }
  std::string line;
  if (countLevel >= 0) {
    const Level& l = p.levels[static_cast<size_t>(countLevel)];
    line = "[" + std::to_string(l.current) + "/" + std::to_string(l.duration) + "]";
  }
  if (textLevel >= 0) line += (line.empty() ? "" : " ") + p.levels[static_cast<size_t>(textLevel)].text;
  return line;
}

void Show(const DocProgress& p) {
  if (!host::ProgressOnTerminal()) return;
  std::string line = LineOf(p);
  if (line.empty()) host::ClearProgressLine();
  else host::DrawProgressLine(line);
}

// True when the user cancelled.
bool Cancelled(DocProgress& p) {
  if (p.cancelled) return true;
  void* data = nullptr;
  CancelProc cancel = hostimpl::AVAppGetCancelProc(&data);
  if (!cancel || !cancel(data)) return false;
  p.cancelled = true;
  return true;
}

void Begin(void* clientData) {
  DocProgress& p = Of(clientData);
  if (p.depth <= 0) p = DocProgress{};
  // Far more than any nesting: only a caller that never ends what it began
  // gets here, and the host forgets its operations after each command.
  if (p.depth < (1 << 20)) ++p.depth;
  Current(p) = Level{};
}

void End(void* clientData) {
  DocProgress& p = Of(clientData);
  if (p.depth > 0) --p.depth;
  if (p.depth == 0) {
    // The values stay readable; nothing of the operation is shown any more.
    Current(p).text.clear();
    Current(p).valueSet = false;
    host::ClearProgressLine();
  } else if (!p.cancelled) {
    Show(p);
  }
}

void SetDuration(ASInt32 duration, void* clientData) {
  DocProgress& p = Of(clientData);
  if (!Cancelled(p)) Current(p).duration = duration;
}

void SetCurrValue(ASInt32 value, void* clientData) {
  DocProgress& p = Of(clientData);
  if (Cancelled(p)) return;
  Level& l = Current(p);
  if (l.valueSet && value == l.current) return;
  l.current = value;
  l.valueSet = true;
  Show(p);
}

ASInt32 GetDuration(void* clientData) { return Current(Of(clientData)).duration; }

ASInt32 GetCurrValue(void* clientData) { return Current(Of(clientData)).current; }

void SetText(ASText text, void* clientData) {
  DocProgress& p = Of(clientData);
  if (Cancelled(p)) return;
  // The text is only ever shown on the terminal.
  if (!host::ProgressOnTerminal()) return;
  Current(p).text = text ? host::TextToUtf8(text) : std::string();
  Show(p);
}

_t_ProgressMonitorRec& Monitor() {
  static _t_ProgressMonitorRec monitor{
      sizeof(_t_ProgressMonitorRec), Begin, End, SetDuration, SetCurrValue, GetDuration, GetCurrValue, SetText};
  return monitor;
}

}  // namespace

namespace host {

void ResetDocProgress() {
  State() = DocProgress{};
  ResetProgressLine();
}

std::string DocProgressLine() { return LineOf(State()); }

void FinishProgress() {
  State() = DocProgress{};
  ClearProgressLine();
}

}  // namespace host

namespace hostimpl {

ProgressMonitor AVAppGetDocProgressMonitor(void** progMonClientData) {
  if (progMonClientData) *progMonClientData = &State();
  return &Monitor();
}

}  // namespace hostimpl
