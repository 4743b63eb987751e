// Vector drawing objects added to page content: lines, rectangles and
// tagged containers that group them.
#pragma once

#include <memory>
#include <vector>

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CPathObject {
 public:
  CPathObject();
  virtual ~CPathObject() = default;
  // Adds the object's host elements to the content; the base adds nothing.
  virtual bool AddToContent(PDEContent content);

  PDColorValueRec m_strokeColor;
  PDColorValueRec m_fillColor;
  int m_lineWidth = 1;  // whole points
  ASInt16 m_fill = 1;
  ASInt16 m_stroke = 0;
  CosDoc m_cosDoc = nullptr;  // for the container's marked-content dictionary
};

class CPathLine : public CPathObject {
 public:
  bool AddToContent(PDEContent content) override;
  ASFixed m_startX = 0, m_endX = 0, m_startY = 0, m_endY = 0;
};

class CPathRectangle : public CPathObject {
 public:
  bool AddToContent(PDEContent content) override;
  ASFixed m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

class CPathContainer : public CPathObject {
 public:
  CPathContainer();
  bool AddToContent(PDEContent content) override;
  // The container draws its children in the order they were added.
  void Add(std::unique_ptr<CPathObject> child) { m_children.push_back(std::move(child)); }

  int m_tag = 0;
  std::vector<std::unique_ptr<CPathObject>> m_children;
  CStringA m_name;
};

// New host path elements (the caller releases them).
PDEPath MakeLinePath(ASFixed startX, ASFixed startY, ASFixed endX, ASFixed endY, int lineWidth,
                     const PDColorValueRec& strokeColor, const PDColorValueRec& fillColor);
PDEPath MakeRectanglePath(ASFixed x, ASFixed y, ASFixed width, ASFixed height, int lineWidth, ASInt16 stroke,
                          ASInt16 fill, const PDColorValueRec& strokeColor, const PDColorValueRec& fillColor);
// Puts the one colour space and the first three components of each colour
// into a graphic state.
void SetGraphicStateColors(PDEGraphicState& state, PDEColorSpace space, const PDColorValueRec& strokeColor,
                           const PDColorValueRec& fillColor);
// Fills the graphic state of a path. The colour space in it is a new host
// object the caller releases (PDERelease of fillColorSpec.space).
void MakePathGraphicState(PDEGraphicState& state, ASFixed lineWidth, const PDColorValueRec& strokeColor,
                          const PDColorValueRec& fillColor);
