// Annotation flattening: what an annotation shows becomes page content.
#pragma once
#include <string>

#include "pd/Engine.h"

namespace host {

// Draws the normal appearance of every shown annotation on pages first to
// last (0-based, inclusive) into the page's content and removes the
// annotation, with the popups that belonged to it. Links and popups stay;
// so do other annotations without an appearance and hidden ones, except
// widgets, which go in every case: the fields they belonged to leave the
// form, and a form left without fields leaves the document. Widgets are
// drawn as a viewer shows them: appearances are made for those without
// one, and for all when the form says they need making.
//
// A form that exists only as an XFA description carries no widgets to
// draw: the answer is false with the reason in *why and nothing changed.
// Pages out of range raise genErrBadParm; engine failures raise.
bool FlattenAnnotations(PDDoc doc, int first, int last, std::string* why);

}  // namespace host
