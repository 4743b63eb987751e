// Fuzz target: what the plug-in does with a document beyond reading it:
// saves it, looks for blank pages (rendering each page), finds its
// bookmark ranges and splits it by bookmarks and into single pages. The
// outputs go into a folder of the scratch folder; nothing may be written
// outside it, and the input file must stay as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "document/AcrobatDoc.h"
#include "pageops/BlankPages.h"
#include "split/SplitCommand.h"

// As in the pdf target: an impossible size read from a damaged file reaches
// the engine's allocator, which must answer it with a null pointer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Small documents only: each page is rendered and written a few times.
constexpr int kMaxPages = 8;

bool CountBlank(int, CAcrobatDoc&, void* count) {
  ++*static_cast<int*>(count);
  return true;
}

void Split(const std::string& input, int mode, const std::string& out) {
  CAcrobatDoc doc;
  if (!doc.OpenDocument(ToWide(CStringA(input.c_str())))) return;
  CSplitCommand split;
  split.SplitMode = mode;
  split.FilenameSettings.OutputFolder = ToWide(CStringA(out.c_str()));
  split.OutputSettings.TransferBookmarks = true;
  split.OutputSettings.StartBookmarkLevel = 1;
  split.OutputSettings.EndBookmarkLevel = 3;
  split.OutputSettings.EqualPagesNumber = 1;
  split.SplitDocument(doc);
  doc.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadPlugin("pdfops");
  std::string input = fuzz::WriteInput("pdfops", "in/input.pdf", data, size);
  std::string out = fuzz::EmptyFolder("pdfops", "a/b/out");
  {
    CAcrobatDoc doc;
    if (!doc.OpenDocument(ToWide(CStringA(input.c_str())))) return 0;
    if (doc.GetPageCount() > kMaxPages) return 0;
    doc.SaveAs(ToWide(CStringA((out + "saved.pdf").c_str())));
    int blank = 0;
    CPageSelection all;
    DetectBlankPages(doc, 0.001, all, CountBlank, &blank);
    CArray<CGroupOfPageRanges, const CGroupOfPageRanges&> outputs;
    doc.GetBookmarkPageRanges(1, 3, outputs, true);
    doc.Close();
  }
  Split(input, SplitModeBookmarkLevels, out);
  Split(input, SplitModeEqualParts, out);
  if (!fuzz::OnlyBelow("pdfops", {"in/", "a/b/out/"})) std::abort();
  // The input is only read.
  FILE* f = std::fopen(input.c_str(), "rb");
  std::string after(size, '\0');
  size_t read = f ? std::fread(&after[0], 1, size + 1, f) : 0;
  if (f) std::fclose(f);
  if (read != size || std::memcmp(after.data(), data, size) != 0) std::abort();
  return 0;
}
