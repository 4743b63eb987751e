// The host's function tables and the extension manager that hands them out.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "HostCore.h"
#include "HostImpl.h"

namespace {

#define HFT_PROC(ret, name, params, args) reinterpret_cast<HFTEntry>(&hostimpl::name),
// A table with no entries yet still needs one slot to be an array.
const HFTEntry kCoreTable[] = {
#include "tables/Core.inc"
    nullptr};
const HFTEntry kAcroSupportTable[] = {
#include "tables/AcroSupport.inc"
    nullptr};
const HFTEntry kCosTable[] = {
#include "tables/Cos.inc"
    nullptr};
const HFTEntry kPDModelTable[] = {
#include "tables/PDModel.inc"
    nullptr};
const HFTEntry kPDFEditWriteTable[] = {
#include "tables/PDFEditWrite.inc"
    nullptr};
const HFTEntry kPDFEditReadTable[] = {
#include "tables/PDFEditRead.inc"
    nullptr};
const HFTEntry kPDSysFontTable[] = {
#include "tables/PDSysFont.inc"
    nullptr};
const HFTEntry kPagePDEContentTable[] = {
#include "tables/PagePDEContent.inc"
    nullptr};
const HFTEntry kAcroViewTable[] = {
#include "tables/AcroView.inc"
    nullptr};
const HFTEntry kPDSWriteTable[] = {
#include "tables/PDSWrite.inc"
    nullptr};
const HFTEntry kPDSReadTable[] = {
#include "tables/PDSRead.inc"
    nullptr};
const HFTEntry kWinTable[] = {
#include "tables/Win.inc"
    nullptr};
const HFTEntry kASExtraTable[] = {
#include "tables/ASExtra.inc"
    nullptr};
const HFTEntry kPDMetadataTable[] = {
#include "tables/PDMetadata.inc"
    nullptr};
const HFTEntry kFormsTable[] = {
#include "tables/Forms.inc"
    nullptr};
#undef HFT_PROC

struct TableRecord {
  const char* name;
  HFT table;
  ASVersion currentVersion;
  std::vector<ASVersion> offers;  // the versions at which the table is handed out
  bool reportUnknownVersion = false;
};

// The versions at which this host offers its tables: each at least as high
// as any plug-in of this system asks for.
std::vector<TableRecord> DefaultTables() {
  return {
      {"Core", kCoreTable, 0x60000, {0x60000}},
      {"AcroSupport", kAcroSupportTable, 0x80000, {0x80000}},
      {"Cos", kCosTable, 0x60000, {0x60000}},
      {"PDModel", kPDModelTable, 0x60000, {0x60000}},
      {"PDFEditWrite", kPDFEditWriteTable, 0x60000, {0x60000}},
      {"PDFEditRead", kPDFEditReadTable, 0x60000, {0x60000}},
      {"PDSysFont", kPDSysFontTable, 0x60000, {0x60000}},
      {"PagePDEContent", kPagePDEContentTable, 0x60000, {0x60000}},
      {"AcroView", kAcroViewTable, 0x60000, {0x60000}},
      {"PDSWrite", kPDSWriteTable, 0x60000, {0x60000}},
      {"PDSRead", kPDSReadTable, 0x60000, {0x60000}},
      {"Win", kWinTable, 0x60000, {0x60000}},
      {"ASExtra", kASExtraTable, 0x60000, {0x60000}},
      {"PDMetadata", kPDMetadataTable, 0x60000, {0x60000}},
      {"Forms", kFormsTable, 0x10002, {0x10002}},
  };
}

struct Registry {
  std::mutex lock;
  std::vector<TableRecord> tables = DefaultTables();

  TableRecord* Find(const char* name) {
    for (auto& t : tables)
      if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
  }
  TableRecord* Find(HFT hft) {
    for (auto& t : tables)
      if (t.table == hft) return &t;
    return nullptr;
  }
};

Registry& Tables() {
  static Registry registry;
  return registry;
}

}  // namespace

namespace host {

HFT TableByName(const char* name) {
  Registry& r = Tables();
  std::lock_guard<std::mutex> guard(r.lock);
  TableRecord* t = r.Find(name);
  return t ? t->table : nullptr;
}

ASVersion TableCurrentVersion(const char* name) {
  Registry& r = Tables();
  std::lock_guard<std::mutex> guard(r.lock);
  TableRecord* t = r.Find(name);
  return t ? t->currentVersion : 0;
}

void SetTableOffer(const char* name, std::vector<ASVersion> versions, bool reportUnknownVersion) {
  Registry& r = Tables();
  std::lock_guard<std::mutex> guard(r.lock);
  if (TableRecord* t = r.Find(name)) {
    t->offers = std::move(versions);
    t->reportUnknownVersion = reportUnknownVersion;
  }
}

void ResetTableOffers() {
  Registry& r = Tables();
  std::lock_guard<std::mutex> guard(r.lock);
  r.tables = DefaultTables();
}

}  // namespace host

namespace hostimpl {

// A table offered at some version serves every request for that version or
// a lower one, as a newer table keeps the entries of the older ones.
HFT ASExtensionMgrGetHFT(ASAtom name, ASVersion version) {
  const char* text = ASAtomGetString(name);
  Registry& r = Tables();
  std::lock_guard<std::mutex> guard(r.lock);
  TableRecord* t = r.Find(text);
  if (!t) return nullptr;
  bool served = std::any_of(t->offers.begin(), t->offers.end(), [&](ASVersion v) { return v >= version; });
  return served ? t->table : nullptr;
}

ASVersion HFTGetVersion(HFT hft) {
  Registry& r = Tables();
  std::lock_guard<std::mutex> guard(r.lock);
  TableRecord* t = r.Find(hft);
  if (!t || t->offers.empty()) return 0;
  if (t->reportUnknownVersion) return HFT_ERROR_NO_VERSION;
  return *std::max_element(t->offers.begin(), t->offers.end());
}

}  // namespace hostimpl
