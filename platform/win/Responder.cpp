// The scripted responder: queued answers for dialogs, message boxes and file
// and folder dialogs, the answers file, and the log of what was shown.
#include "win/Responder.h"

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/CString.h"
#include "win/Dialogs.h"
#include "win/FsPath.h"
#include "win/WindowImpl.h"

using json = nlohmann::json;

namespace win {

// UTF-8 text is converted once here; the UTF-16 overload does the queuing.
DialogAnswer& DialogAnswer::SetText(ControlRef control, const std::string& utf8) {
  return SetText(std::move(control), FromUtf8(utf8));
}
// Each builder method goes through here, so actions are kept in the order of the calls. The
// returned entry is filled in at once by the caller and not held across another Add.
DialogAction& DialogAnswer::Add(DialogActionKind kind, ControlRef control) {
  DialogAction& a = m_actions.emplace_back();
  a.kind = kind;
  a.control = std::move(control);
  return a;
}
DialogAnswer& DialogAnswer::SetText(ControlRef control, const std::u16string& text) {
  Add(DialogActionKind::SetText, std::move(control)).text = text;
  return *this;
}
// A cell is an ordinary SetText action with its row and column filled in; the plain SetText leaves
// those two at their defaults.
DialogAnswer& DialogAnswer::SetCell(ControlRef control, int row, int column, const std::string& utf8) {
  DialogAction& a = Add(DialogActionKind::SetText, std::move(control));
  a.text = FromUtf8(utf8);
  a.row = row;
  a.column = column;
  return *this;
}
DialogAnswer& DialogAnswer::Check(ControlRef control, bool checked) {
  return SetCheck(std::move(control), checked ? BST_CHECKED : BST_UNCHECKED);
}
DialogAnswer& DialogAnswer::SetCheck(ControlRef control, int state) {
  Add(DialogActionKind::SetCheck, std::move(control)).value = state;
  return *this;
}
DialogAnswer& DialogAnswer::Select(ControlRef control, int index) {
  Add(DialogActionKind::SelectIndex, std::move(control)).value = index;
  return *this;
}
DialogAnswer& DialogAnswer::Select(ControlRef control, const std::string& itemText) {
  Add(DialogActionKind::SelectText, std::move(control)).text = FromUtf8(itemText);
  return *this;
}
DialogAnswer& DialogAnswer::CheckItem(ControlRef control, int index, bool checked) {
  DialogAction& a = Add(DialogActionKind::CheckItem, std::move(control));
  a.value = index;
  a.checked = checked;
  return *this;
}
DialogAnswer& DialogAnswer::Spin(ControlRef control, int steps) {
  Add(DialogActionKind::Spin, std::move(control)).value = steps;
  return *this;
}
DialogAnswer& DialogAnswer::Click(ControlRef control) {
  Add(DialogActionKind::Click, std::move(control));
  return *this;
}
DialogAnswer& DialogAnswer::RightClick(ControlRef control) {
  Add(DialogActionKind::RightClick, std::move(control));
  return *this;
}
// The code receives a window handle rather than a control, so control 0 only fills the place.
DialogAnswer& DialogAnswer::Call(std::function<void(HWND)> code) {
  Add(DialogActionKind::Call, ControlRef(0)).call = std::move(code);
  return *this;
}

namespace responder {
namespace {

// An empty name means the entry is matched by id; with a name set, the id here is not looked at.
// TakeDialogAnswer makes that choice.
struct DialogKey {
  int id = 0;
  std::string name;
};

// An empty contains accepts a box with any text.
struct MessageAnswer {
  int button = IDOK;
  std::u16string contains;
};

// Read in this order by ChooseMenuCommand: dismiss first, then text if it is not empty, and id
// only when there is no text.
struct MenuAnswer {
  bool dismiss = false;
  int id = 0;
  std::u16string text;
};

// Each kind of question has a queue of its own, so the order between, say, a message box and a
// menu does not matter, only the order within one kind. The three callbacks are settings rather
// than answers, and Clear leaves them in place.
struct State {
  std::deque<std::pair<DialogKey, DialogAnswer>> dialogs;
  std::deque<MessageAnswer> messages;
  std::deque<std::vector<std::string>> files;
  std::deque<std::string> folders;
  std::deque<MenuAnswer> menus;
  std::deque<std::string> passwords;
  std::vector<std::string> log;
  std::vector<std::string> failures;
  std::function<void(const std::string&)> sink;
  std::function<void(const std::vector<std::string>&)> linesSink;
  std::function<void(const std::string&)> describe;
};

// Built on first use and shared by the whole process. Nothing here locks it, so the functions
// below are for one thread at a time.
State& S() {
  static State s;
  return s;
}

const std::map<std::string, int>& ButtonNames() {
  static const std::map<std::string, int> names = {
      {"IDOK", IDOK},
      {"IDCANCEL", IDCANCEL},
      {"IDABORT", IDABORT},
      {"IDRETRY", IDRETRY},
      {"IDIGNORE", IDIGNORE},
      {"IDYES", IDYES},
      {"IDNO", IDNO},
      {"IDCLOSE", IDCLOSE},
      {"IDHELP", IDHELP},
      {"IDTRYAGAIN", IDTRYAGAIN},
      {"IDCONTINUE", IDCONTINUE},
      {"OK", IDOK},
      {"CANCEL", IDCANCEL},
      {"YES", IDYES},
      {"NO", IDNO},
      {"ABORT", IDABORT},
      {"RETRY", IDRETRY},
      {"IGNORE", IDIGNORE},
  };
  return names;
}

// Several names stand for one button, so only those starting with "ID" are considered: IDOK is
// logged as "IDOK" and not "OK". A button without a name is logged as its number.
std::string ButtonName(int button) {
  for (const auto& [name, id] : ButtonNames())
    if (id == button && name.rfind("ID", 0) == 0) return name;
  return std::to_string(button);
}

// ShowMessageBox uses this list to pass over queued answers that the box on show could not return.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

// The answer given when nobody answered: the way out that changes nothing.
int Unanswered(UINT type) {
  // A Yes/No box has no Cancel, so No stands in for it, and Abort does so for Abort/Retry/Ignore.
  // The other types with more than one button that ButtonsOf knows all have a Cancel.
  switch (type & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_OK: return IDOK;
    default: return IDCANCEL;
  }
}

bool ControlFromJson(const json& v, ControlRef* out, std::string* error) {
  if (v.is_number_integer()) {
    *out = ControlRef(v.get<int>());
    return true;
  }
  if (v.is_string()) {
    *out = ControlRef(v.get<std::string>());
    return true;
  }
  *error = "a control must be an id (number) or a name (text)";
  return false;
}

// Names are accepted in either case and with or without the prefix, so "yes" and "IDYES" both give
// IDYES. A number is taken as it is; one that fits no box simply stays in the queue.
bool ButtonFromJson(const json& v, int* out, std::string* error) {
  if (v.is_number_integer()) {
    *out = v.get<int>();
    return true;
  }
  if (v.is_string()) {
    std::string name = v.get<std::string>();
    std::string upper;
    // The cast matters because toupper is undefined for negative values, which bytes above 127
    // have where char is signed.
    for (char c : name) upper.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    auto it = ButtonNames().find(upper);
    if (it != ButtonNames().end()) {
      *out = it->second;
      return true;
    }
    *error = "unknown button \"" + name + "\"";
    return false;
  }
  *error = "a button must be a name such as \"IDYES\" or a number";
  return false;
}

// The first key found, in the order tested here, decides the action: an object with both "set" and
// "click" becomes a "set" alone. On false nothing was added for this object, but actions from
// earlier ones are still in the answer, so the caller has to drop the whole answer.
bool ActionFromJson(const json& a, DialogAnswer* answer, std::string* error) {
  if (!a.is_object()) {
    *error = "an action must be an object such as {\"click\": \"IDOK\"}";
    return false;
  }
  ControlRef c(0);
  // False both when the key is absent and when its value is not a text; the output is then left
  // alone.
  auto text = [&](const char* key, std::string* out) {
    if (!a.contains(key) || !a[key].is_string()) return false;
    *out = a[key].get<std::string>();
    return true;
  };
  auto number = [&](const char* key, int fallback) {
    return a.contains(key) && a[key].is_number_integer() ? a[key].get<int>() : fallback;
  };
  std::string s;
  if (a.contains("set")) {
    if (!ControlFromJson(a["set"], &c, error)) return false;
    if (!text("text", &s)) {
      *error = "\"set\" needs a \"text\"";
      return false;
    }
    if (a.contains("row") || a.contains("column")) {
      // The fallback of -1 makes a missing or non-numeric value look like a negative one, so a
      // single test catches them all. A "row" of 2 without a "column" is refused rather than taken
      // as column 0.
      int row = number("row", -1), column = number("column", -1);
      if (row < 0 || column < 0) {
        *error = "\"set\" of a cell needs a \"row\" and a \"column\" (numbers from 0)";
        return false;
      }
      answer->SetCell(c, row, column, s);
    } else {
      answer->SetText(c, s);
    }
  } else if (a.contains("check")) {
    if (!ControlFromJson(a["check"], &c, error)) return false;
    // Without a "state" the control is checked. A boolean chooses checked or unchecked, and a
    // number is passed on as it is, so 2 (BST_INDETERMINATE) reaches the third state of a
    // three-state box.
    int state = BST_CHECKED;
    if (a.contains("state")) {
      if (a["state"].is_boolean()) state = a["state"].get<bool>() ? BST_CHECKED : BST_UNCHECKED;
      else state = number("state", BST_CHECKED);
    }
    answer->SetCheck(c, state);
  } else if (a.contains("select")) {
    if (!ControlFromJson(a["select"], &c, error)) return false;
    // When both are given, the text wins and the index is not read.
    if (text("text", &s)) answer->Select(c, s);
    else if (a.contains("index") && a["index"].is_number_integer()) answer->Select(c, a["index"].get<int>());
    else {
      *error = "\"select\" needs an \"index\" or a \"text\"";
      return false;
    }
  } else if (a.contains("checkItem")) {
    if (!ControlFromJson(a["checkItem"], &c, error)) return false;
    if (!a.contains("index") || !a["index"].is_number_integer()) {
      *error = "\"checkItem\" needs an \"index\"";
      return false;
    }
    bool on = !a.contains("state") || (a["state"].is_boolean() ? a["state"].get<bool>() : number("state", 1) != 0);
    answer->CheckItem(c, a["index"].get<int>(), on);
  } else if (a.contains("spin")) {
    if (!ControlFromJson(a["spin"], &c, error)) return false;
    // Without "by" the control is moved one step.
    answer->Spin(c, number("by", 1));
  } else if (a.contains("click")) {
    if (!ControlFromJson(a["click"], &c, error)) return false;
    answer->Click(c);
  } else if (a.contains("rightClick")) {
    if (!ControlFromJson(a["rightClick"], &c, error)) return false;
    answer->RightClick(c);
  } else {
    *error = "unknown action (use set, check, select, checkItem, spin, click or rightClick)";
    return false;
  }
  return true;
}

}  // namespace

// The returned reference points into the queue, so actions added to it later still count. A deque
// keeps references valid while entries are added at its ends, but not once TakeDialogAnswer erases
// an entry or Clear empties the queue, so finish building an answer before its dialog is shown.
DialogAnswer& AnswerDialog(int templateId) {
  S().dialogs.push_back({DialogKey{templateId, {}}, DialogAnswer{}});
  return S().dialogs.back().second;
}

DialogAnswer& AnswerDialog(const std::string& templateName) {
  S().dialogs.push_back({DialogKey{0, templateName}, DialogAnswer{}});
  return S().dialogs.back().second;
}

// The button is not checked here. An answer that no box can use is not an error; it stays queued
// and shows up in PendingAnswers.
void AnswerMessageBox(int button, const std::string& textContains) {
  S().messages.push_back(MessageAnswer{button, FromUtf8(textContains)});
}

// One call answers one dialog, however many paths it lists; an empty list makes that dialog count
// as cancelled.
void AnswerFileDialog(const std::vector<std::string>& paths) { S().files.push_back(paths); }
void AnswerFolderDialog(const std::string& folder) { S().folders.push_back(folder); }

void AnswerMenu(int commandId) { S().menus.push_back(MenuAnswer{false, commandId, {}}); }
void AnswerMenu(const std::string& itemText) { S().menus.push_back(MenuAnswer{false, 0, FromUtf8(itemText)}); }
void AnswerMenuDismiss() { S().menus.push_back(MenuAnswer{true, 0, {}}); }

namespace {

// A menu text as compared with an answer: no '&' marks, lower case.
std::u16string MenuKey(const std::u16string& text) {
  // "&Save As" and "save as" both become "save as", so an answer need not know where the mnemonic
  // mark sits.
  std::u16string plain;
  for (char16_t c : text)
    if (c != u'&') plain.push_back(c);
  return win::detail::Lower(plain);
}

}  // namespace

// Only the front answer is tried, and it is used up whether or not it fits; dialogs and message
// boxes instead search their queues for a match. The return value is the chosen command id, or 0
// when the menu is dismissed.
int ChooseMenuCommand(const std::vector<MenuChoice>& items, int x, int y) {
  std::string shown = "menu at " + std::to_string(x) + "," + std::to_string(y) + " [";
  for (size_t i = 0; i < items.size(); ++i)
    shown += (i ? "; " : "") + ToUtf8(items[i].path) + (items[i].enabled ? "" : " (disabled)");
  shown += "]";
  auto& q = S().menus;
  // An empty queue is only logged. A queued answer that is disabled or not in the menu is also
  // noted as a failure, since it shows that the script and the program disagree.
  if (q.empty()) {
    LogLine(shown + " -> dismissed (no answer)");
    return 0;
  }
  MenuAnswer answer = q.front();
  q.pop_front();
  if (answer.dismiss) {
    LogLine(shown + " -> dismissed");
    return 0;
  }
  for (const auto& item : items) {
    // A text may name either the item alone or its whole path. The path tells apart items of the
    // same name in different submenus, where the item text alone would take the first.
    bool match = answer.text.empty()
                     ? item.id == answer.id
                     : (MenuKey(item.text) == MenuKey(answer.text) || MenuKey(item.path) == MenuKey(answer.text));
    if (!match) continue;
    // The search ends at the first match even if it is disabled; a later enabled item with the
    // same text is not tried.
    if (!item.enabled) {
      LogLine(shown + " -> " + ToUtf8(item.path) + " is disabled: dismissed");
      NoteAnswerFailure(shown + ": the answer " + ToUtf8(item.path) + " is disabled");
      return 0;
    }
    LogLine(shown + " -> " + ToUtf8(item.path));
    return item.id;
  }
  std::string named = answer.text.empty() ? std::to_string(answer.id) : "\"" + ToUtf8(answer.text) + "\"";
  LogLine(shown + " -> " + named + " is not in the menu: dismissed");
  NoteAnswerFailure(shown + ": the answer " + named + " is not in the menu");
  return 0;
}

// Drops queued answers, the log and noted failures, but keeps the sinks, so logging goes on to the
// same place afterwards.
void Clear() {
  State& s = S();
  s.menus.clear();
  s.dialogs.clear();
  s.messages.clear();
  s.files.clear();
  s.folders.clear();
  s.passwords.clear();
  s.log.clear();
  s.failures.clear();
}

// Counts answers nobody has asked for yet. More than 0 at the end of a run means that some
// expected question did not come up, or came up in a form its answer did not fit.
size_t PendingAnswers() {
  State& s = S();
  return s.dialogs.size() + s.messages.size() + s.files.size() + s.folders.size() + s.menus.size() + s.passwords.size();
}

const std::vector<std::string>& Log() { return S().log; }
void ClearLog() { S().log.clear(); }
void SetLogSink(std::function<void(const std::string&)> sink) { S().sink = std::move(sink); }
void SetLogLinesSink(std::function<void(const std::vector<std::string>&)> sink) { S().linesSink = std::move(sink); }
void SetDescribeSink(std::function<void(const std::string&)> sink) { S().describe = std::move(sink); }
bool Describing() { return static_cast<bool>(S().describe); }
void DescribeShown(const std::string& json) {
  if (S().describe) S().describe(json);
}

// The caller has logged the problem in its own words.
void NoteAnswerFailure(const std::string& what) { S().failures.push_back(what); }

// The swap leaves the stored list empty, so each failure is handed out once and a second call
// returns nothing new.
std::vector<std::string> TakeAnswerFailures() {
  std::vector<std::string> taken;
  taken.swap(S().failures);
  return taken;
}

void LogLine(const std::string& line) {
  // The line is stored before the sink runs, so a sink that reads Log() already finds it there.
  S().log.push_back(line);
  if (S().sink) S().sink(line);
}

// With a lines sink set, the whole batch goes to it in one call and the single-line sink is not
// called for these lines. Without one, each line takes the usual way through LogLine. The log ends
// up the same in both cases.
void LogLines(const std::vector<std::string>& lines) {
  if (!S().linesSink) {
    for (const std::string& line : lines) LogLine(line);
    return;
  }
  S().log.insert(S().log.end(), lines.begin(), lines.end());
  S().linesSink(lines);
}

// Takes the first entry that fits, not just the front one, so answers for dialogs that have not
// appeared yet stay queued. Two answers for the same template are used in the order they were
// queued.
bool TakeDialogAnswer(int templateId, const std::string& templateName, DialogAnswer* answer) {
  auto& q = S().dialogs;
  for (auto it = q.begin(); it != q.end(); ++it) {
    const DialogKey& k = it->first;
    // Id 0 means a template known only by name, so it must not match an entry queued by number. A
    // named entry fits by the name itself or by the id that name resolves to.
    bool match = k.name.empty() ? (k.id == templateId && templateId != 0)
                                : (k.name == templateName || ResourceIdFromName(k.name) == templateId);
    if (!match) continue;
    *answer = it->second;
    // Erasing invalidates the iterator, so the answer is copied out first and the loop is left
    // straight away.
    q.erase(it);
    return true;
  }
  return false;
}

// Picks the first queued answer whose button this box has and whose text, if it names one, occurs
// in the message. With IDYES and then IDOK queued, a plain OK box takes IDOK and leaves IDYES for
// a later Yes/No box. The owner window plays no part.
int ShowMessageBox(HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
  std::vector<int> buttons = ButtonsOf(type);
  std::u16string lowerText = win::detail::Lower(text);
  auto& q = S().messages;
  std::string shown = "message box \"" + ToUtf8(caption) + "\": " + ToUtf8(text);
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (std::find(buttons.begin(), buttons.end(), it->button) == buttons.end()) continue;
    // Both sides are put in lower case, so "overwrite" finds "Overwrite the file?". Only the
    // message text is searched, not the caption.
    if (!it->contains.empty() && lowerText.find(win::detail::Lower(it->contains)) == std::u16string::npos) continue;
    int button = it->button;
    q.erase(it);
    LogLine(shown + " -> " + ButtonName(button));
    return button;
  }
  int button = Unanswered(type);
  // An OK box has just one way out, so its log line does not call the missing answer a
  // cancellation.
  if ((type & MB_TYPEMASK) == MB_OK) LogLine(shown + " -> IDOK");
  else LogLine(shown + " -> " + ButtonName(button) + " (no answer: cancelled)");
  return button;
}

// A chooser hands back whole paths, as a person picks a place, not a text
// to be read against some folder: a relative answer is taken from the
// folder the program was started in.
std::u16string ChosenPath(const std::string& answer) {
  // Empty and absolute answers pass through unchanged. From /work/run, "../out/a.txt" becomes
  // /work/out/a.txt; the dots are resolved in the text alone, without following links. If the
  // current folder cannot be found, the answer is used as given.
  if (answer.empty() || answer[0] == '/') return FromUtf8(answer);
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(answer, ec);
  return FromUtf8(ec ? answer : whole.lexically_normal().string());
}

// Folder dialogs draw on one queue; open and save dialogs share another, so their answers must be
// queued in the order those dialogs will appear. The output list is emptied first and stays empty
// on a false return.
bool ChoosePaths(FileDialogKind kind, const std::u16string& title, std::vector<std::u16string>* paths) {
  paths->clear();
  std::string what = kind == FileDialogKind::Folder ? "folder dialog"
                     : kind == FileDialogKind::Save ? "save dialog"
                                                    : "open dialog";
  std::string label = what + " \"" + ToUtf8(title) + "\"";
  if (kind == FileDialogKind::Folder) {
    if (S().folders.empty()) {
      LogLine(label + " -> cancelled (no answer)");
      return false;
    }
    paths->push_back(ChosenPath(S().folders.front()));
    S().folders.pop_front();
  } else {
    if (S().files.empty()) {
      LogLine(label + " -> cancelled (no answer)");
      return false;
    }
    for (const auto& p : S().files.front()) paths->push_back(ChosenPath(p));
    S().files.pop_front();
    // A save dialog yields one file, so any further paths in its answer are dropped.
    if (kind == FileDialogKind::Save && paths->size() > 1) paths->resize(1);
  }
  std::string list;
  for (const auto& p : *paths) list += (list.empty() ? "" : ", ") + ToUtf8(p);
  LogLine(label + " -> " + list);
  // An answer that is an empty list is used up and reported as false, which lets a script cancel
  // one dialog and still answer the next.
  return !paths->empty();
}

// Passwords are handed out in queue order, whatever is asking. With none queued the output is left
// untouched, and the miss is logged but not noted as an answer failure.
bool TakePassword(const std::string& what, std::string* password) {
  State& s = S();
  // The log names what asked, never the password.
  if (s.passwords.empty()) {
    LogLine("password asked for " + what + ": no answer queued");
    return false;
  }
  *password = std::move(s.passwords.front());
  s.passwords.pop_front();
  LogLine("password asked for " + what + ": answered");
  return true;
}

bool LoadAnswersJson(const std::string& text, std::string* error) {
  std::string dummy;
  // Callers may pass no error text; pointing at a local string lets every path below write one
  // without testing.
  if (!error) error = &dummy;
  json doc = json::parse(text, nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = "the answers are not a JSON object";
    return false;
  }
  // A misspelt section such as "message" is refused instead of being silently ignored. "comment"
  // is accepted with any content and not read.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "dialogs" && it.key() != "messages" && it.key() != "files" && it.key() != "folders" &&
        it.key() != "menus" && it.key() != "passwords" && it.key() != "comment") {
      *error = "unknown section \"" + it.key() + "\" (use dialogs, messages, files, folders, menus, passwords)";
      return false;
    }
  // Everything is checked before anything is queued.
  std::vector<std::pair<DialogKey, DialogAnswer>> dialogs;
  std::vector<MessageAnswer> messages;
  std::vector<std::vector<std::string>> files;
  std::vector<std::string> folders;
  std::vector<MenuAnswer> menus;
  std::vector<std::string> passwords;
  if (doc.contains("dialogs")) {
    if (!doc["dialogs"].is_array()) {
      *error = "\"dialogs\" must be a list";
      return false;
    }
    int n = 0;
    for (const json& d : doc["dialogs"]) {
      // Positions count from 0, so a message such as dialogs[1]: action 0: "set" needs a "text"
      // points at the second dialog's first action.
      std::string where = "dialogs[" + std::to_string(n++) + "]: ";
      if (!d.is_object() || !d.contains("dialog")) {
        *error = where + "needs \"dialog\" (template id or name)";
        return false;
      }
      DialogKey key;
      if (d["dialog"].is_number_integer()) key.id = d["dialog"].get<int>();
      else if (d["dialog"].is_string()) key.name = d["dialog"].get<std::string>();
      else {
        *error = where + "\"dialog\" must be a number or a name";
        return false;
      }
      // An entry without "actions" is still queued, as an answer that does nothing to the
      // controls.
      DialogAnswer answer;
      if (d.contains("actions")) {
        if (!d["actions"].is_array()) {
          *error = where + "\"actions\" must be a list";
          return false;
        }
        int k = 0;
        for (const json& a : d["actions"]) {
          if (!ActionFromJson(a, &answer, error)) {
            *error = where + "action " + std::to_string(k) + ": " + *error;
            return false;
          }
          ++k;
        }
      }
      dialogs.push_back({key, answer});
    }
  }
  if (doc.contains("messages")) {
    if (!doc["messages"].is_array()) {
      *error = "\"messages\" must be a list";
      return false;
    }
    int n = 0;
    for (const json& m : doc["messages"]) {
      std::string where = "messages[" + std::to_string(n++) + "]: ";
      MessageAnswer answer;
      // An entry is either the button itself, "IDYES", or an object such as {"answer": "IDYES",
      // "contains": "overwrite"}. An object without "answer" gives a JSON null here, which
      // ButtonFromJson refuses with its usual message.
      const json& button = m.is_object() ? (m.contains("answer") ? m["answer"] : json()) : m;
      if (!ButtonFromJson(button, &answer.button, error)) {
        *error = where + *error;
        return false;
      }
      if (m.is_object() && m.contains("contains")) {
        if (!m["contains"].is_string()) {
          *error = where + "\"contains\" must be a text";
          return false;
        }
        answer.contains = FromUtf8(m["contains"].get<std::string>());
      }
      messages.push_back(answer);
    }
  }
  if (doc.contains("files")) {
    if (!doc["files"].is_array()) {
      *error = "\"files\" must be a list";
      return false;
    }
    for (const json& f : doc["files"]) {
      // Each entry answers one dialog: ["a", ["b", "c"]] gives the first dialog one file and the
      // second dialog two.
      std::vector<std::string> paths;
      if (f.is_string()) paths.push_back(f.get<std::string>());
      else if (f.is_array() && std::all_of(f.begin(), f.end(), [](const json& p) { return p.is_string(); }))
        for (const json& p : f) paths.push_back(p.get<std::string>());
      else {
        *error = "each entry of \"files\" must be a path or a list of paths";
        return false;
      }
      files.push_back(paths);
    }
  }
  if (doc.contains("folders")) {
    // Every element is checked to be a text before the copying loop, because get<std::string>()
    // throws on other types.
    if (!doc["folders"].is_array() ||
        !std::all_of(doc["folders"].begin(), doc["folders"].end(), [](const json& p) { return p.is_string(); })) {
      *error = "\"folders\" must be a list of paths";
      return false;
    }
    for (const json& f : doc["folders"]) folders.push_back(f.get<std::string>());
  }
  if (doc.contains("menus")) {
    if (!doc["menus"].is_array()) {
      *error = "\"menus\" must be a list";
      return false;
    }
    int n = 0;
    for (const json& m : doc["menus"]) {
      std::string where = "menus[" + std::to_string(n++) + "]: ";
      // Null stands for dismissing the menu. An empty text is refused because ChooseMenuCommand
      // reads an empty text as "match by id", which would then compare against 0.
      if (m.is_null()) menus.push_back(MenuAnswer{true, 0, {}});
      else if (m.is_number_integer()) menus.push_back(MenuAnswer{false, m.get<int>(), {}});
      else if (m.is_string() && !m.get<std::string>().empty())
        menus.push_back(MenuAnswer{false, 0, FromUtf8(m.get<std::string>())});
      else {
        *error = where + "an entry must be a command id, an item text or null";
        return false;
      }
    }
  }
  if (doc.contains("passwords")) {
    if (!doc["passwords"].is_array() ||
        !std::all_of(doc["passwords"].begin(), doc["passwords"].end(), [](const json& p) { return p.is_string(); })) {
      *error = "\"passwords\" must be a list of texts";
      return false;
    }
    for (const json& p : doc["passwords"]) passwords.push_back(p.get<std::string>());
  }
  // Entries go behind whatever is already queued, so loading a second set adds to the first
  // instead of replacing it.
  for (auto& m : menus) S().menus.push_back(m);
  for (auto& p : passwords) S().passwords.push_back(p);
  for (auto& d : dialogs) S().dialogs.push_back(d);
  for (auto& m : messages) S().messages.push_back(m);
  for (auto& f : files) S().files.push_back(f);
  for (auto& f : folders) S().folders.push_back(f);
  return true;
}

bool LoadAnswersFile(const std::string& path, std::string* error) {
  // A FIFO or a device is refused, never waited on; so is a file larger
  // than any answers file written by hand or by a test.
  std::string bytes, reason;
  // A missing file and a failed read share one plain message; every other outcome is reported with
  // the reason the reader gave, placed after the path.
  switch (ReadSmallFile(path, kAnswersFileLargest, bytes, &reason)) {
    case SmallFileRead::Read: break;
    case SmallFileRead::Missing:
    case SmallFileRead::Failed:
      if (error) *error = "cannot read " + path;
      return false;
    default:
      if (error) *error = path + " " + reason;
      return false;
  }
  // The parser knows only the text, so the file's path is put in front of its message here.
  std::string why;
  if (!LoadAnswersJson(bytes, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace responder
}  // namespace win

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // A null text shows as empty and a null caption as "Error", as the Windows call does; an empty
  // caption is kept empty.
  return win::responder::ShowMessageBox(owner, text ? text : u"", caption ? caption : u"Error", type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // Narrow text is read as UTF-8, after which both forms share the same queue and log.
  return win::responder::ShowMessageBox(owner, FromUtf8(text ? text : ""), FromUtf8(caption ? caption : "Error"), type);
}
