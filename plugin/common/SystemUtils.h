// Small operations every dialog and engine uses to reach the system, the
// host and the standard controls: known folders, machine and user names,
// the clipboard, the shell, keeping the host responsive during long work,
// host text conversion, file dialogs and control helpers.
#pragma once

#include <initializer_list>

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"
#include "mfc/GdiObjects.h"
#include "win/CommCtrl.h"

class CWnd;

// Folders and names of the machine. Folders come without a trailing
// separator; on failure the text is emptied and false returned.
bool GetAppDataFolder(CStringW& folder);
bool GetLocalAppDataFolder(CStringW& folder);
bool GetDocumentsFolder(CStringW& folder);
// The plug-in's module: the instance its resources (icons) are loaded
// through, e.g. LoadImage(GetModuleInstance(), MAKEINTRESOURCE(122), ...).
HINSTANCE GetModuleInstance();
// The full path of the plug-in's module file, of any length; empty when it
// cannot be read.
CStringW GetModuleFilePath();
// The folder of the plug-in's module file with a trailing '\'; empty when
// the module path cannot be read.
CStringW GetModuleFolder();
CStringW GetComputerNameString();
CStringW GetUserNameString();

// The host's alert note and its yes/no question: the host takes narrow
// text, converted here once for every caller.
void AlertNote(const CStringW& text);
bool AlertConfirm(const CStringW& text);

// The C library's text for an errno value, wide.
CStringW ErrnoText(int error);
// One line of wide text on standard error, as UTF-8, with a line end.
void PrintToStandardError(const CStringW& line);
// The text as UTF-8 and then `end`, written to the descriptor in one write
// where the system takes it so (a log appended to by several processes at
// once keeps each line whole). False when it could not all be written.
bool WriteTextLine(int fd, const CStringW& text, const char* end);

// Clipboard.
bool GetClipboardText(CStringW& text);

// Shell. A missing path gives false; true when the shell started it.
bool ShellExecuteHiddenA(const char* path, const char* parameters);
bool ShellExecuteQuotedA(const char* path, const char* verb, const char* parameters);
bool ShellExecuteQuoted(const char16_t* path, const char16_t* verb, const char16_t* parameters, int showCommand);

// Responsiveness. Takes waiting messages for the window (or, null, the
// whole thread) and dispatches them, at most 1000; a message whose window
// no longer exists is dropped. Two kinds stay queued for the caller's own
// loop: the quit message, and posted commands (WM_COMMAND, WM_SYSCOMMAND),
// so a menu command cannot start in the middle of the work that pumps.
// Returns the last peek result: nonzero when the limit stopped the pump.
BOOL PumpPendingMessages(HWND window);
// Minimizes the host's top-level window; nothing when there is none.
void MinimizeHostWindow();

// Host progress. SetHostProgressValueCheckCancel raises the host error
// whose text is kUserCancelText when the cancel procedure answers true.
extern const char kUserCancelText[];
// That error: one code for every cancel of the plug-in, registered once.
ASErrorCode UserCancelError();
// Whether a host error is a cancel: the plug-in's own or the host's.
// Known by its code, never by its text (another error may read the same).
bool IsUserCancel(ASErrorCode error);
typedef ASBool (*HostCancelProc)(void* clientData);
// The host's cancel check: true once the user cancelled or the program was
// told to stop (SIGINT, SIGTERM). Cheap enough to ask once per item of a
// long loop.
bool HostCancelRequested();
void SetHostProgressValue(ProgressMonitor monitor, ASInt32 value, void* monitorData);
// Sets the monitor's duration and text, each when the monitor has that entry.
void SetHostProgressDurationAndText(ProgressMonitor monitor, ASInt32 duration, const char16_t* text, void* monitorData);
void SetHostProgressValueCheckCancel(ProgressMonitor monitor, ASInt32 value, void* monitorData,
                                     HostCancelProc cancelProc, void* cancelData);

// Host text conversion.
bool PDTextToCStringA(const char* pdText, CString& text);
bool CosStringToCStringA(CosObj string, CString& text);
bool CosStringToCString(CosObj string, CStringW& text);

// File and folder dialogs. Filter texts are in the class library's form:
// pairs of a description and ';'-separated patterns, each followed by '|',
// the whole ended by a second '|'.
extern const char16_t kHostPdfFilter[];
extern const char16_t kPlatformPdfFilter[];
// Host filter records for a filter text: one per pair, its extensions the
// pattern parts with every "*." removed ("*.*" gives "*"). The caller frees
// them with FreeHostFileFilters.
AVFileFilterRec** BuildHostFileFilters(const char16_t* filterText, AVArraySize& count);
void FreeHostFileFilters(AVFileFilterRec** filters, AVArraySize count);
bool HostOpenFilesDialog(const char16_t* title, CStringArrayW& paths, const char16_t* filterText,
                         const char16_t* initialFolder, bool severalFiles);
bool HostOpenFileDialog(const char16_t* title, CStringW& path, const char16_t* filterText,
                        const char16_t* initialFolder);
bool HostOpenPdfFileDialog(const char16_t* title, CStringW& path, const char16_t* initialFolder);
bool HostOpenPdfFilesDialog(const char16_t* title, CStringArrayW& paths, const char16_t* initialFolder);
bool HostChooseFolderDialog(const char16_t* title, CStringW& folder);
// The class library's open dialog for existing files, several allowed;
// false for a missing filter or when cancelled. The paths are appended in
// the dialog's order to the (emptied) array.
bool OpenFilesDialog(CStringArrayW& paths, const char* defaultExtension, const char* filterText, HWND owner);
bool OpenPdfFilesDialog(CStringArrayW& paths, HWND owner);

// Page view. Goes to the 0-based page of the active document's view and,
// with a page rectangle, selects it (highlighted "Bitmap" selection) and
// scrolls it into view favouring its left and top edges with a margin of
// 40; then pumps the waiting messages. Nothing for a page below 0 or
// without an active document.
void GoToPageAndSelectArea(int page, const ASFixedRect* rect = nullptr);

// Sets a toolbar button's label text (the host's label call, priority 0).
void SetToolButtonLabel(AVToolButton button, ASText label);

// Controls. Control arguments are window handles (class-library control
// objects convert to theirs).
void PasteClipboardTextToRichEdit(HWND richEdit);
void AddComboBoxItem(HWND combo, const char* text, DWORD_PTR value);
void AddComboBoxItem(HWND combo, const char16_t* text, DWORD_PTR value);
DWORD_PTR GetComboSelItemData(HWND combo, DWORD_PTR defaultValue);
bool SelectComboItemByData(HWND combo, DWORD_PTR value);
void SetListItemText(HWND list, int item, int subItem, const char16_t* text);
int SelectListItem(HWND list, int item);
void SetTreeItemText(HWND tree, HTREEITEM item, const char16_t* text);
// Enables or disables the dialog's control of that id (nothing without one).
void EnableDlgItem(HWND dialog, int id, bool enable);
// Appends the product's version (" Ver. 6.7") to a window's caption.
void AppendVersionToCaption(HWND window);
void GetRichEditText(HWND richEdit, CStringW& text);
void ReplaceRichEditRange(HWND richEdit, const char16_t* text, LONG first, LONG last);
void SetRichEditText(HWND richEdit, const char16_t* text);
void ReplaceRichEditRangeWithFormat(HWND richEdit, const char16_t* text, LONG first, LONG last, CHARFORMAT2W& format);
void SetRichEditTextWithFont(HWND richEdit, const char16_t* text, const char* faceName, int pointSize);
bool CreateBoldFont(HWND control, CFont& font, int heightChange, const char* faceName);
// Gives the window's controls a bold "Tahoma" font made from the first
// one's font (nothing when that font cannot be made).
void SetBoldFont(CWnd& window, CFont& font, std::initializer_list<int> ids);
int GetControlFontHeight(HWND control);

// The icon size for the screen: 16 when the screen is narrower than 1900
// pixels, else 32; also returned.
int GetIconSizeForScreen(int& size);
