// The catalog's page mode: what the viewer shows beside the pages on opening.
#include <string>

#include "pd/Engine.h"

namespace {

const char* const kPageModes[] = {"UseNone", "UseThumbs", "UseNone", "UseOutlines", "FullScreen"};

}  // namespace

namespace hostimpl {

// The catalog's "PageMode": the host's numbers 1 none, 2 thumbnails,
// 3 bookmarks, 4 full screen (0, "don't care", writes none).
void PDDocSetPageMode(PDDoc doc, PDPageMode mode) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  if (mode < 0 || mode > 4) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
    if (!pdf_is_dict(ctx, root)) return;
    if (mode == 0) pdf_dict_dels(ctx, root, "PageMode");
    else pdf_dict_puts_drop(ctx, root, "PageMode", pdf_new_name(ctx, kPageModes[mode]));
  });
  doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

PDPageMode PDDocGetPageMode(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  std::string name;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
    name = pdf_to_name(ctx, pdf_dict_gets(ctx, root, "PageMode"));
  });
  if (name == "UseThumbs") return PDUseThumbs;
  if (name == "UseOutlines") return PDUseBookmarks;
  if (name == "FullScreen") return PDFullScreen;
  return PDUseNone;
}

}  // namespace hostimpl
