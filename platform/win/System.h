// Operating-system services of the stand-in platform: the thread's last
// error, movable memory blocks, the clipboard, known folders, user and
// computer names, module file names and shell execution.
//
// Where this differs from the platform:
// - The clipboard is private to the process (no display server is needed).
//   Text formats are converted on request as the platform does: CF_TEXT and
//   CF_OEMTEXT hold UTF-8 (the stand-in's code page), CF_UNICODETEXT UTF-16.
// - Known folders follow the XDG conventions (see SHGetFolderPathA).
// - ShellExecute runs no shell and never runs the file itself: "open" (or
//   no verb) on a document, folder or address starts xdg-open found on PATH
//   with the path (or address) as its one argument; parameters are not
//   passed on (logged). Other verbs, and "open" without xdg-open, are
//   logged on standard error and fail with SE_ERR_NOASSOC.
#pragma once

#include <string>
#include <vector>

#include "win/Handles.h"

typedef LONG HRESULT;
#ifndef S_OK
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

// Last error.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_MORE_DATA 234L
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#define ERROR_NO_ASSOCIATION 1155L
DWORD GetLastError();
void SetLastError(DWORD error);

// Movable memory blocks (the clipboard's currency).
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null on success, the block on failure

// Clipboard.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15
#define CF_LOCALE 16
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);  // the clipboard owns the block
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
UINT RegisterClipboardFormatA(LPCSTR name);
UINT RegisterClipboardFormatW(LPCWSTR name);
inline UINT RegisterClipboardFormat(LPCSTR name) { return RegisterClipboardFormatA(name); }
int GetClipboardFormatNameA(UINT format, LPSTR name, int size);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// Known folders.
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1
// Fills `path` (MAX_PATH bytes) with the folder, without a trailing '/':
// application data = $XDG_CONFIG_HOME or ~/.config; local application
// data = $XDG_CACHE_HOME or ~/.cache; documents = $XDG_DOCUMENTS_DIR or
// ~/Documents; common application data = /etc/xdg. With CSIDL_FLAG_CREATE
// the folder is made when missing. E_FAIL for an unknown folder, one that
// cannot be made, or a path that does not fit.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
// $TMPDIR (default /tmp) with a trailing '/'; the length, or the size
// needed (with the terminator) when the buffer is too small.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// Names.
#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256
// Both take the buffer size in characters (with the terminator) and give
// back the length without it; when the buffer is too small they fail with
// ERROR_BUFFER_OVERFLOW (computer) or ERROR_INSUFFICIENT_BUFFER (user) and
// report the size needed.
// The wide forms count UTF-16 units where the narrow ones count bytes.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

// Modules. A null module means the program itself.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Shell execution. (The show commands are the window layer's too.)
#ifndef SW_HIDE
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#endif
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
inline HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
  return ShellExecuteA(owner, verb, file, parameters, directory, show);
}

namespace win {

// The module (shared object or program) that holds the address, for
// GetModuleFileNameA; null when none does.
HMODULE ModuleOfAddress(const void* address);

// The user's home folder ($HOME, else the password database).
std::string HomeFolder();

// Creates the folder and every missing folder above it (mode 0700); true
// when it exists as a folder afterwards.
bool MakeFolders(const std::string& path);

// The maker's and the product's names, which the per-user data folder is
// named after; the host program gives them before anything uses the folder.
void SetDataFolderNames(const std::string& maker, const std::string& product);

// The per-user data folder: application data + "/" maker "/" product, no
// closing separator (application data itself before the names are given).
std::string DataFolder();
// The host program's own log, in the data folder.
std::string HostLogPath();

// Starts the program argv[0] (a full path) with its arguments, detached
// in a session of its own and without a shell; the caller does not wait
// for it. Standard input is empty; standard output and error are appended
// to outputPath; without one, output is dropped and errors go where the
// caller's go. True when the program could be executed.
bool Spawn(const std::vector<std::string>& argv, const std::string& directory, const std::string& outputPath);

// The bytes of the calling thread's stack left below the caller; 0 when the
// system does not say. The stack's bounds are read once per thread.
size_t StackLeft();

// The CPUs this process may run on (its affinity: `taskset -c N` makes it
// one); 1 when the system does not say.
int UsableCpus();

}  // namespace win
