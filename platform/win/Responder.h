// The scripted responder: the stand-in for the person in front of the
// screen. Modal dialogs, message boxes and file and folder dialogs take
// their answers from here; tests queue answers in code, the host program
// reads them from an answers file (docs/answers-file.md).
//
// - Dialogs are answered by template (numeric id or symbolic name): each
//   showing of a dialog takes the next queued answer for its template, a
//   list of actions on its controls (set a text, tick a box, pick an item,
//   press a button). A dialog that is still open when its actions run out
//   (or that has none) is cancelled and the cancellation logged.
// - Message boxes take the first queued answer whose button the box offers
//   (and whose text filter, if any, occurs in the box's text). A box with
//   only OK is answered OK. Without an answer a question is cancelled: "No"
//   for yes/no boxes, Cancel where there is one, Abort for
//   abort/retry/ignore; this is logged.
// - File dialogs take the next queued list of paths, folder pickers the next
//   queued folder; without one they are cancelled.
// - Pop-up menus take the next queued menu answer: an item by command id or
//   by text; without one (or for an item the menu lacks or has disabled)
//   the menu is dismissed with no choice.
// Nothing ever waits for input.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/WinUser.h"

namespace win {

// A control of a dialog, by id or by the symbolic name its template gives it
// (or a standard name such as "IDOK").
struct ControlRef {
  ControlRef(int controlId) : id(controlId) {}
  ControlRef(const char* controlName) : name(controlName ? controlName : "") {}
  ControlRef(std::string controlName) : name(std::move(controlName)) {}
  int id = 0;
  std::string name;
};

enum class DialogActionKind { SetText, SetCheck, SelectIndex, SelectText, CheckItem, Click, RightClick, Spin, Call };

struct DialogAction {
  DialogActionKind kind = DialogActionKind::Click;
  ControlRef control{0};
  std::u16string text;
  int value = 0;
  bool checked = false;
  // For a text set into one cell of a table control (0-based row and
  // column); -1 for a control that is not a table.
  int row = -1;
  int column = -1;
  std::function<void(HWND)> call;
};

// The actions for one showing of one dialog, built fluently.
class DialogAnswer {
 public:
  DialogAnswer& SetText(ControlRef control, const std::string& utf8);
  DialogAnswer& SetText(ControlRef control, const std::u16string& text);
  // Edits one cell of a table control as a person would: clicks the cell,
  // then types the text (or picks it from the cell's drop list).
  DialogAnswer& SetCell(ControlRef control, int row, int column, const std::string& utf8);
  DialogAnswer& Check(ControlRef control, bool checked = true);
  DialogAnswer& SetCheck(ControlRef control, int state);
  DialogAnswer& Select(ControlRef control, int index);
  DialogAnswer& Select(ControlRef control, const std::string& itemText);
  DialogAnswer& CheckItem(ControlRef control, int index, bool checked = true);
  DialogAnswer& Spin(ControlRef control, int steps);
  DialogAnswer& Click(ControlRef control);
  // Presses and releases the right mouse button over the middle of the
  // control (a context menu's usual way in).
  DialogAnswer& RightClick(ControlRef control);
  // Runs code against the open dialog (to look at it, or to act in ways the
  // other actions do not cover).
  DialogAnswer& Call(std::function<void(HWND dialog)> code);
  const std::vector<DialogAction>& Actions() const { return m_actions; }

 private:
  // Queues a new action of that kind on that control and hands it back to
  // be filled in.
  DialogAction& Add(DialogActionKind kind, ControlRef control);
  std::vector<DialogAction> m_actions;
};

namespace responder {

// Queues an answer for the next showing of a dialog.
DialogAnswer& AnswerDialog(int templateId);
DialogAnswer& AnswerDialog(const std::string& templateName);
// Queues an answer for a message box (IDOK, IDCANCEL, IDYES, IDNO, IDRETRY,
// IDABORT, IDIGNORE...), optionally only for boxes whose text contains
// `textContains` (compared without regard to case).
void AnswerMessageBox(int button, const std::string& textContains = "");
// Queues the paths chosen in the next file dialog (open or save), and the
// folder chosen in the next folder picker.
void AnswerFileDialog(const std::vector<std::string>& paths);
void AnswerFolderDialog(const std::string& folder);
// Queues the item picked in the next pop-up menu: by command id, or by its
// text (letter case and '&' marks ignored; "Submenu/Item" also matches).
// AnswerMenuDismiss queues a menu closed without a choice.
void AnswerMenu(int commandId);
void AnswerMenu(const std::string& itemText);
void AnswerMenuDismiss();

// Forgets all queued answers and the log.
void Clear();
// The number of answers not used yet (dialogs, message boxes, files, folders,
// menus, passwords).
size_t PendingAnswers();

// What was shown and how it was answered, one line per event.
const std::vector<std::string>& Log();
void ClearLog();
// Also hands each log line to `sink` (the host program writes them to its
// log and to the terminal).
void SetLogSink(std::function<void(const std::string&)> sink);
// Lines shown together (what a dialog shows: a split's results list every
// output) are logged as LogLine logs each, and handed to `sink` in one call
// where one is set (the host program then writes them in one go, not a
// write to the terminal and one to its log per line).
void LogLines(const std::vector<std::string>& lines);
void SetLogLinesSink(std::function<void(const std::vector<std::string>&)> sink);
// Also hands a description of each dialog shown (one JSON object: its
// template and the items its lists and drop-downs hold once it is set up)
// to `sink`; the host program prints them for `--describe-dialogs`.
void SetDescribeSink(std::function<void(const std::string&)> sink);
bool Describing();
void DescribeShown(const std::string& json);

// Answers that could not be carried out (a control the dialog lacks, an item
// a list or menu does not have, a disabled control): the run did not go as
// its answers meant, so whoever runs the commands treats each as a failure.
// Take hands over those noted since the last take and forgets them.
void NoteAnswerFailure(const std::string& what);
std::vector<std::string> TakeAnswerFailures();

// Reads answers (format: docs/answers-file.md) and queues them after those
// already queued. False with a message naming the problem; nothing is queued
// from a file with an error.
bool LoadAnswersJson(const std::string& text, std::string* error);
// Only a regular file of at most kAnswersFileLargest bytes (16 MiB).
constexpr size_t kAnswersFileLargest = 16u << 20;
bool LoadAnswersFile(const std::string& path, std::string* error);

// Used by the window layer and the class library.
int ShowMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type);
enum class FileDialogKind { Open, Save, Folder };
// The paths chosen in a file or folder dialog; false when it is cancelled.
bool ChoosePaths(FileDialogKind kind, const std::u16string& title, std::vector<std::u16string>* paths);
// One command item of a tracked menu: its id, its text with the submenus
// above it ("Document/Properties..."), its own text, and whether it is
// enabled.
struct MenuChoice {
  int id = 0;
  std::u16string path;
  std::u16string text;
  bool enabled = true;
};
// The command chosen in a pop-up menu shown at (x, y); 0 for none.
int ChooseMenuCommand(const std::vector<MenuChoice>& items, int x, int y);
// The next password queued for a document that asks for one (`what` names
// it in the log); false when none is queued. The password itself is never
// logged.
bool TakePassword(const std::string& what, std::string* password);
// The next answer for a dialog of this template (null when none is queued).
bool TakeDialogAnswer(int templateId, const std::string& templateName, DialogAnswer* answer);
void LogLine(const std::string& line);

}  // namespace responder
}  // namespace win
