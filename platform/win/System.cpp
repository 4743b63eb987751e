#include "win/System.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/CString.h"
#include "win/FsPath.h"
#include "win/Unicode.h"

// ---------------------------------------------------------------------------
// Last error

static thread_local DWORD t_lastError = 0;
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// ---------------------------------------------------------------------------
// CPUs

int win::UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// ---------------------------------------------------------------------------
// Stack bounds

// Kept here, in a library the program loads at its start, and not in the
// plug-in module the host loads later: a late module's thread-local data is
// made on first use, and the leak checker of the sanitizer build misreads
// that memory and stops the program at its exit.
size_t win::StackLeft() {
  struct Bounds {
    char* low = nullptr;
    size_t size = 0;
  };
  thread_local Bounds bounds = [] {
    Bounds b;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        b.low = static_cast<char*>(addr);
        b.size = size;
      }
      pthread_attr_destroy(&attr);
    }
    return b;
  }();
  char here = 0;
  if (!bounds.low || &here <= bounds.low || static_cast<size_t>(&here - bounds.low) > bounds.size) return 0;
  return static_cast<size_t>(&here - bounds.low);
}

// ---------------------------------------------------------------------------
// Memory blocks: a header followed by the bytes; the handle is the header.

namespace {

struct GlobalBlock {
  unsigned magic;
  size_t size;
  int locks;
};
constexpr unsigned kMagic = 0x474C4F42;  // "GLOB"

GlobalBlock* BlockOf(HGLOBAL handle) {
  auto* block = static_cast<GlobalBlock*>(handle);
  return block && block->magic == kMagic ? block : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  void* memory =
      (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(GlobalBlock) + bytes) : std::malloc(sizeof(GlobalBlock) + bytes);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* block = static_cast<GlobalBlock*>(memory);
  block->magic = kMagic;
  block->size = bytes;
  block->locks = 0;
  return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, UINT flags) {
  GlobalBlock* block = BlockOf(handle);
  if (!block) return nullptr;
  size_t old = block->size;
  void* memory = std::realloc(block, sizeof(GlobalBlock) + bytes);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block = static_cast<GlobalBlock*>(memory);
  if ((flags & GMEM_ZEROINIT) && bytes > old) std::memset(reinterpret_cast<char*>(block + 1) + old, 0, bytes - old);
  block->size = bytes;
  return block;
}

LPVOID GlobalLock(HGLOBAL handle) {
  GlobalBlock* block = BlockOf(handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++block->locks;
  return block + 1;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  GlobalBlock* block = BlockOf(handle);
  if (!block || block->locks == 0) return FALSE;
  return --block->locks > 0;
}

size_t GlobalSize(HGLOBAL handle) {
  GlobalBlock* block = BlockOf(handle);
  return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  GlobalBlock* block = BlockOf(handle);
  if (!block) return handle;
  block->magic = 0;
  std::free(block);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Clipboard

namespace {

struct Clipboard {
  std::mutex lock;
  bool open = false;
  HWND openedBy = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> data;            // in the order formats are numbered
  std::vector<UINT> order;                 // in the order they were set
  std::map<std::string, UINT> registered;  // lower-cased name -> format
  std::map<UINT, std::string> names;
  UINT nextFormat = 0xC000;
  // Converted text handed out for synthesized formats; owned here too.
  std::map<UINT, HGLOBAL> synthesized;
};

Clipboard& TheClipboard() {
  static Clipboard* clipboard = new Clipboard;
  return *clipboard;
}

void FreeAll(std::map<UINT, HGLOBAL>& blocks) {
  for (auto& [format, block] : blocks) GlobalFree(block);
  blocks.clear();
}

HGLOBAL TextBlock(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}

bool IsNarrowText(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT; }

// The text formats that can be made from what the clipboard holds.
HGLOBAL Synthesize(Clipboard& c, UINT format) {
  auto done = c.synthesized.find(format);
  if (done != c.synthesized.end()) return done->second;
  HGLOBAL made = nullptr;
  if (IsNarrowText(format)) {
    auto source = c.data.find(CF_UNICODETEXT);
    UINT other = format == CF_TEXT ? CF_OEMTEXT : CF_TEXT;
    if (source != c.data.end()) {
      const auto* wide = static_cast<const char16_t*>(GlobalLock(source->second));
      size_t units = GlobalSize(source->second) / 2;
      std::u16string text(wide, std::find(wide, wide + units, u'\0'));
      GlobalUnlock(source->second);
      std::string narrow = ToUtf8(text);
      made = TextBlock(narrow.c_str(), narrow.size() + 1);
    } else if (c.data.count(other)) {
      HGLOBAL block = c.data[other];
      made = TextBlock(GlobalLock(block), GlobalSize(block));
      GlobalUnlock(block);
    }
  } else if (format == CF_UNICODETEXT) {
    auto source = c.data.find(CF_TEXT);
    if (source == c.data.end()) source = c.data.find(CF_OEMTEXT);
    if (source != c.data.end()) {
      const auto* narrow = static_cast<const char*>(GlobalLock(source->second));
      size_t bytes = GlobalSize(source->second);
      std::string text(narrow, std::find(narrow, narrow + bytes, '\0'));
      GlobalUnlock(source->second);
      std::u16string wide = FromUtf8(text);
      made = TextBlock(wide.c_str(), (wide.size() + 1) * 2);
    }
  }
  if (made) c.synthesized[format] = made;
  return made;
}

bool Available(Clipboard& c, UINT format) {
  if (c.data.count(format)) return true;
  if (IsNarrowText(format)) return c.data.count(CF_UNICODETEXT) || c.data.count(CF_TEXT) || c.data.count(CF_OEMTEXT);
  if (format == CF_UNICODETEXT) return c.data.count(CF_TEXT) || c.data.count(CF_OEMTEXT);
  return false;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.openedBy = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.open = false;
  c.openedBy = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  FreeAll(c.data);
  FreeAll(c.synthesized);
  c.order.clear();
  c.owner = c.openedBy;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open || format == 0 || !BlockOf(data)) {
    SetLastError(c.open ? ERROR_INVALID_PARAMETER : ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  if (it != c.data.end() && it->second != data) GlobalFree(it->second);
  else if (it == c.data.end()) c.order.push_back(format);
  c.data[format] = data;
  FreeAll(c.synthesized);  // made from the old contents
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  if (it != c.data.end()) return it->second;
  return Synthesize(c, format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  return Available(c, format);
}

int CountClipboardFormats() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  return static_cast<int>(c.order.size());
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return c.order.empty() ? 0 : c.order.front();
  auto it = std::find(c.order.begin(), c.order.end(), format);
  if (it == c.order.end() || ++it == c.order.end()) return 0;
  return *it;
}

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  // Names compare without regard to case, as the platform's atoms do.
  std::string key = static_cast<const char*>(CStringA(name).MakeLower());
  auto it = c.registered.find(key);
  if (it != c.registered.end()) return it->second;
  UINT format = c.nextFormat++;
  c.registered[key] = format;
  c.names[format] = name;
  return format;
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (!name) return RegisterClipboardFormatA(nullptr);
  return RegisterClipboardFormatA(ToUtf8(std::u16string_view(name)).c_str());
}

int GetClipboardFormatNameA(UINT format, LPSTR name, int size) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.names.find(format);
  if (it == c.names.end() || !name || size <= 0) return 0;
  int n = std::min<int>(static_cast<int>(it->second.size()), size - 1);
  std::memcpy(name, it->second.data(), static_cast<size_t>(n));
  name[n] = 0;
  return n;
}

HWND GetClipboardOwner() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.owner;
}

HWND GetOpenClipboardWindow() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.open ? c.openedBy : nullptr;
}

// ---------------------------------------------------------------------------
// Folders and names

namespace win {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (struct passwd* pw = getpwuid(getuid())) {
    if (pw->pw_dir) return pw->pw_dir;
  }
  return "/";
}

}  // namespace win

static std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // XDG says a relative value is invalid and must be ignored.
  if (value && value[0] == '/') return value;
  return fallback;
}

static bool KnownFolder(int folder, std::string* path) {
  std::string home = win::HomeFolder();
  switch (folder & 0xFF) {
    case CSIDL_APPDATA: *path = EnvOr("XDG_CONFIG_HOME", home + "/.config"); break;
    case CSIDL_LOCAL_APPDATA: *path = EnvOr("XDG_CACHE_HOME", home + "/.cache"); break;
    case CSIDL_PERSONAL: *path = EnvOr("XDG_DOCUMENTS_DIR", home + "/Documents"); break;
    case CSIDL_COMMON_APPDATA: *path = "/etc/xdg"; break;
    default: return false;
  }
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  return true;
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR out) {
  if (!out) return E_INVALIDARG;
  out[0] = 0;
  std::string path;
  if (!KnownFolder(folder, &path)) return E_INVALIDARG;
  if ((folder & CSIDL_FLAG_CREATE) && !win::MakeFolders(path)) return E_FAIL;
  if (path.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return S_OK;
}

HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR out) {
  if (!out) return E_INVALIDARG;
  char narrow[MAX_PATH];
  HRESULT hr = SHGetFolderPathA(owner, folder, token, flags, narrow);
  out[0] = 0;
  if (FAILED(hr)) return hr;
  std::u16string wide = FromUtf8(narrow);
  if (wide.size() >= MAX_PATH) return E_FAIL;
  std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, out);
  return S_OK;
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string path = EnvOr("TMPDIR", "/tmp");
  if (path.empty() || path.back() != '/') path += '/';
  if (!buffer || size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

namespace {

template <typename Char>
BOOL CopyName(const std::basic_string<Char>& name, Char* buffer, LPDWORD size, DWORD tooSmall) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(tooSmall);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(Char));
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

// The names in UTF-8; false (with the error set) when there is none.
bool ComputerName(std::string& name) {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // The platform gives the NetBIOS form: the first label, upper case, at
  // most 15 characters.
  name = host;
  name = name.substr(0, name.find('.'));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return true;
}

bool UserName(std::string& name) {
  name.clear();
  if (struct passwd* pw = getpwuid(geteuid())) {
    if (pw->pw_name) name = pw->pw_name;
  }
  if (name.empty()) {
    const char* user = std::getenv("USER");
    if (user) name = user;
  }
  if (name.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  std::string name;
  return ComputerName(name) && CopyName(name, buffer, size, ERROR_BUFFER_OVERFLOW);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  std::string name;
  return ComputerName(name) && CopyName(win::unicode::Utf8ToUtf16(name), buffer, size, ERROR_BUFFER_OVERFLOW);
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  std::string name;
  return UserName(name) && CopyName(name, buffer, size, ERROR_INSUFFICIENT_BUFFER);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  std::string name;
  return UserName(name) && CopyName(win::unicode::Utf8ToUtf16(name), buffer, size, ERROR_INSUFFICIENT_BUFFER);
}

// ---------------------------------------------------------------------------
// Modules

namespace win {

HMODULE ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fbase) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

}  // namespace win

namespace {

// The loaded object that starts at `start`, found by the objects' program
// headers: a module handle is an object's start (its lowest mapped page),
// and this walk costs far less than dladdr's search of the nearest symbol.
struct LoadedObject {
  const void* start;
  bool found;
  std::string name;
};

int FindLoadedObject(dl_phdr_info* info, size_t, void* data) {
  auto* object = static_cast<LoadedObject*>(data);
  uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD) lowest = std::min<uintptr_t>(lowest, info->dlpi_phdr[i].p_vaddr);
  if (lowest == UINTPTR_MAX) return 0;
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (info->dlpi_addr + (lowest & ~(page - 1)) != reinterpret_cast<uintptr_t>(object->start)) return 0;
  object->found = true;
  object->name = info->dlpi_name ? info->dlpi_name : "";
  return 1;
}

}  // namespace

namespace {

// The loaded object's name with every link in it resolved, worked out once
// per object: the resolution reads each folder of the path (a module in a
// folder five deep costs six system calls), and the plug-in asks for its
// own file's path several times as it starts. An object unloaded and
// another loaded at its start under another name is a new entry; the
// entries are as many as the objects ever loaded.
std::string ResolvedModuleName(const LoadedObject& object) {
  static std::mutex lock;
  static auto* resolved = new std::map<std::pair<const void*, std::string>, std::string>;
  std::lock_guard<std::mutex> guard(lock);
  auto key = std::make_pair(object.start, object.name);
  auto it = resolved->find(key);
  if (it != resolved->end()) return it->second;
  // A resolution that fails is not kept: the name as loaded serves this
  // time, and the next asking tries again.
  char buffer[PATH_MAX];
  if (!realpath(object.name.c_str(), buffer)) return object.name;
  return resolved->emplace(std::move(key), buffer).first->second;
}

// The module's path in UTF-8; false (with the error set) when the handle
// names no module.
bool ModulePath(HMODULE module, std::string& path) {
  path.clear();
  LoadedObject object{module, false, {}};
  if (module) dl_iterate_phdr(FindLoadedObject, &object);
  if (object.found && !object.name.empty()) path = ResolvedModuleName(object);
  if (path.empty()) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    // The program's own name is empty; a handle that is no loaded
    // object's start is an error, as on the platform.
    if (module && !object.found) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    path.assign(exe, static_cast<size_t>(n));
  }
  return true;
}

template <typename Char>
DWORD CopyModulePath(const std::basic_string<Char>& path, Char* buffer, DWORD size) {
  // Too long: cut and terminated, with the platform's error.
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), (size - 1) * sizeof(Char));
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(Char));
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string path;
  return ModulePath(module, path) ? CopyModulePath(path, buffer, size) : 0;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string path;
  return ModulePath(module, path) ? CopyModulePath(win::unicode::Utf8ToUtf16(path), buffer, size) : 0;
}

// ---------------------------------------------------------------------------
// Shell execution

namespace {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      struct stat st;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

namespace win {

// Starts the program detached (its own child is reaped at once), without
// a shell. True when the program could be executed.
bool Spawn(const std::vector<std::string>& argv, const std::string& directory, const std::string& outputPath) {
  if (argv.empty()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    setsid();
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
      int err = errno;
      (void)!write(fds[1], &err, sizeof err);
      _exit(127);
    }
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      if (devnull > 2) close(devnull);
    }
    if (!outputPath.empty()) {
      int out = open(outputPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
        if (out > 2) close(out);
      }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The host ignores SIGXFSZ to report a file size limit itself; an
    // ignored signal survives exec, and the program started is owed the
    // default it would have had.
    signal(SIGXFSZ, SIG_DFL);
    execv(args[0], args.data());
    int err = errno;
    (void)!write(fds[1], &err, sizeof err);
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  int err = 0;
  ssize_t n = read(fds[0], &err, sizeof err);
  close(fds[0]);
  return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace win

namespace {

HINSTANCE Result(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

bool IsAddress(const std::string& file) {
  size_t colon = file.find("://");
  if (colon == std::string::npos || colon == 0) return file.rfind("mailto:", 0) == 0;
  return std::all_of(file.begin(), file.begin() + static_cast<long>(colon),
                     [](unsigned char ch) { return std::isalnum(ch) || ch == '+' || ch == '-' || ch == '.'; });
}

// A name on standard error, escaped as the logs show it: a file's name
// cannot move the terminal's cursor or reach its clipboard.
std::string Shown(const std::string& text) { return win::unicode::EscapeLineText(text); }

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verbText, LPCSTR fileText, LPCSTR parameters, LPCSTR directory, int) {
  std::string verb = verbText ? verbText : "";
  std::string file = fileText ? fileText : "";
  // A path enclosed in quotes (callers quote paths with spaces) is the path.
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
  if (file.empty()) return Result(SE_ERR_FNF);
  std::string lowered = static_cast<const char*>(CStringA(verb.c_str()).MakeLower());
  if (!verb.empty() && lowered != "open") {
    std::fprintf(stderr, "ShellExecute: the verb \"%s\" is not supported for %s\n", Shown(verb).c_str(),
                 Shown(file).c_str());
    return Result(SE_ERR_NOASSOC);
  }
  std::string dir = directory && *directory ? FsPathFromWin(directory) : std::string();
  std::vector<std::string> argv;
  if (IsAddress(file)) {
    argv = {file};
  } else {
    std::string path = FsPathFromWin(file);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Result(errno == ENOENT ? SE_ERR_FNF : SE_ERR_PNF);
    argv = {path};
  }
  std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) {
    std::fprintf(stderr, "ShellExecute: cannot open %s: xdg-open is not installed\n", Shown(argv[0]).c_str());
    return Result(SE_ERR_NOASSOC);
  }
  if (parameters && *parameters)
    std::fprintf(stderr, "ShellExecute: parameters \"%s\" for %s are not passed on\n", Shown(parameters).c_str(),
                 Shown(argv[0]).c_str());
  argv.insert(argv.begin(), opener);
  if (!win::Spawn(argv, dir, std::string())) {
    std::fprintf(stderr, "ShellExecute: cannot start %s\n", opener.c_str());
    return Result(SE_ERR_NOASSOC);
  }
  return Result(42);
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show) {
  auto narrow = [](LPCWSTR text) { return text ? ToUtf8(std::u16string_view(text)) : std::string(); };
  std::string v = narrow(verb), f = narrow(file), p = narrow(parameters), d = narrow(directory);
  return ShellExecuteA(owner, verb ? v.c_str() : nullptr, file ? f.c_str() : nullptr, parameters ? p.c_str() : nullptr,
                       directory ? d.c_str() : nullptr, show);
}

namespace win {

bool MakeFolders(const std::string& path) {
  // The deepest folder is tried first: it mostly stands already, or only it
  // is missing. Each folder missing above it is found by climbing one step
  // per failure, then made on the way back down. Each step drops a name, so
  // the climb ends within the path's length.
  if (path.empty()) return false;
  std::vector<std::string> missing;
  std::string folder = path;
  for (;;) {
    if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) break;
    if (errno != ENOENT) return false;
    missing.push_back(folder);
    size_t end = folder.find_last_not_of('/');
    size_t slash = end == std::string::npos ? std::string::npos : folder.rfind('/', end);
    if (slash == std::string::npos) break;  // a relative first name, missing
    size_t keep = folder.find_last_not_of('/', slash);
    if (keep == std::string::npos) break;  // the root stands
    folder.resize(keep + 1);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
std::string& DataFolderTail() {
  static std::string tail;
  return tail;
}
}  // namespace

void SetDataFolderNames(const std::string& maker, const std::string& product) {
  DataFolderTail() = "/" + maker + "/" + product;
}

std::string DataFolder() {
  std::string appData;
  if (!KnownFolder(CSIDL_APPDATA, &appData)) appData = HomeFolder() + "/.config";
  return appData + DataFolderTail();
}

std::string HostLogPath() { return DataFolder() + "/folinar-host.log"; }

}  // namespace win
