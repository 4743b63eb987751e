// Fuzz target: a zip archive among extracted files, expanded as an
// extraction run expands one (entry names checked, nested archives and
// message files followed, within the run's limits). Nothing may be written
// outside the archive's own folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "portfolio/CompoundFiles.h"
#include "portfolio/PortfolioExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadPlugin("zip");
  // The archive sits two folders down, so that a name climbing out of its
  // folder lands where the check below sees it.
  std::string folder = fuzz::EmptyFolder("zip", "a/b");
  std::string zip = folder + "input.zip";
  fuzz::WriteInput("zip", "a/b/input.zip", data, size);
  CRun run;
  CPortfolioExtractor extractor(run);
  // Small limits keep one input quick; what they guard is the same.
  extractor.Limits.MaxBytes = 32u << 20;
  extractor.Limits.MaxFiles = 200;
  extractor.Limits.FreeSpaceReserve = 0;
  CEmbeddedFileList records;
  CEmbeddedFileInfo record;
  record.Path = ToWide(CStringA(zip.c_str()));
  record.Size = size;
  records.Add(record);
  // The report is written as a run writes it: refused names go into it.
  std::string report = fuzz::Scratch("zip") + "a/report.htm";
  extractor.Reports.HtmlReport.Open(ToWide(CStringA(report.c_str())), CTextFileBase::UTF_8);
  ExpandCompoundFiles(extractor, records, extractor.Reports.HtmlReport, nullptr, nullptr);
  extractor.Reports.HtmlReport.Close();
  if (!fuzz::OnlyBelow("zip", {"a/b/input.zip", "a/report.htm"})) std::abort();
  return 0;
}
