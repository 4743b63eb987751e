#include "pageops/TextSearchPageOps.h"

#include "document/AcrobatDoc.h"
#include "pageops/TextSearchExtractSettings.h"

namespace {

void AddCountLine(CStringArrayW& log, const char16_t* label, unsigned count) {
  CStringW line;
  line.Format(u"%s %u", label, count);
  log.Add(line);
}

}  // namespace

bool DeletePagesBySearch(PDDoc doc, ASConstCab params, CStringArrayW& log) {
  CAcrobatDoc document(doc, true);
  CTextSearchExtractSettings settings;
  settings.LoadFromCab(params);
  unsigned count = 0;
  if (!document.DeletePagesBySearch(settings, count)) return false;
  AddCountLine(log, u"Number of pages deleted:", count);
  return true;
}

bool ExtractPagesBySearch(PDDoc doc, ASConstCab params, CStringArrayW& log) {
  CAcrobatDoc document(doc, true);
  CTextSearchExtractSettings settings;
  settings.LoadFromCab(params);
  unsigned count = 0;
  if (!document.ExtractPagesBySearchToFile(settings, count)) return false;
  AddCountLine(log, u"Number of pages extracted:", count);
  return true;
}

CTextSearchExtractSettings& GetTextSearchExtractSettings() {
  static CTextSearchExtractSettings settings;
  return settings;
}
