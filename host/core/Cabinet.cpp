// Cabinets.
//
// Ownership. PutString, PutBinary, PutText and PutCab take over what they
// are given (strings and blobs must come from ASmalloc); a NULL string,
// text, blob or cabinet removes the key instead of storing anything.
// Putting an object the key already holds keeps it as it is. GetString,
// GetText, GetBinary and GetCab lend what the cabinet owns; DetachCab hands
// the sub-cabinet over and removes its key; GetStringCopy answers an
// ASmalloc'd copy.
//
// Reading with the wrong type answers the caller's default (or NULL): a
// missing key and an entry of another type read the same. The one
// conversion is GetDouble of an integer entry, which answers its value.
//
// Pointers carry a type name: GetPointer answers NULL when the names
// differ. The destroy procedure, when given, runs when the entry is removed
// or replaced or its cabinet destroyed. Copies (Dup, Copy, Munge) copy the
// bare pointer without the procedure, so nothing is freed twice.
#include "Cabinet.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ASTextImpl.h"
#include "HostCore.h"

namespace host {

void CabValue::Release() noexcept {
  if (str) hostimpl::ASfree(str);
  if (blob) hostimpl::ASfree(blob);
  delete text;
  if (cab) hostimpl::ASCabDestroy(cab);
  if (ptr && destroy) destroy(ptr);
  str = nullptr, blob = nullptr, text = nullptr, cab = nullptr, ptr = nullptr, destroy = nullptr;
}

void CabValue::Steal(CabValue& o) noexcept {
  type = o.type, b = o.b, i = o.i, d = o.d, atom = o.atom;
  str = o.str, text = o.text, blob = o.blob, blobSize = o.blobSize;
  ptr = o.ptr, ptrType = std::move(o.ptrType), destroy = o.destroy, cab = o.cab;
  o.str = nullptr, o.text = nullptr, o.blob = nullptr, o.ptr = nullptr, o.destroy = nullptr, o.cab = nullptr;
  o.type = kASValueNull;
}

bool CabValue::DeepEquals(const CabValue& o) const {
  if (type != o.type) return false;
  switch (type) {
    case kASValueBool: return b == o.b;
    case kASValueInteger: return i == o.i;
    case kASValueAtom: return atom == o.atom;
    case kASValueDouble: return d == o.d || (std::isnan(d) && std::isnan(o.d));
    case kASValueString: return std::strcmp(str, o.str) == 0;
    case kASValueText: return text->units == o.text->units;
    case kASValueBinary: return blobSize == o.blobSize && (blobSize == 0 || std::memcmp(blob, o.blob, blobSize) == 0);
    case kASValuePointer: return ptr == o.ptr && ptrType == o.ptrType;
    case kASValueCabinet: return hostimpl::ASCabEqual(cab, o.cab);
    default: return true;
  }
}

void CabPut(ASCab cab, const char* key, CabValue value) {
  if (!cab || !key) Raise(genErrBadParm);
  try {
    auto it = cab->Entries().find(key);
    if (it == cab->Entries().end()) {
      cab->Entries().emplace(key, std::move(value));
      return;
    }
    // Re-putting what the entry already owns must not free it first.
    CabValue& old = it->second;
    if (value.str && value.str == old.str) old.str = nullptr;
    if (value.text && value.text == old.text) old.text = nullptr;
    if (value.blob && value.blob == old.blob) old.blob = nullptr;
    if (value.cab && value.cab == old.cab) old.cab = nullptr;
    if (value.ptr && value.ptr == old.ptr) old.ptr = nullptr;
    old = std::move(value);
  } catch (const std::bad_alloc&) {
    Raise(genErrNoMemory);
  }
}

}  // namespace host

namespace {

using host::CabValue;

const CabValue* Find(ASConstCab cab, const char* key) {
  if (!cab || !key) host::Raise(genErrBadParm);
  auto it = cab->Entries().find(key);
  return it == cab->Entries().end() ? nullptr : &it->second;
}

const CabValue* FindTyped(ASConstCab cab, const char* key, ASCabValueType type) {
  const CabValue* v = Find(cab, key);
  return v && v->type == type ? v : nullptr;
}

CabValue Make(ASCabValueType type) {
  CabValue v;
  v.type = type;
  return v;
}

char* HostStrdup(const char* s) {
  size_t n = std::strlen(s) + 1;
  char* copy = static_cast<char*>(hostimpl::ASmalloc(n));
  if (!copy) host::Raise(genErrNoMemory);
  std::memcpy(copy, s, n);
  return copy;
}

}  // namespace

namespace host {

CabValue CloneValue(const CabValue& v) {
  CabValue c;
  c.type = v.type, c.b = v.b, c.i = v.i, c.d = v.d, c.atom = v.atom, c.blobSize = v.blobSize;
  c.ptr = v.ptr, c.ptrType = v.ptrType;  // never the destroy procedure
  if (v.str) c.str = HostStrdup(v.str);
  if (v.text) c.text = hostimpl::ASTextDup(v.text);
  if (v.blob) {
    c.blob = hostimpl::ASmalloc(v.blobSize ? v.blobSize : 1);
    if (!c.blob) Raise(genErrNoMemory);
    if (v.blobSize) std::memcpy(c.blob, v.blob, v.blobSize);
  }
  if (v.cab) c.cab = hostimpl::ASCabDup(v.cab);
  return c;
}

}  // namespace host

namespace hostimpl {

ASCab ASCabNew(void) {
  try {
    return new _t_ASCabinetRec;
  } catch (const std::bad_alloc&) {
    host::Raise(genErrNoMemory);
  }
}

void ASCabDestroy(ASCab theCab) { delete theCab; }

ASTArraySize ASCabNumEntries(ASConstCab theCab) {
  if (!theCab) host::Raise(genErrBadParm);
  return static_cast<ASTArraySize>(theCab->Entries().size());
}

ASBool ASCabKnown(ASConstCab theCab, const char* theKey) { return Find(theCab, theKey) != nullptr; }

ASCabValueType ASCabGetType(ASConstCab theCab, const char* theKey) {
  const CabValue* v = Find(theCab, theKey);
  return v ? v->type : kASValueUnknown;
}

void ASCabRemove(ASCab theCab, const char* theKey) {
  if (!theCab || !theKey) host::Raise(genErrBadParm);
  theCab->Entries().erase(theKey);
}

void ASCabMakeEmpty(ASCab theCab) {
  if (!theCab) host::Raise(genErrBadParm);
  theCab->deferred.reset();
  theCab->Entries().clear();
}

ASCab ASCabDup(ASConstCab srcCab) {
  if (!srcCab) host::Raise(genErrBadParm);
  ASCab copy = ASCabNew();
  if (srcCab->deferred) {
    // Still unread: the copy shares the text.
    copy->deferred = srcCab->deferred;
    copy->deferredBegin = srcCab->deferredBegin, copy->deferredEnd = srcCab->deferredEnd;
    copy->deferredDepth = srcCab->deferredDepth;
    return copy;
  }
  try {
    ASCabCopy(srcCab, copy);
  } catch (...) {
    ASCabDestroy(copy);
    throw;
  }
  return copy;
}

void ASCabCopy(ASConstCab srcCab, ASCab dstCab) {
  if (!srcCab || !dstCab) host::Raise(genErrBadParm);
  if (srcCab == dstCab) return;
  // Copy everything first: the source may live inside the destination.
  std::vector<std::pair<std::string, CabValue>> copies;
  copies.reserve(srcCab->Entries().size());
  for (const auto& [key, value] : srcCab->Entries()) copies.emplace_back(key, host::CloneValue(value));
  for (auto& [key, value] : copies) host::CabPut(dstCab, key.c_str(), std::move(value));
}

// RemoveDefaults looks into sub-cabinets: a sub-cabinet loses the entries
// equal to the key cabinet's sub-cabinet, and goes when nothing is left.
void ASCabMunge(ASCab theCab, ASConstCab keyCab, ASCabMungeAction action) {
  if (!theCab || !keyCab) host::Raise(genErrBadParm);
  auto& entries = theCab->Entries();
  const auto& keys = keyCab->Entries();
  switch (action) {
    case kASMungeRemove:
      if (theCab == keyCab) return entries.clear();
      for (const auto& kv : keys) entries.erase(kv.first);
      return;
    case kASMungeRemoveUnknown: std::erase_if(entries, [&](const auto& kv) { return !keys.count(kv.first); }); return;
    case kASMungeRemoveDefaults:
      if (theCab == keyCab) return entries.clear();
      for (auto it = entries.begin(); it != entries.end();) {
        auto k = keys.find(it->first);
        bool remove = false;
        if (k != keys.end()) {
          if (it->second.type == kASValueCabinet && k->second.type == kASValueCabinet) {
            ASCabMunge(it->second.cab, k->second.cab, kASMungeRemoveDefaults);
            remove = it->second.cab->Entries().empty();
          } else {
            remove = it->second.DeepEquals(k->second);
          }
        }
        it = remove ? entries.erase(it) : std::next(it);
      }
      return;
    case kASMungeRemoveBadPointers: return;
    case kASMungeCopy: return ASCabCopy(keyCab, theCab);
    case kASMungeCopyOnlyNew:
      if (theCab == keyCab) return;
      for (const auto& [key, value] : keys)
        if (!entries.count(key)) host::CabPut(theCab, key.c_str(), host::CloneValue(value));
      return;
  }
  host::Raise(genErrBadParm);
}

ASBool ASCabEqual(ASConstCab cab1, ASConstCab cab2) {
  if (cab1 == cab2) return true;
  // Two unread copies of one text are equal without reading it.
  if (cab1 && cab2 && cab1->deferred && cab1->deferred == cab2->deferred &&
      cab1->deferredBegin == cab2->deferredBegin && cab1->deferredEnd == cab2->deferredEnd)
    return true;
  // One read and one not: compared by text first, which spares building
  // the unread one (a remembered job of thousands of files) when the text
  // is what a write of the other would give.
  if (cab1 && cab2 && (host::SameAsDeferredText(cab1, cab2) || host::SameAsDeferredText(cab2, cab1))) return true;
  if (!cab1 || !cab2 || cab1->Entries().size() != cab2->Entries().size()) return false;
  for (auto a = cab1->Entries().begin(), b = cab2->Entries().begin(); a != cab1->Entries().end(); ++a, ++b)
    if (a->first != b->first || !a->second.DeepEquals(b->second)) return false;
  return true;
}

// Walks a snapshot of the keys, so the procedure may change the cabinet;
// keys it removes are skipped.
void ASCabEnum(ASConstCab theCab, ASCabEnumProc enumProc, void* clientData) {
  if (!theCab || !enumProc) host::Raise(genErrBadParm);
  std::vector<std::string> keys;
  keys.reserve(theCab->Entries().size());
  for (const auto& kv : theCab->Entries()) keys.push_back(kv.first);
  for (const std::string& key : keys) {
    auto it = theCab->Entries().find(key);
    if (it == theCab->Entries().end()) continue;
    if (!enumProc(theCab, key.c_str(), it->second.type, clientData)) return;
  }
}

void ASCabPutBool(ASCab theCab, const char* theKey, ASBool theBool) {
  CabValue v = Make(kASValueBool);
  v.b = theBool != 0;
  host::CabPut(theCab, theKey, std::move(v));
}

ASBool ASCabGetBool(ASConstCab theCab, const char* theKey, ASBool defValue) {
  const CabValue* v = FindTyped(theCab, theKey, kASValueBool);
  return v ? v->b : defValue;
}

void ASCabPutInt(ASCab theCab, const char* theKey, ASInt32 theInt) {
  CabValue v = Make(kASValueInteger);
  v.i = theInt;
  host::CabPut(theCab, theKey, std::move(v));
}

ASInt32 ASCabGetInt(ASConstCab theCab, const char* theKey, ASInt32 defValue) {
  const CabValue* v = FindTyped(theCab, theKey, kASValueInteger);
  return v ? v->i : defValue;
}

void ASCabPutDouble(ASCab theCab, const char* theKey, double theDouble) {
  CabValue v = Make(kASValueDouble);
  v.d = theDouble;
  host::CabPut(theCab, theKey, std::move(v));
}

double ASCabGetDouble(ASConstCab theCab, const char* theKey, double defValue) {
  const CabValue* v = Find(theCab, theKey);
  if (v && v->type == kASValueDouble) return v->d;
  if (v && v->type == kASValueInteger) return v->i;
  return defValue;
}

void ASCabPutAtom(ASCab theCab, const char* theKey, ASAtom atomValue) {
  CabValue v = Make(kASValueAtom);
  v.atom = atomValue;
  host::CabPut(theCab, theKey, std::move(v));
}

ASAtom ASCabGetAtom(ASConstCab theCab, const char* theKey, ASAtom defValue) {
  const CabValue* v = FindTyped(theCab, theKey, kASValueAtom);
  return v ? v->atom : defValue;
}

void ASCabPutString(ASCab theCab, const char* theKey, char* theStr) {
  if (!theStr) return ASCabRemove(theCab, theKey);
  CabValue v = Make(kASValueString);
  v.str = theStr;
  host::CabPut(theCab, theKey, std::move(v));
}

const char* ASCabGetString(ASConstCab theCab, const char* theKey) {
  const CabValue* v = FindTyped(theCab, theKey, kASValueString);
  return v ? v->str : nullptr;
}

char* ASCabGetStringCopy(ASConstCab theCab, const char* theKey) {
  const char* s = ASCabGetString(theCab, theKey);
  return s ? HostStrdup(s) : nullptr;
}

void ASCabPutText(ASCab theCab, const char* theKey, ASText theText) {
  if (!theText) return ASCabRemove(theCab, theKey);
  CabValue v = Make(kASValueText);
  v.text = theText;
  host::CabPut(theCab, theKey, std::move(v));
}

ASText ASCabGetText(ASConstCab theCab, const char* theKey) {
  const CabValue* v = FindTyped(theCab, theKey, kASValueText);
  return v ? v->text : nullptr;
}

void ASCabPutBinary(ASCab theCab, const char* theKey, void* theBlob, ASTArraySize blobSize) {
  if (!theBlob) return ASCabRemove(theCab, theKey);
  if (blobSize < 0) host::Raise(genErrBadParm);
  CabValue v = Make(kASValueBinary);
  v.blob = theBlob;
  v.blobSize = blobSize;
  host::CabPut(theCab, theKey, std::move(v));
}

const void* ASCabGetBinary(ASConstCab theCab, const char* theKey, ASTArraySize* numBytes) {
  const CabValue* v = FindTyped(theCab, theKey, kASValueBinary);
  if (numBytes) *numBytes = v ? v->blobSize : 0;
  return v ? v->blob : nullptr;
}

void ASCabPutCab(ASCab theCab, const char* theKey, ASCab keyCab) {
  if (!keyCab) return ASCabRemove(theCab, theKey);
  if (keyCab == theCab) host::Raise(genErrBadParm);
  CabValue v = Make(kASValueCabinet);
  v.cab = keyCab;
  host::CabPut(theCab, theKey, std::move(v));
}

ASCab ASCabGetCab(ASConstCab theCab, const char* theKey) {
  const CabValue* v = FindTyped(theCab, theKey, kASValueCabinet);
  return v ? v->cab : nullptr;
}

ASCab ASCabDetachCab(ASCab theCab, const char* theKey) {
  CabValue* v = const_cast<CabValue*>(FindTyped(theCab, theKey, kASValueCabinet));
  if (!v) return nullptr;
  ASCab sub = v->cab;
  v->cab = nullptr;
  theCab->Entries().erase(theKey);
  return sub;
}

void ASCabPutNull(ASCab theCab, const char* theKey) { host::CabPut(theCab, theKey, Make(kASValueNull)); }

void ASCabPutPointer(ASCab theCab, const char* theKey, const char* theType, void* thePtr,
                     ASCabPointerDestroyProc destroyProc) {
  CabValue v = Make(kASValuePointer);
  v.ptr = thePtr;
  v.ptrType = theType ? theType : "";
  v.destroy = destroyProc;
  host::CabPut(theCab, theKey, std::move(v));
}

void* ASCabGetPointer(ASConstCab theCab, const char* theKey, const char* theType) {
  const CabValue* v = FindTyped(theCab, theKey, kASValuePointer);
  return v && v->ptrType == (theType ? theType : "") ? v->ptr : nullptr;
}

}  // namespace hostimpl
