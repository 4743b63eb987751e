// Fuzz target: page-range texts, as the split's page-range import file and
// the delete-page-ranges command read them. The input is read whole as an
// import file, then each of its lines as an import line and as a list of
// page references resolved on a small document.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "document/AcrobatDoc.h"
#include "document/PageAnchors.h"
#include "selection/PageRangeGrammar.h"
#include "split/PageRangeImport.h"

namespace {

// A numeric range read from a text holds pages of the int range only.
void CheckRanges(const CRangeOfPagesList& ranges) {
  for (INT_PTR i = 0; i < ranges.GetSize(); ++i) {
    const CRangeOfPages& r = ranges[i];
    if (r.Query.Enable) continue;
    if (r.StartPage < 0 || r.NumPages < 1 || r.StartPage > INT_MAX - r.NumPages) std::abort();
  }
}

// A page number is refused when it does not fit an int: read by a C
// library conversion it would wrap to another page.
void CheckAnchor(const CStringW& anchor) {
  if (anchor.IsEmpty() || anchor[0] < '0' || anchor[0] > '9') return;
  if (anchor.GetLength() > 10 || std::stoll(ToNarrow(anchor).GetString()) > INT_MAX) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadPlugin("pageranges");
  fuzz::WorkInInputs("pageranges");
  std::string path = fuzz::WriteInput("pageranges", "ranges.txt", data, size);
  CImportedOutputDocumentArray documents;
  ReadPageRangeImportFile(ToWide(CStringA(path.c_str())), documents);
  for (INT_PTR i = 0; i < documents.GetSize(); ++i) CheckRanges(documents[i].Ranges);

  static CAcrobatDoc* doc = [] {
    auto* d = new CAcrobatDoc();
    if (!d->OpenDocument(u"a.pdf")) std::abort();
    return d;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const CStringW line = ToWide(CStringA(text.substr(from, end - from).c_str()));
    from = end + 1;
    CRangeOfPagesList ranges;
    CStringArrayW errors;
    // A refused item is named with the grammar's message.
    if (!ParsePageRanges(ranges, line, u",", errors) && errors.GetSize() > 0 &&
        errors[errors.GetSize() - 1].Find(u"is not correctly specified") < 0)
      std::abort();
    CheckRanges(ranges);
    CPageRangeAnchorsArray anchors;
    if (!ParsePageRangeAnchors(0, line, anchors)) continue;
    for (INT_PTR k = 0; k < anchors.GetSize(); ++k) {
      CheckAnchor(anchors[k].m_first);
      CheckAnchor(anchors[k].m_second);
    }
    CPageSet pages;
    CStringArrayW messages;
    CollectPageReferences(*doc, anchors, pages, messages);
    POSITION pos = pages.GetStartPosition();
    while (pos) {
      int key = 0, value = 0;
      pages.GetNextAssoc(pos, key, value);
      if (key < 0 || key >= doc->GetPageCount()) std::abort();
    }
  }
  return 0;
}
