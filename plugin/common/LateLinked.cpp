// The XML parser of sequence files is opened on the first call into it, not
// when the module is: only a run that reads a sequence needs it, and opened
// with the module it was mapped, relocated and initialised (its standard
// streams and their locale with it) at every start. The calls go through
// stubs made from plugin/LateLinked.txt (scripts/late-stubs.py), which call
// FolinarPluginLate_bind the first time each is made.
#include <dlfcn.h>
#include <errno.h>

#include <cstdio>
#include <cstdlib>

#include "win/LateLibrary.h"

extern "C" {
// The stubs' tables (the generated assembly).
extern void* FolinarPluginLate_slots[];
extern const char* const FolinarPluginLate_names[];
extern const char* const FolinarPluginLate_libraries[];
extern const unsigned char FolinarPluginLate_library_of[];
extern const unsigned FolinarPluginLate_library_count;

__attribute__((visibility("hidden"))) void* FolinarPluginLate_bind(unsigned index);
}

// Each function is bound once, so the library is asked for once per
// function: the loader hands out the library it already opened (and keeps
// it open), which also makes two threads binding at once safe.
void* FolinarPluginLate_bind(unsigned index) {
  const unsigned which = FolinarPluginLate_library_of[index];
  if (which >= FolinarPluginLate_library_count) win::CannotLoadLate("a library", "not listed");
  ::dlerror();
  void* library = win::OpenLateLibrary(FolinarPluginLate_libraries[which]);
  if (!library) win::CannotLoadLate(FolinarPluginLate_libraries[which], ::dlerror());
  return win::BindLateStub(library, FolinarPluginLate_names[index], &FolinarPluginLate_slots[index]);
}
