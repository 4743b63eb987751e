// The document's XMP packet: the catalog's "Metadata" stream.
#include <string>

#include "core/ASTextImpl.h"
#include "pd/Engine.h"

namespace {

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

}  // namespace

namespace hostimpl {

// A new text holding the packet (UTF-8, or UTF-16 after its byte-order
// mark), or NULL when the document has none.
ASText PDDocGetXAPMetadata(PDDoc doc) {
  NeedDoc(doc);
  fz_buffer* buf = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
    pdf_obj* md = pdf_dict_get(ctx, root, PDF_NAME(Metadata));
    if (pdf_is_stream(ctx, md)) buf = pdf_load_stream(ctx, md);
  });
  if (!buf) return nullptr;
  unsigned char* data = nullptr;
  size_t len = fz_buffer_storage(host::Engine(), buf, &data);
  std::string bytes(reinterpret_cast<const char*>(data), len);
  fz_drop_buffer(host::Engine(), buf);
  if (bytes.size() >= 2 && ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE'))) {
    bool big = bytes[0] == '\xFE';
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      units.push_back(static_cast<char16_t>(big ? (a << 8 | b) : (b << 8 | a)));
    }
    return ASTextFromSizedUnicode(units.data(), kUTF16HostEndian, static_cast<ASTArraySize>(units.size() * 2));
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return host::TextFromUtf8(bytes);
}

// Replaces the packet (UTF-8, stored unencoded so that tools that scan for
// it find it), making the stream when there is none.
ASBool PDDocSetXAPMetadata(PDDoc doc, ASText metadata) {
  NeedDoc(doc);
  if (!metadata) host::Raise(genErrBadParm);
  std::string bytes = host::TextToUtf8(metadata);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
    pdf_obj* md = pdf_dict_get(ctx, root, PDF_NAME(Metadata));
    fz_buffer* buf =
        fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    pdf_obj* dict = nullptr;
    fz_var(dict);
    fz_try(ctx) {
      if (pdf_is_stream(ctx, md) && pdf_is_indirect(ctx, md)) {
        pdf_update_stream(ctx, doc->doc, md, buf, 0);
      } else {
        dict = pdf_new_dict(ctx, doc->doc, 2);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Metadata));
        pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(XML));
        pdf_dict_put_drop(ctx, root, PDF_NAME(Metadata), pdf_add_stream(ctx, doc->doc, buf, dict, 0));
      }
    }
    fz_always(ctx) {
      pdf_drop_obj(ctx, dict);
      fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
  doc->flags |= PDDocNeedsSave | PDDocIsModified;
  return true;
}

}  // namespace hostimpl
