// The settings the program makes for the whole process. They are made here,
// in one step, first thing in main: each is read by code all over the
// process (the C library, the engine, the plug-ins and the programs they
// start), and some only take effect for what comes after them, so they
// are in force before a thread starts, a plug-in loads or a document
// opens. docs/command-line.md tells a script starting the program about
// them.
#include "app/ProcessSettings.h"

#include <malloc.h>

#include <cstdlib>

#include "pd/Engine.h"

namespace app {

namespace {

// Without TZ the C library looks at /etc/localtime again on every local
// time it converts (the zip library converts one per archive entry: a
// system call each); named as that same file, it is read once. The
// environment is changed before any thread starts, as setenv requires,
// and never over a zone the user chose (an empty TZ included).
void NameLocalTimeZoneFile() {
  if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace

void TuneHeapForTheEngine(bool workAsked) {
  // Page after page, the engine allocates and frees about the same few
  // megabytes (text, glyphs, pixmaps). Handing them back to the system
  // after every page and faulting them in again for the next one cost
  // more than the page's own work, so the heap keeps a little reserve:
  // up to 64 MB of free memory at its top, and blocks below 4 MB come
  // from it rather than from mappings of their own. Set before the heap
  // grows, so that it grows in these steps from the start.
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
  // From here on the heap as it grows is advised as huge pages (see
  // host::StartHeapAdvice): what grew before is not. A run that only
  // starts keeps its few hundred kilobytes in small pages; one asked for
  // work goes past them at once, so its heap is in huge pages from here.
  host::StartHeapAdvice(/*keepSmallStart=*/!workAsked);
}

void MakeProcessWideSettings(bool workAsked) {
  NameLocalTimeZoneFile();
  TuneHeapForTheEngine(workAsked);
}

}  // namespace app
