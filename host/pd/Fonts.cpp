// Fonts of the document model: a font made from its dictionary, and text in
// the font's encoding translated to host text (UTF-8).
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "pd/Engine.h"
#include "win/Unicode.h"

struct _t_PDFontRec {
  pdf_obj* dict = nullptr;        // kept; null for a font known by name alone
  pdf_font_desc* desc = nullptr;  // null when the font could not be loaded
  std::string name;               // the name of a font without a dictionary
};

namespace host {

PDFont FontNamed(const std::string& name) {
  // Owned here, so that they are freed at exit with the table; shared by
  // every thread (a record holds nothing of an engine).
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<_t_PDFontRec>> named;
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<_t_PDFontRec>& font = named[name];
  if (!font) {
    font = std::make_unique<_t_PDFontRec>();
    font->name = name;
  }
  return font.get();
}

void ReleaseDocumentFonts(PDDoc doc) {
  fz_context* ctx = Engine();
  for (auto& [dict, font] : doc->fonts) {
    pdf_drop_font(ctx, font->desc);
    pdf_drop_obj(ctx, font->dict);
    delete font;
  }
  doc->fonts.clear();
}

}  // namespace host

namespace hostimpl {

// One font record per font dictionary, kept until its document closes.
PDFont PDFontFromCosObj(CosObj fontObj) {
  pdf_obj* dict = host::CosPdf(fontObj);
  fz_context* ctx = host::Engine();
  if (!dict || !pdf_is_dict(ctx, dict)) host::Raise(cosErrBadType);
  PDDoc owner = host::PDDocOfCos(fontObj.docRef);
  auto found = owner->fonts.find(dict);
  if (found != owner->fonts.end()) return found->second;
  // The slot is made before the engine runs, so that nothing can throw
  // between loading the font and recording it.
  auto font = std::make_unique<_t_PDFontRec>();
  PDFont& slot = owner->fonts[dict];
  pdf_font_desc* desc = nullptr;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* c) { desc = pdf_load_font(c, owner->doc, nullptr, dict); }))
    desc = nullptr;
  font->dict = pdf_keep_obj(ctx, dict);
  font->desc = desc;
  slot = font.release();
  return slot;
}

// The font's name as the document gives it (a subset prefix included).
ASInt32 PDFontGetName(PDFont font, char* buffer, ASInt32 bufSize) {
  if (!font) host::Raise(genErrBadParm);
  std::string name = font->name;
  if (font->dict) {
    const char* base = nullptr;
    host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
      base = pdf_to_name(ctx, pdf_dict_get(ctx, font->dict, PDF_NAME(BaseFont)));
    });
    name = base ? base : "";
  }
  ASInt32 n = static_cast<ASInt32>(name.size());
  if (buffer && bufSize > 0) {
    ASInt32 k = n < bufSize - 1 ? n : bufSize - 1;
    std::memcpy(buffer, name.data(), static_cast<size_t>(k));
    buffer[k] = 0;
  }
  return n;
}

ASInt32 PDFontXlateToHost(PDFont font, const ASUns8* in, ASInt32 inLen, ASUns8* out, ASInt32 outLen) {
  if (!font || (!in && inLen > 0) || !out || outLen < 0) host::Raise(genErrBadParm);
  std::string text;
  pdf_font_desc* d = font->desc;
  const unsigned char* p = in;
  const unsigned char* e = in + inLen;
  while (p < e) {
    unsigned int cpt = *p;
    int n = 1, cid = static_cast<int>(cpt);
    if (d && d->encoding) {
      n = pdf_decode_cmap(d->encoding, const_cast<unsigned char*>(p), const_cast<unsigned char*>(e), &cpt);
      if (n < 1) n = 1;
      cid = pdf_lookup_cmap(d->encoding, cpt);
    }
    p += n;
    int ucs[8];
    int count = 0;
    if (d && d->to_unicode && cid >= 0)
      count = pdf_lookup_cmap_full(d->to_unicode, static_cast<unsigned int>(cid), ucs);
    if (count <= 0 && d && cid >= 0 && static_cast<size_t>(cid) < d->cid_to_ucs_len && d->cid_to_ucs[cid] &&
        d->cid_to_ucs[cid] != 0xFFFD) {
      ucs[0] = d->cid_to_ucs[cid];
      count = 1;
    }
    if (count <= 0) {
      ucs[0] = cpt < 0x80 ? static_cast<int>(cpt) : '?';
      count = 1;
    }
    for (int i = 0; i < count; ++i) win::unicode::AppendUtf8(text, static_cast<char32_t>(ucs[i]));
  }
  // Whole characters only.
  size_t k = text.size() < static_cast<size_t>(outLen) ? text.size() : static_cast<size_t>(outLen);
  while (k > 0 && k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
  std::memcpy(out, text.data(), k);
  if (k < static_cast<size_t>(outLen)) out[k] = 0;
  return static_cast<ASInt32>(k);
}

}  // namespace hostimpl
