// The host's file converters: images, text and HTML to PDF through the
// engine, office documents through LibreOffice when it is installed, and
// PDF to TIFF and to plain text.
#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "av/ExternalPrograms.h"
#include "av/HostApp.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"
#include "pd/Conversion.h"

namespace {

enum class Route { Engine, Text, Office, Tiff, PlainText };

struct Converter {
  Route route;
  std::string kind;  // the engine's name of the format read (Engine route)
  std::vector<AVFileDescRec> descs;
  AVConversionToPDFHandlerRec toPdf;
  AVConversionFromPDFHandlerRec fromPdf;
};

// How long one office conversion may take before it is stopped.
constexpr int kOfficeTimeLimitSeconds = 180;
// The resolution of exported TIFF pages.
constexpr int kTiffResolution = 200;

void FillFilter(Converter& c, const char* description, const char* id) {
  AVFileFilterRec& filter = c.toPdf.convFilter;
  filter.filterDescription = hostimpl::ASTextFromEncoded(description, hostimpl::ASGetHostEncoding());
  filter.fileDescs = c.descs.data();
  filter.numFileDescs = static_cast<AVArraySize>(c.descs.size());
  std::strncpy(c.toPdf.uniqueID, id, sizeof c.toPdf.uniqueID - 1);
  c.toPdf.size = sizeof c.toPdf;
  c.toPdf.canDoSync = true;
  c.toPdf.clientData = &c;
  static_assert(std::is_trivially_copyable_v<decltype(c.fromPdf)> && sizeof c.fromPdf == sizeof c.toPdf);
  std::memcpy(&c.fromPdf, &c.toPdf, sizeof c.fromPdf);
  c.fromPdf.size = sizeof c.fromPdf;
}

Converter& Add(std::deque<Converter>& list, Route route, const char* kind, std::initializer_list<const char*> exts,
               const char* description, const char* id) {
  list.emplace_back();
  Converter& c = list.back();
  c.route = route;
  c.kind = kind;
  for (const char* e : exts) {
    AVFileDescRec d{};
    std::strncpy(d.extension, e, sizeof d.extension - 1);
    c.descs.push_back(d);
  }
  std::memset(&c.toPdf, 0, sizeof c.toPdf);
  FillFilter(c, description, id);
  return c;
}

// Converters to PDF, in the order the host offers them. The office
// converter is offered only while LibreOffice can be found. Both lists live
// as long as the process and are never destroyed: plug-ins keep the filter
// texts they were handed, and a list destroyed at exit would leave those
// texts unowned.
std::deque<Converter>& ToPdfConverters() {
  static std::deque<Converter>& list = *new std::deque<Converter>([] {
    std::deque<Converter> l;
    Add(l, Route::Engine, "jpg", {"jpg", "jpeg", "jpe", "jfif"}, "JPEG", "com.folinar.topdf.jpeg");
    Add(l, Route::Engine, "png", {"png"}, "PNG", "com.folinar.topdf.png");
    Add(l, Route::Engine, "tif", {"tif", "tiff"}, "TIFF", "com.folinar.topdf.tiff");
    Add(l, Route::Engine, "bmp", {"bmp", "dib", "rle"}, "Bitmap", "com.folinar.topdf.bmp");
    Add(l, Route::Engine, "gif", {"gif"}, "CompuServe GIF", "com.folinar.topdf.gif");
    Add(l, Route::Engine, "jpx", {"jpx", "jp2", "jpf", "j2k", "j2c", "jpc"}, "JPEG2000", "com.folinar.topdf.jpx");
    Add(l, Route::Engine, "pnm", {"pnm", "pbm", "pgm", "ppm", "pam"}, "Portable anymap", "com.folinar.topdf.pnm");
    Add(l, Route::Text, "txt", {"txt", "text"}, "Plain text", "com.folinar.topdf.text");
    Add(l, Route::Engine, "html", {"htm", "html", "xhtml"}, "HTML", "com.folinar.topdf.html");
    Add(l, Route::Office, "",
        {"doc", "docx", "dot", "dotx", "rtf", "odt", "ott", "xls", "xlsx", "ods", "ppt", "pptx", "odp", "odg", "vsd",
         "wpd", "pub"},
        "Office documents (LibreOffice)", "com.folinar.topdf.office");
    return l;
  }());
  return list;
}

std::deque<Converter>& FromPdfConverters() {
  static std::deque<Converter>& list = *new std::deque<Converter>([] {
    std::deque<Converter> l;
    Add(l, Route::Tiff, "", {"tif", "tiff"}, "TIFF", "com.adobe.acrobat.tiff");
    Add(l, Route::PlainText, "", {"txt"}, "Text (Plain)", "com.adobe.acrobat.plain-text");
    Add(l, Route::PlainText, "", {"txt"}, "Text (Accessible)", "com.adobe.acrobat.text");
    return l;
  }());
  return list;
}

std::string FindOfficeProgram() {
  std::string program = host::FindProgram("soffice");
  return program.empty() ? host::FindProgram("libreoffice") : program;
}

// Runs LibreOffice headless on the file, with a profile folder of its own
// so it does not meet a running instance. The PDF it writes is read into
// memory and its working folder removed.
PDDoc ConvertWithOffice(const std::string& source) {
  std::string program = FindOfficeProgram();
  if (program.empty()) host::Raise(genErrMethodNotImplemented);
  std::string work = host::MakeTempFolder("folinar-office");
  std::string outDir = work + "/out";
  ::mkdir(outDir.c_str(), 0700);
  // A relative name that starts with "-" must not read as an option.
  std::string input = source.empty() || source[0] == '/' ? source : "./" + source;
  bool ran = host::RunProgram(
      {program, "--headless", "--norestore", "--nolockcheck", "-env:UserInstallation=file://" + work + "/profile",
       "--convert-to", "pdf", "--outdir", outDir, input},
      kOfficeTimeLimitSeconds);
  std::string base = source.substr(source.find_last_of('/') + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  PDDoc doc = nullptr;
  ASErrorCode error = ran ? 0 : pdErrBadFile;
  if (ran) {
    try {
      doc = host::LoadPdfIntoMemory(outDir + "/" + base + ".pdf");
    } catch (const ASHostError& e) {
      error = e.code;
    }
  }
  host::RemoveTree(work);
  if (error) host::Raise(error);
  return doc;
}

bool OfficeAvailable() { return !FindOfficeProgram().empty(); }

bool Cancelled(AVStatusMonitorProcs monitor) {
  return monitor && monitor->cancelProc && monitor->cancelProc(monitor->cancelProcClientData);
}

Converter* ConverterOf(void* clientData, bool toPdf) {
  for (auto& c : toPdf ? ToPdfConverters() : FromPdfConverters())
    if (&c == clientData) return &c;
  return nullptr;
}

}  // namespace

namespace hostimpl {

void AVConversionEnumToPDFConverters(AVConversionToPDFEnumProc proc, AVConversionEnumProcData data) {
  if (!proc) host::Raise(genErrBadParm);
  for (auto& c : ToPdfConverters()) {
    if (c.route == Route::Office && !OfficeAvailable()) continue;
    if (!proc(&c.toPdf, data)) break;
  }
}

void AVConversionEnumFromPDFConverters(AVConversionFromPDFEnumProc proc, AVConversionEnumProcData data) {
  if (!proc) host::Raise(genErrBadParm);
  for (auto& c : FromPdfConverters())
    if (!proc(&c.fromPdf, data)) break;
}

// A conversion that fails says so in its status and in the host's log; it
// raises only for a missing handler or output argument.
AVConversionStatus AVConversionConvertToPDFWithHandler(AVConversionToPDFHandler handler, ASCab /*settings*/,
                                                       AVConversionFlags /*flags*/, ASPathName inPath,
                                                       ASFileSys /*inFileSys*/, PDDoc* outPDDoc,
                                                       AVStatusMonitorProcs statusMonitor) {
  if (!handler || !outPDDoc) host::Raise(genErrBadParm);
  *outPDDoc = nullptr;
  Converter* c = ConverterOf(handler->clientData, true);
  if (!c || !inPath) return kAVConversionFailed;
  if (Cancelled(statusMonitor)) return kAVConversionCancelled;
  std::string path = host::PathOf(inPath);
  try {
    switch (c->route) {
      case Route::Engine: *outPDDoc = host::ConvertFileWithEngine(path, c->kind); break;
      case Route::Text: *outPDDoc = host::ConvertTextFileWithEngine(path); break;
      case Route::Office: *outPDDoc = ConvertWithOffice(path); break;
      default: return kAVConversionFailed;
    }
  } catch (const ASHostError& e) {
    host::HostLog("conversion to PDF failed (" + std::string(c->toPdf.uniqueID) + "): " + path + ": " +
                  host::ErrorText(e.code) + " " + host::LastEngineMessageForLog());
    *outPDDoc = nullptr;
    return kAVConversionFailed;
  }
  return *outPDDoc ? kAVConversionSuccess : kAVConversionFailed;
}

AVConversionStatus AVConversionConvertFromPDFWithHandler(AVConversionFromPDFHandler handler, ASCab /*settings*/,
                                                         AVConversionFlags /*flags*/, PDDoc inPDDoc, ASPathName outPath,
                                                         ASFileSys /*outFileSys*/, AVStatusMonitorProcs statusMonitor) {
  if (!handler || !inPDDoc || !outPath) host::Raise(genErrBadParm);
  Converter* c = ConverterOf(handler->clientData, false);
  if (!c) return kAVConversionFailed;
  if (Cancelled(statusMonitor)) return kAVConversionCancelled;
  std::string path = host::PathOf(outPath);
  try {
    if (c->route == Route::Tiff) host::WriteDocumentAsTiff(inPDDoc, path, kTiffResolution);
    else if (c->route == Route::PlainText) host::WriteDocumentAsText(inPDDoc, path);
    else return kAVConversionFailed;
  } catch (const ASHostError& e) {
    host::HostLog("conversion from PDF failed (" + std::string(c->fromPdf.uniqueID) + "): " + path + ": " +
                  host::ErrorText(e.code));
    return kAVConversionFailed;
  }
  return kAVConversionSuccess;
}

}  // namespace hostimpl

namespace host {

bool SetToPdfConverterCanDoSync(const char* uniqueId, bool canDoSync) {
  for (auto& c : ToPdfConverters()) {
    if (uniqueId && std::strcmp(c.toPdf.uniqueID, uniqueId) == 0) {
      c.toPdf.canDoSync = canDoSync;
      return true;
    }
  }
  return false;
}

}  // namespace host
