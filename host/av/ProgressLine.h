// The one line of progress the host draws on standard error when that is a
// terminal: redrawn in place (carriage return, the text, blanks over what
// the last drawing left), at most a few times a second, and blanked again
// when the work is over so that the next message starts on a clean line.
// When standard error is not a terminal nothing is ever written: logs and
// pipes stay as they were.
#pragma once
#include <string>

namespace host {

// Whether standard error is a terminal. Asked once; the answer is kept
// until ResetProgressLine.
bool ProgressOnTerminal();

// Draws the text (UTF-8, control characters escaped here) in place of the
// line drawn before, cut to the terminal's width. Answers false and draws
// nothing when the last drawing is less than a fifth of a second old.
bool DrawProgressLine(const std::string& text);

// Blanks the line drawn, if any, and leaves the cursor at its start.
void ClearProgressLine();

// Blanks the line and writes `line` and a line end: a message that stays.
// Nothing when standard error is not a terminal.
void PrintOverProgressLine(const std::string& line);

// The text as one line for the terminal: control characters (C0, DEL,
// C1) shown as \xNN or \u00NN; bytes that are not UTF-8 as \xNN.
std::string EscapeForTerminal(const std::string& text);

// A message of one or more lines for the terminal (an alert, a dialog's
// text, a line that names a file): each line escaped as EscapeForTerminal
// escapes it, so that a name taken from a file or a document cannot move
// the cursor, clear the screen or set the clipboard; the line feeds (with
// a carriage return just before one) and the tabs between them are kept.
std::string EscapeLinesForTerminal(const std::string& text);

// The columns a terminal gives the UTF-8 text (wide East Asian characters
// two, combining marks none); escape it first.
size_t TerminalColumns(const std::string& text);

// Back to the start: standard error asked again, nothing drawn, no time
// kept, the usual gap between drawings (tests, which move standard error
// about).
void ResetProgressLine();
// The least time between two drawings (tests: 0 draws every change).
void SetProgressRedrawGapForTests(int milliseconds);

}  // namespace host
