/*
 * Asks the host whether a document's tree of embedded files is valid, and has it copy the document
 * to a path; a missing document is answered before any such call.
 */
#include "portfolio/PortfolioDocument.h"

#include <cstring>

#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"

bool HasEmbeddedFiles(CAcrobatDoc& doc) {
  if (!doc.GetPDDoc()) return false;
  return PDNameTreeIsValid(PDDocGetNameTree(doc.GetPDDoc(), ASAtomFromString("EmbeddedFiles")));
}

ASPathName SaveWithParams(CAcrobatDoc& doc, const CStringW& path) {
  if (!doc.GetPDDoc()) return nullptr;
  ASFileSys fileSys = nullptr;
  ASPathName made = ToHostPath(path.GetString(), &fileSys);
  HostPath hostPath(fileSys, made);
  if (!hostPath) return nullptr;
  bool ok = false;
  DURING
    PDDocCopyParamsRec params;
    // Fields not set below must reach the host as zero, not as stack garbage.
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    params.newPath = hostPath.get();
    params.fileSys = ASGetDefaultFileSys();
    params.saveChanges = true;
    PDDocCopyToFile(doc.GetPDDoc(), &params);
    ok = true;
    HANDLER
    ok = false;
  END_HANDLER
  if (!ok) return nullptr;
  // Ownership passes to the caller only here; on failure hostPath keeps it.
  return hostPath.release();
}
