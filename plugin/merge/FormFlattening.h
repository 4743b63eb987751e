// Form fields of a merge input: flattened into plain page content, or
// renamed with a prefix so that the fields of different inputs stay apart.
// The input is changed in memory only; the merge closes it unsaved.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CAcrobatDoc;

// The document has a form whose "AcroForm" holds an "XFA" entry; false
// without document or without the host's forms.
bool HasXFAForm(CAcrobatDoc& doc);
bool FlattenFormFields(CAcrobatDoc& doc);
bool FlattenPagesByScript(CAcrobatDoc& doc, int firstPage, int lastPage);
bool FlattenAllPagesByScript(CAcrobatDoc& doc);
bool FlattenWidgetAppearances(CAcrobatDoc& doc, int pageIndex);
CosObj GetWidgetNormalAppearance(CosObj widget);
CosObj GetAppearanceResources(CosObj appearance, PDPage page);
bool RemoveAcroForm(CAcrobatDoc& doc);
bool PrefixFormFieldNames(CAcrobatDoc& doc, const CStringW& prefix, const CStringW& suffix);
