// Fuzz target: opens a PDF through the host and walks everything a plug-in
// reads from one, then copies its pages into a new document (see
// DocumentWalk.h). Any outcome but a host error or a result is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "../host/DocumentWalk.h"
#include "ScratchCleanup.h"

namespace {

// Removed when the process ends, however it ends.
std::string InputPath() {
  char name[64];
  // The number is padded to one width: the path's length is seen by the
  // code under test, and a fixed run must take the same paths whatever the
  // process id.
  std::snprintf(name, sizeof name, "/tmp/folinar-fuzz-pdf-%010d.pdf", static_cast<int>(getpid()));
  fuzz::RemoveWhenProcessEnds(name);
  return name;
}

}  // namespace

// A size read from a damaged file (a negative stream length, say) can reach
// the PDF engine's allocator as an impossible request. The C library answers
// it with a null pointer, which the engine turns into an error the host
// reports; the sanitizer's allocator would end the process instead, so it is
// told to answer as the C library does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = InputPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  docwalk::WalkFile(path);
  return 0;
}
