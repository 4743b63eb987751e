// Fuzz target: the answers file the host program reads dialog answers from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "win/Responder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  win::responder::LoadAnswersJson(std::string(reinterpret_cast<const char*>(data), size), &error);
  win::responder::Clear();
  return 0;
}
