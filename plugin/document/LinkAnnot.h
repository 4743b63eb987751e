// The look of a link annotation: highlight mode, border style and width,
// colour and annotation flags.
#pragma once

#include "HostAPI.h"

class CLinkAppearance {
 public:
  CLinkAppearance();

  int m_highlight;    // 'I', 'O', 'P' or 'N'
  int m_borderStyle;  // 'S', 'D', 'B', 'I' or 'U'
  int m_borderWidth;  // points
  PDColorValueRec m_color;
  int m_flags;
  // Kept for the record's owner; ApplyAppearance does not read them.
  PDColorValueRec m_secondColor;
  bool m_flag1;
  ASFixedRect m_rect;
  bool m_flag2;
};

class CLinkAnnot {
 public:
  explicit CLinkAnnot(PDAnnot annot);

  bool IsValid();
  bool ApplyAppearance(const CLinkAppearance& appearance);
  bool SetHighlight(int mode);
  bool SetBorder(int style, int width);

  PDAnnot m_annot;
  bool m_valid;
};
