// The libraries the PDF engine reads fonts and images with (FreeType,
// HarfBuzz, JBIG2, JPEG, JPEG 2000), zlib, its HTML parser and its script
// engine are opened on the first call into them, not at start-up: mapped
// and relocated at every start (they and what they bring: GLib, libpng,
// graphite...) they were about a third of the libraries of a run that opens
// no document and a good part of its start. The calls go through stubs
// made from host/LateLinked.txt (scripts/late-stubs.py), which call
// FolinarLate_bind the first time each is made.
#include <dlfcn.h>
#include <errno.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "win/LateLibrary.h"

extern "C" {
// The stubs' tables (the generated assembly).
extern void* FolinarLate_slots[];
extern const char* const FolinarLate_names[];
extern const char* const FolinarLate_libraries[];
extern const unsigned char FolinarLate_library_of[];
extern const unsigned FolinarLate_library_count;

__attribute__((visibility("hidden"))) void* FolinarLate_bind(unsigned index);
}

namespace {

constexpr unsigned kMostLibraries = 16;
std::atomic<void*> gOpened[kMostLibraries];
std::mutex gOpening;

void* Library(unsigned which) {
  if (which >= FolinarLate_library_count || which >= kMostLibraries) win::CannotLoadLate("a library", "not listed");
  void* library = gOpened[which].load(std::memory_order_acquire);
  if (library) return library;
  std::lock_guard<std::mutex> lock(gOpening);
  library = gOpened[which].load(std::memory_order_relaxed);
  if (!library) {
    ::dlerror();
    library = win::OpenLateLibrary(FolinarLate_libraries[which]);
    if (!library) win::CannotLoadLate(FolinarLate_libraries[which], ::dlerror());
    gOpened[which].store(library, std::memory_order_release);
  }
  return library;
}

}  // namespace

void* FolinarLate_bind(unsigned index) {
  return win::BindLateStub(Library(FolinarLate_library_of[index]), FolinarLate_names[index], &FolinarLate_slots[index]);
}
