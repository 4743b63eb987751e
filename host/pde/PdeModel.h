// The host's page-content model: an element tree parsed from a content
// stream and written back to one.
//
// Parsing keeps the exact bytes of every operator: an element that was not
// changed is written back byte for byte, so content that is parsed and
// written back draws exactly as before. Operators that only change the
// graphics state are kept as state items between the elements, in order.
// A changed element is written from its data (a moved path, image or form
// is wrapped in a save/restore pair with the difference of the matrices; a
// text element with a moved run gets explicit text matrices).
#pragma once
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PDETypes.h"
#include "pd/Engine.h"

struct _t_PDEObjectRec {
  explicit _t_PDEObjectRec(int t) : type(t) {}
  virtual ~_t_PDEObjectRec() = default;
  int type;
  int refs = 1;
};

namespace pde {

// Engine matrices are the working form; the interface speaks ASFixed.
fz_matrix ToFz(const ASFixedMatrix& m);
ASFixedMatrix FromFz(const fz_matrix& m);
ASFixedRect RectFromFz(const fz_rect& r);  // PDF orientation: top > bottom
// Never the lowest value, which stands for "undefined" in rectangles.
// Inline: the word finder converts every word's box through here.
inline ASFixed FixedFromFloat(float f) { return std::max(FixedFromDouble(f), static_cast<ASFixed>(0x80000001)); }
float FloatFromFixed(ASFixed f);

PDEObject Acquire(PDEObject obj);
void Release(PDEObject obj);

struct Colour {
  int n = 1;  // components: 1 gray, 3 RGB, 4 CMYK; 0 for a pattern or other space
  float v[4] = {0, 0, 0, 0};
  std::string space = "DeviceGray";
};

// The graphics state the parser tracks (enough to describe elements).
struct GState {
  fz_matrix ctm = fz_identity;
  Colour fill, stroke;
  float lineWidth = 1, miterLimit = 10, flatness = 1;
  int lineCap = 0, lineJoin = 0;
  // text state
  std::string fontName;  // resource name
  float fontSize = 0, charSpace = 0, wordSpace = 0, hScale = 100, leading = 0, rise = 0;
  int render = 0;
  // created elements: the extended graphic state they use (kept by the
  // element or run that holds this state), null for parsed ones
  PDEObject ext = nullptr;
  bool dashSet = false;  // created elements reset the dash pattern
};

struct ColorSpace : _t_PDEObjectRec {
  ColorSpace() : _t_PDEObjectRec(kPDEColorSpace) {}
  std::string name;
};

// An extended graphic state made by the plug-in: a dictionary added to its
// document at once, changed in place by the setters.
struct ExtGState : _t_PDEObjectRec {
  ExtGState() : _t_PDEObjectRec(kPDEExtGState) {}
  ~ExtGState() override;
  pdf_document* doc = nullptr;
  pdf_obj* dict = nullptr;  // indirect reference, kept
};

struct Font : _t_PDEObjectRec {
  Font() : _t_PDEObjectRec(kPDEFont) {}
  ~Font() override;
  pdf_document* doc = nullptr;
  CosDoc cosDoc = nullptr;
  pdf_obj* dict = nullptr;        // the font dictionary (kept)
  pdf_font_desc* desc = nullptr;  // the loaded font, null when it could not be loaded
  std::string baseFont, subtype, encoding;
  // Fonts made by the plug-in have no dictionary until content using them
  // is written into a document; their metrics come from the face.
  bool created = false;
  bool embed = false;       // a system font whose file goes into the document
  fz_font* face = nullptr;  // kept
  float widths[256] = {};   // advance per code, thousandths of the size
  float ascent = 0.8f, descent = -0.2f;
  std::map<pdf_document*, pdf_obj*> made;  // the dictionary added to each document, kept
};

struct Element : _t_PDEObjectRec {
  using _t_PDEObjectRec::_t_PDEObjectRec;
  std::string raw;  // the operators as parsed ("" for a created element)
  bool parsed = false;
  bool changed = false;
  fz_matrix drawnCtm = fz_identity;  // the transformation in effect where it was parsed
  fz_matrix matrix = fz_identity;    // the element's matrix as the interface sees it
  fz_rect bbox = fz_empty_rect;      // in the space of the content that holds it
  GState gs;
  bool gsSet = false;  // created elements: the graphic state was given
  ~Element() override;
};

struct Content;

struct Run {
  std::string bytes;               // the shown string bytes, in the font's encoding
  std::string showRaw;             // the show operator with its operands, as a plain Tj or TJ
  fz_matrix tm = fz_identity;      // text matrix where the run starts
  fz_matrix matrix = fz_identity;  // tm x ctm: the run's matrix in content space
  GState gs;
  Font* font = nullptr;  // kept
  fz_rect bbox = fz_empty_rect;
  bool moved = false;
};

struct TextPiece {
  std::string raw;
  int run = -1;  // the run this piece shows, or -1 for other operators
};

struct Text : Element {
  Text() : Element(kPDEText) {}
  ~Text() override;
  std::vector<TextPiece> pieces;  // between BT and ET
  std::vector<Run> runs;
  std::string open = "BT", close = "ET";
};

struct Path : Element {
  Path() : Element(kPDEPath) {}
  std::vector<ASInt32> data;  // operators and ASFixed operands
  ASUns32 paintOp = kPDEInvisible;
};

// Images, forms, PostScript and shadings: a named resource or inline data.
struct XObj : Element {
  using Element::Element;
  ~XObj() override;
  std::string name;              // resource name ("" for an inline image)
  pdf_obj* obj = nullptr;        // the XObject or shading (kept), or the form stream
  pdf_obj* resources = nullptr;  // resources the name was found in (kept)
  Content* content = nullptr;    // forms: the parsed content, once asked for
  CosDoc cosDoc = nullptr;
};

struct Container : Element {
  Container() : Element(kPDEContainer) {}
  ~Container() override;
  std::string tag;
  std::string propsRaw;     // the properties operand as written ("" for none)
  pdf_obj* dict = nullptr;  // inline properties, kept (created containers)
  bool closed = true;       // an EMC ends it in the stream
  std::string openRaw, closeRaw;
  Content* content = nullptr;
};

struct Group : Element {
  Group() : Element(kPDEGroup) {}
  ~Group() override;
  Content* content = nullptr;
};

struct Item {
  std::string raw;          // a state item when elem is null
  Element* elem = nullptr;  // kept
};

// Where the resources of created elements go while content is written: the
// resource dictionary of the page or form being written. Created objects
// get a name there on first use.
struct ResourceSink {
  pdf_document* doc = nullptr;
  pdf_obj* resources = nullptr;  // a dictionary that may be changed
  std::map<std::pair<std::string, pdf_obj*>, std::string> names;
  // The resource name of obj (an indirect reference) in the category.
  // Raises a host error when the engine fails.
  std::string Name(const char* category, pdf_obj* obj);
};

struct Content : _t_PDEObjectRec {
  Content() : _t_PDEObjectRec(kPDEContent) {}
  ~Content() override;
  std::vector<Item> items;
  pdf_document* doc = nullptr;
  pdf_obj* resources = nullptr;  // kept
  CosDoc cosDoc = nullptr;
  bool changed = false;  // elements added or removed
  // Page content: the saves left open at the end of the parsed operators and
  // the transformation in effect once they are closed, so that elements
  // added after them start from the page's own state.
  int openSaves = 0;
  fz_matrix endCtm = fz_identity;
  std::vector<Element*> Elements() const;
  int IndexOfItem(int elementIndex) const;
};

template <class T>
T* As(PDEObject obj, int type) {
  if (!obj || obj->type != type) host::Raise(genErrBadParm);
  return static_cast<T*>(obj);
}

inline Element* AsElement(PDEObject obj) {
  if (!obj || obj->type == kPDEContent || obj->type == kPDEFont || obj->type == kPDEColorSpace ||
      obj->type == kPDEExtGState)
    host::Raise(genErrBadParm);
  return static_cast<Element*>(obj);
}

// Takes a graphic state record given by the plug-in into a state (the
// extended graphic state it names is kept; the one held before released).
void StateFromRecord(const PDEGraphicState& record, ASUns32 size, GState* gs);

// Parses content bytes (with the resources they use) into a new content.
// Never raises: what cannot be parsed is kept as a state item.
Content* Parse(pdf_document* doc, pdf_obj* resources, CosDoc cosDoc, const std::string& bytes,
               const fz_matrix& baseCtm);

// The bytes of a content, as they go into a content stream. Created
// elements name their resources through the sink; without one they cannot
// be written and a host error is raised.
std::string Write(const Content& content, ResourceSink* sink = nullptr);

// The dictionary of a font in a document (added on first use).
pdf_obj* FontIn(Font* font, pdf_document* doc);

// Whether anything in the content or below it was changed since parsing.
bool IsChanged(const Content& content);

// Writes every changed form below the content back into its stream.
void WriteChangedForms(Content& content);

// The resource dictionary of a page that may be changed: an inherited one
// is copied into the page first.
pdf_obj* OwnResources(pdf_document* doc, pdf_obj* page);

// The parsed content of a form (made on first use).
Content* FormContent(XObj* form);

// Formats a number the way content streams are written here.
std::string Num(float v);

// Bytes as a hexadecimal string operand ("<48656C6C6F>").
std::string HexString(const std::string& bytes);

}  // namespace pde
