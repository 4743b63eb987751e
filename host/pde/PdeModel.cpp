// Element tree objects and writing an element tree back to content bytes.
#include "pde/PdeModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pde {

// The translation parts h and v become e and f; the other four keep their letters.
fz_matrix ToFz(const ASFixedMatrix& m) {
  return fz_make_matrix(FloatFromFixed(m.a), FloatFromFixed(m.b), FloatFromFixed(m.c), FloatFromFixed(m.d),
                        FloatFromFixed(m.h), FloatFromFixed(m.v));
}

// Each value goes through FixedFromFloat, which holds it at 0x80000001 or above, so a converted
// matrix cannot contain the "undefined" value.
ASFixedMatrix FromFz(const fz_matrix& m) {
  return ASFixedMatrix{FixedFromFloat(m.a), FixedFromFloat(m.b), FixedFromFloat(m.c),
                       FixedFromFloat(m.d), FixedFromFloat(m.e), FixedFromFloat(m.f)};
}

// The output fields run left, top, right, bottom, which is why y1 comes before y0 here.
ASFixedRect RectFromFz(const fz_rect& r) {
  // A rectangle with no width or no height counts as empty too, so its position is lost and the
  // result is all zeros.
  if (fz_is_empty_rect(r)) return ASFixedRect{0, 0, 0, 0};
  // The lower bounds stop one above the lowest value, because that one means "undefined" in a
  // rectangle.
  if (fz_is_infinite_rect(r)) return ASFixedRect{(ASFixed)0x80000001, kASMAXFixed, kASMAXFixed, (ASFixed)0x80000001};
  return ASFixedRect{FixedFromFloat(r.x0), FixedFromFloat(r.y1), FixedFromFloat(r.x1), FixedFromFloat(r.y0)};
}

// The division is done in double, which holds any 32-bit value exactly, so rounding happens once,
// in the cast to float. For example 0x18000 is 98304, and 98304 / 65536 gives 1.5.
float FloatFromFixed(ASFixed f) { return static_cast<float>(f / 65536.0); }

// A new object starts with refs at 1, so its creator already holds a reference. Acquire is for
// each further holder, and every such call needs its own Release.
PDEObject Acquire(PDEObject obj) {
  if (obj) ++obj->refs;
  return obj;
}

// The last reference deletes through the virtual destructor, so the owning members of the concrete
// type are let go as well. Null is accepted, which lets the destructors below release optional
// members without a check.
void Release(PDEObject obj) {
  if (obj && --obj->refs <= 0) delete obj;
}

Font::~Font() {
  fz_context* ctx = host::Engine();
  pdf_drop_font(ctx, desc);
  pdf_drop_obj(ctx, dict);
  fz_drop_font(ctx, face);
  // FontIn stores one kept reference for each document the font was written into; they live
  // exactly as long as the font.
  for (auto& m : made) pdf_drop_obj(ctx, m.second);
}

ExtGState::~ExtGState() { pdf_drop_obj(host::Engine(), dict); }

// Runs for every derived element after its own destructor, so Text, XObj, Container and Group
// release only what they add to Element.
Element::~Element() { Release(gs.ext); }

Text::~Text() {
  for (auto& r : runs) {
    Release(r.font);
    // Each run has a graphics state of its own and holds its own reference to the extended state,
    // apart from the one in the element's gs.
    Release(r.gs.ext);
  }
}

XObj::~XObj() {
  Release(content);
  pdf_drop_obj(host::Engine(), obj);
  pdf_drop_obj(host::Engine(), resources);
}

Container::~Container() {
  Release(content);
  pdf_drop_obj(host::Engine(), dict);
}

Group::~Group() { Release(content); }

Content::~Content() {
  for (auto& item : items) Release(item.elem);
  pdf_drop_obj(host::Engine(), resources);
}

// The pointers are borrowed: no reference is taken, so they are good only while the content keeps
// its items. Positions in this list are the element indexes that IndexOfItem takes.
std::vector<Element*> Content::Elements() const {
  std::vector<Element*> out;
  for (const auto& item : items)
    if (item.elem) out.push_back(item.elem);
  return out;
}

// Maps a position among elements to a position among all items. With the items state, A, state, B,
// element 1 is B and the result is 3. An index that is negative or too large gives -1.
int Content::IndexOfItem(int elementIndex) const {
  int n = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].elem && n++ == elementIndex) return static_cast<int>(i);
  return -1;
}

std::string Num(float v) {
  // Values that would round to zero are caught first, so a tiny negative number does not come out
  // as "-0".
  if (std::fabs(v) < 0.0000005f) return "0";
  char buf[64];
  // Fixed notation is needed because content streams have no exponent form. The largest float
  // takes 39 digits before the point, which fits the buffer.
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(v));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The zeros are stripped first and stop at the point, so those of the whole part survive: 12.5
  // goes from "12.500000" to "12.5", and 100 from "100.000000" to "100." to "100".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string HexString(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "<";
  // The bytes must be read as unsigned: a negative char would give a negative index into digits.
  // The byte 0xE9 gives "E9".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

namespace {

std::string MatrixText(const fz_matrix& m) {
  return Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f);
}

// The comparison is exact, so a matrix that is off by a rounding error is still written out.
bool IsIdentity(const fz_matrix& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0; }

std::string ColourText(const Colour& c, bool stroke) {
  switch (c.n) {
    case 1: return Num(c.v[0]) + (stroke ? " G\n" : " g\n");
    case 3: return Num(c.v[0]) + " " + Num(c.v[1]) + " " + Num(c.v[2]) + (stroke ? " RG\n" : " rg\n");
    case 4: return Num(c.v[0]) + " " + Num(c.v[1]) + " " + Num(c.v[2]) + " " + Num(c.v[3]) + (stroke ? " K\n" : " k\n");
    // Patterns and other spaces have n = 0 and write no operator, which leaves the colour already
    // in effect.
    default: return "";
  }
}

// The data is one flat array in which each operator is followed by its fixed-point operands, so i
// moves on by the operand count plus one. A kPDERect followed by 0, 0, 0x640000, 0x320000 becomes
// "0 0 100 50 re" and advances i by 5.
std::string PathOps(const std::vector<ASInt32>& d) {
  std::string out;
  // Operands missing at the end of the array are read as 0, so truncated data does not read past
  // the end.
  auto f = [&](size_t i) { return i < d.size() ? Num(FloatFromFixed(d[i])) : std::string("0"); };
  size_t i = 0;
  while (i < d.size()) {
    switch (d[i]) {
      case kPDEMoveTo:
        out += f(i + 1) + " " + f(i + 2) + " m\n";
        i += 3;
        break;
      case kPDELineTo:
        out += f(i + 1) + " " + f(i + 2) + " l\n";
        i += 3;
        break;
      case kPDECurveTo:
        out += f(i + 1) + " " + f(i + 2) + " " + f(i + 3) + " " + f(i + 4) + " " + f(i + 5) + " " + f(i + 6) + " c\n";
        i += 7;
        break;
      case kPDECurveToV:
      case kPDECurveToY:
        out += f(i + 1) + " " + f(i + 2) + " " + f(i + 3) + " " + f(i + 4) + (d[i] == kPDECurveToV ? " v\n" : " y\n");
        i += 5;
        break;
      case kPDERect:
        out += f(i + 1) + " " + f(i + 2) + " " + f(i + 3) + " " + f(i + 4) + " re\n";
        i += 5;
        break;
      case kPDEClosePath:
        out += "h\n";
        i += 1;
        break;
      default: return out;  // unknown operator: the rest cannot be read
    }
  }
  return out;
}

// The flags combine. Even-odd wins when both fill flags are set, and with no flag set "n" still
// ends the path, which would otherwise stay open for the next operators.
std::string PaintOp(ASUns32 op) {
  bool stroke = op & kPDEStroke, fill = op & kPDEFill, eo = op & kPDEEoFill;
  if (stroke && (fill || eo)) return eo ? "B*\n" : "B\n";
  if (stroke) return "S\n";
  if (eo) return "f*\n";
  if (fill) return "f\n";
  return "n\n";
}

// The operators that take a parsed element from where it was drawn to
// where its matrix now puts it.
std::string Moved(const Element& e) {
  fz_matrix inv = fz_invert_matrix(e.drawnCtm);
  // The raw operators will run under drawnCtm again, so the matrix put in front must satisfy d x
  // drawnCtm = matrix. If drawnCtm scales by 2 and matrix is the same scale moved by 10, d is a
  // move by 5, which the scale turns back into 10.
  fz_matrix d = fz_concat(e.matrix, inv);
  return "\nq " + MatrixText(d) + " cm\n" + e.raw + "\nQ\n";
}

std::string GStateText(const GState& gs, ResourceSink* sink, bool text) {
  std::string out;
  if (gs.ext) {
    auto* x = static_cast<ExtGState*>(gs.ext);
    if (!sink || !x->dict) host::Raise(pdfEditErrGeneral);
    // The named state comes first so that the explicit operators after it win where the dictionary
    // sets the same parameter, such as the line width.
    out += "/" + sink->Name("ExtGState", x->dict) + " gs\n";
  }
  out += ColourText(gs.fill, false) + ColourText(gs.stroke, true);
  out += Num(gs.lineWidth) + " w " + std::to_string(gs.lineCap) + " J " + std::to_string(gs.lineJoin) + " j " +
         Num(gs.miterLimit) + " M [] 0 d\n";
  if (text)
    out += Num(gs.charSpace) + " Tc " + Num(gs.wordSpace) + " Tw " + Num(gs.hScale) + " Tz " + Num(gs.rise) + " Ts " +
           std::to_string(gs.render) + " Tr\n";
  return out;
}

// A text element made by the plug-in: every run with its own state.
std::string WriteCreatedText(const Text& t, ResourceSink* sink) {
  if (!sink) host::Raise(pdfEditErrGeneral);
  std::string out = "\nq\n";
  if (!IsIdentity(t.matrix)) out += MatrixText(t.matrix) + " cm\n";
  for (const Run& r : t.runs) {
    // Text cannot be shown without a font, so a run that has none is left out.
    if (!r.font) continue;
    // The font has to exist in the document being written before the sink can give it a name. The
    // returned reference belongs to the font and is not dropped here.
    pdf_obj* font = FontIn(r.font, sink->doc);
    std::string name = sink->Name("Font", font);
    // Each run gets a text object of its own because q and Q are not allowed between BT and ET.
    // The save and restore keep one run's colours, spacing and extended state from reaching the
    // next.
    out += "q\n" + GStateText(r.gs, sink, true) + "BT\n/" + name + " " + Num(r.gs.fontSize) + " Tf\n" +
           MatrixText(r.matrix) + " Tm\n" + HexString(r.bytes) + " Tj\nET\nQ\n";
  }
  return out + "Q\n";
}

std::string WriteText(const Text& t, ResourceSink* sink) {
  if (!t.parsed) return WriteCreatedText(t, sink);
  if (!t.changed) return t.raw;
  fz_matrix inv = fz_invert_matrix(t.drawnCtm);
  std::string out;
  for (const auto& p : t.pieces) {
    // Pieces that show no run, marked by -1, are copied as they were parsed.
    if (p.run < 0 || p.run >= static_cast<int>(t.runs.size())) {
      out += p.raw;
      continue;
    }
    const Run& r = t.runs[p.run];
    // A run's matrix is its text matrix times the ctm, so multiplying by the inverse of drawnCtm
    // gives a text matrix again. Runs that did not move get their tm written too: a Tm replaces
    // the position that later text would have continued from, so without it they would shift along
    // with a moved run before them.
    fz_matrix tm = r.moved ? fz_concat(r.matrix, inv) : r.tm;
    out += "\n" + MatrixText(tm) + " Tm" + r.showRaw;
  }
  return out;
}

char* PrintObject(fz_context*, pdf_obj* obj) {
  char* s = nullptr;
  size_t len = 0;
  // With no buffer given, the engine allocates one, and the caller must free it with fz_free. On
  // failure the result is null.
  if (host::EngineTry(pdErrBadFile, [&](fz_context* ctx) { s = pdf_sprint_obj(ctx, nullptr, 0, &len, obj, 1, 0); }))
    return nullptr;
  return s;
}

std::string ObjectText(pdf_obj* obj) {
  fz_context* ctx = host::Engine();
  char* s = PrintObject(ctx, obj);
  // An object that cannot be printed gives an empty string, and WriteElement then writes the
  // container without properties.
  std::string out = s ? s : "";
  fz_free(ctx, s);
  return out;
}

// A form added to the content is drawn by name from the resources being
// written. A form stream without resources of its own gets a copy of those
// it was created with (an appearance that borrowed its page's), so its
// fonts, with their encodings, go wherever the form is drawn.
std::string CreatedForm(const XObj& x, ResourceSink* sink) {
  fz_context* engine = host::Engine();
  // A form is named by reference, and an object number means something only within its own
  // document, so the form must be an indirect object of the document being written.
  if (!sink || !x.obj || !pdf_is_indirect(engine, x.obj) || pdf_get_bound_document(engine, x.obj) != sink->doc)
    host::Raise(pdfEditErrGeneral);
  host::EngineRun(pdErrCantSave, [&](fz_context* ctx) {
    if (x.resources && pdf_is_dict(ctx, x.resources) &&
        !pdf_is_dict(ctx, pdf_dict_get(ctx, x.obj, PDF_NAME(Resources))))
      pdf_dict_put_drop(ctx, x.obj, PDF_NAME(Resources), pdf_copy_dict(ctx, x.resources));
  });
  std::string out = "\nq\n";
  if (!IsIdentity(x.matrix)) out += MatrixText(x.matrix) + " cm\n";
  return out + "/" + sink->Name("XObject", x.obj) + " Do\nQ\n";
}

std::string WriteElement(const Element& e, ResourceSink* sink) {
  switch (e.type) {
    case kPDEText: return WriteText(static_cast<const Text&>(e), sink);
    case kPDEContainer: {
      const auto& c = static_cast<const Container&>(e);
      // The inside is written afresh from its items even for a parsed container, so changes
      // further down appear without the container itself being marked.
      std::string inner = c.content ? Write(*c.content, sink) : "";
      // A container whose EMC was absent from the stream is written without one, so the output
      // stays as it was parsed.
      if (c.parsed) return c.openRaw + inner + (c.closed ? c.closeRaw : "");
      // Properties are written inline: an indirect dictionary by its value.
      std::string props = c.dict ? ObjectText(pdf_resolve_indirect(host::Engine(), c.dict)) : "";
      return "\n/" + c.tag + (props.empty() ? " BMC\n" : " " + props + " BDC\n") + inner + "EMC\n";
    }
    case kPDEGroup: {
      const auto& g = static_cast<const Group&>(e);
      // A group leaves no operators of its own, only those of its elements.
      return g.content ? Write(*g.content, sink) : "";
    }
    case kPDEPath: {
      const auto& p = static_cast<const Path&>(e);
      if (p.parsed) return p.changed ? Moved(p) : p.raw;
      std::string out = "\nq\n";
      if (p.gsSet) out += GStateText(p.gs, sink, false);
      if (!IsIdentity(p.matrix)) out += MatrixText(p.matrix) + " cm\n";
      return out + PathOps(p.data) + PaintOp(p.paintOp) + "Q\n";
    }
    case kPDEForm:
      if (!e.parsed) return CreatedForm(static_cast<const XObj&>(e), sink);
      return e.changed ? Moved(e) : e.raw;
    default:
      if (e.parsed) return e.changed ? Moved(e) : e.raw;
      return "";
  }
}

}  // namespace

std::string Write(const Content& content, ResourceSink* sink) {
  // Elements added after the parsed operators start from the content's own
  // state: saves left open are closed and a transformation left in effect
  // is undone around them.
  int lastParsed = -1;
  // State items count as parsed. If there are none and no parsed elements either, lastParsed stays
  // -1 and nothing is wrapped. A created element placed before the last parsed item is written
  // where it stands, in the state in effect there.
  for (size_t i = 0; i < content.items.size(); ++i)
    if (!content.items[i].elem || content.items[i].elem->parsed) lastParsed = static_cast<int>(i);
  std::string out;
  bool started = false, undo = false;
  for (size_t i = 0; i < content.items.size(); ++i) {
    const Item& item = content.items[i];
    if (!started && lastParsed >= 0 && static_cast<int>(i) > lastParsed) {
      started = true;
      for (int k = 0; k < content.openSaves; ++k) out += "\nQ";
      if (!IsIdentity(content.endCtm)) {
        // If the page ends with a scale of 0.1 in effect, endCtm is that scale and the operator
        // written is "10 0 0 10 0 0 cm", which brings the two back to the identity.
        out += "\nq " + MatrixText(fz_invert_matrix(content.endCtm)) + " cm";
        undo = true;
      }
      out += "\n";
    }
    out += item.elem ? WriteElement(*item.elem, sink) : item.raw;
  }
  // Closes the single q opened above, after all the added elements have been written inside it.
  if (undo) out += "Q\n";
  return out;
}

std::string ResourceSink::Name(const char* category, pdf_obj* obj) {
  // The cache key is the pointer, not the object number. A second pointer to the same object
  // misses here and is matched by number in the dictionary below.
  auto key = std::make_pair(std::string(category), obj);
  auto it = names.find(key);
  if (it != names.end()) return it->second;
  std::string name;
  char buf[32];
  host::EngineRun(pdErrCantSave, [&](fz_context* ctx) {
    pdf_obj* cat = pdf_dict_gets(ctx, resources, category);
    if (!pdf_is_dict(ctx, cat)) cat = pdf_dict_puts_dict(ctx, resources, category, 4);
    // The same object under a name already there is used by that name.
    int n = pdf_dict_len(ctx, cat);
    for (int i = 0; i < n; ++i) {
      pdf_obj* v = pdf_dict_get_val(ctx, cat, i);
      // Two references can be different objects in memory and still mean the same thing, so the
      // object numbers are compared. Direct values never match.
      if (pdf_is_indirect(ctx, v) && pdf_is_indirect(ctx, obj) && pdf_to_num(ctx, v) == pdf_to_num(ctx, obj)) {
        std::snprintf(buf, sizeof buf, "%s", pdf_to_name(ctx, pdf_dict_get_key(ctx, cat, i)));
        return;
      }
    }
    for (int k = 1;; ++k) {
      // The first free number is taken: for "Font" the tries are FlnF1, FlnF2 and so on, so names
      // already in the dictionary are not overwritten.
      std::snprintf(buf, sizeof buf, "Fln%c%d", category[0], k);
      if (!pdf_dict_gets(ctx, cat, buf)) break;
    }
    pdf_dict_puts(ctx, cat, buf, obj);
  });
  name = buf;
  names[key] = name;
  return name;
}

pdf_obj* FontIn(Font* font, pdf_document* doc) {
  // A font is added to a document once; later calls return the same reference. The font owns it
  // through made, so callers must not drop it.
  auto it = font->made.find(doc);
  if (it != font->made.end()) return it->second;
  pdf_obj* made = nullptr;
  host::EngineRun(pdErrCantSave, [&](fz_context* ctx) {
    if (!font->created) {
      // A parsed font is used directly in its own document, while any other document gets a copy
      // of it with the objects it refers to.
      made = font->doc == doc ? pdf_keep_obj(ctx, font->dict) : pdf_graft_object(ctx, doc, font->dict);
    } else if (font->embed) {
      made = pdf_add_simple_font(ctx, doc, font->face, PDF_SIMPLE_ENCODING_LATIN);
    } else {
      made = pdf_add_new_dict(ctx, doc, 4);
      pdf_dict_put(ctx, made, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, made, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put_name(ctx, made, PDF_NAME(BaseFont), font->baseFont.c_str());
      // Without a stated encoding the entry is left out, and the font's built-in encoding applies.
      if (!font->encoding.empty()) pdf_dict_put_name(ctx, made, PDF_NAME(Encoding), font->encoding.c_str());
    }
  });
  font->made[doc] = made;
  return made;
}

pdf_obj* OwnResources(pdf_document* doc, pdf_obj* page) {
  pdf_obj* res = nullptr;
  host::EngineRun(pdErrCantSave, [&](fz_context* ctx) {
    res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    if (!pdf_is_dict(ctx, res)) {
      pdf_obj* inherited = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
      pdf_obj* copy = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, doc, 4);
      // The page takes over the only reference to the copy, so res is borrowed from the page and
      // the caller does not drop it.
      pdf_dict_put_drop(ctx, page, PDF_NAME(Resources), copy);
      res = copy;
    }
  });
  return res;
}

// Containers and groups are searched because their bytes are part of this content. Forms are not:
// their operators live in their own streams, so an edit inside a form does not make the content
// that draws it count as changed. WriteChangedForms deals with those.
bool IsChanged(const Content& content) {
  if (content.changed) return true;
  for (const auto& item : content.items) {
    const Element* e = item.elem;
    if (!e) continue;
    if (e->changed) return true;
    if (e->type == kPDEContainer && static_cast<const Container*>(e)->content &&
        IsChanged(*static_cast<const Container*>(e)->content))
      return true;
    if (e->type == kPDEGroup && static_cast<const Group*>(e)->content &&
        IsChanged(*static_cast<const Group*>(e)->content))
      return true;
  }
  return false;
}

namespace {

bool UpdateStream(pdf_document* doc, pdf_obj* stream, const std::string& bytes) {
  fz_context* ctx = host::Engine();
  fz_buffer* buf = nullptr;
  bool ok = true;
  // buf is assigned inside fz_try, which is built on setjmp; without fz_var its value could be
  // lost by the time fz_always drops it after an error.
  fz_var(buf);
  fz_try(ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    pdf_update_stream(ctx, doc, stream, buf, 0);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, buf); }
  fz_catch(ctx) { ok = false; }
  return ok;
}

bool LoadStream(pdf_obj* stream, std::string* out) {
  fz_context* ctx = host::Engine();
  fz_buffer* buf = nullptr;
  unsigned char* data = nullptr;
  size_t len = 0;
  fz_var(buf);
  fz_try(ctx) {
    buf = pdf_load_stream(ctx, stream);
    len = fz_buffer_storage(ctx, buf, &data);
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buf);
    return false;
  }
  // data points into the buffer, so the bytes must be copied before the buffer is dropped. On
  // failure out is left untouched.
  out->assign(reinterpret_cast<const char*>(data), len);
  fz_drop_buffer(ctx, buf);
  return true;
}

// Returns a borrowed reference. The fallback is used both when the form has no resources and when
// reading them fails.
pdf_obj* FormResources(pdf_obj* form, pdf_obj* fallback) {
  fz_context* ctx = host::Engine();
  pdf_obj* r = nullptr;
  fz_try(ctx) { r = pdf_dict_get(ctx, form, PDF_NAME(Resources)); }
  fz_catch(ctx) { r = nullptr; }
  return r ? r : fallback;
}

}  // namespace

// The result is kept in form->content and owned by the form, so repeated calls return the same
// tree with any edits made to it. A form with no stream object gives null.
Content* FormContent(XObj* form) {
  if (form->content || !form->obj) return form->content;
  std::string bytes;
  if (!LoadStream(form->obj, &bytes)) bytes.clear();
  // The identity as base matrix puts the elements in the form's own space, independent of where
  // the form is drawn.
  form->content = Parse(pdf_get_bound_document(host::Engine(), form->obj), FormResources(form->obj, form->resources),
                        form->cosDoc, bytes, fz_identity);
  return form->content;
}

void WriteChangedForms(Content& content) {
  for (Element* e : content.Elements()) {
    if (e->type == kPDEForm) {
      auto* x = static_cast<XObj*>(e);
      // A form whose content was never asked for cannot have been edited and is skipped.
      if (x->content) {
        // Inner forms go first, each into its own stream. This happens even when the outer form is
        // unchanged, since IsChanged does not look into forms.
        WriteChangedForms(*x->content);
        if (IsChanged(*x->content) && x->obj) {
          pdf_document* doc = pdf_get_bound_document(host::Engine(), x->obj);
          ResourceSink sink;
          sink.doc = doc;
          // A form without resources of its own borrowed its page's: created
          // elements then give the form a copy to name theirs in.
          host::EngineRun(pdErrCantSave, [&](fz_context* ctx) {
            sink.resources = pdf_dict_get(ctx, x->obj, PDF_NAME(Resources));
            if (!pdf_is_dict(ctx, sink.resources)) {
              pdf_obj* copy =
                  pdf_is_dict(ctx, x->resources) ? pdf_copy_dict(ctx, x->resources) : pdf_new_dict(ctx, doc, 4);
              pdf_dict_put_drop(ctx, x->obj, PDF_NAME(Resources), copy);
              sink.resources = copy;
            }
          });
          UpdateStream(doc, x->obj, Write(*x->content, &sink));
        }
      }
    } else if (e->type == kPDEContainer && static_cast<Container*>(e)->content) {
      // Containers and groups have no stream, so they are only searched for forms; their own
      // changes are written with the content that holds them.
      WriteChangedForms(*static_cast<Container*>(e)->content);
    } else if (e->type == kPDEGroup && static_cast<Group*>(e)->content) {
      WriteChangedForms(*static_cast<Group*>(e)->content);
    }
  }
}

}  // namespace pde
