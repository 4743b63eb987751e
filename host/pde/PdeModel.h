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
#include <memory>
#include <string>
#include <vector>

#include "pd/Engine.h"
#include "PDETypes.h"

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
ASFixed FixedFromFloat(float f);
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
};

struct Font : _t_PDEObjectRec {
  Font() : _t_PDEObjectRec(kPDEFont) {}
  ~Font() override;
  pdf_document* doc = nullptr;
  CosDoc cosDoc = nullptr;
  pdf_obj* dict = nullptr;        // the font dictionary (kept)
  pdf_font_desc* desc = nullptr;  // the loaded font, null when it could not be loaded
  std::string baseFont, subtype, encoding;
};

struct Element : _t_PDEObjectRec {
  using _t_PDEObjectRec::_t_PDEObjectRec;
  std::string raw;     // the operators as parsed ("" for a created element)
  bool parsed = false;
  bool changed = false;
  fz_matrix drawnCtm = fz_identity;  // the transformation in effect where it was parsed
  fz_matrix matrix = fz_identity;    // the element's matrix as the interface sees it
  fz_rect bbox = fz_empty_rect;      // in the space of the content that holds it
  GState gs;
  bool gsSet = false;  // created elements: the graphic state was given
};

struct Content;

struct Run {
  std::string bytes;       // the shown string bytes, in the font's encoding
  std::string showRaw;     // the show operator with its operands, as a plain Tj or TJ
  fz_matrix tm = fz_identity;  // text matrix where the run starts
  fz_matrix matrix = fz_identity;  // tm x ctm: the run's matrix in content space
  GState gs;
  Font* font = nullptr;    // kept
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
  std::string name;           // resource name ("" for an inline image)
  pdf_obj* obj = nullptr;     // the XObject or shading (kept), or the form stream
  pdf_obj* resources = nullptr;  // resources the name was found in (kept)
  Content* content = nullptr;    // forms: the parsed content, once asked for
  CosDoc cosDoc = nullptr;
};

struct Container : Element {
  Container() : Element(kPDEContainer) {}
  ~Container() override;
  std::string tag;
  std::string propsRaw;       // the properties operand as written ("" for none)
  pdf_obj* dict = nullptr;    // inline properties, kept (created containers)
  bool closed = true;         // an EMC ends it in the stream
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

struct Content : _t_PDEObjectRec {
  Content() : _t_PDEObjectRec(kPDEContent) {}
  ~Content() override;
  std::vector<Item> items;
  pdf_document* doc = nullptr;
  pdf_obj* resources = nullptr;  // kept
  CosDoc cosDoc = nullptr;
  bool changed = false;          // elements added or removed
  std::vector<Element*> Elements() const;
  int IndexOfItem(int elementIndex) const;
};

// Parses content bytes (with the resources they use) into a new content.
// Never raises: what cannot be parsed is kept as a state item.
Content* Parse(pdf_document* doc, pdf_obj* resources, CosDoc cosDoc, const std::string& bytes,
               const fz_matrix& baseCtm);

// The bytes of a content, as they go into a content stream.
std::string Write(const Content& content);

// Whether anything in the content or below it was changed since parsing.
bool IsChanged(const Content& content);

// Writes every changed form below the content back into its stream.
void WriteChangedForms(Content& content);

// The parsed content of a form (made on first use).
Content* FormContent(XObj* form);

// Formats a number the way content streams are written here.
std::string Num(float v);

}  // namespace pde
