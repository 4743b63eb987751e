// Drawing objects: lines, rectangles and tagged containers built as host
// page-content elements while they are added.
#include "document/PathObjects.h"

#include <cstring>

#include "common/HostOwners.h"
#include "document/AcrobatElement.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"

namespace {

// Adds a path after the last element and gives up this side's reference.
void AddAndRelease(PDEContent content, HostElement path) { PDEContentAddElem(content, kPDEAfterLast, path.get()); }

// Sets the state on the path and releases the state's colour space.
void SetPathState(PDEPath path, int lineWidth, const PDColorValueRec& strokeColor, const PDColorValueRec& fillColor) {
  // The colour space owner must outlive PDEElementSetGState, since the state still refers to that
  // space; it lets go only when the function ends.
  PDEGraphicState state;
  MakePathGraphicState(state, IntToFixedSaturated(lineWidth), strokeColor, fillColor);
  HostElement space(state.fillColorSpec.space);
  PDEElementSetGState(path, &state, sizeof state);
}

}  // namespace

CPathObject::CPathObject() {
  InitColorValue(m_strokeColor);
  InitColorValue(m_fillColor);
}

bool CPathObject::AddToContent(PDEContent) { return false; }

bool CPathLine::AddToContent(PDEContent content) {
  AddAndRelease(content,
                HostElement(MakeLinePath(m_startX, m_startY, m_endX, m_endY, m_lineWidth, m_strokeColor, m_fillColor)));
  return true;
}

// With the default m_fill of 1 and m_stroke of 0 the rectangle is filled and gets no outline.
bool CPathRectangle::AddToContent(PDEContent content) {
  AddAndRelease(content, HostElement(MakeRectanglePath(m_x, m_y, m_width, m_height, m_lineWidth, m_stroke, m_fill,
                                                       m_strokeColor, m_fillColor)));
  return true;
}

CPathContainer::CPathContainer() : m_name("Container") {}

// Collects the children in a content of their own, sets that on a new container element and adds
// the container to the given content. Without m_cosDoc the container is made with no dictionary,
// and m_tag is not written.
bool CPathContainer::AddToContent(PDEContent content) {
  CosObj dict = CosNewNull();
  bool hasDict = m_cosDoc != nullptr;
  if (hasDict) {
    dict = CosNewDict(m_cosDoc, true, 1);
    CosDictPut(dict, ASAtomFromString("Tag"), CosNewInteger(m_cosDoc, false, m_tag));
  }
  HostElement inner(PDEContentCreate());
  HostElement container(PDEContainerCreate(ASAtomFromString(m_name), hasDict ? &dict : nullptr, true));
  // m_cosDoc is not handed down: a nested container needs its own set beforehand to carry its tag.
  for (const auto& child : m_children) child->AddToContent(inner.get());
  PDEContainerSetContent(container.get(), inner.get());
  PDEContentAddElem(content, kPDEAfterLast, container.get());
  return true;
}

void SetGraphicStateColors(PDEGraphicState& state, PDEColorSpace space, const PDColorValueRec& strokeColor,
                           const PDColorValueRec& fillColor) {
  // Both specs share one handle, so a single release through fillColorSpec covers them.
  state.fillColorSpec.space = space;
  state.strokeColorSpec.space = space;
  for (int i = 0; i < 3; ++i) {
    state.fillColorSpec.value.color[i] = fillColor.value[i];
    state.strokeColorSpec.value.color[i] = strokeColor.value[i];
  }
}

void MakePathGraphicState(PDEGraphicState& state, ASFixed lineWidth, const PDColorValueRec& strokeColor,
                          const PDColorValueRec& fillColor) {
  // Has to come before the colours, which it would wipe; fields not assigned below stay zero.
  std::memset(&state, 0, sizeof state);
  SetGraphicStateColors(state, PDEColorSpaceCreateFromName(ASAtomFromString("DeviceRGB")), strokeColor, fillColor);
  state.lineWidth = lineWidth;
  // Twice the width, but never below 1.0 (a hairline's limit is 1.0); the
  // doubling saturates like the width itself.
  long long miter = static_cast<long long>(lineWidth) * 2;
  // A width of 3.0 gives 6.0 and a width of 0 gives 1.0. A width of 20000.0 would double to
  // 40000.0, past what an ASFixed holds, and becomes kASMAXFixed; the long long keeps the doubling
  // from overflowing before the test.
  state.miterLimit = miter < fixedOne ? fixedOne : miter > kASMAXFixed ? kASMAXFixed : static_cast<ASFixed>(miter);
  state.flatness = fixedOne;
  state.lineCap = 1;
  state.lineJoin = 1;
  state.wasSetFlags = 0x3E8;
}

PDEPath MakeLinePath(ASFixed startX, ASFixed startY, ASFixed endX, ASFixed endY, int lineWidth,
                     const PDColorValueRec& strokeColor, const PDColorValueRec& fillColor) {
  HostElement path(PDEPathCreate());
  PDEPathSetPaintOp(path.get(), kPDEStroke);  // a line is always stroked
  SetPathState(path.get(), lineWidth, strokeColor, fillColor);
  PDEPathAddSegment(path.get(), kPDEMoveTo, startX, startY, 0, 0, 0, 0);
  PDEPathAddSegment(path.get(), kPDELineTo, endX, endY, 0, 0, 0, 0);
  return path.release();
}

PDEPath MakeRectanglePath(ASFixed x, ASFixed y, ASFixed width, ASFixed height, int lineWidth, ASInt16 stroke,
                          ASInt16 fill, const PDColorValueRec& strokeColor, const PDColorValueRec& fillColor) {
  HostElement path(PDEPathCreate());
  // Stroke and fill are separate bits, so both can be set; with neither the operator is 0 and the
  // path is added but not painted.
  PDEPathSetPaintOp(path.get(), (stroke ? kPDEStroke : 0) + (fill ? kPDEFill : 0));
  SetPathState(path.get(), lineWidth, strokeColor, fillColor);
  // The operator code comes first, then its operands. The size passed is in bytes: five 32-bit
  // values make 20.
  const ASInt32 data[5] = {kPDERect, x, y, width, height};
  PDEPathSetData(path.get(), data, sizeof data);
  return path.release();
}

// The content must be acquired before m_content is used, and committed after the object has added
// its elements. The object's own result is not passed on.
bool CAcrobatPage::AddPathObject(CPathObject& object) {
  if (!m_page) return false;
  if (!AcquireContent()) return false;
  object.AddToContent(m_content);
  CommitContent();
  return true;
}
