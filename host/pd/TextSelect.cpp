// Text selections: the text of one page inside a rectangle, as a person
// selects it with the text tool. The record keeps the page and the
// rectangle (user space, normalised); the view copies it when it is made
// the document's selection.
#include <algorithm>

#include "core/HostCore.h"
#include "core/HostImpl.h"
#include "pd/TextSelect.h"

namespace hostimpl {

PDTextSelect PDDocCreateTextSelect(PDDoc doc, ASInt32 pageNum, const ASFixedRect* boundingRect) {
  if (!doc || !boundingRect || pageNum < 0 || pageNum >= PDDocGetNumPages(doc)) host::Raise(genErrBadParm);
  auto* select = new _t_PDTextSelectRec;
  select->doc = doc;
  select->page = pageNum;
  select->bounds.left = std::min(boundingRect->left, boundingRect->right);
  select->bounds.right = std::max(boundingRect->left, boundingRect->right);
  select->bounds.bottom = std::min(boundingRect->top, boundingRect->bottom);
  select->bounds.top = std::max(boundingRect->top, boundingRect->bottom);
  return select;
}

void PDTextSelectDestroy(PDTextSelect textSelect) { delete textSelect; }

void PDTextSelectGetBoundingRect(PDTextSelect textSelect, ASFixedRect* boundingRect) {
  if (!textSelect || !boundingRect) host::Raise(genErrBadParm);
  *boundingRect = textSelect->bounds;
}

ASInt32 PDTextSelectGetPage(PDTextSelect textSelect) {
  if (!textSelect) host::Raise(genErrBadParm);
  return textSelect->page;
}

}  // namespace hostimpl
