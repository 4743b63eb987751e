// Dialog templates as data, and the dialog manager's extensions.
//
// A template is one JSON file under plugin/resources/dialogs/ (copied beside
// the module into <bin>/dialogs/ by the build), for example:
//
//   { "id": 131, "name": "IDD_ABOUTBOX", "caption": "About",
//     "rect": [0, 0, 235, 100],
//     "style": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU"],
//     "font": ["MS Shell Dlg", 8],
//     "controls": [
//       { "id": 1, "name": "IDOK", "class": "Button",
//         "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "text": "OK",
//         "rect": [178, 79, 50, 14] } ] }
//
// Rectangles are [x, y, width, height] in dialog units. "style" and
// "exStyle" are lists of style names or numbers; every control is a visible
// child unless it says "visible": false (or "disabled": true for
// WS_DISABLED). "class" is a window class name; "listview", "treeview",
// "spin", "progress", "tab" and "richedit" are accepted for the common
// controls. "style" of the dialog defaults to a modal frame with caption and
// system menu; "font" to 8-point "MS Shell Dlg".
#pragma once

#include <string>
#include <vector>

#include "win/WinUser.h"

namespace win {

struct DialogItemTemplate {
  int id = -1;
  std::string name;
  std::u16string className;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  int x = 0, y = 0, cx = 0, cy = 0;
};

// A control's id and the name code and answers call it by.
struct NamedControl {
  int id = 0;
  std::string name;
};

struct DialogTemplate {
  int id = 0;
  std::string name;
  std::u16string caption;
  DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 200, cy = 100;
  std::u16string fontFace = u"MS Shell Dlg";
  int fontSize = 8;
  std::vector<DialogItemTemplate> items;
  // Controls the dialog's own code creates, not the template: named here so
  // that code and answers can call them by name.
  std::vector<NamedControl> madeByCode;
};

// Parses one template; false with a message naming the problem.
bool ParseDialogTemplate(const std::string& json, DialogTemplate* out, std::string* error);
// Adds (or replaces, by id) a template; tests fill the registry this way.
void RegisterDialogTemplate(const DialogTemplate& dialog);
bool RegisterDialogTemplateJson(const std::string& json, std::string* error);
void UnregisterDialogTemplate(int id);
// Looks a template up, first among the registered ones, then in the
// template folder (read once, on first need).
const DialogTemplate* FindDialogTemplate(int id);
const DialogTemplate* FindDialogTemplate(const std::string& name);
// The folder templates are read from: by default "dialogs" beside the
// module that holds this layer (the program's bin folder).
void SetDialogTemplateFolder(const std::string& folder);
std::string DialogTemplateFolder();
// A numeric id for a symbolic name used in templates (dialog or control
// names) or a standard one (IDOK, IDCANCEL, ...); -1 when unknown.
int ResourceIdFromName(const std::string& name);

// Creates a dialog (hidden unless the template says WS_VISIBLE) and sends it
// WM_INITDIALOG. `modal` dialogs are shown and run by RunModalLoop.
HWND CreateDialogFromTemplate(const DialogTemplate& dialog, HWND parent, DLGPROC proc, LPARAM param);
// Runs a created dialog modally: the responder's answers for its template
// are played, then, if it is still open, it is cancelled (WM_COMMAND with
// IDCANCEL, then EndDialog(IDCANCEL) if that did not close it) and the
// cancellation is logged. Returns the dialog's result. The caller destroys
// the window.
INT_PTR RunModalLoop(HWND dialog);
// Runs a dialog modally from its template: owner disabled, create, run,
// destroy, owner enabled again. -1 when the dialog could not be created.
INT_PTR RunModalDialog(const DialogTemplate& dialog, HWND parent, DLGPROC proc, LPARAM param);

// The template id a dialog was made from (0 when not from a template), and
// whether EndDialog was called on it.
int DialogTemplateId(HWND dialog);
bool DialogEnded(HWND dialog, INT_PTR* result = nullptr);
// The style number of a style name ("WS_TABSTOP", "BS_AUTOCHECKBOX"...);
// false when unknown.
bool StyleFromName(const std::string& name, DWORD* value);

}  // namespace win
