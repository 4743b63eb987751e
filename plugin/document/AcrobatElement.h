// Content elements that can be moved, scaled, placed and transformed; the
// text of a text run with its ligatures expanded; colour values.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "base/WinTypes.h"
#include "win/Handles.h"

class CAcrobatElement {
 public:
  CAcrobatElement() = default;
  virtual ~CAcrobatElement() = default;
  virtual bool MoveBy(int dx, int dy);
  virtual bool Scale(double sx, double sy);
  virtual bool MoveTo(int x, int y);
  virtual bool Transform(const ASFixedMatrix* matrix);

  void Attach(PDEElement element) { m_element = element; }
  PDEElement GetElement() const { return m_element; }
  int GetType();

 protected:
  enum class Op { MoveBy, Scale, MoveTo, Transform };
  struct Change {
    Op op;
    ASFixed a = 0, b = 0;
    double sx = 1, sy = 1;
    const ASFixedMatrix* matrix = nullptr;
  };
  static void Apply(const Change& change, ASFixedMatrix& m);
  bool ApplyToElement(const Change& change);

  PDEElement m_element = nullptr;
  bool m_owned = false;  // never set: the element is borrowed
};

class CPDEText : public CAcrobatElement {
 public:
  int GetNumRuns();
  bool MoveBy(int dx, int dy) override;
  bool Scale(double sx, double sy) override;
  bool MoveTo(int x, int y) override;
  bool Transform(const ASFixedMatrix* matrix) override;

 private:
  bool ApplyToRuns(const Change& change);
};

struct LigatureEntry {
  LigatureEntry(BYTE standard, BYTE macRoman, BYTE windows, BYTE pdfDoc, const char* letters);
  BYTE standardCode, macRomanCode, windowsCode, pdfDocCode;
  char letters[8];
  int count;
};

// The run's text in host encoding, ligatures expanded; empty when the run
// has no text or its buffers cannot be had.
CStringA GetTextRunText(PDEText text, int runIndex);
int ExpandLigatures(ASAtom encoding, const BYTE* source, int count, BYTE* destination);
const char* FindLigature(ASAtom encoding, BYTE code, int& count);

void InitColorValue(PDColorValueRec& color);
void SetColorRGB(PDColorValueRec& color, double red, double green, double blue);
void SetColorFromRGB(PDColorValueRec& color, COLORREF rgb);
