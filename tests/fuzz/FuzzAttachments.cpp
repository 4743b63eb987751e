// Fuzz target: the files a PDF carries (its embedded-files name tree and
// file-attachment annotations) listed and extracted as the extraction
// commands do, attachments of extracted PDFs followed, names made valid.
// Nothing may be written outside the output folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "document/AcrobatDoc.h"
#include "portfolio/EmbeddedFiles.h"

// As in the pdf target: an impossible size read from a damaged file reaches
// the engine's allocator, which must answer it with a null pointer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadPlugin("attachments");
  std::string path = fuzz::WriteInput("attachments", "in/input.pdf", data, size);
  std::string out = fuzz::EmptyFolder("attachments", "a/b/out");
  {
    CAcrobatDoc doc;
    if (!doc.OpenDocument(ToWide(CStringA(path.c_str())))) return 0;
    CEmbeddedFileList listed;
    CollectEmbeddedFiles(doc, listed);
    CExtractionLimits limits;
    // Small limits keep one input quick; what they guard is the same.
    limits.MaxBytes = 32u << 20;
    limits.MaxFiles = 500;
    limits.FreeSpaceReserve = 0;
    CEmbeddedFileList extracted;
    ExtractAttachments(doc, ToWide(CStringA(out.c_str())), true, CDWordArray(), extracted, &limits);
    doc.Close();
  }
  if (!fuzz::OnlyBelow("attachments", {"in/", "a/b/out/"})) std::abort();
  return 0;
}
