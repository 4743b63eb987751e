// Appending attachments to the PDF they came from, through a merge job
// whose output replaces its own first input.
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/StringUtils.h"
#include "portfolio/AttachmentProcessing.h"
#include "portfolio/PortfolioExtractor.h"

bool AppendAttachmentsToParentDocument(CPortfolioExtractor&, const CCombineEntry& parentEntry,
                                       const CCombineEntryArray&, CTextFileWrite& report, bool) {
  // The merge job joins here; until then the parent stays as it is and
  // the attachments stay on disk.
  CStringW row;
  row.Format(u"<tr><td bgcolor=\"Red\" colspan=\"7\">An error occured while appending attachments to %s.</td></tr>",
             EscapeHtml(GetFileName(parentEntry.InputDocument)).GetString());
  report.Write(row);
  return false;
}
