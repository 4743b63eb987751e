/*
 * Answers LoadLibraryA, GetProcAddress and FreeLibrary from a process-wide registry of built-in
 * libraries, with no files involved. A library must be registered before it can be loaded; the
 * module handle is the address of its registry entry, and the later calls find the entry again by
 * that address. Entries are not erased, so a handle stays valid, and each entry point holds the
 * registry's lock while it works.
 */
#include "win/Library.h"

#include <map>
#include <memory>
#include <mutex>

#include "win/System.h"
#include "win/WinError.h"

namespace {

struct BuiltinLibrary {
  win::LibraryExports exports;
  bool present = true;
  int loads = 0;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<BuiltinLibrary>> libraries;  // by upper-case name
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::string Key(const std::string& name) {
  // Library names are ASCII file names; they compare without case.
  std::string key = name;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return key;
}

// Compares addresses without following the handle, so a null or foreign one gives null. The caller
// holds the lock.
BuiltinLibrary* FindLoaded(HMODULE module) {
  for (auto& [name, library] : TheRegistry().libraries)
    if (reinterpret_cast<HMODULE>(library.get()) == module) return library.get();
  return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  auto it = name ? registry.libraries.find(Key(name)) : registry.libraries.end();
  if (it == registry.libraries.end() || !it->second->present) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++it->second->loads;
  return reinterpret_cast<HMODULE>(it->second.get());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  BuiltinLibrary* library = FindLoaded(module);
  if (library && name) {
    for (const auto& [exportName, address] : library->exports)
      if (exportName == name) return reinterpret_cast<FARPROC>(address);
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  BuiltinLibrary* library = FindLoaded(module);
  // A count already at 0 is refused, so it cannot go negative; the entry stays registered at 0.
  if (!library || library->loads <= 0) return FALSE;
  --library->loads;
  return TRUE;
}

namespace win {

void RegisterBuiltinLibrary(const std::string& name, LibraryExports exports) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  // Registering a name again keeps its entry, and with it the handles given out, and replaces just
  // the exports.
  auto& library = registry.libraries[Key(name)];
  if (!library) library = std::make_unique<BuiltinLibrary>();
  library->exports = std::move(exports);
}

bool SetBuiltinLibraryPresent(const std::string& name, bool present) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  auto it = registry.libraries.find(Key(name));
  if (it == registry.libraries.end()) return false;
  it->second->present = present;
  return true;
}

}  // namespace win
