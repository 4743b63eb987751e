// Fuzz target: a merge control file read into jobs, as the control-file
// command reads one before it runs anything; and the page texts of its
// "pagerange=" and "page=" fields. The inputs it names are looked for in
// a folder holding a.pdf, b.pdf and c.pdf.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "merge/MergeControlFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadPlugin("control");
  fuzz::WorkInInputs("control");
  std::string path = fuzz::WriteInput("control", "control.txt", data, size);
  CMergeControlFile file;
  file.SetDefaults();
  CStringArrayW errors;
  bool ok = ParseMergeControlFile(file, ToWide(CStringA(path.c_str())), errors);
  // A file that parses has jobs and no errors; one that does not has no job.
  if (ok != (errors.GetSize() == 0) || ok != !file.Commands.empty()) std::abort();
  // Each error names its line, or the file as a whole.
  for (INT_PTR i = 0; i < errors.GetSize(); ++i) {
    const CStringW& e = errors[i];
    if (e.Left(5) != u"line " && e.Find(u"control file") < 0) std::abort();
  }
  CStringW text = ToWide(CStringA(std::string(reinterpret_cast<const char*>(data), size).c_str()));
  CStringW start, last;
  ParseControlPageRange(text, start, last);
  ParseControlPage(text, start);
  return 0;
}
