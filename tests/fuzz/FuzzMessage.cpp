// Fuzz target: a message file (the compound-file form of a saved e-mail)
// read and written out as an extraction run does: header, recipients,
// plain and compressed RTF bodies, attachments and attached messages.
// Nothing may be written outside the output folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "portfolio/MSGFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadPlugin("message");
  std::string path = fuzz::WriteInput("message", "in/input.msg", data, size);
  std::string out = fuzz::EmptyFolder("message", "a/b/out");
  for (bool preferRtf : {true, false}) {
    CMSGFile message(true);
    CStringW error;
    if (!message.Open(ToWide(path.c_str()), error)) return 0;
    message.PreferRtf = preferRtf;
    CMSGOutputFileEntry root;
    CStringArrayW errors;
    message.ExtractContent(ToWide(CStringA(out.c_str())), root, errors);
  }
  if (!fuzz::OnlyBelow("message", {"in/", "a/b/out/"})) std::abort();
  return 0;
}
