// Text stamps: a rotated text centred on pages inside a "Watermark"
// container, and lines of 12-point Helvetica written at a position.
#include "document/TextStamp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatElement.h"
#include "document/AcrobatPage.h"
#include "document/PathObjects.h"
#include "document/TextConversion.h"
#include "win/Unicode.h"

namespace {

ASFixed FixedOf(double v) { return FixedFromDouble(v); }

// The position in this list is the font index kept in m_standardFont, so the order must not
// change: StampText relies on 4 being Helvetica.
const char* const kStandardFontNames[14] = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

// Degrees to radians as the stamp has always done it (3.14, not pi).
double Radians(int degrees) { return degrees * 3.14 / 180.0; }

// The codes 0x80 to 0x9F of the Windows Latin-1 encoding.
const char16_t kWinAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

PDEFont MakeStandardFont(int index, PDEFontAttrs& attrs, bool winAnsi) {
  std::memset(&attrs, 0, sizeof attrs);
  const char* name = GetStandardFontName(index);
  // An index outside 0 to 13 has no name, and the empty string then stands in for the null
  // pointer.
  attrs.name = ASAtomFromString(name ? name : "");
  attrs.type = ASAtomFromString("Type1");
  ASAtom encoding = ASAtomNull;
  if (winAnsi) {
    encoding = ASAtomFromString("WinAnsiEncoding");
    attrs.encoding = encoding;
  }
  // No widths and no font stream are passed: these are the standard PDF fonts, named but not
  // embedded.
  return PDEFontCreate(&attrs, sizeof attrs, 0, 255, nullptr, nullptr, encoding, nullptr, 0, 0, 0);
}

}  // namespace

const char* GetStandardFontName(int index) { return index >= 0 && index < 14 ? kStandardFontNames[index] : nullptr; }

// Gives one byte for each character, so the result is shorter than the text in UTF-16 units when
// it holds surrogate pairs.
CStringA ToWinAnsi(const CStringW& text) {
  std::string out;
  int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    char16_t c = text[i];
    // Only the index moves on; c still holds the first half of the pair, which matches nothing
    // below and so becomes a single "?".
    if (win::unicode::DecodeUtf16(text.GetStdString(), i).units == 2) ++i;  // a pair stands for one character
    char b = '?';
    // In these two ranges the Unicode value and the Windows Latin-1 byte are the same.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      b = static_cast<char>(c);
    } else {
      // The table position gives the byte: U+2019 stands at position 18 and becomes 0x92. Zero
      // entries mark codes without a character and are skipped.
      for (int k = 0; k < 32; ++k)
        if (kWinAnsiHigh[k] && kWinAnsiHigh[k] == c) b = static_cast<char>(0x80 + k);
    }
    out += b;
  }
  return CStringA(out.data(), static_cast<int>(out.size()));
}

CTextStamp::CTextStamp() {
  InitColorValue(m_fillColor);
  InitColorValue(m_strokeColor);
  SetDefaults(96);
  std::memset(&m_fontAttrs, 0, sizeof m_fontAttrs);
  std::memset(&m_textState, 0, sizeof m_textState);
  std::memset(&m_graphicState, 0, sizeof m_graphicState);
  m_textMatrix = ASFixedMatrix{fixedOne, 0, 0, fixedOne, 0, 0};
}

CTextStamp::~CTextStamp() { FreeResources(); }

// Leaves the text and both colours as they are. Render mode 1 draws only the outlines of the
// letters, with m_lineWidth as the pen.
void CTextStamp::SetDefaults(int fontSize) {
  m_fontSize = fontSize;
  m_fillOpacity = m_strokeOpacity = 1.0;
  m_standardFont = 0;
  m_behindContent = false;
  m_renderMode = 1;
  m_rotation = 45;
  m_lineWidth = fixedOne;
  m_elementName = "Watermark";
}

void CTextStamp::SetTextW(const CStringW& text) { m_text.reset(CreateASText(text)); }

bool CTextStamp::IsTextEmpty() const { return !m_text || ASTextIsEmpty(m_text.get()); }

// Anything above 0.999 becomes exactly 1, so 0.9995 counts as opaque while 0.999 stays as it is.
// Runs before MakeExtGState, which passes the values on unchecked.
void CTextStamp::ClampOpacities() {
  for (double* o : {&m_fillOpacity, &m_strokeOpacity}) {
    if (*o < 0) *o = 0.0;
    if (*o > 0.999) *o = 1.0;
  }
}

PDEColorSpace CTextStamp::MakeColorSpace() const {
  // One space serves both colours and is chosen from the fill colour alone, so the stroke colour
  // has to be in the same space.
  return PDEColorSpaceCreateFromName(ASAtomFromString(m_fillColor.space == PDDeviceRGB ? "DeviceRGB" : "DeviceGray"));
}

// The opacities in an extended graphic state; null when the host refused
// it (the stamp is then drawn opaque).
PDEExtGState CTextStamp::MakeExtGState(PDDoc doc) const {
  // Declared outside the guarded block so that the handler can still drop a state that was created
  // but only partly filled. The error ends here, and the caller receives ownership of the result.
  HostElement ext;
  DURING
    ext.reset(PDEExtGStateCreateNew(PDDocGetCosDoc(doc)));
    PDEExtGStateSetOpacityFill(ext.get(), FixedOf(m_fillOpacity));
    PDEExtGStateSetOpacityStroke(ext.get(), FixedOf(m_strokeOpacity));
    HANDLER
    ext.reset();
  END_HANDLER
  return ext.release();
}

void CTextStamp::BuildGraphicState(PDEColorSpace space, PDEExtGState ext) {
  std::memset(&m_graphicState, 0, sizeof m_graphicState);
  SetGraphicStateColors(m_graphicState, space, m_strokeColor, m_fillColor);
  m_graphicState.lineWidth = m_lineWidth;
  m_graphicState.miterLimit = 10 * fixedOne;
  m_graphicState.flatness = fixedOne;
  // The state only borrows the colour space and this object; their owners must outlive its use.
  m_graphicState.extGState = ext;
  m_graphicState.wasSetFlags = 0x8EC;

  std::memset(&m_textState, 0, sizeof m_textState);
  m_textState.wasSetFlags = kPDERenderMode;
  m_textState.renderMode = m_renderMode;
  // The size stays at 1 because MatrixAt already scales by m_fontSize; setting it here as well
  // would apply it twice.
  m_textState.fontSize = fixedOne;
  m_textState.hScale = 100 * fixedOne;
}

// Rotates by the angle, then moves to (h, v); the font size scales first.
ASFixedMatrix CTextStamp::MatrixAt(ASFixed h, ASFixed v, double radians) const {
  ASFixedMatrix move{fixedOne, 0, 0, fixedOne, h, v};
  ASFixedMatrix rotate{FixedOf(std::cos(radians)),
                       FixedOf(std::sin(radians)),
                       FixedOf(-std::sin(radians)),
                       FixedOf(std::cos(radians)),
                       0,
                       0};
  ASFixedMatrix placed, out;
  ASFixedMatrixConcat(&placed, &move, &rotate);
  // Without rotation, size 12 at (h, v) gives the matrix 12, 0, 0, 12, h, v. The size times 65536
  // must fit 32 bits, so it has to stay below 32768.
  ASFixedMatrix size{m_fontSize * fixedOne, 0, 0, m_fontSize * fixedOne, 0, 0};
  ASFixedMatrixConcat(&out, &placed, &size);
  return out;
}

// Turns by m_rotation alone; the page's own rotation is taken into account only in ApplyToPage.
void CTextStamp::SetTextPosition(ASFixed x, ASFixed y) { m_textMatrix = MatrixAt(x, y, Radians(m_rotation)); }

bool CTextStamp::ApplyToPage(PDDoc doc, int pageIndex, bool allPages) {
  if (IsTextEmpty()) return true;
  ClampOpacities();
  // The owners stand outside the guarded block, so the host objects are released on success and
  // after an error alike.
  HostElement font;
  HostElement space;
  HostElement ext;
  HostElement text;
  bool ok = true;
  DURING
    ASFixedRect crop;
    int pageRotation = 0;
    {
      // The crop box and rotation of this one page place the stamp, also when it goes on all
      // pages, since they share one text element and matrix.
      HostPage first(PDDocAcquirePage(doc, pageIndex));
      PDPageGetCropBox(first.get(), &crop);
      pageRotation = PDPageGetRotate(first.get());
    }

    PDEFontAttrs attrs;
    font.reset(MakeStandardFont(m_standardFont, attrs, true));
    space.reset(MakeColorSpace());
    ext.reset(MakeExtGState(doc));
    BuildGraphicState(space.get(), ext.get());

    int degrees = m_rotation;
    // Turning the text with the page keeps its angle as seen by the reader: 45 degrees on a page
    // rotated by 90 is written at 135.
    if (pageRotation == 90 || pageRotation == 180 || pageRotation == 270) degrees += pageRotation;
    double angle = Radians(degrees);

    // The stamp's fonts use the Windows Latin-1 encoding: the text goes in
    // as those bytes, so that accented letters show as themselves.
    CStringA bytes = ToWinAnsi(ASTextToCString(m_text.get()));
    int dx = 0, dy = 0;
    MeasureStampTextOffset(bytes, font.get(), m_fontSize, angle, m_graphicState, dx, dy);
    // The middle of the crop box less the measured offset, which is in whole units and so is
    // multiplied by 65536. With sides at 10 and 622 and dx 50, h is 306 - 50 + 10 = 266.
    ASFixed h = (crop.right - crop.left) / 2 - dx * 65536 + crop.left;
    ASFixed v = (crop.top - crop.bottom) / 2 - dy * 65536 + crop.bottom;
    ASFixedMatrix matrix = MatrixAt(h, v, angle);

    text.reset(PDETextCreate());
    PDETextAdd(text.get(), kPDETextRun, 0, reinterpret_cast<const ASUns8*>(static_cast<LPCSTR>(bytes)),
               bytes.GetLength(), font.get(), &m_graphicState, sizeof m_graphicState, &m_textState, sizeof m_textState,
               &matrix, nullptr);

    // The same position is used inside the container and for the container within the page.
    ASInt32 index = m_behindContent ? kPDEBeforeFirst : kPDEAfterLast;
    if (!allPages && m_elementName.IsEmpty()) m_elementName = "Watermark";
    int from = allPages ? 0 : pageIndex;
    int to = allPages ? PDDocGetNumPages(doc) - 1 : pageIndex;
    for (int i = from; i <= to; ++i) {
      HostPage page(PDDocAcquirePage(doc, i));
      HostPageContent content(page.get(), SelfId());
      HostElement inner(PDEContentCreate());
      PDEContentAddElem(inner.get(), index, text.get());
      HostElement container(PDEContainerCreate(ASAtomFromString(m_elementName), nullptr, true));
      PDEContainerSetContent(container.get(), inner.get());
      PDEContentAddElem(content.get(), index, container.get());
      // The changed content is written to the page first, then released, and only then is the
      // change announced, so that listeners find the new content.
      PDPageSetPDEContent(page.get(), SelfId());
      content.reset();
      PDPageNotifyContentsDidChange(page.get());
    }
    // Pages written before the error keep their stamp.
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

// Catches no host errors itself, except those MakeExtGState absorbs, so the caller needs its own
// handler, as DrawStampLines has.
void CTextStamp::PrepareResources(PDDoc doc) {
  FreeResources();
  m_doc = doc;
  ClampOpacities();
  m_font.reset(MakeStandardFont(m_standardFont, m_fontAttrs, true));
  m_colorSpace.reset(MakeColorSpace());
  m_extGState.reset(MakeExtGState(doc));
  BuildGraphicState(m_colorSpace.get(), m_extGState.get());
  SetTextPosition(0, 0);
  m_textElement.reset(PDETextCreate());
}

// Afterwards m_graphicState still holds the pointers of the released objects, so it must not be
// used until PrepareResources has rebuilt it.
bool CTextStamp::FreeResources() {
  for (HostElement* o : {&m_textElement, &m_colorSpace, &m_font, &m_extGState}) o->reset();
  m_doc = nullptr;
  return true;
}

bool DrawStampLines(CTextStamp& stamp, PDDoc doc, PDPage page, PDEContent content, ASFixed x, ASFixed y, ASFixed step,
                    const CStringArray& lines) {
  if (!stamp.m_text) stamp.m_text.reset(ASTextNew());
  bool ok = true;
  DURING
    stamp.PrepareResources(doc);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
      // The first line sits at y and later ones go down: with y at 700 and a step of 12 points
      // they start at 700, 688 and 676.
      stamp.SetTextPosition(x, y - static_cast<ASFixed>(i) * step);
      // Host text is UTF-8 here; the font reads Windows Latin-1 bytes.
      CStringA bytes = ToWinAnsi(ToWide(lines[i]));
      PDETextAdd(stamp.m_textElement.get(), kPDETextRun, 0, reinterpret_cast<const ASUns8*>(static_cast<LPCSTR>(bytes)),
                 bytes.GetLength(), stamp.m_font.get(), &stamp.m_graphicState, sizeof stamp.m_graphicState,
                 &stamp.m_textState, sizeof stamp.m_textState, &stamp.m_textMatrix, nullptr);
    }
    // All lines are runs of one text element, which is added to the content once, after the loop.
    PDEContentAddElem(content, stamp.m_behindContent ? kPDEBeforeFirst : kPDEAfterLast, stamp.m_textElement.get());
    PDPageSetPDEContent(page, SelfId());
    PDPageNotifyContentsDidChange(page);
    HANDLER
    ok = false;
  END_HANDLER
  stamp.FreeResources();
  return ok;
}

bool CAcrobatPage::StampText(ASFixed x, ASFixed y, const CStringArray& lines) {
  if (!AcquireContent()) return false;
  CTextStamp stamp;
  stamp.m_rotation = 0;
  stamp.m_fontSize = 12;
  stamp.m_strokeOpacity = 1.0;
  // Render mode 2 fills and strokes the letters, and a width of 0 asks for the thinnest line the
  // device can draw.
  stamp.m_lineWidth = 0;
  stamp.m_renderMode = 2;
  stamp.m_standardFont = 4;
  // The step equals the font size, so lines follow each other without extra space.
  bool ok = DrawStampLines(stamp, GetDoc(), m_page, m_content, x, y, 12 * fixedOne, lines);
  // Runs whether or not drawing succeeded; the returned value reports the drawing alone.
  CommitContent();
  return ok;
}
