// The host's own batch commands besides "JavaScript": "ReduceFileSize"
// (compressed streams and a full rewrite on the next save), "PaperCapture"
// (text recognition through tesseract when it is installed, a page per
// step); "WaterBackCmd" is in WatermarkCommand.cpp.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "av/Commands.h"
#include "av/ExternalPrograms.h"
#include "av/HostApp.h"
#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "pd/Engine.h"
#include "pd/PageMap.h"

namespace {

using namespace hostimpl;

PDDoc NeedDocument(AVCommand cmd) {
  PDDoc doc = AVCommandGetPDDoc(cmd);
  if (!doc || !doc->doc) host::ReportCommandError(cmd, genErrBadParm, "The command was given no document.");
  return doc && doc->doc ? doc : nullptr;
}

// ---- ReduceFileSize ----------------------------------------------------------------

// Every stream stored without a filter is deflated in place; the document
// then needs a full save, which drops earlier revisions and unused objects.
void CompressPlainStreams(fz_context* ctx, pdf_document* doc) {
  int n = pdf_xref_len(ctx, doc);
  for (int num = 1; num < n; ++num) {
    if (!pdf_obj_num_is_stream(ctx, doc, num)) continue;
    pdf_obj* ref = pdf_new_indirect(ctx, doc, num, 0);
    fz_buffer* raw = nullptr;
    fz_buffer* packed = nullptr;
    unsigned char* data = nullptr;
    fz_var(raw);
    fz_var(packed);
    fz_var(data);
    fz_try(ctx) {
      if (!pdf_dict_get(ctx, ref, PDF_NAME(Filter)) && !pdf_dict_get(ctx, ref, PDF_NAME(F))) {
        raw = pdf_load_raw_stream_number(ctx, doc, num);
        size_t length = 0;
        data = fz_new_deflated_data_from_buffer(ctx, &length, raw, FZ_DEFLATE_BEST);
        if (length < fz_buffer_storage(ctx, raw, nullptr)) {
          packed = fz_new_buffer_from_data(ctx, data, length);
          data = nullptr;
          pdf_dict_put(ctx, ref, PDF_NAME(Filter), PDF_NAME(FlateDecode));
          pdf_dict_del(ctx, ref, PDF_NAME(DecodeParms));
          pdf_update_stream(ctx, doc, ref, packed, 1);
        }
      }
    }
    fz_always(ctx) {
      fz_free(ctx, data);
      fz_drop_buffer(ctx, packed);
      fz_drop_buffer(ctx, raw);
      pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx) fz_rethrow(ctx);
  }
}

AVCommandStatus ReduceFileSizeWork(AVCommand cmd) {
  PDDoc doc = NeedDocument(cmd);
  if (!doc) return kAVCommandInError;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { CompressPlainStreams(ctx, doc->doc); });
  doc->flags |= PDDocNeedsSave | PDDocRequiresFullSave | PDDocIsModified | PDDocIsOptimized;
  return kAVCommandDone;
}

// ---- PaperCapture --------------------------------------------------------------------

constexpr int kOcrResolution = 300;
constexpr int kOcrTimeLimitSeconds = 300;

struct OcrWord {
  double x0, y0, x1, y1;  // pixels, y down
  std::string text;
};

// Words of tesseract's tab-separated output (level 5 rows).
std::vector<OcrWord> ReadOcrWords(const std::string& tsvPath) {
  std::vector<OcrWord> words;
  std::ifstream in(tsvPath);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 12 || cols[0] != "5" || cols[11].empty()) continue;
    double l = std::atof(cols[6].c_str()), t = std::atof(cols[7].c_str());
    double w = std::atof(cols[8].c_str()), h = std::atof(cols[9].c_str());
    if (w <= 0 || h <= 0) continue;
    words.push_back({l, t, l + w, t + h, cols[11]});
  }
  return words;
}

// The word as a PDF string literal of Latin-1 bytes ("?" for others).
std::string PdfLiteral(const std::string& utf8) {
  std::string out = "(";
  std::u16string units = host::Utf8ToUtf16(utf8);
  for (char16_t c : units) {
    char b = c < 256 ? static_cast<char>(c) : '?';
    if (b == '(' || b == ')' || b == '\\') out += '\\';
    out += b;
  }
  return out + ")";
}

// Writes the words as invisible text (render mode 3) over the page, in a
// text object of its own, with a Helvetica font resource.
void AddInvisibleText(fz_context* ctx, pdf_document* doc, pdf_obj* page, const char* content) {
  pdf_obj* res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
  if (!pdf_is_dict(ctx, res)) {
    pdf_obj* inherited = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    res = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, doc, 2);
    pdf_dict_put_drop(ctx, page, PDF_NAME(Resources), res);
  }
  pdf_obj* fonts = pdf_dict_get(ctx, res, PDF_NAME(Font));
  if (!pdf_is_dict(ctx, fonts)) fonts = pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 2);
  fz_font* helv = fz_new_base14_font(ctx, "Helvetica");
  pdf_obj* fontRef = nullptr;
  fz_try(ctx) fontRef = pdf_add_simple_font(ctx, doc, helv, PDF_SIMPLE_ENCODING_LATIN);
  fz_always(ctx) fz_drop_font(ctx, helv);
  fz_catch(ctx) fz_rethrow(ctx);
  pdf_dict_puts_drop(ctx, fonts, "FolinarOCR", fontRef);

  // The page's own content is bracketed so its state cannot leak into the
  // recognised text.
  pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
  pdf_obj* list = pdf_new_array(ctx, doc, 4);
  fz_buffer* buf = nullptr;
  fz_var(buf);
  fz_try(ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
    pdf_array_push_drop(ctx, list, pdf_add_stream(ctx, doc, buf, nullptr, 0));
    fz_drop_buffer(ctx, buf);
    buf = nullptr;
    if (pdf_is_array(ctx, contents)) {
      for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i)
        pdf_array_push(ctx, list, pdf_array_get(ctx, contents, i));
    } else if (contents) {
      pdf_array_push(ctx, list, contents);
    }
    buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("\nQ\n"), 3);
    pdf_array_push_drop(ctx, list, pdf_add_stream(ctx, doc, buf, nullptr, 0));
    fz_drop_buffer(ctx, buf);
    buf = nullptr;  // else an error in the next step drops it a second time
    buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content), std::strlen(content));
    pdf_array_push_drop(ctx, list, pdf_add_stream(ctx, doc, buf, nullptr, 0));
    pdf_dict_put(ctx, page, PDF_NAME(Contents), list);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, list);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Recognises one page: renders it, runs tesseract on the image and lays the
// words found over the page where they were seen.
void RecogniseOnePage(AVCommand cmd, PDDoc doc, int pageIndex, const std::string& tesseract) {
  // The page through the page map (before anything is made: this may raise).
  host::EnginePageNumbers numbers = host::PageNumbersForEngine(doc);
  std::string work = host::MakeTempFolder("folinar-ocr");
  std::string image = work + "/page.png", outBase = work + "/page";
  fz_matrix toPdf = fz_identity;
  float scale = kOcrResolution / 72.0f;
  ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    pdf_page* page = host::LoadEnginePage(ctx, doc->doc, pageIndex, numbers);
    fz_pixmap* pix = nullptr;
    fz_var(pix);
    fz_try(ctx) {
      fz_rect box;
      fz_matrix ctm;
      pdf_page_transform(ctx, page, &box, &ctm);
      toPdf = fz_invert_matrix(fz_concat(ctm, fz_scale(scale, scale)));
      pix = fz_new_pixmap_from_page(ctx, &page->super, fz_scale(scale, scale), fz_device_gray(ctx), 0);
      fz_save_pixmap_as_png(ctx, pix, image.c_str());
    }
    fz_always(ctx) {
      fz_drop_pixmap(ctx, pix);
      fz_drop_page(ctx, &page->super);
    }
    fz_catch(ctx) fz_rethrow(ctx);
  });
  bool ran = !error && host::RunProgram({tesseract, image, outBase, "tsv"}, kOcrTimeLimitSeconds);
  std::vector<OcrWord> words = ran ? ReadOcrWords(outBase + ".tsv") : std::vector<OcrWord>{};
  host::RemoveTree(work);
  if (error) host::Raise(error);
  if (!ran) {
    host::ReportCommandError(cmd, genErrGeneral, "Text recognition failed on page " + std::to_string(pageIndex + 1));
    host::Raise(genErrGeneral);
  }
  if (words.empty()) return;
  std::string content = "BT 3 Tr\n";
  for (const OcrWord& w : words) {
    fz_point p = fz_transform_point(fz_make_point(static_cast<float>(w.x0), static_cast<float>(w.y1)), toPdf);
    fz_point q = fz_transform_point(fz_make_point(static_cast<float>(w.x1), static_cast<float>(w.y0)), toPdf);
    double size = std::max(1.0, std::fabs(double(q.y) - double(p.y)));
    double width = std::fabs(double(q.x) - double(p.x));
    // Helvetica's letters average about half the size in width.
    double stretch = 100.0 * width / std::max(1.0, 0.5 * size * static_cast<double>(host::Utf8ToUtf16(w.text).size()));
    char head[160];
    std::snprintf(head, sizeof head, "/FolinarOCR %.2f Tf %.1f Tz 1 0 0 1 %.2f %.2f Tm ", size, stretch,
                  std::min(p.x, q.x), std::min(p.y, q.y));
    content += head + PdfLiteral(w.text) + " Tj\n";
  }
  content += "ET\n";
  pdf_obj* page = host::PageRef(doc, pageIndex);
  if (!page) host::Raise(pdErrBadPageNumber);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { AddInvisibleText(ctx, doc->doc, page, content.c_str()); });
  doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

// One page per step; the next page is kept in the command's own cabinet.
AVCommandStatus PaperCaptureWork(AVCommand cmd) {
  PDDoc doc = NeedDocument(cmd);
  if (!doc) return kAVCommandInError;
  std::string tesseract = host::FindProgram("tesseract");
  if (tesseract.empty()) {
    host::ReportCommandError(cmd, genErrMethodNotImplemented,
                             "Text recognition is not available: the tesseract program was not found.");
    return kAVCommandInError;
  }
  ASCab state = AVCommandGetCab(cmd, "PaperCaptureState");
  if (!state) {
    state = ASCabNew();
    AVCommandPutCab(cmd, "PaperCaptureState", state);
  }
  int page = ASCabGetInt(state, "NextPage", 0);
  int count = PDDocGetNumPages(doc);
  if (page < count) {
    RecogniseOnePage(cmd, doc, page, tesseract);
    ASCabPutInt(state, "NextPage", ++page);
  }
  return page < count ? kAVCommandWorking : kAVCommandDone;
}

AVCommandStatus PaperCaptureReset(AVCommand cmd) {
  AVCommandPutCab(cmd, "PaperCaptureState", nullptr);
  return kAVCommandReady;
}

AVCommandHandlerRec Handler(AVCommandWorkProc work, AVCommandResetProc reset = nullptr) {
  AVCommandHandlerRec rec{};
  rec.size = sizeof rec;
  rec.Work = work;
  rec.Reset = reset;
  return rec;
}

}  // namespace

namespace host {

// One call stamps every page asked for (WatermarkCommand.cpp).
AVCommandStatus WaterBackWork(AVCommand cmd);
// Saves the document into the folder its parameters name (SaveFilesCommand.cpp).
AVCommandStatus SaveFilesWork(AVCommand cmd);

AVCommandHandlerRec ReduceFileSizeCommandHandler() { return Handler(ReduceFileSizeWork); }
AVCommandHandlerRec PaperCaptureCommandHandler() { return Handler(PaperCaptureWork, PaperCaptureReset); }
AVCommandHandlerRec WaterBackCommandHandler() { return Handler(WaterBackWork); }
AVCommandHandlerRec SaveFilesCommandHandler() { return Handler(SaveFilesWork); }

}  // namespace host
