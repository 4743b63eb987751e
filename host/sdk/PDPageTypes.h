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

// A colour of the document model: the device space, then its components.
typedef enum { PDDeviceGray = 0, PDDeviceRGB = 1, PDDeviceCMYK = 2 } PDColorSpace;
typedef struct _t_PDColorValue {
  ASInt16 space;
  ASFixed value[4];
} PDColorValueRec, *PDColorValue;
