// The PDF printer context: a cairo PDF surface scaled so that one device
// unit is 1/600 inch, recorded in memory and written out at EndDoc.
#include "win/Print.h"

#include <cairo-pdf.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win/FsPath.h"
#include "win/GdiInternal.h"

namespace {

// Device units per inch; the page size, the PDF scale and the reported capabilities all derive
// from it.
constexpr int kDotsPerInch = 600;
// Kept in whole numbers: 8500 * 600 / 1000 = 5100 units, and 6600 for the height.
constexpr int kPageWidth = 8500 * kDotsPerInch / 1000;  // US Letter, 8.5 in
constexpr int kPageHeight = 11 * kDotsPerInch;          // 11 in

// cairo calls this with each piece of the PDF as it is produced. The closure is the job's byte
// vector, so the job has to outlive the surface's last write.
cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A failed write leaves no half file behind.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) == 0;
}

}  // namespace

namespace gdi {

// State of one printer context. The path may stay empty until StartDoc supplies one, and inPage is
// true only while inDoc is.
struct PrintJob {
  std::string path;
  std::vector<unsigned char> bytes;
  bool inDoc = false;
  bool inPage = false;
  int pages = 0;
};

// The printable area equals the physical page and the offsets are 0, so there are no unprintable
// margins.
int PrinterDeviceCaps(int index) {
  switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES:
    case PHYSICALWIDTH: return kPageWidth;
    case VERTRES:
    case PHYSICALHEIGHT: return kPageHeight;
    // 8.5 in * 25.4 = 215.9, rounded to 216; 11 in gives 279.4, rounded to 279.
    case HORZSIZE: return 216;  // millimetres
    case VERTSIZE: return 279;
    case LOGPIXELSX:
    case LOGPIXELSY: return kDotsPerInch;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    default: return 0;
  }
}

void DeletePrintJob(HDC dc) {
  delete dc->printJob;
  dc->printJob = nullptr;
}

}  // namespace gdi

namespace win {

HDC CreatePdfPrinterDC(const char* pdfPath) {
  auto* job = new gdi::PrintJob;
  job->path = pdfPath ? FsPathFromWin(pdfPath) : std::string();
  // cairo measures PDF pages in points, 72 to the inch: 5100 * 72 / 600 = 612 by 792.
  cairo_surface_t* surface = win::Drawing().cairo_pdf_surface_create_for_stream(
      Collect, &job->bytes, kPageWidth * 72.0 / kDotsPerInch, kPageHeight * 72.0 / kDotsPerInch);
  if (win::Drawing().cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    win::Drawing().cairo_surface_destroy(surface);
    delete job;
    return nullptr;
  }
  // Each device unit becomes 0.12 point, so 600 units drawn cover 72 points, one inch.
  win::Drawing().cairo_surface_set_device_scale(surface, 72.0 / kDotsPerInch, 72.0 / kDotsPerInch);
  RECT page{0, 0, kPageWidth, kPageHeight};
  HDC dc = CreateSurfaceDC(surface, 0, 0, &page, nullptr);
  dc->ownSurface = surface;
  // A non-null printJob is what marks a printer context for the job functions below.
  dc->printJob = job;
  return dc;
}

int PrintedPageCount(HDC dc) { return dc && dc->printJob ? dc->printJob->pages : 0; }

}  // namespace win

int StartDocA(HDC dc, const DOCINFOA* info) {
  if (!dc || !dc->printJob || dc->printJob->inDoc) return SP_ERROR;
  gdi::PrintJob* job = dc->printJob;
  if (info && info->lpszOutput) job->path = FsPathFromWin(info->lpszOutput);
  // Refused before inDoc is set, so the caller can try again with an output path.
  if (job->path.empty()) return SP_ERROR;
  job->inDoc = true;
  job->pages = 0;
  return 1;
}

int StartPage(HDC dc) {
  if (!dc || !dc->printJob || !dc->printJob->inDoc || dc->printJob->inPage) return SP_ERROR;
  dc->printJob->inPage = true;
  return 1;
}

int EndPage(HDC dc) {
  if (!dc || !dc->printJob || !dc->printJob->inPage) return SP_ERROR;
  // Emits what was drawn as a finished page and leaves a blank one for the next StartPage.
  win::Drawing().cairo_surface_show_page(dc->surface);
  dc->printJob->inPage = false;
  ++dc->printJob->pages;
  return 1;
}

int EndDoc(HDC dc) {
  if (!dc || !dc->printJob || !dc->printJob->inDoc) return SP_ERROR;
  gdi::PrintJob* job = dc->printJob;
  // A page still open is ended first, so that it is emitted and counted.
  if (job->inPage) EndPage(dc);
  job->inDoc = false;
  // Finishing writes the rest of the file; the context cannot draw after it.
  win::Drawing().cairo_surface_finish(dc->surface);
  // Checked after finishing, because finishing sends the last bytes to Collect and an earlier
  // drawing error also shows in the status.
  if (win::Drawing().cairo_surface_status(dc->surface) != CAIRO_STATUS_SUCCESS) return SP_ERROR;
  return WriteFile(job->path, job->bytes) ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc) {
  if (!dc || !dc->printJob) return SP_ERROR;
  // With inDoc cleared, a following EndDoc answers SP_ERROR and writes no file.
  dc->printJob->inDoc = dc->printJob->inPage = false;
  dc->printJob->bytes.clear();
  return 1;
}
