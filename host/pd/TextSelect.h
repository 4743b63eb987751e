// The record behind a PDTextSelect, shared by the document model that makes
// it and the view that keeps a copy as its selection.
#pragma once

#include "ASTypes.h"
#include "PDTypes.h"

struct _t_PDTextSelectRec {
  PDDoc doc = nullptr;
  ASInt32 page = 0;
  ASFixedRect bounds{0, 0, 0, 0};
};
