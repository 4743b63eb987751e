// System libraries opened on first use. A library only a few commands need
// (and the libraries behind it) would otherwise be mapped and relocated by
// every run of every program at start-up, whether or not it is ever called.
#pragma once

#include <dlfcn.h>

namespace win {

// The library by its file name ("libzip.so.4"), its symbols kept to itself;
// null when it cannot be loaded.
inline void* OpenLateLibrary(const char* file) { return ::dlopen(file, RTLD_NOW | RTLD_LOCAL); }

// Fills the function pointer from the library's export of that name; false
// when there is none.
template <typename F>
bool ResolveLate(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

// A table of a library's functions, filled once per process by
// fill(library, table) (false when a function is missing); null when the
// library or a function is missing.
template <typename Table, typename Fill>
const Table* LoadLateTable(const char* file, Fill fill) {
  void* library = OpenLateLibrary(file);
  if (!library) return nullptr;
  static Table table;
  if (!fill(library, table)) {
    ::dlclose(library);
    return nullptr;
  }
  return &table;
}

}  // namespace win

// A table's members and their filling from a list X(name) of the library's
// functions, each pointer of the type of the declared function.
#define FOLINAR_LATE_POINTER(name) decltype(&::name) name;
#define FOLINAR_LATE_RESOLVE(name) win::ResolveLate(library, #name, table.name) &&
