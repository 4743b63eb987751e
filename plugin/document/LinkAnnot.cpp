/*
 * Writes a link's look into its annotation: flags and colour through the host's calls, highlight
 * mode and border style straight into the annotation's dictionary. ApplyAppearance runs the whole
 * sequence from one record, and each setter checks the annotation again, so it can also be called
 * alone.
 */
#include "document/LinkAnnot.h"

#include "document/Geometry.h"

CLinkAppearance::CLinkAppearance()
    : m_highlight('I'),
      m_borderStyle('U'),
      m_borderWidth(1),
      m_color(),
      m_flags(0),
      m_secondColor(),
      m_flag1(false),
      m_rect(),
      m_flag2(false) {
  ClearRect(m_rect);
}

CLinkAnnot::CLinkAnnot(PDAnnot annot) : m_annot(annot), m_valid(true) {}

bool CLinkAnnot::IsValid() { return m_valid && PDAnnotIsValid(m_annot); }

bool CLinkAnnot::ApplyAppearance(const CLinkAppearance& appearance) {
  if (!IsValid()) return false;
  PDAnnotSetFlags(m_annot, static_cast<ASUns32>(appearance.m_flags));
  // The host call takes a non-const pointer, so it gets a copy of the const record's colour.
  PDColorValueRec color = appearance.m_color;
  PDAnnotSetColor(m_annot, &color);
  SetHighlight(appearance.m_highlight);
  SetBorder(appearance.m_borderStyle, appearance.m_borderWidth);
  return true;
}

bool CLinkAnnot::SetHighlight(int mode) {
  if (!IsValid()) return false;
  // Any other mode, 0 included, is written as "N", no highlight.
  const char* name = mode == 'I' ? "I" : mode == 'O' ? "O" : mode == 'P' ? "P" : "N";
  CosObj dict = PDAnnotGetCosObj(m_annot);
  CosDictPut(dict, ASAtomFromString("H"), CosNewName(CosObjGetDoc(dict), false, ASAtomFromString(name)));
  return true;
}

bool CLinkAnnot::SetBorder(int style, int width) {
  if (!IsValid()) return false;
  PDLinkAnnotBorder border{};
  border.hCornerRadius = 1;
  border.vCornerRadius = 1;
  border.width = width;
  border.dashArrayLen = 0;
  // Written without dashes for every style; only 'D' writes the border again, with its dash array.
  PDLinkAnnotSetBorder(m_annot, &border);
  CosObj dict = PDAnnotGetCosObj(m_annot);
  CosDoc cosDoc = CosObjGetDoc(dict);
  ASAtom bsKey = ASAtomFromString("BS");
  // An existing "BS" is reused, so entries not set below keep their values.
  if (!CosDictKnown(dict, bsKey)) CosDictPut(dict, bsKey, CosNewDict(cosDoc, false, 2));
  CosObj bs = CosDictGet(dict, bsKey);
  // On this failure the "Border" written above stays changed.
  if (CosObjGetType(bs) != CosDict) return false;
  const char* name = "U";
  switch (style) {
    case 'B': name = "B"; break;
    case 'D':
      name = "D";
      border.dashArrayLen = 2;
      // Lengths are 16.16 fixed point: 5 * 65536 = 327680 means 5 points.
      border.dashArray[0] = 5 * fixedOne;
      border.dashArray[1] = 5 * fixedOne;
      PDLinkAnnotSetBorder(m_annot, &border);
      break;
    case 'I': name = "I"; break;
    case 'S': name = "S"; break;
    default: break;
  }
  CosDictPut(bs, ASAtomFromString("S"), CosNewName(cosDoc, false, ASAtomFromString(name)));
  CosDictPut(bs, ASAtomFromString("Type"), CosNewName(cosDoc, false, ASAtomFromString("Border")));
  // Viewers take the width from "BS" before "Border": without "W" there a
  // border of width 0 would be drawn 1 point wide.
  CosDictPut(bs, ASAtomFromString("W"), CosNewInteger(cosDoc, false, width));
  return true;
}
