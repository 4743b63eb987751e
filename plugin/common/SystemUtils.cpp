/*
 * Wraps services of the operating system and the host application behind small functions that
 * mostly take or fill CString values. Folder lookups, clipboard reading, program launching and
 * line output go to the platform, while alerts, the cancel check and the decoding of PDF strings
 * go to the host. Most failures come back as false or an empty string, and the host's raised
 * errors are caught in the string conversions. The module's folder is derived from its file path,
 * which in turn is found through its instance handle.
 */
#include "common/SystemUtils.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/Filename.h"
#include "common/HostOwners.h"
#include "win/Gdi.h"
#include "win/System.h"

namespace {

// The create flag makes a folder that does not exist yet, so a lookup can change the disk. On
// failure the caller's string is emptied, not left with its old value.
bool KnownFolder(int csidl, CStringW& folder) {
  char16_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path))) {
    folder.Empty();
    return false;
  }
  folder = path;
  return true;
}

}  // namespace

void AlertNote(const CStringW& text) { AVAlertNote(ToNarrow(text)); }

bool AlertConfirm(const CStringW& text) { return AVAlertConfirm(ToNarrow(text)); }

CStringW ErrnoText(int error) { return ToWide(CStringA(std::strerror(error))); }

void PrintToStandardError(const CStringW& line) { WriteTextLine(STDERR_FILENO, line, "\n"); }

// Converts the line and its ending into one byte string, then writes until nothing is left. If
// write takes 4 of 10 bytes, the pointer moves on by 4 and the loop tries the other 6.
bool WriteTextLine(int fd, const CStringW& text, const char* end) {
  CStringA bytes = ToNarrow(text);
  bytes += end;
  const char* data = bytes.GetString();
  size_t left = static_cast<size_t>(bytes.GetLength());
  while (left > 0) {
    const ssize_t put = ::write(fd, data, left);
    // A signal that interrupts the call before any byte is written is no error, so the same bytes
    // are tried again.
    if (put < 0 && errno == EINTR) continue;
    // Zero counts as failure too, otherwise a descriptor that takes nothing would keep the loop
    // running forever.
    if (put <= 0) return false;
    data += put;
    left -= static_cast<size_t>(put);
  }
  return true;
}

// The host hands out a callback together with its data pointer, and both are needed for the call.
// Without a callback the answer is false.
bool HostCancelRequested() {
  void* data = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&data);
  return cancel && cancel(data);
}

bool GetAppDataFolder(CStringW& folder) { return KnownFolder(CSIDL_APPDATA, folder); }
bool GetLocalAppDataFolder(CStringW& folder) { return KnownFolder(CSIDL_LOCAL_APPDATA, folder); }
bool GetDocumentsFolder(CStringW& folder) { return KnownFolder(CSIDL_PERSONAL, folder); }

// The module stays where it was loaded while its code runs, and asking the
// loader walks its symbol table: asked once per load.
HINSTANCE GetModuleInstance() {
  // The address of a function in this module identifies the module itself; a null handle would
  // stand for the host's executable.
  static const HINSTANCE instance = win::ModuleOfAddress(reinterpret_cast<const void*>(&GetModuleInstance));
  return instance;
}

CStringW GetModuleFilePath() {
  // The platform cuts a path that does not fit and says so: the buffer
  // grows until the whole path fits, so a module in a deep folder still
  // finds its files.
  std::vector<char16_t> buffer(256);
  for (;;) {
    DWORD n = GetModuleFileNameW(GetModuleInstance(), buffer.data(), DWORD(buffer.size()));
    if (n == 0) return CStringW();
    // With a buffer of 256, a result below 255 surely fits; from 255 on, the last error tells
    // whether the path was cut.
    if (n < buffer.size() - 1 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return CStringW(buffer.data());
    // Doubling from 256 ends at 1048576 units, where an empty path is returned.
    if (buffer.size() >= (1u << 20)) return CStringW();
    buffer.resize(buffer.size() * 2);
  }
}

// The result ends with a separator, so a file name can be appended directly. An unknown module
// path gives an empty string, without a separator.
CStringW GetModuleFolder() {
  CStringW folder = GetModuleFilePath();
  if (folder.IsEmpty()) return folder;
  int slash = std::max(folder.ReverseFind(u'\\'), folder.ReverseFind(u'/'));
  folder = slash >= 0 ? folder.Left(slash) : CStringW();
  folder += kPathSeparator;
  return folder;
}

CStringW GetComputerNameString() {
  char16_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? CStringW(name) : CStringW();
}

CStringW GetUserNameString() {
  char16_t name[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  return GetUserNameW(name, &size) ? CStringW(name) : CStringW();
}

bool GetClipboardText(CStringW& text) {
  text.Empty();
  // The platform offers narrow clipboard text as unicode text too.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return false;
  if (!OpenClipboard(nullptr)) return false;
  bool taken = false;
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    const auto* chars = static_cast<const char16_t*>(GlobalLock(block));
    // The block's size is in bytes and may exceed the text, so the search for the closing zero is
    // bounded by it.
    size_t units = GlobalSize(block) / 2;
    if (chars) {
      text = CStringW(std::u16string(chars, std::find(chars, chars + units, u'\0')));
      taken = true;
    }
    GlobalUnlock(block);
  }
  // The clipboard owns the block, so the text is copied before this call. Leaving the clipboard
  // open would keep other programs from using it.
  CloseClipboard();
  return taken;
}

namespace {

bool Shell(const char* path, const char* verb, const char* parameters, int show) {
  if (!path || !*path) return false;
  CString quoted;
  quoted.Format("\"%s\"", path);
  HINSTANCE result = ShellExecuteA(nullptr, verb, quoted, parameters, "", show);
  // ShellExecute returns a number dressed as a handle: values above 32 mean success, the rest are
  // error codes.
  return reinterpret_cast<intptr_t>(result) > 32;
}

}  // namespace

bool ShellExecuteHiddenA(const char* path, const char* parameters) { return Shell(path, "open", parameters, SW_HIDE); }

bool ShellExecuteQuotedA(const char* path, const char* verb, const char* parameters) {
  return Shell(path, verb, parameters, SW_SHOW);
}

bool ShellExecuteQuoted(const char16_t* path, const char16_t* verb, const char16_t* parameters, int showCommand) {
  if (!path || !*path) return false;
  CStringW quoted;
  quoted.Format(u"\"%s\"", path);
  HINSTANCE result = ShellExecuteW(nullptr, verb, quoted, parameters, u"", showCommand);
  return reinterpret_cast<intptr_t>(result) > 32;
}

bool PDTextToCStringA(const char* pdText, CString& text) {
  text.Empty();
  if (!pdText) return false;
  size_t bytes = 0;
  const auto* u = reinterpret_cast<const unsigned char*>(pdText);
  // The bytes FE FF mark big-endian UTF-16, which ends at a zero pair; single zero bytes are
  // normal inside it, so strnlen would stop too early.
  if (u[0] == 0xFE && u[1] == 0xFF) {
    size_t units = 0;
    while (units <= 2013 && (u[units * 2] || u[units * 2 + 1])) ++units;
    // At most 2013 units, the mark included, are accepted, which is 4026 bytes.
    if (units > 2013) return false;
    bytes = units * 2;
  } else {
    bytes = strnlen(pdText, 4028);
    if (bytes > 4027) return false;
  }
  std::vector<char> host(bytes * 2 + 10, '\0');
  ASInt32 produced = 0;
  DURING
    produced = PDXlateToHostEx(pdText, static_cast<ASInt32>(bytes), host.data(), static_cast<ASInt32>(host.size()));
    HANDLER
    produced = 0;
  END_HANDLER
  if (produced <= 0) return false;
  // The reported length is capped at the buffer, and the text also ends at the first zero byte.
  size_t n = std::min(static_cast<size_t>(produced), host.size());
  text = CString(std::string(host.data(), strnlen(host.data(), n)));
  return true;
}

// An empty string gives false, just as an error raised by the host does.
bool CosStringToCStringA(CosObj string, CString& text) {
  text.Empty();
  bool ok = false;
  DURING
    ASTArraySize length = 0;
    const char* bytes = CosStringValue(string, &length);
    if (length > 0) {
      std::vector<char> host(static_cast<size_t>(length) * 4 + 1, '\0');
      // The buffer keeps a zero at its end, so the text always stops there.
      PDXlateToHostEx(bytes, static_cast<ASInt32>(length), host.data(), static_cast<ASInt32>(host.size() - 1));
      text = host.data();
      ok = true;
    }
    HANDLER
    text.Empty();
    ok = false;
  END_HANDLER
  return ok;
}

bool CosStringToCString(CosObj string, CStringW& text) {
  text.Empty();
  bool ok = false;
  DURING
    ASTArraySize length = 0;
    const char* bytes = CosStringValue(string, &length);
    if (length > 0) {
      HostTextOwner hostText(ASTextFromSizedPDText(bytes, length));
      ASUTF16Val* units = ASTextGetUnicodeCopy(hostText.get(), kUTF16HostEndian);
      if (units) {
        text = CStringW(reinterpret_cast<const char16_t*>(units));
        // The host allocated this copy, so it is released with the host's own ASfree once the text
        // is taken.
        ASfree(units);
      }
      ok = true;
    }
    HANDLER
    text.Empty();
    ok = false;
  END_HANDLER
  return ok;
}

// Gives the size both ways: a screen 1366 pixels wide yields 16, one of 1920 yields 32.
int GetIconSizeForScreen(int& size) {
  size = GetSystemMetrics(SM_CXSCREEN) < 1900 ? 16 : 32;
  return size;
}
