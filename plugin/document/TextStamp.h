// Text written into page content as real page content: a rotated stamp
// centred on pages in a tagged container, and lines of plain text.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "common/HostOwners.h"
#include "mfc/Collections.h"

class CTextStamp {
 public:
  CTextStamp();
  ~CTextStamp();
  CTextStamp(const CTextStamp&) = delete;
  CTextStamp& operator=(const CTextStamp&) = delete;

  void SetDefaults(int fontSize);
  void SetTextW(const CStringW& text);
  bool IsTextEmpty() const;
  // Centres the text on the page at the index, or on every page; true
  // unless a host error was raised (also when the text is empty).
  bool ApplyToPage(PDDoc doc, int pageIndex, bool allPages);
  bool FreeResources();

  // Prepares the font, colour space, states and text element used to draw
  // lines; raises on host errors.
  void PrepareResources(PDDoc doc);
  // The text matrix for a line starting at (x, y).
  void SetTextPosition(ASFixed x, ASFixed y);

  // Settings.
  HostTextOwner m_text;
  double m_fillOpacity = 1.0;
  double m_strokeOpacity = 1.0;
  PDColorValueRec m_fillColor;
  PDColorValueRec m_strokeColor;
  int m_renderMode = 1;
  int m_rotation = 45;
  int m_fontSize = 96;
  int m_standardFont = 0;
  bool m_behindContent = false;
  ASFixed m_lineWidth = fixedOne;
  CStringA m_elementName;

  // Objects prepared for drawing lines (none between uses).
  HostElement m_textElement;
  HostElement m_colorSpace;
  HostElement m_font;
  HostElement m_extGState;
  PDDoc m_doc = nullptr;
  PDEFontAttrs m_fontAttrs;
  PDETextState m_textState;
  PDEGraphicState m_graphicState;
  ASFixedMatrix m_textMatrix;

 private:
  void ClampOpacities();
  PDEColorSpace MakeColorSpace() const;
  PDEExtGState MakeExtGState(PDDoc doc) const;
  void BuildGraphicState(PDEColorSpace space, PDEExtGState ext);
  ASFixedMatrix MatrixAt(ASFixed h, ASFixed v, double radians) const;
};

// The name of a standard font (0 "Times-Roman" to 13 "ZapfDingbats"); null
// for any other index.
const char* GetStandardFontName(int index);

// Draws lines of text into the page content, one step apart downwards, and
// writes the content to the page; false on a host error.
bool DrawStampLines(CTextStamp& stamp, PDDoc doc, PDPage page, PDEContent content, ASFixed x, ASFixed y, ASFixed step,
                    const CStringArray& lines);

// Text as bytes of the Windows Latin-1 encoding that stamp fonts use;
// characters it lacks become "?".
CStringA ToWinAnsi(const CStringW& text);
