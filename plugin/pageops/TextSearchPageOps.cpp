/*
 * Runs a page deletion or extraction by search terms on one document, with settings read from a
 * parameter cabinet. Both entry points pass their operation as a lambda to one shared runner,
 * which logs the page count on success.
 */
#include "pageops/TextSearchPageOps.h"

#include <functional>

#include "common/QuirnelApp.h"
#include "document/AcrobatDoc.h"
#include "pageops/PagesBySearch.h"
#include "pageops/TextSearchExtractSettings.h"

namespace {

// Loads the settings from the cabinet, runs the document's operation and
// logs its count under the label.
bool RunWithCabSettings(
    PDDoc doc, ASConstCab params, CStringArrayW& log, const char16_t* label,
    const std::function<bool(CAcrobatDoc&, const CTextSearchExtractSettings&, unsigned&)>& operation) {
  CAcrobatDoc document(doc, true);
  CTextSearchExtractSettings settings;
  // A null cabinet leaves the default settings, since loading resets the record first.
  settings.LoadFromCab(params);
  unsigned count = 0;
  // A failed operation adds no count line; a successful one that counts 3 pages logs the label, a
  // space and 3.
  if (!operation(document, settings, count)) return false;
  CStringW line;
  line.Format(u"%s %u", label, count);
  log.Add(line);
  return true;
}

}  // namespace

bool DeletePagesBySearch(PDDoc doc, ASConstCab params, CStringArrayW& log) {
  return RunWithCabSettings(doc, params, log, u"Number of pages deleted:",
                            [](CAcrobatDoc& document, const CTextSearchExtractSettings& settings, unsigned& count) {
                              // Three arguments pick the overload taking a CAcrobatDoc, so this
                              // does not recurse.
                              return DeletePagesBySearch(document, settings, count);
                            });
}

bool ExtractPagesBySearch(CRun& run, PDDoc doc, ASConstCab params, CStringArrayW& log) {
  return ExtractPagesBySearch(run, doc, params, log, nullptr);
}

bool ExtractPagesBySearch(CRun& run, PDDoc doc, ASConstCab params, CStringArrayW& log, CStringW* saved) {
  // Emptied before anything can fail, so the caller never reads a stale path.
  if (saved) saved->Empty();
  return RunWithCabSettings(
      doc, params, log, u"Number of pages extracted:",
      [&run, saved, &log](CAcrobatDoc& document, const CTextSearchExtractSettings& settings, unsigned& count) {
        return ExtractPagesBySearchToFile(run, document, settings, count, saved, &log);
      });
}

CTextSearchExtractSettings& GetTextSearchExtractSettings() { return GetRemembered<CTextSearchExtractSettings>(); }
