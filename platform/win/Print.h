// Printing without a printer: a printer device context that writes a PDF
// file through cairo's PDF surface. The page is US Letter at 600 device
// units per inch (GetDeviceCaps answers as a 600 dpi printer would); text
// goes through pango like every other context, so the PDF holds real text.
#pragma once

#include "win/Gdi.h"

struct DOCINFOA {
  int cbSize = sizeof(DOCINFOA);
  LPCSTR lpszDocName = nullptr;
  LPCSTR lpszOutput = nullptr;  // a PDF path; overrides the context's own
  LPCSTR lpszDatatype = nullptr;
  DWORD fwType = 0;
};
typedef DOCINFOA DOCINFO;

#ifndef SP_ERROR
#define SP_ERROR (-1)
#endif

// A job runs StartDoc, then StartPage ... EndPage per page, then EndDoc,
// which writes the file (through a temporary file renamed into place). A
// context deleted or aborted before EndDoc writes nothing. They answer
// SP_ERROR (or a value <= 0) for a context that is not a printer context
// or a call out of order.
int StartDocA(HDC dc, const DOCINFOA* info);
inline int StartDoc(HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); }
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

namespace win {

// A printer context whose document goes to `pdfPath`. Delete it with
// DeleteDC.
HDC CreatePdfPrinterDC(const char* pdfPath);
// Pages ended so far in the context's document (0 for other contexts).
int PrintedPageCount(HDC dc);

}  // namespace win
