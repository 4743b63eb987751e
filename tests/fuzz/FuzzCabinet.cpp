// Fuzz target: the cabinet stream that settings files are written in. A
// stream that reads as a cabinet must write back to a stream that reads as
// the same cabinet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;

namespace {

ASCab Read(const void* bytes, size_t size) {
  ASStm stm = ASMemStmRdOpen(static_cast<const char*>(bytes), size);
  ASCab cab = nullptr;
  try {
    cab = ASCabReadFromStream(stm);
  } catch (const ASHostError&) {
  }
  ASStmClose(stm);
  return cab;
}

std::string Write(ASCab cab) {
  std::string out;
  ASStm stm = host::StringStmWrOpen(&out);
  ASCabWriteToStream(cab, stm);
  ASStmClose(stm);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ASCab cab = Read(data, size);
  if (!cab) return 0;
  std::string once = Write(cab);
  ASCabDestroy(cab);
  ASCab again = Read(once.data(), once.size());
  if (!again) std::abort();  // what the host wrote, it cannot read
  std::string twice = Write(again);
  ASCabDestroy(again);
  if (twice != once) std::abort();  // an entry changed on the way round
  return 0;
}
