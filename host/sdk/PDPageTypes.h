// Page-level objects of the host's plug-in interface that are Cos objects
// underneath: annotations, actions and page transitions. Each is a small
// value, like a CosObj; the null object is invalid.
#pragma once
#include "CosTypes.h"

typedef CosObj PDAnnot;
typedef CosObj PDLinkAnnot;
typedef CosObj PDAction;
typedef CosObj PDTrans;

// PDPageAddAnnot: append after the last annotation.
#define PDAnnotAddAfterLast ((ASInt32)-2)
