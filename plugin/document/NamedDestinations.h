// Named destinations in a document's "Dests" name tree, the owning holder
// of one host text, and a rectangle transform.
#pragma once

#include "HostAPI.h"
#include "mfc/CString.h"

bool HasNamedDestination(PDDoc doc, const CStringW& name, bool narrowFallback);
bool HasNamedDestinationA(PDDoc doc, const CStringA& name);
bool FindNamedDestination(PDDoc doc, const CStringA& name, PDViewDestination& dest);
bool FindNamedDestinationW(PDDoc doc, const CStringW& name, PDViewDestination& dest);
bool CompareViewDestinations(PDDoc doc, PDViewDestination first, PDViewDestination second);
bool IsNamedDestinationAt(PDDoc doc, const CStringW& name, PDViewDestination dest);
bool AddNamedDestination(PDDoc doc, const CStringW& name, PDViewDestination dest, bool narrowKey);
void TransformRectByMatrix(const ASFixedRect& rect, ASFixedRect& out, const ASFixedMatrix& matrix);

// Owns one host text and destroys it with itself.
class HostText {
 public:
  HostText();                              // HostTextNew
  explicit HostText(const CStringW& text);  // HostTextFromWide
  explicit HostText(ASConstText text);     // HostTextCopy: the given text stays the caller's
  ~HostText();                             // HostTextDestroy
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  const ASUTF16Val* HostTextGetWide() const;
  void HostTextSetWide(const CStringW& text);
  bool HostTextSetFromCosString(CosObj obj);
  ASText Get() const { return m_text; }

 private:
  ASText m_text;
};
