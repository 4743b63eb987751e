// The page-content tables: a page's element tree, its elements, text runs,
// fonts and paths.
#include <cstring>
#include <map>

#include "pde/PdeModel.h"

using namespace pde;

namespace {

// The shared gate for the calls that address one run: a request without the kPDETextRun flag, or
// an index outside 0 to size minus 1, raises genErrBadParm. The reference points into the runs
// vector, so it must not be held across an insert such as the one in PDETextAdd.
Run& RunOf(PDEObject text, ASUns32 flags, ASInt32 index) {
  Text* t = As<Text>(text, kPDEText);
  if (!(flags & kPDETextRun) || index < 0 || index >= static_cast<ASInt32>(t->runs.size())) host::Raise(genErrBadParm);
  return t->runs[index];
}

// The record is built whole in a local and then only its first size bytes are copied, so a caller
// with a shorter structure is never written past its end, and one with a longer structure keeps
// its own bytes after the record. Fields not set here, the colour space among them, read as zero.
void FillGState(const GState& gs, PDEGraphicState* out, ASUns32 size) {
  PDEGraphicState s;
  std::memset(&s, 0, sizeof s);
  auto colour = [](const Colour& c, PDEColorSpec* spec) {
    for (int i = 0; i < 4; ++i) spec->value.color[i] = FixedFromFloat(c.v[i]);
  };
  colour(gs.fill, &s.fillColorSpec);
  colour(gs.stroke, &s.strokeColorSpec);
  s.lineWidth = FixedFromFloat(gs.lineWidth);
  s.lineCap = gs.lineCap;
  s.lineJoin = gs.lineJoin;
  s.miterLimit = FixedFromFloat(gs.miterLimit);
  s.flatness = FixedFromFloat(gs.flatness);
  std::memcpy(out, &s, size < sizeof s ? size : sizeof s);
}

// The page's content: one element tree per page while it is acquired.
struct PageContent {
  // Set by the first acquire and handed out unchanged to later ones, so that all holders edit the
  // same tree.
  Content* content = nullptr;
  // Outstanding acquires of the page; the entry goes away when this drops to zero.
  int acquires = 0;
};

// The key is a pair of pointers, the engine document and the page object, so two PDPage handles
// that name the same page object share one tree.
std::map<std::pair<pdf_document*, pdf_obj*>, PageContent>& PageContents() {
  static std::map<std::pair<pdf_document*, pdf_obj*>, PageContent> map;
  return map;
}

void NeedPage(PDPage page) {
  if (!page || !page->obj || !page->doc || !page->doc->doc) host::Raise(genErrBadParm);
}

// The bytes of a page's content streams, in order, separated by a line end
// as a reader sees them.
ASErrorCode ReadPageContent(fz_context* ctx, pdf_obj* page, std::string* out, pdf_obj** resources) {
  fz_buffer* buf = nullptr;
  fz_buffer* all = nullptr;
  // Both pointers change inside fz_try and are read in fz_catch; fz_var keeps their values from
  // being lost when the engine jumps out on an error.
  fz_var(buf);
  fz_var(all);
  fz_try(ctx) {
    *resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    all = fz_new_buffer(ctx, 1024);
    // Contents may be one stream or an array of them. A page without Contents also gives one
    // round, in which the null object fails the stream test, so the result is empty bytes and no
    // error.
    int n = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
    for (int i = 0; i < n; ++i) {
      pdf_obj* s = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
      if (!pdf_is_stream(ctx, s)) continue;
      buf = pdf_load_stream(ctx, s);
      // Without the line end, the last token of one stream and the first of the next would run
      // together: "1 0" followed by "0 rg" would read as "1 00 rg". Nothing is added before the
      // first bytes.
      if (fz_buffer_storage(ctx, all, nullptr) > 0) fz_append_byte(ctx, all, '\n');
      fz_append_buffer(ctx, all, buf);
      fz_drop_buffer(ctx, buf);
      // Cleared so that an error in a later round does not make the catch block drop the same
      // buffer twice.
      buf = nullptr;
    }
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buf);
    fz_drop_buffer(ctx, all);
    return host::EngineErrorCode(ctx, pdErrBadFile);
  }
  // The string is made after the frame closed: it can throw.
  struct Dropper {
    // Owns the joined buffer from here on, so it is dropped on return and also when the assign
    // below throws.
    fz_context* ctx;
    fz_buffer* buf;
    ~Dropper() { fz_drop_buffer(ctx, buf); }
  } dropper{ctx, all};
  unsigned char* data = nullptr;
  size_t len = fz_buffer_storage(ctx, all, &data);
  out->assign(reinterpret_cast<const char*>(data), len);
  return 0;
}

// Puts one new stream in the place of whatever Contents held, an array included. The former stream
// objects are not edited, so another page that refers to them still draws the same.
ASErrorCode WritePageContent(fz_context* ctx, pdf_document* doc, pdf_obj* page, const std::string& bytes) {
  fz_buffer* buf = nullptr;
  fz_var(buf);
  fz_try(ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    pdf_obj* ref = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    // The dictionary takes over the reference that pdf_add_stream returned, so ref needs no drop
    // of its own.
    pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), ref);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, buf); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrCantSave); }
  return 0;
}

}  // namespace

namespace hostimpl {

// --- page content ------------------------------------------------------------

PDEContent PDPageAcquirePDEContent(PDPage page, ASExtensionID) {
  NeedPage(page);
  auto key = std::make_pair(page->doc->doc, page->obj);
  // Indexing makes an empty entry when the page is not in the table yet; a failed read has to take
  // it out again, or the table would hold a page that has no tree.
  PageContent& pc = PageContents()[key];
  if (!pc.content) {
    std::string bytes;
    pdf_obj* resources = nullptr;
    ASErrorCode error = ReadPageContent(host::Engine(), page->obj, &bytes, &resources);
    if (error) {
      PageContents().erase(key);
      host::Raise(error);
    }
    pc.content = Parse(page->doc->doc, resources, &page->doc->cos, bytes, fz_identity);
  }
  ++pc.acquires;
  return pc.content;
}

// Returns the acquires that remain. After two acquires, the first release gives 1 and the second
// frees the tree and gives 0; a page that is not in the table gives 0 as well.
ASInt32 PDPageReleasePDEContent(PDPage page, ASExtensionID) {
  NeedPage(page);
  auto it = PageContents().find(std::make_pair(page->doc->doc, page->obj));
  if (it == PageContents().end()) return 0;
  if (--it->second.acquires > 0) return it->second.acquires;
  pde::Release(it->second.content);
  PageContents().erase(it);
  return 0;
}

// No content is passed in: what gets written is the tree the table holds for this page, so the
// page must still be acquired at this point, otherwise pdfEditErrGeneral is raised.
void PDPageSetPDEContent(PDPage page, ASExtensionID) {
  NeedPage(page);
  auto it = PageContents().find(std::make_pair(page->doc->doc, page->obj));
  if (it == PageContents().end() || !it->second.content) host::Raise(pdfEditErrGeneral);
  Content* content = it->second.content;
  // Runs ahead of the early return below, because a form's content can have been changed while the
  // page's own tree was not.
  WriteChangedForms(*content);
  // Content read and left as it was keeps its streams: writing it back
  // would only make a new, reformatted copy of the same drawing.
  if (!IsChanged(*content)) return;
  ResourceSink sink;
  sink.doc = page->doc->doc;
  // The sink is what Write uses for resources, so it must be set up before the bytes are made.
  sink.resources = OwnResources(page->doc->doc, page->obj);
  std::string bytes = Write(*content, &sink);
  if (ASErrorCode error = WritePageContent(host::Engine(), page->doc->doc, page->obj, bytes)) host::Raise(error);
  // The content now names the page's own resources.
  pdf_obj* kept = pdf_keep_obj(host::Engine(), sink.resources);
  // The new dictionary was kept before the old one is dropped: both can be the same object, and
  // dropping first could free it while it is still needed.
  pdf_drop_obj(host::Engine(), content->resources);
  content->resources = kept;
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

// --- reading -------------------------------------------------------------------

ASInt32 PDEObjectGetType(PDEObject obj) {
  if (!obj) host::Raise(genErrBadParm);
  return obj->type;
}

// Counts elements, not items: the items list also holds entries without an element, which callers
// never see in the numbering.
ASInt32 PDEContentGetNumElems(PDEContent content) {
  return static_cast<ASInt32>(As<Content>(content, kPDEContent)->Elements().size());
}

PDEElement PDEContentGetElem(PDEContent content, ASInt32 index) {
  Content* c = As<Content>(content, kPDEContent);
  // Turns the caller's element number into a position in items; a negative result means there is
  // no such element.
  int item = c->IndexOfItem(index);
  if (item < 0) host::Raise(genErrBadParm);
  return c->items[item].elem;
}

void PDEElementGetMatrix(PDEElement elem, ASFixedMatrix* matrix) {
  if (!matrix) host::Raise(genErrBadParm);
  *matrix = FromFz(AsElement(elem)->matrix);
}

// Answers from the box stored on the element, corrected for a later matrix change, except for
// containers and groups, whose box is made afresh from their children.
void PDEElementGetBBox(PDEElement elem, ASFixedRect* bbox) {
  if (!bbox) host::Raise(genErrBadParm);
  Element* e = AsElement(elem);
  fz_rect r = e->bbox;
  if (e->changed && e->type != kPDEText) {
    // A moved element's box moves with it.
    r = fz_transform_rect(r, fz_concat(fz_invert_matrix(e->drawnCtm), e->matrix));
  }
  // The stored box is dropped here in favour of the union of the children, each asked through this
  // same call so that moved and nested elements count with their current place.
  if (e->type == kPDEContainer || e->type == kPDEGroup) {
    Content* c = e->type == kPDEContainer ? static_cast<Container*>(e)->content : static_cast<Group*>(e)->content;
    r = fz_empty_rect;
    if (c)
      for (Element* child : c->Elements()) {
        ASFixedRect cr;
        PDEElementGetBBox(child, &cr);
        // A child reduced to a point has nothing to add and would stretch the union to that point.
        // Both sides must be zero: a horizontal rule has no height but still counts.
        if (cr.left == cr.right && cr.top == cr.bottom) continue;
        r = fz_union_rect(r, fz_make_rect(FloatFromFixed(cr.left), FloatFromFixed(cr.bottom), FloatFromFixed(cr.right),
                                          FloatFromFixed(cr.top)));
      }
  }
  *bbox = RectFromFz(r);
}

ASUns32 PDEElementGetGState(PDEElement elem, PDEGraphicState* state, ASUns32 stateSize) {
  Element* e = AsElement(elem);
  if (!state) host::Raise(genErrBadParm);
  FillGState(e->gs, state, stateSize);
  return 1;
}

// A container without content gets an empty tree on first request, so the result is not null. No
// reference is added, unlike in PDEFormGetContent; the tree stays the container's.
PDEContent PDEContainerGetContent(PDEContainer container) {
  Container* c = As<Container>(container, kPDEContainer);
  if (!c->content) c->content = new Content;
  return c->content;
}

ASAtom PDEContainerGetMCTag(PDEContainer container) {
  return ASAtomFromString(As<Container>(container, kPDEContainer)->tag.c_str());
}

PDEContent PDEGroupGetContent(PDEGroup group) {
  Group* g = As<Group>(group, kPDEGroup);
  if (!g->content) g->content = new Content;
  return g->content;
}

PDEContent PDEFormGetContent(PDEForm form) {
  XObj* x = As<XObj>(form, kPDEForm);
  Content* c = FormContent(x);
  if (!c) host::Raise(pdfEditErrGeneral);
  // The caller gets a reference of its own and must give it back with PDERelease.
  pde::Acquire(c);
  return c;
}

void PDEFormGetCosObj(PDEForm form, CosObj* cosObj) {
  XObj* x = As<XObj>(form, kPDEForm);
  if (!cosObj) host::Raise(genErrBadParm);
  *cosObj = x->obj && x->cosDoc ? host::CosBorrow(x->cosDoc, x->obj) : CosNewNull();
}

ASInt32 PDETextGetNumRuns(PDEText text) { return static_cast<ASInt32>(As<Text>(text, kPDEText)->runs.size()); }

void PDETextGetMatrix(PDEText text, ASUns32 flags, ASInt32 index, ASFixedMatrix* matrix) {
  if (!matrix) host::Raise(genErrBadParm);
  *matrix = FromFz(RunOf(text, flags, index).matrix);
}

// An index out of range gives -1 here instead of an error. Characters are counted by the font's
// encoding, so four bytes under a two-byte encoding give 2; with no loaded encoding each byte
// counts as one.
ASInt32 PDETextRunGetNumChars(PDEText text, ASInt32 runIndex) {
  Text* t = As<Text>(text, kPDEText);
  if (runIndex < 0 || runIndex >= static_cast<ASInt32>(t->runs.size())) return -1;
  const Run& r = t->runs[runIndex];
  if (!r.font || !r.font->desc || !r.font->desc->encoding) return static_cast<ASInt32>(r.bytes.size());
  ASInt32 n = 0;
  auto* p = reinterpret_cast<unsigned char*>(const_cast<char*>(r.bytes.data()));
  unsigned char* e = p + r.bytes.size();
  while (p < e) {
    unsigned int cpt;
    int len = pdf_decode_cmap(r.font->desc->encoding, p, e, &cpt);
    // Steps at least one byte, since a decode that consumed nothing would keep the loop from
    // ending.
    p += len < 1 ? 1 : len;
    ++n;
  }
  return n;
}

// Gives the byte count in any case, so a caller can pass a null buffer first to learn the size.
// The buffer must hold that many bytes, and no terminating zero is written. The bytes are the
// run's character codes, not Unicode.
ASInt32 PDETextGetText(PDEText text, ASUns32 flags, ASInt32 index, ASUns8* buffer) {
  const Run& r = RunOf(text, flags, index);
  if (buffer) std::memcpy(buffer, r.bytes.data(), r.bytes.size());
  return static_cast<ASInt32>(r.bytes.size());
}

// The font is lent out without an added reference; a caller that keeps it longer than the text
// must acquire it.
PDEFont PDETextGetFont(PDEText text, ASUns32 flags, ASInt32 index) {
  const Run& r = RunOf(text, flags, index);
  if (!r.font) host::Raise(pdfEditErrGeneral);
  return r.font;
}

void PDETextGetTextState(PDEText text, ASUns32 flags, ASInt32 index, PDETextState* state, ASUns32 stateSize) {
  const Run& r = RunOf(text, flags, index);
  if (!state) host::Raise(genErrBadParm);
  PDETextState s;
  std::memset(&s, 0, sizeof s);
  s.charSpacing = FixedFromFloat(r.gs.charSpace);
  s.wordSpacing = FixedFromFloat(r.gs.wordSpace);
  s.hScale = FixedFromFloat(r.gs.hScale);
  s.leading = FixedFromFloat(r.gs.leading);
  s.textRise = FixedFromFloat(r.gs.rise);
  s.fontSize = FixedFromFloat(r.gs.fontSize);
  s.renderMode = r.gs.render;
  std::memcpy(state, &s, stateSize < sizeof s ? stateSize : sizeof s);
}

// Reads the state stored with the run, which is separate from the one PDEElementGetGState reads
// for the whole element.
void PDETextGetGState(PDEText text, ASUns32 flags, ASInt32 index, PDEGraphicState* state, ASUns32 stateSize) {
  const Run& r = RunOf(text, flags, index);
  if (!state) host::Raise(genErrBadParm);
  FillGState(r.gs, state, stateSize);
}

void PDETextGetBBox(PDEText text, ASUns32 flags, ASInt32 index, ASFixedRect* bbox) {
  Run& r = RunOf(text, flags, index);
  if (!bbox) host::Raise(genErrBadParm);
  Text* t = static_cast<Text*>(text);
  fz_rect box = r.bbox;
  // The run was placed by its text matrix and then the drawing matrix; undoing both and applying
  // the new matrix moves the box along. With no drawing transform, a run set at x 100 and moved to
  // x 150 has its box shifted by 50.
  if (r.moved) box = fz_transform_rect(box, fz_concat(fz_invert_matrix(fz_concat(r.tm, t->drawnCtm)), r.matrix));
  *bbox = RectFromFz(box);
}

void PDEFontGetAttrs(PDEFont font, PDEFontAttrs* attrs, ASUns32 attrsSize) {
  Font* f = As<Font>(font, kPDEFont);
  if (!attrs) host::Raise(genErrBadParm);
  PDEFontAttrs a;
  std::memset(&a, 0, sizeof a);
  a.name = ASAtomFromString(f->baseFont.c_str());
  a.type = ASAtomFromString(f->subtype.c_str());
  a.encoding = f->encoding.empty() ? ASAtomNull : ASAtomFromString(f->encoding.c_str());
  // A font without a loaded descriptor, such as one just created, reports zero for the flags and
  // metrics.
  if (f->desc) {
    a.flags = static_cast<ASUns32>(f->desc->flags);
    a.ascent = static_cast<ASInt16>(f->desc->ascent);
    a.descent = static_cast<ASInt16>(f->desc->descent);
    a.capHeight = static_cast<ASInt16>(f->desc->cap_height);
    a.xHeight = static_cast<ASInt16>(f->desc->x_height);
    a.missingWidth = static_cast<ASInt16>(f->desc->missing_width);
    a.italicAngle = static_cast<ASInt16>(f->desc->italic_angle);
    a.wMode = static_cast<ASInt16>(f->desc->wmode);
  }
  std::memcpy(attrs, &a, attrsSize < sizeof a ? attrsSize : sizeof a);
}

void PDEFontGetCosObj(PDEFont font, CosObj* cosObj) {
  Font* f = As<Font>(font, kPDEFont);
  if (!cosObj) host::Raise(genErrBadParm);
  *cosObj = f->dict && f->cosDoc ? host::CosBorrow(f->cosDoc, f->dict) : CosNewNull();
}

// Returns the full size in bytes even when less was copied, so a null data pointer asks for the
// size. A path of one rectangle holds its operator and four values, five integers or 20 bytes.
ASUns32 PDEPathGetData(PDEPath path, ASInt32* data, ASUns32 dataSize) {
  Path* p = As<Path>(path, kPDEPath);
  ASUns32 bytes = static_cast<ASUns32>(p->data.size() * sizeof(ASInt32));
  if (data) std::memcpy(data, p->data.data(), dataSize < bytes ? dataSize : bytes);
  return bytes;
}

ASUns32 PDEPathGetPaintOp(PDEPath path) { return As<Path>(path, kPDEPath)->paintOp; }

// --- writing -------------------------------------------------------------------

void PDEAcquire(PDEObject obj) {
  if (!obj) host::Raise(genErrBadParm);
  pde::Acquire(obj);
}

void PDERelease(PDEObject obj) { pde::Release(obj); }

// Only the matrix and the changed mark are touched. The stored box and drawnCtm stay as drawn,
// which is what lets PDEElementGetBBox work out the move.
void PDEElementSetMatrix(PDEElement elem, const ASFixedMatrix* matrix) {
  Element* e = AsElement(elem);
  if (!matrix) host::Raise(genErrBadParm);
  e->matrix = ToFz(*matrix);
  e->changed = true;
}

void PDETextRunSetMatrix(PDEText text, ASInt32 runIndex, const ASFixedMatrix* matrix) {
  Run& r = RunOf(text, kPDETextRun, runIndex);
  if (!matrix) host::Raise(genErrBadParm);
  r.matrix = ToFz(*matrix);
  r.moved = true;
  static_cast<Text*>(text)->changed = true;
}

void PDEElementSetGState(PDEElement elem, const PDEGraphicState* state, ASUns32 stateSize) {
  Element* e = AsElement(elem);
  // The record may stop short of the dash; StateFromRecord is given the size so that it reads the
  // extended state only when the record reaches that far.
  if (!state || stateSize < offsetof(PDEGraphicState, dash)) host::Raise(genErrBadParm);
  StateFromRecord(*state, stateSize, &e->gs);
  e->gsSet = true;
  e->changed = true;
}

PDEContent PDEContentCreate(void) { return new Content; }

// The index counts elements while the insert works on items. With items raw, A, raw, B, adding
// after element 0 finds A at item 1 and inserts at 2, ahead of the raw entry that belongs before
// B.
void PDEContentAddElem(PDEContent content, ASInt32 addAfterIndex, PDEElement elem) {
  Content* c = As<Content>(content, kPDEContent);
  Element* e = AsElement(elem);
  int count = static_cast<int>(c->Elements().size());
  size_t pos;
  if (addAfterIndex == kPDEBeforeFirst) {
    pos = 0;
  } else if (addAfterIndex >= count - 1) {
    // After the last element, or past it, the new one goes behind every item, including operators
    // that follow the last element.
    pos = c->items.size();
  } else if (addAfterIndex >= 0) {
    pos = static_cast<size_t>(c->IndexOfItem(addAfterIndex)) + 1;
  } else {
    host::Raise(genErrBadParm);
  }
  // The tree takes its own reference; the caller still has to release the one it holds.
  pde::Acquire(e);
  c->items.insert(c->items.begin() + static_cast<std::ptrdiff_t>(pos), Item{"", e});
  c->changed = true;
}

void PDEContentRemoveElem(PDEContent content, ASInt32 index) {
  Content* c = As<Content>(content, kPDEContent);
  int item = c->IndexOfItem(index);
  if (item < 0) host::Raise(genErrBadParm);
  // Gives up the tree's reference, so a plug-in that wants to put the element elsewhere must
  // acquire it before removing it.
  pde::Release(c->items[item].elem);
  c->items.erase(c->items.begin() + item);
  c->changed = true;
}

PDEContainer PDEContainerCreate(ASAtom tag, const CosObj* dict, ASBool) {
  auto* c = new Container;
  c->tag = ASAtomGetString(tag);
  if (dict && host::CosPdf(*dict)) c->dict = pdf_keep_obj(host::Engine(), host::CosPdf(*dict));
  c->content = new Content;
  return c;
}

void PDEContainerSetContent(PDEContainer container, PDEContent content) {
  Container* c = As<Container>(container, kPDEContainer);
  // Called for its type check alone, before any reference count changes.
  As<Content>(content, kPDEContent);
  // Acquired before the old content is released, because a plug-in may set the same content again.
  pde::Acquire(content);
  pde::Release(c->content);
  c->content = static_cast<Content*>(content);
  c->changed = true;
}

PDEPath PDEPathCreate(void) { return new Path; }

void PDEPathSetPaintOp(PDEPath path, ASUns32 op) {
  As<Path>(path, kPDEPath)->paintOp = op;
  static_cast<Path*>(path)->changed = true;
}

// Appends the operator followed by just the coordinates it uses: 3 integers for a move or line, 7
// for a full curve, 5 for the two short curves and the rectangle, 1 for a close. Unused arguments
// are ignored, and an unknown type raises before the path is marked changed.
void PDEPathAddSegment(PDEPath path, ASUns32 segType, ASFixed x1, ASFixed y1, ASFixed x2, ASFixed y2, ASFixed x3,
                       ASFixed y3) {
  Path* p = As<Path>(path, kPDEPath);
  auto& d = p->data;
  switch (segType) {
    case kPDEMoveTo:
    case kPDELineTo: d.insert(d.end(), {static_cast<ASInt32>(segType), x1, y1}); break;
    case kPDECurveTo: d.insert(d.end(), {kPDECurveTo, x1, y1, x2, y2, x3, y3}); break;
    case kPDECurveToV:
    case kPDECurveToY: d.insert(d.end(), {static_cast<ASInt32>(segType), x1, y1, x2, y2}); break;
    case kPDERect: d.insert(d.end(), {kPDERect, x1, y1, x2, y2}); break;
    case kPDEClosePath: d.push_back(kPDEClosePath); break;
    default: host::Raise(genErrBadParm);
  }
  p->changed = true;
}

// The size is in bytes and is rounded down to whole integers, so 22 bytes give 5 values. Null with
// size zero empties the path. The values are stored without a check of their operators.
void PDEPathSetData(PDEPath path, const ASInt32* data, ASUns32 dataSize) {
  Path* p = As<Path>(path, kPDEPath);
  if (!data && dataSize) host::Raise(genErrBadParm);
  p->data.assign(data, data + dataSize / sizeof(ASInt32));
  p->changed = true;
}

PDEForm PDEFormCreateFromCosObj(const CosObj* xObject, const CosObj* resources, const ASFixedMatrix* matrix) {
  if (!xObject || !host::CosPdf(*xObject)) host::Raise(genErrBadParm);
  fz_context* ctx = host::Engine();
  auto* x = new XObj(kPDEForm);
  x->obj = pdf_keep_obj(ctx, host::CosPdf(*xObject));
  if (resources && host::CosPdf(*resources)) x->resources = pdf_keep_obj(ctx, host::CosPdf(*resources));
  x->cosDoc = xObject->docRef;
  if (matrix) x->matrix = ToFz(*matrix);
  // Tested once the object is complete, so that releasing it also gives back the references taken
  // above before the error is raised.
  if (!pdf_is_stream(ctx, x->obj)) {
    pde::Release(x);
    host::Raise(cosErrBadType);
  }
  return x;
}

PDEColorSpace PDEColorSpaceCreateFromName(ASAtom name) {
  auto* cs = new ColorSpace;
  cs->name = ASAtomGetString(name);
  return cs;
}

}  // namespace hostimpl
