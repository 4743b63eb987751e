// Calls the link rewriting and page references need: the page mode, the
// page that carries a label, annotations from their dictionaries, and the
// note made before a link's action is replaced.
#include <cstring>

#include "core/ASTextImpl.h"
#include "pd/Engine.h"

namespace {

pdf_obj* DictObj(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o || !obj.docRef) return nullptr;
  bool dict = false;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* ctx) { dict = pdf_is_dict(ctx, o); })) return nullptr;
  return dict ? o : nullptr;
}

void MarkModified(CosDoc doc) {
  if (doc && doc->pd) doc->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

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

// The first page whose label reads exactly the text; -1 when none does.
// Pages without a label range read as their 1-based numbers, as the
// label reader gives them.
ASInt32 PDDocFindPageNumForLabelWithASText(PDDoc doc, ASConstText labelText) {
  if (!doc || !doc->doc || !labelText) host::Raise(genErrBadParm);
  std::u16string wanted = labelText->units;
  if (wanted.empty()) return -1;
  ASText label = ASTextNew();
  ASInt32 found = -1;
  ASInt32 count = PDDocGetNumPages(doc);
  try {
    for (ASInt32 i = 0; i < count && found < 0; ++i) {
      PDDocGetLabelForPageNumWithASText(doc, i, label);
      if (label->units == wanted) found = i;
    }
  } catch (...) {
    ASTextDestroy(label);
    throw;
  }
  ASTextDestroy(label);
  return found;
}

PDAnnot PDAnnotFromCosObj(CosObj obj) {
  if (!DictObj(obj)) host::Raise(pdModelErrBadObject);
  return obj;
}

// Called with a link or widget right before a new action is set on it:
// the annotation must be usable, and its document now has changes.
void PDAnnotWillChangeAction(PDAnnot annot) {
  if (!DictObj(annot)) host::Raise(pdModelErrBadObject);
  MarkModified(annot.docRef);
}

}  // namespace hostimpl
