// Named destinations in a document's "Dests" name tree, the owning holder
// of one host text, and a rectangle transform.
#pragma once

#include <compare>
#include <map>

#include "HostAPI.h"
#include "base/CString.h"
#include "common/HostOwners.h"

// Looked up by the name as text, then (with narrowFallback) by its bytes.
bool HasNamedDestination(PDDoc doc, const CStringW& name, bool narrowFallback);
// By the name's bytes only, as a reference names it.
bool FindNamedDestination(PDDoc doc, const CStringW& name, PDViewDestination& dest);
bool FindNamedDestinationW(PDDoc doc, const CStringW& name, PDViewDestination& dest);
bool CompareViewDestinations(PDDoc doc, PDViewDestination first, PDViewDestination second);

// Where a view destination leads, as far as telling two apart goes: its
// page and fit, and only the coordinates that fit uses (the rest are 0).
struct ViewDestinationPlace {
  ASInt32 page = 0;
  ASAtom fit = ASAtomNull;
  ASFixed zoom = 0, left = 0, top = 0, right = 0, bottom = 0;
  auto operator<=>(const ViewDestinationPlace&) const = default;
};
// False when the destination cannot be resolved.
bool GetViewDestinationPlace(PDDoc doc, PDViewDestination dest, ViewDestinationPlace& place);
bool IsNamedDestinationAt(PDDoc doc, const CStringW& name, PDViewDestination dest);
bool AddNamedDestination(PDDoc doc, const CStringW& name, PDViewDestination dest, bool narrowKey);

// The names one run gives to destinations in one document. One place gets
// one name, whatever the base its links offer: the first base that leads
// there names it. A new place takes its base, or the base with a counter
// ("Next", "Next_1", "Next_2", ...) when the name is taken by another place;
// a name of the document met on the way that already leads to the place is
// used as it is.
// Names stay as short as their base and counter, however many places share
// a base, and each name is looked up once per run.
class CDestinationNames {
 public:
  // The name for the destination; a free name gets the destination (when
  // it cannot be added, the name is still the answer, as it would be).
  CStringW NameFor(PDDoc doc, const CStringW& base, PDViewDestination here);

 private:
  struct Chain {
    int known = 0;  // names of this base with a counter below this exist
  };
  static CStringW Numbered(const CStringW& base, int counter);
  std::map<CStringW, Chain> m_chains;
  std::map<ViewDestinationPlace, CStringW> m_named;  // the name each place got or was found under
};

void TransformRectByMatrix(const ASFixedRect& rect, ASFixedRect& out, const ASFixedMatrix& matrix);

// Owns one host text and destroys it with itself.
class HostText {
 public:
  HostText();                               // HostTextNew
  explicit HostText(const CStringW& text);  // HostTextFromWide
  explicit HostText(ASConstText text);      // HostTextCopy: the given text stays the caller's
  ~HostText();                              // HostTextDestroy
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  const ASUTF16Val* HostTextGetWide() const;
  void HostTextSetWide(const CStringW& text);
  bool HostTextSetFromCosString(CosObj obj);
  ASText Get() const { return m_text.get(); }

 private:
  HostTextOwner m_text;
};
