#include "pageops/TextSearchPageOps.h"

#include "document/AcrobatDoc.h"
#include "pageops/PagesBySearch.h"
#include "pageops/TextSearchExtractSettings.h"

namespace {

// Loads the settings from the cabinet, runs the document's operation and
// logs its count under the label.
bool RunWithCabSettings(PDDoc doc, ASConstCab params, CStringArrayW& log, const char16_t* label,
                        bool (*operation)(CAcrobatDoc&, const CTextSearchExtractSettings&, unsigned&)) {
  CAcrobatDoc document(doc, true);
  CTextSearchExtractSettings settings;
  settings.LoadFromCab(params);
  unsigned count = 0;
  if (!operation(document, settings, count)) return false;
  CStringW line;
  line.Format(u"%s %u", label, count);
  log.Add(line);
  return true;
}

}  // namespace

bool DeletePagesBySearch(PDDoc doc, ASConstCab params, CStringArrayW& log) {
  return RunWithCabSettings(doc, params, log, u"Number of pages deleted:", &DeletePagesBySearch);
}

bool ExtractPagesBySearch(PDDoc doc, ASConstCab params, CStringArrayW& log) {
  return RunWithCabSettings(doc, params, log, u"Number of pages extracted:", &ExtractPagesBySearchToFile);
}

CTextSearchExtractSettings& GetTextSearchExtractSettings() {
  static CTextSearchExtractSettings settings;
  return settings;
}
