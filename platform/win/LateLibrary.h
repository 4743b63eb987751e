// System libraries opened on first use. A library only a few commands need
// (and the libraries behind it) would otherwise be mapped and relocated by
// every run of every program at start-up, whether or not it is ever called.
#pragma once

#include <dlfcn.h>
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win {

// The library by its file name ("libzip.so.4"), its symbols kept to itself;
// null when it cannot be loaded. FOLINAR_MISSING_LIBRARY lists files (":"
// between them) taken as missing, so that the tests can see what a run does
// without them.
inline void* OpenLateLibrary(const char* file) {
  if (const char* missing = std::getenv("FOLINAR_MISSING_LIBRARY")) {
    const size_t length = std::strlen(file);
    for (const char* at = missing; *at;) {
      const char* end = std::strchr(at, ':');
      if (!end) end = at + std::strlen(at);
      if (size_t(end - at) == length && std::strncmp(at, file, length) == 0) return nullptr;
      at = *end ? end + 1 : end;
    }
  }
  return ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

// As when a library linked at start is missing: the run ends with the
// missing library's or function's name on standard error and status 127.
[[noreturn]] inline void CannotLoadLate(const char* what, const char* why) {
  std::fprintf(stderr, "%s: cannot load %s: %s\n", program_invocation_short_name, what, why ? why : "missing");
  std::_Exit(127);
}

// The stub of a late-linked function (scripts/late-stubs.py) bound: its
// address looked up in the opened library and stored in its slot, where
// the stub finds it from then on. Another thread may bind the same function
// at the same time: both store the same address.
inline void* BindLateStub(void* library, const char* name, void** slot) {
  void* function = ::dlsym(library, name);
  if (!function) CannotLoadLate(name, ::dlerror());
  __atomic_store_n(slot, function, __ATOMIC_RELEASE);
  return function;
}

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

// A table of a library some everyday work cannot be done without (drawing,
// case mapping), filled once per process on first use. There is no going on
// without it: as when a linked library is missing at start-up, the run ends
// with the library's name on standard error and status 127.
template <typename Table, typename Fill>
const Table& RequireLateTable(const char* file, Fill fill) {
  static const Table* table = [&] {
    ::dlerror();
    const Table* loaded = LoadLateTable<Table>(file, fill);
    if (!loaded) {
      const char* why = ::dlerror();
      CannotLoadLate(file, why ? why : "the library or one of its functions is missing");
    }
    return loaded;
  }();
  return *table;
}

}  // namespace win

// A table's members and their filling from a list X(name) of the library's
// functions, each pointer of the type of the declared function.
#define FOLINAR_LATE_POINTER(name) decltype(&::name) name;
#define FOLINAR_LATE_RESOLVE(name) win::ResolveLate(library, #name, table.name)&&
// The same for names a library's header turns into versioned ones
// (ICU's u_isspace is u_isspace_72): the export looked up is the expansion.
#define FOLINAR_LATE_NAME(name) #name
#define FOLINAR_LATE_RESOLVE_EXPANDED(name) win::ResolveLate(library, FOLINAR_LATE_NAME(name), table.name)&&
