// Cover-page barcodes: settings, and drawing as tagged path containers.
#include "merge/Barcode.h"

#include <memory>
#include <vector>

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/SettingsFields.h"
#include "document/AcrobatPage.h"
#include "document/PathObjects.h"
#include "merge/BarcodeLinear.h"
#include "merge/BarcodePdf417.h"

// Page y grows upwards, so top is above bottom; the box is 134 points wide and 62 high.
CBarcode::CBarcode() : BarcodeText("NO DATA") {
  Location.left = Int32ToFixed(10);
  Location.top = Int32ToFixed(72);
  Location.right = Int32ToFixed(144);
  Location.bottom = Int32ToFixed(10);
}

namespace {

// A missing "Location" leaves the rectangle as it is.
const auto kBarcodeFields = std::tuple{
    IntField("Type", &CBarcode::Type, CBarcode::Pdf417),
    RectField("Location", &CBarcode::Location),
    HostStringField("BarcodeText", &CBarcode::BarcodeText),
};

}  // namespace

bool CBarcode::SaveToCab(const char* name, ASCab cab) const {
  if (!cab) return false;
  HostCab sub(ASCabNew());
  if (!sub) return false;
  SaveFields(kBarcodeFields, *this, sub.get());
  // The parent cabinet takes over the sub-cabinet, so the owner must let go of it here or it would
  // be destroyed twice.
  ASCabPutCab(cab, name, sub.release());
  return true;
}

bool CBarcode::LoadFromCab(const char* name, ASConstCab cab) {
  // The sub-cabinet still belongs to cab, so it is held as a plain pointer and not destroyed here.
  ASCab sub = cab ? ASCabGetCab(cab, name) : nullptr;
  if (!sub) return false;
  LoadFields(kBarcodeFields, *this, sub);
  return true;
}

namespace {

void AddBlackLine(CPathContainer& group, ASFixed x, ASFixed bottom, ASFixed top) {
  auto line = std::make_unique<CPathLine>();
  line->m_startX = line->m_endX = x;
  line->m_startY = bottom;
  line->m_endY = top;
  line->m_lineWidth = 1;
  group.Add(std::move(line));
}

void AddBlackRect(CPathContainer& group, ASFixed x, ASFixed y, ASFixed width, ASFixed height) {
  auto rect = std::make_unique<CPathRectangle>();
  rect->m_x = x, rect->m_y = y, rect->m_width = width, rect->m_height = height;
  // Filled without a stroke, so a module covers exactly its own box and does not spread into a
  // light neighbour.
  rect->m_lineWidth = 0;
  rect->m_fill = 1;
  rect->m_stroke = 0;
  group.Add(std::move(rect));
}

// Whole points, as the modules are laid on the point grid.
ASFixed Whole(ASFixed v) { return Int32ToFixed(FixedRoundToInt32(v)); }

// Modules run rightwards from left at one point each, so the width follows from the text and
// where.right is not read.
void AddLinearModules(CPathContainer& group, int type, const CStringA& text, const ASFixedRect& where) {
  std::vector<std::uint8_t> modules;
  if (!EncodeLinearBarcode(type, text, modules)) return;
  // With left at 10, module 0 gets its line at x 10.5 and covers 10 to 11.
  ASFixed left = Whole(where.left), bottom = Whole(where.bottom), top = Whole(where.top);
  for (size_t i = 0; i < modules.size(); ++i) {
    // The 1-point stroke is centred on the module's middle so that it
    // covers exactly its own point.
    if (modules[i]) AddBlackLine(group, left + Int32ToFixed(static_cast<int>(i)) + fixedOne / 2, bottom, top);
  }
}

void AddPdf417Modules(CPathContainer& group, const CStringA& text, const ASFixedRect& where) {
  if (text.IsEmpty()) return;
  PDF417Encoder encoder;
  encoder.text = text;
  encoder.textLength = text.GetLength();
  encoder.Encode();
  if (encoder.error || !encoder.bitmap) return;
  const ASFixed rowHeight = Int32ToFixed(3);
  for (int r = 0; r < encoder.codeRows; ++r) {
    // Rows go down from the top edge: with top at 72, row 0 fills y 69 to 72 and row 1 fills 66 to
    // 69.
    ASFixed y = where.top - rowHeight * (r + 1);
    for (int c = 0; c < encoder.bitColumns; ++c) {
      if (encoder.Module(r, c)) AddBlackRect(group, where.left + Int32ToFixed(c), y, fixedOne, rowHeight);
    }
  }
  encoder.ReleaseBitmap();
}

}  // namespace

bool CBarcode::Draw(CAcrobatPage& page) const {
  CPathContainer group;
  group.m_cosDoc = page.GetCosDoc();
  // Every other type goes to the linear encoder; one it does not know yields no modules, and the
  // container is handed to the page empty.
  if (Type == Pdf417) {
    group.m_name = "BARCODE_PDF417";
    AddPdf417Modules(group, BarcodeText, Location);
  } else {
    group.m_name = "BARCODE";
    AddLinearModules(group, Type, BarcodeText, Location);
  }
  return page.AddPathObject(group);
}
