// A barcode on a merge input's cover page: its symbology, text and place,
// kept in the input's settings and drawn into the page as vector graphics.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CAcrobatPage;

class CBarcode {
 public:
  enum Symbology { Code39 = 0, Code93 = 1, Code128 = 2, Ean13 = 3, Pdf417 = 4 };

  CBarcode();

  // A sub-cabinet under `name`: "Type", "Location" (rectangle), "BarcodeText".
  bool SaveToCab(const char* name, ASCab cab) const;
  // False, nothing changed, when the sub-cabinet is missing.
  bool LoadFromCab(const char* name, ASConstCab cab);

  // Adds the barcode's path container to the page's content; answers whether
  // it was added (the page's content must be acquired).
  bool Draw(CAcrobatPage& page) const;

  CStringA BarcodeText;
  ASFixedRect Location;  // points: left 10, top 72, right 144, bottom 10
  int Type = Pdf417;
};
