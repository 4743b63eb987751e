// Page content made by the plug-in: text elements with fonts, extended
// graphic states, container properties, groups, contents as Cos objects and
// clips.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pde/PdeModel.h"

using namespace pde;

namespace pde {

void StateFromRecord(const PDEGraphicState& record, ASUns32 size, GState* gs) {
  auto colour = [](const PDEColorSpec& spec, Colour* c) {
    // A missing space, or an object of another type in its place, counts as DeviceGray.
    c->space =
        spec.space && spec.space->type == kPDEColorSpace ? static_cast<ColorSpace*>(spec.space)->name : "DeviceGray";
    // The component count follows from the name alone: 3 for DeviceRGB, 4 for DeviceCMYK and 1 for
    // any other. All four values are copied regardless of it.
    c->n = c->space == "DeviceRGB" ? 3 : c->space == "DeviceCMYK" ? 4 : 1;
    for (int i = 0; i < 4; ++i) c->v[i] = FloatFromFixed(spec.value.color[i]);
  };
  colour(record.fillColorSpec, &gs->fill);
  colour(record.strokeColorSpec, &gs->stroke);
  gs->lineWidth = FloatFromFixed(record.lineWidth);
  gs->lineCap = record.lineCap;
  gs->lineJoin = record.lineJoin;
  gs->miterLimit = FloatFromFixed(record.miterLimit);
  gs->flatness = FloatFromFixed(record.flatness);
  PDEObject ext = nullptr;
  // The size must cover the whole extGState field before it may be read, since callers are allowed
  // to pass a record that ends earlier.
  if (size >= offsetof(PDEGraphicState, extGState) + sizeof(PDEExtGState) && record.extGState &&
      record.extGState->type == kPDEExtGState)
    ext = record.extGState;
  // The new state is acquired before the old one is released, as both may be the same object. With
  // none in the record, ext is null and the former one is taken away.
  Acquire(ext);
  Release(gs->ext);
  gs->ext = ext;
  gs->dashSet = true;
}

}  // namespace pde

namespace {

// Starts from defaults and then takes over the fields the record marks as set. A missing record,
// or one shorter than the full structure, leaves the defaults: size 1, scale 100 percent and no
// extra spacing, so that the text matrix alone decides how large the text is.
void TextStateInto(const PDETextState* ts, ASUns32 size, GState* gs) {
  gs->fontSize = 1;
  gs->hScale = 100;
  gs->charSpace = gs->wordSpace = gs->rise = gs->leading = 0;
  gs->render = 0;
  if (!ts || size < sizeof(PDETextState)) return;
  // Flags of zero mean that the caller did not use them, and every field is then taken.
  ASUns32 set = ts->wasSetFlags ? ts->wasSetFlags : ~0u;
  if (set & kPDECharSpacing) gs->charSpace = FloatFromFixed(ts->charSpacing);
  if (set & kPDEWordSpacing) gs->wordSpace = FloatFromFixed(ts->wordSpacing);
  if (set & kPDERenderMode) gs->render = ts->renderMode;
  // A zero size or horizontal scale keeps the default even if flagged, because either would shrink
  // the run to nothing.
  if ((set & kPDEFontSize) && ts->fontSize) gs->fontSize = FloatFromFixed(ts->fontSize);
  if ((set & kPDEHScale) && ts->hScale) gs->hScale = FloatFromFixed(ts->hScale);
  if (set & kPDETextRise) gs->rise = FloatFromFixed(ts->textRise);
}

// The box a created run's glyphs cover, in the space its matrix maps to.
fz_rect RunBox(const Run& r) {
  const Font* f = r.font;
  float size = r.gs.fontSize, hs = r.gs.hScale / 100.0f, adv = 0;
  // Read as unsigned, since a code above 127 would otherwise index the widths with a negative
  // number. Widths are thousandths of the font size: width 500 at size 12 with character spacing 1
  // advances 0.5 * 12 + 1 = 7. Code 32 adds the word spacing, and the horizontal scale applies to
  // the sum.
  for (unsigned char c : r.bytes)
    adv += (f->widths[c] / 1000.0f * size + r.gs.charSpace + (c == 32 ? r.gs.wordSpace : 0)) * hs;
  // Ascent and descent are fractions of the font size, and the rise lifts both edges.
  fz_rect box = fz_make_rect(0, f->descent * size + r.gs.rise, adv, f->ascent * size + r.gs.rise);
  return fz_transform_rect(box, r.matrix);
}

const char* const kStandardFonts[] = {"Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
                                      "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                      "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
                                      "Symbol",      "ZapfDingbats"};

bool IsStandardFont(const std::string& name) {
  for (const char* n : kStandardFonts)
    if (name == n) return true;
  return false;
}

// Advances and vertical extent of a font made from a face: each code's
// glyph found by the encoding's glyph name, then by its Unicode value.
void Measure(Font* f, const char* const* names, bool unicode1252) {
  fz_context* ctx = host::Engine();
  fz_try(ctx) {
    for (int c = 0; c < 256; ++c) {
      int gid = 0;
      // Glyph 0 stands for "not found" throughout this loop, so each failed lookup falls through
      // to the next one.
      if (names && names[c]) gid = fz_encode_character_by_glyph_name(ctx, f->face, names[c]);
      if (!gid && unicode1252 && fz_unicode_from_windows_1252[c])
        gid = fz_encode_character(ctx, f->face, fz_unicode_from_windows_1252[c]);
      // Without a name table the code itself is tried as a character, which serves the symbol
      // fonts and codes that have no Windows-1252 character.
      if (!gid && !names) gid = fz_encode_character(ctx, f->face, c);
      // The engine gives the advance as a fraction of the em; times 1000 it matches the widths of
      // a PDF font, so 0.5 becomes 500. A code without a glyph gets no width.
      f->widths[c] = gid ? fz_advance_glyph(ctx, f->face, gid, 0) * 1000.0f : 0.0f;
    }
    float a = fz_font_ascender(ctx, f->face), d = fz_font_descender(ctx, f->face);
    // Extents that are not the right way round are ignored, and the font keeps the values it had.
    if (a > d) f->ascent = a, f->descent = d;
  }
  fz_catch(ctx) {
    // A failure is not passed on: all codes, those already measured included, get the same
    // middling width, so the font stays usable.
    for (float& w : f->widths) w = 500;
  }
}

// Any encoding other than the two named ones, and an empty one too, gets the Adobe standard names.
const char* const* EncodingNames(const std::string& encoding) {
  if (encoding == "WinAnsiEncoding") return fz_glyph_name_from_windows_1252;
  if (encoding == "MacRomanEncoding") return fz_glyph_name_from_mac_roman;
  return fz_glyph_name_from_adobe_standard;
}

// --- system fonts ----------------------------------------------------------

}  // namespace

// What a PDSysFont handle points to. The index picks the face inside a file that holds several,
// and is passed on with the file name when the font is opened.
struct _t_PDSysFontRec {
  std::string file, postscriptName, family, style;
  int index = 0;
};

#include <deque>

#include "win/FontconfigLibrary.h"

namespace {

// A deque, because handles are addresses of its entries: adding at the end leaves existing entries
// in place, where a vector could move them and break every handle given out.
std::deque<_t_PDSysFontRec>& SysFonts() {
  static std::deque<_t_PDSysFontRec> fonts;  // handed out for the host's lifetime
  return fonts;
}

// Reads the first value of a property. The text belongs to the pattern, so it is copied into the
// returned string; a missing property gives an empty one.
std::string FcText(FcPattern* p, const char* object) {
  FcChar8* v = nullptr;
  return win::Fontconfig().FcPatternGetString(p, object, 0, &v) == FcResultMatch && v ? reinterpret_cast<const char*>(v)
                                                                                      : "";
}

// The installed fonts whose object (PostScript name or family) is the name.
FcFontSet* ListFonts(const char* object, const std::string& name) {
  FcPattern* pattern = win::Fontconfig().FcPatternCreate();
  win::Fontconfig().FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Only the properties named here are present in the listed patterns; FindSysFont reads its
  // values from them, so a property it needs must be added to this list.
  FcObjectSet* os = win::Fontconfig().FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE,
                                                       FC_FONTFORMAT, nullptr);
  FcFontSet* set = win::Fontconfig().FcFontList(nullptr, pattern, os);
  win::Fontconfig().FcObjectSetDestroy(os);
  win::Fontconfig().FcPatternDestroy(pattern);
  // The set passes to the caller, which has to destroy it.
  return set;
}

// Looks among the records already handed out, then among installed fonts by PostScript name and,
// unless exact is asked for, by family. Null means that nothing suitable is installed.
PDSysFont FindSysFont(const std::string& name, bool exact) {
  for (auto& f : SysFonts())
    if (f.postscriptName == name) return &f;
  if (!win::Fontconfig().FcInit()) return nullptr;
  FcFontSet* set = ListFonts(FC_POSTSCRIPT_NAME, name);
  if ((!set || set->nfont == 0) && !exact) {
    // An empty set is still an allocated one and must go before the pointer is reused.
    if (set) win::Fontconfig().FcFontSetDestroy(set);
    set = ListFonts(FC_FAMILY, name);
  }
  PDSysFont found = nullptr;
  if (set) {
    FcPattern* best = nullptr;
    for (int i = 0; i < set->nfont; ++i) {
      std::string format = FcText(set->fonts[i], FC_FONTFORMAT);
      if (format != "TrueType" && format != "CFF") continue;  // fonts the engine can embed as simple fonts
      std::string style = FcText(set->fonts[i], FC_STYLE);
      // The first usable face is held as a fallback and gives way to a Regular or Book one. From
      // Bold, Italic, Regular, the loop takes Bold, passes over Italic, then takes Regular and
      // stops.
      if (!best || style == "Regular" || style == "Book") best = set->fonts[i];
      if (style == "Regular" || style == "Book") break;
    }
    if (best) {
      _t_PDSysFontRec rec;
      // The chosen pattern belongs to the set, so all its values are copied before the set is
      // destroyed below.
      rec.file = FcText(best, FC_FILE);
      rec.postscriptName = FcText(best, FC_POSTSCRIPT_NAME);
      rec.family = FcText(best, FC_FAMILY);
      rec.style = FcText(best, FC_STYLE);
      win::Fontconfig().FcPatternGetInteger(best, FC_INDEX, 0, &rec.index);
      // A search by family does not hit the name check at the top. Comparing file and index gives
      // the same handle for the same face instead of a second record.
      for (auto& f : SysFonts())
        if (f.file == rec.file && f.index == rec.index) found = &f;
      if (!found) {
        SysFonts().push_back(rec);
        found = &SysFonts().back();
      }
    }
    win::Fontconfig().FcFontSetDestroy(set);
  }
  return found;
}

}  // namespace

namespace hostimpl {

// --- text ------------------------------------------------------------------------

PDEText PDETextCreate(void) { return new Text; }

void PDETextAdd(PDEText text, ASUns32 flags, ASInt32 index, const ASUns8* bytes, ASInt32 length, PDEFont font,
                const PDEGraphicState* gstate, ASUns32 gstateSize, const PDETextState* tstate, ASUns32 tstateSize,
                const ASFixedMatrix* textMatrix, const ASFixedMatrix* strokeMatrix) {
  (void)strokeMatrix;  // stroked text is drawn with the text matrix
  Text* t = As<Text>(text, kPDEText);
  Font* f = As<Font>(font, kPDEFont);
  if (!(flags & kPDETextRun) || length < 0 || (length > 0 && !bytes) || !textMatrix) host::Raise(genErrBadParm);
  if (t->parsed) host::Raise(pdfEditErrGeneral);  // runs are added to created text only
  if (!f->created && !f->dict) host::Raise(pdfEditErrGeneral);
  Run r;
  r.bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  if (gstate) StateFromRecord(*gstate, gstateSize, &r.gs);
  // Comes after StateFromRecord and writes the text fields of the same state, including their
  // defaults when no text state is passed.
  TextStateInto(tstate, tstateSize, &r.gs);
  // Both matrices start out equal; PDETextRunSetMatrix later changes only the second, and the
  // difference tells PDETextGetBBox how far the run moved.
  r.tm = r.matrix = ToFz(*textMatrix);
  r.font = f;
  // Each run holds its own reference, so the caller may release the font once the text is added.
  Acquire(f);
  if (f->created) {
    // RunBox reads the run's font, state and matrix, so those have to be filled in before this
    // point.
    r.bbox = RunBox(r);
  } else {
    // A parsed font: its loaded metrics, as the parser measures.
    float adv = 0, size = r.gs.fontSize;
    // Each byte is taken as one code, with 500 as the width if the font has no loaded metrics. Two
    // such codes at size 10 give a box 10 wide, from -2 to 8 in height, before the matrix is
    // applied.
    for (unsigned char c : r.bytes) {
      float w = 500;
      if (f->desc) w = static_cast<float>(pdf_lookup_hmtx(host::Engine(), f->desc, c).w);
      adv += w / 1000.0f * size;
    }
    r.bbox = fz_transform_rect(fz_make_rect(0, -0.2f * size, adv, 0.8f * size), r.matrix);
  }
  // The index is the position the new run will have: a negative one puts it first, and one past
  // the end appends it.
  size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), t->runs.size());
  // The insert can move the other runs in memory, so references to them obtained earlier are no
  // longer valid.
  t->runs.insert(t->runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(r));
  t->bbox = fz_empty_rect;
  for (const Run& run : t->runs) t->bbox = fz_union_rect(t->bbox, run.bbox);
  t->changed = true;
}

// --- fonts -----------------------------------------------------------------------

PDEFont PDEFontCreate(const PDEFontAttrs* attrs, ASUns32 attrsSize, ASInt32 firstChar, ASInt32 lastChar,
                      const ASInt16* widths, char** encoding, ASAtom encodingBaseName, ASStm fontStm, ASInt32 len1,
                      ASInt32 len2, ASInt32 len3) {
  (void)len1, (void)len2, (void)len3, (void)encoding;
  // The fixed front part up to charSet is required, and only name and type are read from it.
  if (!attrs || attrsSize < offsetof(PDEFontAttrs, charSet)) host::Raise(genErrBadParm);
  if (fontStm) host::Raise(pdfEditErrGeneral);  // fonts from a stream are not made here
  std::string name = ASAtomGetString(attrs->name);
  std::string type = attrs->type ? ASAtomGetString(attrs->type) : "Type1";
  // Only the standard fonts are known without a font file.
  if (!IsStandardFont(name) || type != "Type1") host::Raise(pdfEditErrGeneral);
  fz_font* face = nullptr;
  // The face is opened before the font object exists, so an error here leaves no half-made font
  // behind.
  host::EngineRun(pdfEditErrGeneral, [&](fz_context* ctx) { face = fz_new_base14_font(ctx, name.c_str()); });
  auto* f = new Font;
  f->created = true;
  f->face = face;
  f->baseFont = name;
  f->subtype = "Type1";
  f->encoding = encodingBaseName ? ASAtomGetString(encodingBaseName) : "";
  // These two have a character set of their own. With no encoding asked for, they are measured by
  // plain code, without glyph names or Windows-1252 characters, which would lead to the wrong
  // glyphs or none.
  bool symbolic = name == "Symbol" || name == "ZapfDingbats";
  Measure(f, symbolic && f->encoding.empty() ? nullptr : EncodingNames(f->encoding), !symbolic);
  // The caller's widths replace the measured ones for the codes they cover. The array starts at
  // firstChar: with firstChar 32, widths[0] belongs to code 32. The range is cut to 0 through 255,
  // and the offset still counts from the original firstChar.
  if (widths)
    for (ASInt32 c = std::max(0, firstChar); c <= std::min(255, lastChar); ++c) f->widths[c] = widths[c - firstChar];
  return f;
}

// Of the attributes only the name is used. The matching flag switches off the fallback to a family
// name. The handle belongs to the host and is not released by the plug-in.
PDSysFont PDFindSysFont(PDEFontAttrs* attrs, ASUns32 attrsSize, ASUns32 flags) {
  if (!attrs || attrsSize < sizeof(ASAtom) || !attrs->name) host::Raise(genErrBadParm);
  return FindSysFont(ASAtomGetString(attrs->name), (flags & kPDSysFontMatchNameAndCharSet) != 0);
}

void PDSysFontGetAttrs(PDSysFont sysFont, PDEFontAttrs* attrs, ASUns32 attrsSize) {
  if (!sysFont || !attrs) host::Raise(genErrBadParm);
  PDEFontAttrs a;
  std::memset(&a, 0, sizeof a);
  a.name = ASAtomFromString(sysFont->postscriptName.c_str());
  // Type and encoding are the same constants that PDEFontCreateFromSysFont gives to the font it
  // makes, so a plug-in sees here what it will get.
  a.type = ASAtomFromString("TrueType");
  a.encoding = ASAtomFromString("WinAnsiEncoding");
  std::memcpy(attrs, &a, attrsSize < sizeof a ? attrsSize : sizeof a);
}

PDEFont PDEFontCreateFromSysFont(PDSysFont sysFont, ASUns32 flags) {
  (void)flags;  // the font file always goes into the document: readers may lack it
  if (!sysFont) host::Raise(genErrBadParm);
  fz_font* face = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    face = fz_new_font_from_file(ctx, nullptr, sysFont->file.c_str(), sysFont->index, 0);
  });
  auto* f = new Font;
  f->created = true;
  // Marks the font for embedding, which tells it apart from the standard fonts made by
  // PDEFontCreate.
  f->embed = true;
  f->face = face;
  f->baseFont = sysFont->postscriptName;
  f->subtype = "TrueType";
  f->encoding = "WinAnsiEncoding";
  // With no glyph names, each code is looked up by its Windows-1252 character, in line with the
  // encoding set above.
  Measure(f, nullptr, true);
  return f;
}

// --- extended graphic states -----------------------------------------------------

PDEExtGState PDEExtGStateCreateNew(CosDoc cosDoc) {
  pdf_document* doc = host::EngineDocOf(cosDoc);
  pdf_obj* dict = nullptr;
  host::EngineRun(pdfEditErrGeneral, [&](fz_context* ctx) {
    // The dictionary becomes an object of the document at once, and the reference returned here is
    // then held by the new state.
    dict = pdf_add_new_dict(ctx, doc, 2);
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(ExtGState));
  });
  auto* x = new ExtGState;
  x->doc = doc;
  x->dict = dict;
  return x;
}

namespace {
void PutOpacity(PDEExtGState state, pdf_obj* key, ASFixed value) {
  auto* x = As<ExtGState>(state, kPDEExtGState);
  // Opacity is limited to the range 0 to 1, so 1.5 is stored as 1. The value goes straight into
  // the shared dictionary and so affects everything that uses this state.
  float v = std::clamp(FloatFromFixed(value), 0.0f, 1.0f);
  host::EngineRun(pdfEditErrGeneral, [&](fz_context* ctx) { pdf_dict_put_real(ctx, x->dict, key, v); });
}
}  // namespace

// In a graphics state dictionary the lower-case key governs fills and the upper-case one strokes.
void PDEExtGStateSetOpacityFill(PDEExtGState state, ASFixed opacity) { PutOpacity(state, PDF_NAME(ca), opacity); }
void PDEExtGStateSetOpacityStroke(PDEExtGState state, ASFixed opacity) { PutOpacity(state, PDF_NAME(CA), opacity); }

// --- containers and groups -------------------------------------------------------

ASBool PDEContainerGetDict(PDEContainer container, CosObj* dict, ASBool* isInline) {
  Container* c = As<Container>(container, kPDEContainer);
  // Cleared first, so that a false result leaves an empty object and not an old value.
  if (dict) *dict = CosObj{};
  Content* inner = c->content;
  CosDoc cosDoc = inner ? inner->cosDoc : nullptr;
  // A container made by PDEContainerCreate has its dictionary at hand. It is lent with the
  // content's document, or with no document while the content does not have one.
  if (!c->parsed) {
    if (!c->dict) return false;
    if (isInline) *isInline = true;
    if (dict) *dict = cosDoc ? host::CosBorrow(cosDoc, c->dict) : CosObj{c->dict, nullptr};
    return true;
  }
  // A marked-content operator with a tag only has no properties to give.
  if (c->propsRaw.empty()) return false;
  pdf_obj* found = nullptr;
  // A leading slash tells a resource name from a dictionary written in place, and decides below
  // what isInline reports.
  bool named = c->propsRaw[0] == '/';
  if (named) {
    // A name stands for an entry of the resources' "Properties".
    std::string name = c->propsRaw.substr(1);
    // The error code is not looked at: a failed lookup leaves found null, which ends in false
    // below. The entry is kept because the end of the call adopts or drops it as its own.
    host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
      found = pdf_keep_obj(
          ctx, pdf_dict_gets(ctx, pdf_dict_get(ctx, inner ? inner->resources : nullptr, PDF_NAME(Properties)),
                             name.c_str()));
    });
  } else {
    // The inline dictionary, read again from the operator's bytes.
    size_t at = c->openRaw.find("<<");
    if (at == std::string::npos) return false;
    // Parsing starts at the dictionary and stops after that one object, so for "/Span <</MCID 3>>
    // BDC" the operator at the end does no harm.
    std::string bytes = c->openRaw.substr(at);
    pdf_document* doc = inner ? inner->doc : nullptr;
    fz_stream* stm = nullptr;
    pdf_lexbuf buf;
    pdf_lexbuf_init(host::Engine(), &buf, PDF_LEXBUF_SMALL);
    host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
      stm = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      found = pdf_parse_stm_obj(ctx, doc, stm, &buf);
    });
    // Stream and lexer buffer are freed outside the protected call, so this happens after a parse
    // error too.
    fz_drop_stream(host::Engine(), stm);
    pdf_lexbuf_fin(host::Engine(), &buf);
  }
  if (!found) return false;
  if (isInline) *isInline = !named;
  // The reference goes to the Cos object when the caller wants one; otherwise it is dropped, as
  // when a null dict only asks whether properties exist.
  if (dict && cosDoc) *dict = host::CosAdopt(cosDoc, found);
  else pdf_drop_obj(host::Engine(), found);
  return true;
}

PDEGroup PDEGroupCreate(void) {
  auto* g = new Group;
  g->content = new Content;
  return g;
}

void PDEGroupSetContent(PDEGroup group, PDEContent content) {
  Group* g = As<Group>(group, kPDEGroup);
  As<Content>(content, kPDEContent);
  // Taken before the old content is released, in case the same content is set again.
  Acquire(content);
  Release(g->content);
  g->content = static_cast<Content*>(content);
  g->changed = true;
}

// --- content as Cos objects ------------------------------------------------------

namespace {

// Patterns are placed in the default space of the page that paints them,
// so a page that takes over content with a shift moves its patterns: the
// copy gets patterns of its own, and the source page keeps its patterns
// where they were.
void OwnPatterns(fz_context* ctx, pdf_document* doc, pdf_obj* resources) {
  pdf_obj* patterns = pdf_dict_get(ctx, resources, PDF_NAME(Pattern));
  if (!pdf_is_dict(ctx, patterns)) return;
  // Only the dictionary itself is new at this point; its entries still refer to the source page's
  // patterns until the loop replaces them.
  pdf_obj* mine = pdf_copy_dict(ctx, pdf_resolve_indirect(ctx, patterns));
  // The resources now own the copy, and mine stays usable for as long as they hold it.
  pdf_dict_put_drop(ctx, resources, PDF_NAME(Pattern), mine);
  int n = pdf_dict_len(ctx, mine);
  for (int i = 0; i < n; ++i) {
    pdf_obj* v = pdf_dict_get_val(ctx, mine, i);
    // Only patterns that are objects of their own are duplicated; entries written directly are
    // passed over.
    if (!pdf_is_indirect(ctx, v)) continue;
    pdf_obj* copy = nullptr;
    fz_var(copy);
    if (pdf_is_stream(ctx, v)) {
      // The data is taken still encoded, and the final 1 passed to pdf_add_stream says so. The
      // copied dictionary therefore keeps a Filter that fits the bytes.
      fz_buffer* raw = pdf_load_raw_stream(ctx, v);
      pdf_obj* d = nullptr;
      fz_var(d);
      fz_try(ctx) {
        // A deep copy, so that a new matrix set on the copy does not reach the source pattern.
        d = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, v));
        copy = pdf_add_stream(ctx, doc, raw, d, 1);
      }
      fz_always(ctx) {
        fz_drop_buffer(ctx, raw);
        pdf_drop_obj(ctx, d);
      }
      fz_catch(ctx) { fz_rethrow(ctx); }
    } else {
      pdf_obj* d = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, v));
      fz_try(ctx) { copy = pdf_add_object(ctx, doc, d); }
      fz_always(ctx) { pdf_drop_obj(ctx, d); }
      fz_catch(ctx) { fz_rethrow(ctx); }
    }
    pdf_dict_put_drop(ctx, mine, pdf_dict_get_key(ctx, mine, i), copy);
  }
}

}  // namespace

void PDEContentGetAttrs(PDEContent content, PDEContentAttrs* attrs, ASUns32 attrsSize) {
  As<Content>(content, kPDEContent);
  if (!attrs) host::Raise(genErrBadParm);
  PDEContentAttrs a;
  std::memset(&a, 0, sizeof a);  // page content: no form type, box or matrix of its own
  // With all else zero, setting a and d to one makes the identity matrix.
  a.matrix.a = a.matrix.d = fixedOne;
  std::memcpy(attrs, &a, attrsSize < sizeof a ? attrsSize : sizeof a);
}

void PDEContentToCosObj(PDEContent content, ASUns32 flags, const PDEContentAttrs* attrs, ASUns32 attrsSize,
                        CosDoc cosDoc, void* filters, CosObj* contents, CosObj* resources) {
  (void)flags, (void)attrs, (void)attrsSize, (void)filters;
  Content* c = As<Content>(content, kPDEContent);
  if (!contents || !resources) host::Raise(genErrBadParm);
  pdf_document* doc = host::EngineDocOf(cosDoc);
  // Changed forms are written first, so that the bytes and resources produced below refer to forms
  // that are up to date.
  WriteChangedForms(*c);
  // The resources travel as a copy, so that what is added for created
  // elements or changed by the receiving page stays off the source page.
  ResourceSink sink;
  sink.doc = doc;
  host::EngineRun(pdErrCantSave, [&](fz_context* ctx) {
    // Three cases: no resources gives a new dictionary, another document needs the objects grafted
    // across, and the same document gets a copy with patterns of its own.
    if (!pdf_is_dict(ctx, c->resources)) sink.resources = pdf_new_dict(ctx, doc, 4);
    else if (c->doc != doc) sink.resources = pdf_graft_object(ctx, doc, c->resources);
    else {
      sink.resources = pdf_copy_dict(ctx, pdf_resolve_indirect(ctx, c->resources));
      OwnPatterns(ctx, doc, sink.resources);
    }
  });
  std::string bytes;
  try {
    bytes = Write(*c, &sink);
  } catch (...) {
    // The resources are held by a plain pointer, so an error from Write has to drop them before it
    // travels on.
    pdf_drop_obj(host::Engine(), sink.resources);
    throw;
  }
  pdf_obj* stream = nullptr;
  fz_buffer* buf = nullptr;
  // EngineTry returns the error instead of raising it, which leaves room to free the buffer and
  // the resources first.
  ASErrorCode error = host::EngineTry(pdErrCantSave, [&](fz_context* ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
  });
  fz_drop_buffer(host::Engine(), buf);
  if (error) {
    pdf_drop_obj(host::Engine(), sink.resources);
    host::Raise(error);
  }
  *contents = host::CosAdopt(cosDoc, stream);
  *resources = host::CosAdopt(cosDoc, sink.resources);
}

// --- clips -----------------------------------------------------------------------

// The element tree keeps clipping paths among the state operators, where
// they stay in place: no element has a clip object of its own.
PDEClip PDEElementGetClip(PDEElement elem) {
  // The result does not depend on the element, but the argument still goes through the usual
  // element check.
  AsElement(elem);
  return nullptr;
}

void PDEClipFlattenedEnum(PDEClip clip, PDEClipEnumProc proc, void* clientData) {
  (void)clip, (void)clientData;
  // The procedure is required but not called, in keeping with PDEElementGetClip, which gives out
  // no clip to enumerate.
  if (!proc) host::Raise(genErrBadParm);
}

}  // namespace hostimpl
