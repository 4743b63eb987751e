// The host's own "WaterBackCmd": stamps a text, or a page of another PDF
// file, on a range of the document's pages, in front of or behind their
// content, inside a marked-content container that can be removed by its
// tag ("Watermark" for watermarks, "Background" for backgrounds).
//
// Its parameters come as the sub-cabinet "WaterBackCmd" of the command's
// parameters. What the keys mean here:
//   SRCTEXT (text)            the text; line breaks start new lines
//   FROM_FILE (bool)          stamp a page of the file SRCFILE (text, a path)
//                             instead of the text; SRCPAGE its page index
//                             (-1: the first page); placed as a form XObject
//   FONT_NAME (atom)          a standard font, or an installed font by name
//                             (embedded); Arial, Times New Roman and Courier
//                             New are drawn with their standard equivalents
//   FONT_TYPE, FONT_ENCODING  TrueType, Type1 or Type0; WinAnsiEncoding: the
//                             text is written in Windows Latin-1 bytes. Text
//                             with characters beyond Windows Latin-1 is drawn
//                             in an installed font that covers it all (the
//                             named font, else one of its kind), embedded as
//                             a subset with its ToUnicode map
//   FONT_SIZE (double)        points, above 0
//   COLORSPACE (atom)         DeviceGray (COLOR1), DeviceRGB (COLOR1..3) or
//                             DeviceCMYK (COLOR1..4), components in 0..1
//   OPACITY (double)          0..1, fill and stroke
//   ROTATION (integer)        degrees counter-clockwise as the page is seen
//   SCALE (double)            size factor of the stamp, above 0
//   HORIZ_ALIGN               0 left, 1 centre, 2 right of the visible page
//   VERT_ALIGN                0 top, 1 centre, 2 bottom
//   HORIZ_VALUE, VERT_VALUE   offsets from there (right, up) in UNITS:
//                             0 inches, 1 points, 2 centimetres
//   TEXT_ALIGN                lines within the text: 0 left, 1 centre, 2 right
//   Underline (bool)          a line under each line of text
//   START, END (integers)     page indexes from 0 (-1: first, last page)
//   EVEN, ODD (bools)         pages with even and odd numbers (counted from 1)
//   BACKGROUND (bool)         behind the page content, else in front
//   WATERMARK (bool)          the container tag: "Watermark", else "Background"
//   REPLACE (bool)            earlier containers of that tag are removed first
//   ON_SCREEN, ON_PRINT       must both be true: page content shows in both
//   ANNOT (bool)              stamping as an annotation is not available
// Every parameter is checked before the first page changes: bad parameters
// leave the document as it was and put the command in error with a report.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "av/Commands.h"
#include "core/ASTextImpl.h"
#include "pd/CompositeFonts.h"
#include "pd/Engine.h"
#include "pde/PdeModel.h"
#include "win/FsPath.h"
#include "win/Unicode.h"

namespace {

using namespace hostimpl;

// A parameter that cannot be used: the report says which and why.
struct BadParameter {
  std::string message;
};

// Releases a page-content object at the end of its scope.
struct Held {
  PDEObject obj = nullptr;
  Held() = default;
  explicit Held(PDEObject o) : obj(o) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (obj) PDERelease(obj);
  }
};

struct CabHolder {
  ASCab cab = ASCabNew();
  ~CabHolder() { ASCabDestroy(cab); }
};

struct Settings {
  bool fromFile = false;
  std::string filePath;
  int sourcePage = 0;
  std::vector<std::string> lines;  // Windows Latin-1 bytes
  // The characters of each line, kept when some lie beyond Windows Latin-1
  // (the lines are then drawn in a composite font).
  std::vector<std::u32string> wideLines;
  std::string fontName;
  double fontSize = 35;
  std::string colourSpace = "DeviceRGB";
  double colour[4] = {0, 0, 0, 1};
  double opacity = 1, scale = 1;
  int rotation = 45;
  int hAlign = 1, vAlign = 1, textAlign = 0;
  double hOffset = 0, vOffset = 0;  // points
  bool underline = false;
  int first = 0, last = 0;
  bool even = true, odd = true;
  bool background = false, replace = false;
  std::string tag = "Watermark";
};

std::string AtomText(ASCab cab, const char* key) {
  ASAtom a = ASCabGetAtom(cab, key, ASAtomNull);
  return a == ASAtomNull ? "" : ASAtomGetString(a);
}

// Integers may come as doubles and doubles as integers.
int WholeNumber(ASCab cab, const char* key, int fallback) {
  double v = ASCabGetDouble(cab, key, fallback);
  if (!std::isfinite(v) || std::fabs(v) > 1e9 || v != std::floor(v))
    throw BadParameter{std::string("The watermark parameter ") + key + " is not a whole number."};
  return static_cast<int>(v);
}

double Number(ASCab cab, const char* key, double fallback, double low, double high) {
  double v = ASCabGetDouble(cab, key, fallback);
  if (!std::isfinite(v) || v < low || v > high)
    throw BadParameter{std::string("The watermark parameter ") + key + " is out of range (" + std::to_string(v) + ")."};
  return v;
}

int Choice(ASCab cab, const char* key, int fallback, int count) {
  int v = WholeNumber(cab, key, fallback);
  if (v < 0 || v >= count)
    throw BadParameter{std::string("The watermark parameter ") + key + " has no meaning for " + std::to_string(v) +
                       "."};
  return v;
}

// The text a line at a time: in Windows Latin-1 bytes into s.lines, and,
// when a character lies beyond them, as characters into s.wideLines.
void ReadTextLines(ASText text, Settings& s) {
  std::u16string units = text ? host::Utf8ToUtf16(host::TextToUtf8(text)) : std::u16string();
  std::vector<std::string> lines(1);
  std::vector<std::u32string> wide(1);
  bool beyond = false;
  for (size_t i = 0; i < units.size(); ++i) {
    win::unicode::Decoded d = win::unicode::DecodeUtf16(units, i);
    char32_t c = d.cp;
    i += d.units - 1;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < units.size() && units[i + 1] == '\n') ++i;
      lines.emplace_back();
      wide.emplace_back();
      continue;
    }
    int b = fz_windows_1252_from_unicode(static_cast<int>(c));
    if (b < 0 || b > 255) beyond = true;
    else lines.back() += static_cast<char>(b);
    wide.back() += c;
  }
  bool empty = true;
  for (const std::u32string& l : wide) empty = empty && l.empty();
  if (empty) throw BadParameter{"The watermark has no text."};
  s.lines = std::move(lines);
  if (beyond) s.wideLines = std::move(wide);
}

Settings ReadSettings(ASCab cab, int pageCount) {
  Settings s;
  s.fromFile = ASCabGetBool(cab, "FROM_FILE", false);
  if (ASCabGetBool(cab, "ANNOT", false))
    throw BadParameter{"Watermarks as annotations are not available: the stamp goes into the page content."};
  if (!ASCabGetBool(cab, "ON_SCREEN", true) || !ASCabGetBool(cab, "ON_PRINT", true))
    throw BadParameter{"A watermark only on screen or only in print is not available: page content shows in both."};
  if (s.fromFile) {
    ASText path = ASCabGetText(cab, "SRCFILE");
    if (!path || host::TextToUtf8(path).empty()) throw BadParameter{"The watermark file (SRCFILE) is not given."};
    s.filePath = FsPathFromWin(host::TextToUtf8(path));
    s.sourcePage = WholeNumber(cab, "SRCPAGE", -1);
    if (s.sourcePage < -1) throw BadParameter{"The watermark parameter SRCPAGE is out of range."};
    if (s.sourcePage == -1) s.sourcePage = 0;
  } else {
    ReadTextLines(ASCabGetText(cab, "SRCTEXT"), s);
    s.fontName = AtomText(cab, "FONT_NAME");
    if (s.fontName.empty()) throw BadParameter{"The watermark has no font name."};
    s.fontSize = Number(cab, "FONT_SIZE", 35, 0.1, 10000);
    std::string type = AtomText(cab, "FONT_TYPE");
    if (!type.empty() && type != "TrueType" && type != "Type1" && type != "Type0")
      throw BadParameter{"The watermark font type " + type + " is not known."};
    std::string encoding = AtomText(cab, "FONT_ENCODING");
    if (!encoding.empty() && encoding != "WinAnsiEncoding")
      throw BadParameter{"The watermark font encoding " + encoding + " is not available."};
    s.textAlign = Choice(cab, "TEXT_ALIGN", 0, 3);
    s.underline = ASCabGetBool(cab, "Underline", false);
  }
  s.colourSpace = AtomText(cab, "COLORSPACE");
  if (s.colourSpace.empty()) s.colourSpace = "DeviceRGB";
  if (s.colourSpace != "DeviceRGB" && s.colourSpace != "DeviceGray" && s.colourSpace != "DeviceCMYK")
    throw BadParameter{"The watermark colour space " + s.colourSpace + " is not available."};
  const char* keys[4] = {"COLOR1", "COLOR2", "COLOR3", "COLOR4"};
  for (int i = 0; i < 4; ++i) s.colour[i] = Number(cab, keys[i], i == 3 ? 1.0 : 0.0, 0, 1);
  s.opacity = Number(cab, "OPACITY", 1, 0, 1);
  s.scale = Number(cab, "SCALE", 1, 0.001, 1000);
  s.rotation = ((WholeNumber(cab, "ROTATION", 45) % 360) + 360) % 360;
  s.hAlign = Choice(cab, "HORIZ_ALIGN", 1, 3);
  s.vAlign = Choice(cab, "VERT_ALIGN", 1, 3);
  const double unit[3] = {72.0, 1.0, 72.0 / 2.54};
  double perUnit = unit[Choice(cab, "UNITS", 1, 3)];
  s.hOffset = Number(cab, "HORIZ_VALUE", 0, -1e5, 1e5) * perUnit;
  s.vOffset = Number(cab, "VERT_VALUE", 0, -1e5, 1e5) * perUnit;

  int start = WholeNumber(cab, "START", -1), end = WholeNumber(cab, "END", -1);
  s.first = start == -1 ? 0 : start;
  s.last = end == -1 ? pageCount - 1 : end;
  if (s.first < 0 || s.last >= pageCount || s.first > s.last)
    throw BadParameter{"The watermark pages " + std::to_string(start) + " to " + std::to_string(end) +
                       " are not pages of the document (" + std::to_string(pageCount) + " pages)."};
  s.even = ASCabGetBool(cab, "EVEN", true);
  s.odd = ASCabGetBool(cab, "ODD", true);
  if (!s.even && !s.odd) throw BadParameter{"The watermark is put on neither even nor odd pages."};
  s.background = ASCabGetBool(cab, "BACKGROUND", false);
  s.replace = ASCabGetBool(cab, "REPLACE", false);
  s.tag = ASCabGetBool(cab, "WATERMARK", true) ? "Watermark" : "Background";
  return s;
}

// ---- what is stamped ------------------------------------------------------------

// The stamp drawn in its own space, where it covers [0, width] x [0, height].
struct Stamp {
  double width = 0, height = 0;
  // text
  Held font, space, ext;
  PDEGraphicState state{};
  struct Line {
    std::string bytes;
    double x = 0, baseline = 0, width = 0;
  };
  std::vector<Line> lines;
  // text beyond Windows Latin-1: its face and the composite font made of it
  // in the document (kept); the lines' bytes are the font's codes
  std::unique_ptr<host::CompositeFontFace> face;
  pdf_obj* compositeFont = nullptr;
  // page of a file
  pdf_obj* form = nullptr;  // the form XObject in the document, kept
  fz_matrix formToStamp = fz_identity;
  ~Stamp() {
    pdf_drop_obj(host::Engine(), form);
    pdf_drop_obj(host::Engine(), compositeFont);
  }
};

const char* StandardEquivalent(const std::string& name) {
  static const char* const standard[] = {"Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
                                         "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                         "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};
  for (const char* s : standard)
    if (name == s) return s;
  struct Alias {
    const char *name, *standard;
  } aliases[] = {{"Arial", "Helvetica"},
                 {"ArialMT", "Helvetica"},
                 {"Arial,Bold", "Helvetica-Bold"},
                 {"Arial-BoldMT", "Helvetica-Bold"},
                 {"Times New Roman", "Times-Roman"},
                 {"TimesNewRoman", "Times-Roman"},
                 {"TimesNewRomanPSMT", "Times-Roman"},
                 {"Courier New", "Courier"},
                 {"CourierNew", "Courier"},
                 {"CourierNewPSMT", "Courier"}};
  for (const Alias& a : aliases)
    if (name == a.name) return a.standard;
  return nullptr;
}

PDEFont MakeFont(const std::string& name) {
  PDEFontAttrs attrs;
  std::memset(&attrs, 0, sizeof attrs);
  ASAtom winAnsi = ASAtomFromString("WinAnsiEncoding");
  if (const char* standard = StandardEquivalent(name)) {
    attrs.name = ASAtomFromString(standard);
    attrs.type = ASAtomFromString("Type1");
    attrs.encoding = winAnsi;
    return PDEFontCreate(&attrs, sizeof attrs, 0, 255, nullptr, nullptr, winAnsi, nullptr, 0, 0, 0);
  }
  attrs.name = ASAtomFromString(name.c_str());
  PDSysFont sys = PDFindSysFont(&attrs, sizeof attrs, 0);
  if (!sys) throw BadParameter{"The watermark font " + name + " is not installed."};
  return PDEFontCreateFromSysFont(sys, 0);
}

ASFixed Fixed(double v) { return FixedFromDouble(v); }

// Each line of text beyond Windows Latin-1 measured in the face that
// covers all of it; the font goes into the document once.
void PrepareCompositeText(const Settings& s, PDDoc doc, Stamp& stamp, double* ascent, double* descent) {
  std::u32string all;
  for (const std::u32string& line : s.wideLines) all += line;
  stamp.face = host::CompositeFontFace::Covering(s.fontName, all);
  if (!stamp.face) throw BadParameter{"The watermark text has characters that no installed font can show."};
  const double perUnit = s.fontSize / 1000.0;
  for (const std::u32string& text : s.wideLines) {
    Stamp::Line line;
    line.bytes = stamp.face->Codes(text);
    for (char32_t c : text) line.width += stamp.face->Advance(stamp.face->Glyph(c)) * perUnit;
    stamp.lines.push_back(line);
  }
  *ascent = stamp.face->Ascent() * perUnit;
  *descent = stamp.face->Descent() * perUnit;
  stamp.compositeFont = stamp.face->AddToDocument(doc->doc, all);
}

// Each line measured in the standard or installed font that shows it in
// Windows Latin-1 bytes: its advance, and the font's extent.
void PrepareSimpleText(const Settings& s, Stamp& stamp, double* ascent, double* descent) {
  stamp.font.obj = MakeFont(s.fontName);
  for (const std::string& bytes : s.lines) {
    Stamp::Line line;
    line.bytes = bytes;
    if (!bytes.empty()) {
      Held text(PDETextCreate());
      PDETextState ts{};
      ts.fontSize = Fixed(s.fontSize);
      ts.hScale = 100 * fixedOne;
      ts.wasSetFlags = kPDEFontSize | kPDEHScale;
      ASFixedMatrix m{fixedOne, 0, 0, fixedOne, 0, 0};
      PDETextAdd(text.obj, kPDETextRun, 0, reinterpret_cast<const ASUns8*>(bytes.data()),
                 static_cast<ASInt32>(bytes.size()), stamp.font.obj, &stamp.state, sizeof stamp.state, &ts, sizeof ts,
                 &m, nullptr);
      ASFixedRect box;
      PDETextGetBBox(text.obj, kPDETextRun, 0, &box);
      line.width = pde::FloatFromFixed(box.right) - pde::FloatFromFixed(box.left);
      *ascent = std::max(*ascent, static_cast<double>(pde::FloatFromFixed(std::max(box.top, box.bottom))));
      *descent = std::min(*descent, static_cast<double>(pde::FloatFromFixed(std::min(box.top, box.bottom))));
    }
    stamp.lines.push_back(line);
  }
}

void PrepareText(const Settings& s, PDDoc doc, Stamp& stamp) {
  stamp.space.obj = PDEColorSpaceCreateFromName(ASAtomFromString(s.colourSpace.c_str()));
  if (s.opacity < 1) {
    stamp.ext.obj = PDEExtGStateCreateNew(PDDocGetCosDoc(doc));
    PDEExtGStateSetOpacityFill(stamp.ext.obj, Fixed(s.opacity));
    PDEExtGStateSetOpacityStroke(stamp.ext.obj, Fixed(s.opacity));
  }
  PDEGraphicState& gs = stamp.state;
  std::memset(&gs, 0, sizeof gs);
  gs.fillColorSpec.space = gs.strokeColorSpec.space = stamp.space.obj;
  int n = s.colourSpace == "DeviceRGB" ? 3 : s.colourSpace == "DeviceCMYK" ? 4 : 1;
  for (int i = 0; i < n; ++i) gs.fillColorSpec.value.color[i] = gs.strokeColorSpec.value.color[i] = Fixed(s.colour[i]);
  gs.lineWidth = fixedOne;
  gs.miterLimit = 10 * fixedOne;
  gs.flatness = fixedOne;
  gs.extGState = stamp.ext.obj;

  double ascent = 0, descent = 0;
  if (s.wideLines.empty()) PrepareSimpleText(s, stamp, &ascent, &descent);
  else PrepareCompositeText(s, doc, stamp, &ascent, &descent);
  for (const Stamp::Line& line : stamp.lines) stamp.width = std::max(stamp.width, line.width);
  if (ascent <= 0) ascent = 0.8 * s.fontSize;
  if (descent >= 0) descent = -0.2 * s.fontSize;
  double leading = 1.2 * s.fontSize;
  int count = static_cast<int>(stamp.lines.size());
  stamp.height = (count - 1) * leading + ascent - descent;
  for (int i = 0; i < count; ++i) {
    Stamp::Line& line = stamp.lines[static_cast<size_t>(i)];
    line.baseline = (count - 1 - i) * leading - descent;
    line.x = s.textAlign == 0 ? 0 : s.textAlign == 1 ? (stamp.width - line.width) / 2 : stamp.width - line.width;
  }
}

// The visible box of a page dictionary: its crop box within its media box.
fz_rect VisibleBox(fz_context* ctx, pdf_obj* page) {
  fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
  if (fz_is_empty_rect(media)) media = fz_make_rect(0, 0, 612, 792);
  pdf_obj* crop = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
  return pdf_is_array(ctx, crop) ? fz_intersect_rect(pdf_to_rect(ctx, crop), media) : media;
}

void AppendStream(fz_context* ctx, fz_buffer* content, pdf_obj* part) {
  fz_buffer* bytes = pdf_load_stream(ctx, part);
  fz_try(ctx) {
    fz_append_buffer(ctx, content, bytes);
    fz_append_byte(ctx, content, '\n');
  }
  fz_always(ctx) fz_drop_buffer(ctx, bytes);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The page's content streams one after the other.
void PageContentInto(fz_context* ctx, pdf_obj* page, fz_buffer* content) {
  pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
  int parts = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
  for (int i = 0; i < parts; ++i) {
    pdf_obj* part = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
    if (pdf_is_stream(ctx, part)) AppendStream(ctx, content, part);
  }
}

// The page's resources copied into the target document (a new reference).
pdf_obj* CopiedResources(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_obj* page) {
  pdf_obj* given = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
  return pdf_is_dict(ctx, given) ? pdf_graft_mapped_object(ctx, map, given) : pdf_new_dict(ctx, dst, 1);
}

// Kept out of line: strings made in the function that holds the engine's
// handler would share the frame its longjmp returns to.
[[gnu::noinline]] void SayUnusable(const std::string& path, const char* why, std::string* problem) {
  *problem = "The watermark file " + path + " cannot be used: " + why + ".";
}

// The source page copied into the document as a form XObject: its content
// streams one after the other, its resources, its visible box. Nothing is
// added to the document when the page cannot be used.
void ImportPage(fz_context* ctx, pdf_document* dst, const std::string& path, int index, Stamp& stamp,
                std::string* problem) {
  pdf_document* src = nullptr;
  pdf_graft_map* map = nullptr;
  fz_buffer* content = nullptr;
  pdf_obj* res = nullptr;
  pdf_obj* page = nullptr;
  fz_rect box = fz_empty_rect;
  const char* failure = nullptr;
  fz_var(src);
  fz_var(map);
  fz_var(content);
  fz_var(res);
  fz_var(page);
  fz_var(box);
  fz_var(failure);
  fz_try(ctx) {
    src = pdf_open_document(ctx, path.c_str());
    if (index >= pdf_count_pages(ctx, src)) fz_throw(ctx, FZ_ERROR_GENERIC, "it has no page %d", index);
    page = pdf_lookup_page_obj(ctx, src, index);
    box = VisibleBox(ctx, page);
    if (fz_is_empty_rect(box)) fz_throw(ctx, FZ_ERROR_GENERIC, "its page %d is empty", index);
    content = fz_new_buffer(ctx, 1024);
    PageContentInto(ctx, page, content);
    map = pdf_new_graft_map(ctx, dst);
    res = CopiedResources(ctx, map, dst, page);
    stamp.form = pdf_new_xobject(ctx, dst, box, fz_identity, res, content);
    stamp.width = box.x1 - box.x0;
    stamp.height = box.y1 - box.y0;
    stamp.formToStamp = fz_translate(-box.x0, -box.y0);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, res);
    fz_drop_buffer(ctx, content);
    pdf_drop_graft_map(ctx, map);
    pdf_drop_document(ctx, src);
  }
  fz_catch(ctx) failure = fz_caught_message(ctx);
  if (failure) SayUnusable(path, failure, problem);
}

// ---- placing ------------------------------------------------------------------

// Where the stamp's space goes on a page: scaled, turned about its centre,
// its turned box aligned in the page as the reader sees it (the page's own
// rotation taken into account), then moved by the offsets.
fz_matrix Placement(const Settings& s, const Stamp& stamp, const fz_rect& visible, int pageRotation) {
  fz_matrix toView = fz_rotate(static_cast<float>(-pageRotation));
  fz_rect view = fz_transform_rect(visible, toView);
  toView = fz_concat(toView, fz_translate(-view.x0, -view.y0));
  double vw = view.x1 - view.x0, vh = view.y1 - view.y0;

  double radians = s.rotation * M_PI / 180.0;
  double c = std::fabs(std::cos(radians)), sn = std::fabs(std::sin(radians));
  double w = stamp.width * s.scale, h = stamp.height * s.scale;
  double hx = (c * w + sn * h) / 2, hy = (sn * w + c * h) / 2;
  double cx = s.hAlign == 0 ? hx : s.hAlign == 1 ? vw / 2 : vw - hx;
  double cy = s.vAlign == 0 ? vh - hy : s.vAlign == 1 ? vh / 2 : hy;
  cx += s.hOffset;
  cy += s.vOffset;

  fz_matrix m = fz_translate(static_cast<float>(-stamp.width / 2), static_cast<float>(-stamp.height / 2));
  m = fz_concat(m, fz_scale(static_cast<float>(s.scale), static_cast<float>(s.scale)));
  m = fz_concat(m, fz_rotate(static_cast<float>(s.rotation)));
  m = fz_concat(m, fz_translate(static_cast<float>(cx), static_cast<float>(cy)));
  return fz_concat(m, fz_invert_matrix(toView));
}

// A resource name not yet used in the category of the dictionary, written
// into the caller's buffer (it runs inside an engine frame: no C++ objects).
constexpr size_t kNameSize = 48;
void FreshName(fz_context* ctx, pdf_obj* resources, const char* category, const char* stem, char (&name)[kNameSize]) {
  pdf_obj* cat = pdf_dict_gets(ctx, resources, category);
  for (int i = 1;; ++i) {
    fz_snprintf(name, kNameSize, "%s%d", stem, i);
    if (!pdf_is_dict(ctx, cat) || !pdf_dict_gets(ctx, cat, name)) return;
  }
}

void PutResource(fz_context* ctx, pdf_obj* resources, const char* category, const char* name, pdf_obj* obj) {
  pdf_obj* cat = pdf_dict_gets(ctx, resources, category);
  if (!pdf_is_dict(ctx, cat)) cat = pdf_dict_puts_dict(ctx, resources, category, 2);
  pdf_dict_puts(ctx, cat, name, obj);
}

std::string MatrixOps(const fz_matrix& m) {
  return pde::Num(m.a) + " " + pde::Num(m.b) + " " + pde::Num(m.c) + " " + pde::Num(m.d) + " " + pde::Num(m.e) + " " +
         pde::Num(m.f);
}

// Drawn by operators of our own: the object (a form or a font) and the
// opacity get names in the page's own resources (the element tree writes
// parsed operators as they are). Answers the opening operators: a saved
// state with the opacity in effect.
std::string NameInPage(const Settings& s, PDDoc doc, pdf_obj* resources, const char* category, const char* stem,
                       pdf_obj* object, char (&name)[kNameSize]) {
  pdf_document* pdf = doc->doc;
  char gsName[kNameSize] = "";
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    FreshName(ctx, resources, category, stem, name);
    PutResource(ctx, resources, category, name, object);
    if (s.opacity < 1) {
      FreshName(ctx, resources, "ExtGState", "FolinarWmGS", gsName);
      pdf_obj* gs = pdf_add_new_dict(ctx, pdf, 3);
      fz_try(ctx) {
        pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
        pdf_dict_put_real(ctx, gs, PDF_NAME(ca), s.opacity);
        pdf_dict_put_real(ctx, gs, PDF_NAME(CA), s.opacity);
        PutResource(ctx, resources, "ExtGState", gsName, gs);
      }
      fz_always(ctx) pdf_drop_obj(ctx, gs);
      fz_catch(ctx) fz_rethrow(ctx);
    }
  });
  std::string ops = "q\n";
  if (*gsName) ops += "/" + std::string(gsName) + " gs\n";
  return ops;
}

// The fill and stroke colour operators of the stamp's colour.
std::string ColourOps(const Settings& s) {
  std::string values;
  int n = s.colourSpace == "DeviceRGB" ? 3 : s.colourSpace == "DeviceCMYK" ? 4 : 1;
  for (int i = 0; i < n; ++i) values += pde::Num(static_cast<float>(s.colour[i])) + " ";
  const char* fill = n == 3 ? "rg" : n == 4 ? "k" : "g";
  const char* stroke = n == 3 ? "RG" : n == 4 ? "K" : "G";
  return values + fill + "\n" + values + stroke + "\n";
}

// The inner content of the container (a new reference): the text runs and
// their underlines, or the form drawn through the page's resources.
PDEContent StampContent(const Settings& s, const Stamp& stamp, PDDoc doc, PDPage page, const fz_matrix& place) {
  if (stamp.form) {
    pdf_obj* resources = pde::OwnResources(doc->doc, page->obj);
    char formName[kNameSize] = "";
    std::string ops = NameInPage(s, doc, resources, "XObject", "FolinarWm", stamp.form, formName);
    ops += MatrixOps(fz_concat(stamp.formToStamp, place)) + " cm\n/" + formName + " Do\nQ\n";
    return pde::Parse(doc->doc, resources, PDDocGetCosDoc(doc), ops, fz_identity);
  }
  if (stamp.compositeFont) {
    pdf_obj* resources = pde::OwnResources(doc->doc, page->obj);
    char fontName[kNameSize] = "";
    std::string ops = NameInPage(s, doc, resources, "Font", "FolinarWmF", stamp.compositeFont, fontName);
    ops += ColourOps(s);
    for (const Stamp::Line& line : stamp.lines) {
      if (line.bytes.empty()) continue;
      fz_matrix m = fz_concat(fz_translate(static_cast<float>(line.x), static_cast<float>(line.baseline)), place);
      ops += "BT\n/" + std::string(fontName) + " " + pde::Num(static_cast<float>(s.fontSize)) + " Tf\n0 Tr\n" +
             MatrixOps(m) + " Tm\n" + pde::HexString(line.bytes) + " Tj\nET\n";
    }
    if (s.underline) {
      ops += "q\n" + MatrixOps(place) + " cm\n";
      for (const Stamp::Line& line : stamp.lines) {
        if (line.bytes.empty()) continue;
        ops += pde::Num(static_cast<float>(line.x)) + " " +
               pde::Num(static_cast<float>(line.baseline - 0.15 * s.fontSize)) + " " +
               pde::Num(static_cast<float>(line.width)) + " " + pde::Num(static_cast<float>(0.06 * s.fontSize)) +
               " re\n";
      }
      ops += "f\nQ\n";
    }
    ops += "Q\n";
    return pde::Parse(doc->doc, resources, PDDocGetCosDoc(doc), ops, fz_identity);
  }

  Held content(PDEContentCreate());
  Held text(PDETextCreate());
  PDETextState ts{};
  ts.fontSize = Fixed(s.fontSize);
  ts.hScale = 100 * fixedOne;
  ts.wasSetFlags = kPDEFontSize | kPDEHScale | kPDERenderMode;
  int runs = 0;
  for (const Stamp::Line& line : stamp.lines) {
    if (line.bytes.empty()) continue;
    ASFixedMatrix m =
        pde::FromFz(fz_concat(fz_translate(static_cast<float>(line.x), static_cast<float>(line.baseline)), place));
    PDETextAdd(text.obj, kPDETextRun, runs++, reinterpret_cast<const ASUns8*>(line.bytes.data()),
               static_cast<ASInt32>(line.bytes.size()), stamp.font.obj, &stamp.state, sizeof stamp.state, &ts,
               sizeof ts, &m, nullptr);
  }
  PDEContentAddElem(content.obj, kPDEAfterLast, text.obj);
  if (s.underline) {
    Held path(PDEPathCreate());
    for (const Stamp::Line& line : stamp.lines) {
      if (line.bytes.empty()) continue;
      PDEPathAddSegment(path.obj, kPDERect, Fixed(line.x), Fixed(line.baseline - 0.15 * s.fontSize), Fixed(line.width),
                        Fixed(0.06 * s.fontSize), 0, 0);
    }
    PDEPathSetPaintOp(path.obj, kPDEFill);
    PDEElementSetGState(path.obj, &stamp.state, sizeof stamp.state);
    ASFixedMatrix m = pde::FromFz(place);
    PDEElementSetMatrix(path.obj, &m);
    PDEContentAddElem(content.obj, kPDEAfterLast, path.obj);
  }
  PDEContent made = content.obj;
  content.obj = nullptr;
  return made;
}

// Removes the page's own containers of the tag (not those inside others).
void RemoveContainers(PDEContent content, const std::string& tag) {
  for (ASInt32 i = PDEContentGetNumElems(content) - 1; i >= 0; --i) {
    PDEElement e = PDEContentGetElem(content, i);
    if (e && PDEObjectGetType(e) == kPDEContainer && tag == ASAtomGetString(PDEContainerGetMCTag(e)))
      PDEContentRemoveElem(content, i);
  }
}

void StampPage(const Settings& s, const Stamp& stamp, PDDoc doc, int index) {
  PDPage page = PDDocAcquirePage(doc, index);
  bool acquired = false;
  try {
    ASFixedRect crop;
    PDPageGetCropBox(page, &crop);
    float l = pde::FloatFromFixed(crop.left), r = pde::FloatFromFixed(crop.right);
    float b = pde::FloatFromFixed(crop.bottom), t = pde::FloatFromFixed(crop.top);
    fz_rect visible = fz_make_rect(std::min(l, r), std::min(b, t), std::max(l, r), std::max(b, t));
    fz_matrix place = Placement(s, stamp, visible, PDPageGetRotate(page));

    PDEContent content = PDPageAcquirePDEContent(page, 0);
    acquired = true;
    if (s.replace) RemoveContainers(content, s.tag);
    Held inner(StampContent(s, stamp, doc, page, place));
    Held container(PDEContainerCreate(ASAtomFromString(s.tag.c_str()), nullptr, true));
    PDEContainerSetContent(container.obj, inner.obj);
    PDEContentAddElem(content, s.background ? kPDEBeforeFirst : kPDEAfterLast, container.obj);
    PDPageSetPDEContent(page, 0);
  } catch (...) {
    if (acquired) PDPageReleasePDEContent(page, 0);
    PDPageRelease(page);
    throw;
  }
  PDPageReleasePDEContent(page, 0);
  PDPageNotifyContentsDidChange(page);
  PDPageRelease(page);
}

}  // namespace

namespace host {

AVCommandStatus WaterBackWork(AVCommand cmd) {
  PDDoc doc = AVCommandGetPDDoc(cmd);
  if (!doc || !doc->doc) {
    host::ReportCommandError(cmd, genErrBadParm, "The command was given no document.");
    return kAVCommandInError;
  }
  CabHolder params;
  AVCommandGetParams(cmd, params.cab);
  try {
    ASCab cab = ASCabGetCab(params.cab, "WaterBackCmd");
    if (!cab) throw BadParameter{"The command was given no watermark parameters (WaterBackCmd)."};
    Settings s = ReadSettings(cab, PDDocGetNumPages(doc));
    Stamp stamp;
    if (s.fromFile) {
      // ImportPage keeps its own engine frame and builds its message after
      // the frame closed, so it runs outside any other frame.
      std::string problem;
      ImportPage(host::Engine(), doc->doc, s.filePath, s.sourcePage, stamp, &problem);
      if (!problem.empty()) throw BadParameter{problem};
    } else {
      PrepareText(s, doc, stamp);
    }
    for (int i = s.first; i <= s.last; ++i) {
      bool odd = (i + 1) % 2 == 1;
      if (odd ? s.odd : s.even) StampPage(s, stamp, doc, i);
    }
  } catch (const BadParameter& bad) {
    host::ReportCommandError(cmd, genErrBadParm, bad.message);
    return kAVCommandInError;
  }
  return kAVCommandDone;
}

}  // namespace host
