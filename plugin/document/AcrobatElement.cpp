// Element and text-run changes, run text with ligatures, colour values.
#include "document/AcrobatElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Turns a Change value into an edit of a fixed-point matrix. ApplyToElement reads an element's
// matrix, lets Apply alter it and sets it again; a text element goes to a temporary CPDEText,
// which does the same for each run. Run text takes a separate path: it is fetched, its ligature
// codes are spelled out, and the result is translated to host encoding. The colour functions fill
// device RGB records.
ASFixed FixedOfDouble(double v) { return FixedFromDouble(v); }

// Both operands are narrowed to float, but the product is formed in double. A float holds 24
// significant bits, so values of 256.0 and beyond can lose their lowest fraction bits. For
// example, 0x18000 is 1.5, and scaling it by 2 gives 3.0.
ASFixed ScaleFixed(ASFixed f, double s) {
  return FixedOfDouble(static_cast<double>(static_cast<float>(f / 65536.0)) * static_cast<float>(s));
}

const LigatureEntry kLigatures[] = {
    LigatureEntry(0xAE, 0xDE, 0, 0x93, "fi"),
    LigatureEntry(0xAF, 0xDF, 0, 0x94, "fl"),
};

}  // namespace

LigatureEntry::LigatureEntry(BYTE standard, BYTE macRoman, BYTE windows, BYTE pdfDoc, const char* text)
    : standardCode(standard), macRomanCode(macRoman), windowsCode(windows), pdfDocCode(pdfDoc), letters{}, count(0) {
  // At most five characters are copied into the zeroed eight-byte array, so the letters stay
  // terminated.
  for (int i = 0; i < 5 && text[i]; ++i) letters[count++] = text[i];
}

int CAcrobatElement::GetType() { return m_element ? PDEObjectGetType(m_element) : 18; }

void CAcrobatElement::Apply(const Change& c, ASFixedMatrix& m) {
  switch (c.op) {
    case Op::MoveBy:
      m.h += c.a;
      m.v += c.b;
      break;
    // The translation is scaled with the axes, so the object grows about the origin and not in
    // place: with sx = 2, an h of 100 becomes 200.
    case Op::Scale:
      m.a = ScaleFixed(m.a, c.sx);
      m.b = ScaleFixed(m.b, c.sy);
      m.c = ScaleFixed(m.c, c.sx);
      m.d = ScaleFixed(m.d, c.sy);
      m.h = ScaleFixed(m.h, c.sx);
      m.v = ScaleFixed(m.v, c.sy);
      break;
    // Only the translation is replaced; scale and rotation stay.
    case Op::MoveTo:
      m.h = c.a;
      m.v = c.b;
      break;
    case Op::Transform: {
      ASFixedMatrix old = m;
      ASFixedMatrixConcat(&m, c.matrix, &old);
      break;
    }
  }
}

// A missing element, or a Transform without a matrix, is turned down before the host is called.
// Containers and groups are left unchanged and still give true.
bool CAcrobatElement::ApplyToElement(const Change& change) {
  if (!m_element) return false;
  if (change.op == Op::Transform && !change.matrix) return false;
  bool result = true;
  DURING
    int type = GetType();
    // Text is placed by its run matrices. The calls reach the CPDEText overrides, which go to
    // ApplyToRuns and not back here, so there is no recursion.
    if (type == kPDEText) {
      CPDEText text;
      text.Attach(m_element);
      switch (change.op) {
        case Op::MoveBy: text.MoveBy(change.a, change.b); break;
        case Op::Scale: text.Scale(change.sx, change.sy); break;
        case Op::MoveTo: text.MoveTo(change.a, change.b); break;
        case Op::Transform: text.Transform(change.matrix); break;
      }
    } else if (type != kPDEContainer && type != kPDEGroup) {
      ASFixedMatrix m;
      PDEElementGetMatrix(m_element, &m);
      Apply(change, m);
      PDEElementSetMatrix(m_element, &m);
    }
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

// The offsets are already 16.16 fixed values: a dx of 65536 moves by one unit.
bool CAcrobatElement::MoveBy(int dx, int dy) { return ApplyToElement(Change{Op::MoveBy, dx, dy}); }
bool CAcrobatElement::Scale(double sx, double sy) { return ApplyToElement(Change{Op::Scale, 0, 0, sx, sy}); }
bool CAcrobatElement::MoveTo(int x, int y) { return ApplyToElement(Change{Op::MoveTo, x, y}); }
bool CAcrobatElement::Transform(const ASFixedMatrix* m) { return ApplyToElement(Change{Op::Transform, 0, 0, 1, 1, m}); }

int CPDEText::GetNumRuns() { return m_element ? PDETextGetNumRuns(m_element) : 0; }

// Nothing is rolled back: after a host error in the loop, the runs before it keep their new
// matrices and the result is false.
bool CPDEText::ApplyToRuns(const Change& change) {
  if (!m_element) return false;
  if (change.op == Op::Transform && !change.matrix) return false;
  int n = GetNumRuns();
  bool result = true;
  DURING
    for (int i = 0; i < n; ++i) {
      ASFixedMatrix m;
      PDETextGetMatrix(m_element, kPDETextRun, i, &m);
      Apply(change, m);
      PDETextRunSetMatrix(m_element, i, &m);
    }
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

bool CPDEText::MoveBy(int dx, int dy) { return ApplyToRuns(Change{Op::MoveBy, dx, dy}); }
bool CPDEText::Scale(double sx, double sy) { return ApplyToRuns(Change{Op::Scale, 0, 0, sx, sy}); }
bool CPDEText::MoveTo(int x, int y) { return ApplyToRuns(Change{Op::MoveTo, x, y}); }
bool CPDEText::Transform(const ASFixedMatrix* m) { return ApplyToRuns(Change{Op::Transform, 0, 0, 1, 1, m}); }

// The result points into the static table, so the caller must not free it. Code 0xDE gives "fi"
// with a count of 2 under MacRomanEncoding, but null and 0 under StandardEncoding.
const char* FindLigature(ASAtom encoding, BYTE code, int& count) {
  static const ASAtom macRoman = ASAtomFromString("MacRomanEncoding");
  static const ASAtom standard = ASAtomFromString("StandardEncoding");
  count = 0;
  for (const LigatureEntry& e : kLigatures) {
    bool match = (encoding == macRoman && code == e.macRomanCode) || (encoding == standard && code == e.standardCode);
    if (match) {
      count = e.count;
      return e.letters;
    }
  }
  return nullptr;
}

// The destination needs two bytes for each source byte plus one for the terminator, and must not
// overlap the source, since output can run ahead of input. In MacRomanEncoding the bytes 41 DE 42
// become 41 66 69 42, and 4 is returned.
int ExpandLigatures(ASAtom encoding, const BYTE* source, int count, BYTE* destination) {
  int out = 0;
  for (int i = 0; i < count; ++i) {
    int n = 0;
    const char* letters = FindLigature(encoding, source[i], n);
    if (letters) {
      for (int k = 0; k < n; ++k)
        if (letters[k]) destination[out++] = static_cast<BYTE>(letters[k]);
    } else {
      destination[out++] = source[i];
    }
  }
  destination[out] = 0;
  return out;
}

CStringA GetTextRunText(PDEText text, int runIndex) {
  if (PDETextRunGetNumChars(text, runIndex) < 0) return {};
  // With no buffer the call only reports the length; the second call below fetches the bytes.
  ASInt32 n = PDETextGetText(text, kPDETextRun, runIndex, nullptr);
  if (n < 1) return {};
  // Each byte may become two letters, and two letters up to six bytes of
  // host text: the destination has room for the whole translation. A run
  // too long for memory has no text rather than ending the walk.
  const size_t size = static_cast<size_t>(n) * 6 + 2;
  std::vector<BYTE> source, destination;
  try {
    source.resize(static_cast<size_t>(n) * 2 + 2);
    destination.resize(size);
  } catch (const std::bad_alloc&) {
    return {};
  }
  PDETextGetText(text, kPDETextRun, runIndex, source.data());
  PDEFont font = PDETextGetFont(text, kPDETextRun, runIndex);
  PDEFontAttrs attrs;
  PDEFontGetAttrs(font, &attrs, sizeof attrs);
  int m = ExpandLigatures(attrs.encoding, source.data(), n, destination.data());
  CosObj fontObj;
  PDEFontGetCosObj(font, &fontObj);
  PDFont pdFont = PDFontFromCosObj(fontObj);
  // The translation reads and writes the same buffer. For n = 10 the buffer has 62 bytes and the
  // limit passed is 61.
  const ASInt32 length =
      PDFontXlateToHost(pdFont, destination.data(), m, destination.data(), static_cast<ASInt32>(size - 1));
  return CStringA(reinterpret_cast<const char*>(destination.data()), std::max<ASInt32>(length, 0));
}

void InitColorValue(PDColorValueRec& color) {
  color.space = PDDeviceRGB;
  for (ASFixed& v : color.value) v = 0;
}

void SetColorRGB(PDColorValueRec& color, double red, double green, double blue) {
  color.space = PDDeviceRGB;
  color.value[0] = FixedOfDouble(red);
  color.value[1] = FixedOfDouble(green);
  color.value[2] = FixedOfDouble(blue);
  color.value[3] = 0;
}

// A COLORREF keeps red in its lowest byte: 0x0080FF gives red 1.0, green about 0.502 and blue 0.
void SetColorFromRGB(PDColorValueRec& color, COLORREF rgb) {
  SetColorRGB(color, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
}
