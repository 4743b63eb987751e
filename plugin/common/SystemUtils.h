// Small operations every dialog and engine uses to reach the system, the
// host and the standard controls: known folders, machine and user names,
// the clipboard, the shell, keeping the host responsive during long work,
// host text conversion, file dialogs and control helpers.
#pragma once

#include "HostAPI.h"
#include "mfc/CString.h"
#include "mfc/Collections.h"

// Folders and names of the machine. Folders come without a trailing
// separator; on failure the text is emptied and false returned.
bool GetAppDataFolder(CString& folder);
bool GetLocalAppDataFolder(CString& folder);
bool GetDocumentsFolder(CString& folder);
// The folder of the plug-in's module file with a trailing '\'; empty when
// the module path cannot be read whole.
CString GetModuleFolder();
CString GetComputerNameString();
CString GetUserNameString();

// Clipboard.
bool GetClipboardText(CStringW& text);

// Shell. A missing path gives false; true when the shell started it.
bool ShellExecuteHiddenA(const char* path, const char* parameters);
bool ShellExecuteQuotedA(const char* path, const char* verb, const char* parameters);
bool ShellExecuteQuoted(const char16_t* path, const char16_t* verb, const char16_t* parameters,
                        int showCommand);

// Host progress. SetHostProgressValueCheckCancel raises the host error
// whose text is kUserCancelText when the cancel procedure answers true.
extern const char kUserCancelText[];
typedef ASBool (*HostCancelProc)(void* clientData);
void SetHostProgressValue(ProgressMonitor monitor, ASInt32 value, void* monitorData);
void SetHostProgressValueCheckCancel(ProgressMonitor monitor, ASInt32 value, void* monitorData,
                                     HostCancelProc cancelProc, void* cancelData);

// Host text conversion.
bool PDTextToCStringA(const char* pdText, CString& text);
bool CosStringToCStringA(CosObj string, CString& text);
bool CosStringToCString(CosObj string, CStringW& text);

// The icon size for the screen: 16 when the screen is narrower than 1900
// pixels, else 32; also returned.
int GetIconSizeForScreen(int& size);
