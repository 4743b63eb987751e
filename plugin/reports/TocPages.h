// Table-of-contents pages put in front of a merged document: its
// bookmarks written as an HTML list, laid out by the host's HTML
// converter, placed after optional cover pages, their links rewired to
// where the bookmarks lead. The style sheet, header, footer, bookmark title
// and cover-page file are kept in a settings file of their own
// (".tocmerge").
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CAcrobatDoc;
class CRun;
class CTextFileWrite;

BOOL GetDefaultTocStyle(CStringW& css, CStringW& header, CStringW& footer);
BOOL LoadTocSettings(const CStringW& path, CStringW& css, CStringW& header, CStringW& footer, CStringW& bookmark,
                     CStringW& coverPageFile);
BOOL SaveTocSettings(const CStringW& path, const CStringW& css, const CStringW& header, const CStringW& footer,
                     const CStringW& bookmark, const CStringW& coverPageFile);

// Lists the bookmarks of `source` as "toc.htm" in the host's temporary
// folder (its name claimed in the run's claims, and given back once the
// file is deleted), converts it into `target` and deletes the HTML file.
// Shown page numbers are the bookmarks' pages plus pageOffset plus 1.
BOOL WriteTocHtml(CRun& run, CAcrobatDoc& source, CAcrobatDoc& target, const CStringW& css, const CStringW& header,
                  const CStringW& footer, int pageOffset);
void WriteTocItem(CTextFileWrite& file, PDBookmark bookmark, int pageOffset);

// Puts cover pages, contents pages and (with pad, to make the count of
// pages before the document even) a blank page in front of the document,
// rewires the contents links and adds a bookmark to the first page when
// bookmarkTitle is not empty. FALSE when the contents cannot be made or
// the pages cannot be inserted and rewired.
BOOL CreateTocDocument(CRun& run, CAcrobatDoc& doc, const CStringW& css, const CStringW& header, const CStringW& footer,
                       const CStringW& bookmarkTitle, const CStringW& coverPageFile, BOOL pad);

// One contents link: a URI "aaaaN" becomes a copy of the action of the
// bookmark whose dictionary is object N (clientData is the PDDoc), drawn
// without a border; no such bookmark leaves the link without an action.
// Other links are left as they are. Always asks to go on.
bool TocLinkProc(int page, int annotIndex, bool firstVisited, PDAnnot annot, void* clientData);
