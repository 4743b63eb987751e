// Fuzz target: a merge control file read into jobs, as the control-file
// command reads one before it runs anything; and the page texts of its
// "pagerange=" and "page=" fields. The inputs it names are looked for in
// a folder holding a.pdf, b.pdf and c.pdf.
#include <algorithm>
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
  if (ok != (errors.GetSize() == 0) || ok != (file.Commands.GetSize() > 0)) std::abort();
  // Each error names its line, or the file as a whole.
  for (INT_PTR i = 0; i < errors.GetSize(); ++i) {
    const CStringW& e = errors[i];
    if (e.Left(5) != u"line " && e.Find(u"control file") < 0) std::abort();
  }
  // Every quotation mark opens or closes a quoted stretch (two in a row
  // inside one stand for a mark): an odd count leaves one open at the end,
  // which must be named with its line, not read as a field to the end.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool plainUtf8 = bytes.find('\0') == std::string::npos && bytes.rfind("\xFF\xFE", 0) != 0 &&
                         bytes.rfind("\xFE\xFF", 0) != 0;
  if (plainUtf8 && std::count(bytes.begin(), bytes.end(), '"') % 2 == 1) {
    bool named = false;
    for (INT_PTR i = 0; i < errors.GetSize(); ++i) named = named || errors[i].Find(u"quotation mark is not closed") > 0;
    if (!named) std::abort();
  }
  CStringW text = ToWide(CStringA(std::string(reinterpret_cast<const char*>(data), size).c_str()));
  CStringA start, last;
  ParseControlPageRange(text, start, last);
  ParseControlPage(text, start);
  return 0;
}
