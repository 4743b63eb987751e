// Cos objects over the engine's PDF objects.
//
// A CosObj carries the engine object and its Cos document. Indirect
// objects stay references (CosObjIsIndirect answers true for them, and
// CosObjGetID gives their number); every other call sees through them.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/FileSys.h"
#include "pd/Engine.h"
#include "pd/Trees.h"

namespace {

fz_context* Ctx() { return host::Engine(); }

CosDoc NeedDoc(CosDoc doc) {
  host::EngineDocOf(doc);
  return doc;
}

// The engine object with its type checked (the null object fails every check).
pdf_obj* Need(CosObj obj, int (*is)(fz_context*, pdf_obj*)) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o || !is(Ctx(), o)) host::Raise(cosErrBadType);
  return o;
}

// As Need, answering the value a reference leads to: every engine call on
// a reference looks its object up again, and a caller makes several. Not
// for streams, which only their reference knows to be streams.
pdf_obj* NeedValue(CosObj obj, int (*is)(fz_context*, pdf_obj*)) {
  fz_context* ctx = Ctx();
  pdf_obj* o = host::CosPdf(obj);
  if (o && pdf_is_indirect(ctx, o)) o = pdf_resolve_indirect_chain(ctx, o);
  if (!o || !is(ctx, o)) host::Raise(cosErrBadType);
  return o;
}

int IsNumber(fz_context* ctx, pdf_obj* o) { return pdf_is_number(ctx, o); }
int IsDict(fz_context* ctx, pdf_obj* o) { return pdf_is_dict(ctx, o); }
int IsArray(fz_context* ctx, pdf_obj* o) { return pdf_is_array(ctx, o); }
int IsString(fz_context* ctx, pdf_obj* o) { return pdf_is_string(ctx, o); }
int IsName(fz_context* ctx, pdf_obj* o) { return pdf_is_name(ctx, o); }
int IsBool(fz_context* ctx, pdf_obj* o) { return pdf_is_bool(ctx, o); }
int IsStream(fz_context* ctx, pdf_obj* o) { return pdf_is_stream(ctx, o); }

// The engine object to store into a container: objects of another document
// are refused (the plug-in copies them over with CosObjCopy first).
pdf_obj* ValueFor(CosObj container, CosObj value) {
  pdf_obj* v = host::CosPdf(value);
  if (!v) return PDF_NULL;
  if (value.docRef && container.docRef && value.docRef != container.docRef && pdf_is_indirect(Ctx(), v))
    host::Raise(genErrBadParm);
  return v;
}

// A CosObj for an object just made, whose one reference passes to the
// document's list of made objects: an append, where recording it in the
// kept set would cost a search of a set as large as all the plug-in holds.
// The engine's static objects (booleans, common names) need no reference.
CosObj AdoptMade(CosDoc doc, pdf_obj* obj) {
  if (!obj || obj == PDF_NULL) return CosObj{nullptr, nullptr};
  if (obj < PDF_LIMIT) return CosObj{obj, doc};
  try {
    doc->made.push_back(obj);
  } catch (...) {
    pdf_drop_obj(Ctx(), obj);
    throw;
  }
  return CosObj{obj, doc};
}

// A new object: direct as made, or added to the document as an indirect
// object (the answer is then the reference). Takes over `made`.
CosObj NewObject(CosDoc doc, bool indirect, pdf_obj* made) {
  pdf_document* pdf = host::EngineDocOf(doc);
  if (!indirect) return AdoptMade(doc, made);
  pdf_obj* ref = nullptr;
  ASErrorCode error = host::EngineTry(genErrNoMemory, [&](fz_context* ctx) { ref = pdf_add_object(ctx, pdf, made); });
  pdf_drop_obj(Ctx(), made);
  if (error) host::Raise(error);
  return AdoptMade(doc, ref);
}

template <class F>
CosObj MakeNew(CosDoc doc, bool indirect, F&& make) {
  NeedDoc(doc);
  pdf_obj* made = nullptr;
  host::EngineRun(genErrNoMemory, [&](fz_context* ctx) { made = make(ctx); });
  return NewObject(doc, indirect, made);
}

const char* AtomText(ASAtom key) {
  const char* text = hostimpl::ASAtomGetString(key);
  if (!text || !*text) host::Raise(genErrBadParm);
  return text;
}

void DictPut(CosObj dict, const char* key, CosObj val) {
  pdf_obj* d = NeedValue(dict, IsDict);
  pdf_obj* v = ValueFor(dict, val);
  if (!key || !*key) host::Raise(genErrBadParm);
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) {
    pdf_obj* k = pdf_new_name(ctx, key);
    fz_try(ctx) { pdf_dict_put(ctx, d, k, v); }
    fz_always(ctx) { pdf_drop_obj(ctx, k); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
}

CosObj DictGet(CosObj dict, const char* key) {
  pdf_obj* d = NeedValue(dict, IsDict);
  if (!key) host::Raise(genErrBadParm);
  pdf_obj* v = nullptr;
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) { v = pdf_dict_gets(ctx, d, key); });
  return host::CosBorrow(dict.docRef, v);
}

void DictRemove(CosObj dict, const char* key) {
  pdf_obj* d = NeedValue(dict, IsDict);
  if (!key) host::Raise(genErrBadParm);
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) { pdf_dict_dels(ctx, d, key); });
}

// Reads all of an engine buffer into a string and drops the buffer.
std::string TakeBuffer(fz_buffer* buf) {
  unsigned char* data = nullptr;
  size_t len = fz_buffer_storage(Ctx(), buf, &data);
  std::string bytes(reinterpret_cast<const char*>(data), len);
  fz_drop_buffer(Ctx(), buf);
  return bytes;
}

// The atoms of the engine's own names (one static object each, numbered
// below PDF_LIMIT): the names documents use most (Type, Subtype, Link,
// GoTo, XYZ and the like), asked for again and again as a merge reads its
// links and bookmarks. Kept here they are read without the atom table's
// lock and a hash of the text; a slot stays 0 until its name is first
// asked for (an atom is never 0 for a text that is not empty).
std::atomic<ASAtom> gEngineNameAtoms[PDF_ENUM_LIMIT];

// The atom of a name the engine gave (`name` resolved, `text` its
// pdf_to_name), as ASAtomFromString(text) gives it; after the engine frame
// that read it closed.
ASAtom AtomOfName(pdf_obj* name, const char* text) {
  const intptr_t number = reinterpret_cast<intptr_t>(name);
  if (number <= PDF_ENUM_FALSE || number >= PDF_ENUM_LIMIT) return hostimpl::ASAtomFromString(text);
  std::atomic<ASAtom>& slot = gEngineNameAtoms[number];
  ASAtom atom = slot.load(std::memory_order_relaxed);
  if (atom == ASAtomNull) {
    atom = hostimpl::ASAtomFromString(text);
    slot.store(atom, std::memory_order_relaxed);
  }
  return atom;
}

}  // namespace

namespace host {

ASAtom DictNameAtom(pdf_obj* dict, pdf_obj* key) {
  pdf_obj* name = nullptr;
  const char* s = nullptr;
  EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    name = pdf_resolve_indirect_chain(ctx, pdf_dict_get(ctx, dict, key));
    s = pdf_to_name(ctx, name);
  });
  return s && *s ? AtomOfName(name, s) : ASAtomNull;
}

CosDoc CosDocOf(PDDoc doc) {
  if (!doc || !doc->doc) Raise(genErrBadParm);
  return &doc->cos;
}

PDDoc PDDocOfCos(CosDoc doc) {
  if (!doc || !doc->pd || !doc->pd->doc) Raise(genErrBadParm);
  return doc->pd;
}

pdf_document* EngineDocOf(CosDoc doc) { return PDDocOfCos(doc)->doc; }

pdf_obj* CosPdf(CosObj obj) {
  auto* o = static_cast<pdf_obj*>(obj.objRef);
  if (!o || o == PDF_NULL) return nullptr;
  return o;
}

CosObj CosBorrow(CosDoc doc, pdf_obj* obj) {
  if (!obj || obj == PDF_NULL) return CosObj{nullptr, nullptr};
  if (doc && doc->kept.insert(obj)) pdf_keep_obj(Engine(), obj);
  return CosObj{obj, doc};
}

CosObj CosAdopt(CosDoc doc, pdf_obj* obj) {
  if (!obj || obj == PDF_NULL) return CosObj{nullptr, nullptr};
  if (!doc || !doc->kept.insert(obj)) pdf_drop_obj(Engine(), obj);
  return CosObj{obj, doc};
}

void CosDocRelease(CosDoc doc) {
  if (!doc) return;
  // Values the name-tree indexes lent pass to the kept objects first.
  if (doc->pd && doc->pd->doc && !doc->pd->readingCopy) tree::ForgetIndexes(doc->pd->doc);
  doc->kept.each([](pdf_obj* o) { pdf_drop_obj(Engine(), o); });
  doc->kept.clear();
  for (pdf_obj* o : doc->made) pdf_drop_obj(Engine(), o);
  doc->made.clear();
  doc->made.shrink_to_fit();
}

}  // namespace host

namespace hostimpl {

CosType CosObjGetType(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o) return CosNull;
  fz_context* ctx = Ctx();
  CosType type = CosNull;
  // Resolving a reference may load (and repair) objects.
  host::EngineRun(cosErrGeneral, [&](fz_context*) {
    if (pdf_is_stream(ctx, o)) type = CosStream;
    else if (pdf_is_dict(ctx, o)) type = CosDict;
    else if (pdf_is_array(ctx, o)) type = CosArray;
    else if (pdf_is_int(ctx, o)) type = CosInteger;
    else if (pdf_is_real(ctx, o)) type = CosFixed;
    else if (pdf_is_bool(ctx, o)) type = CosBoolean;
    else if (pdf_is_name(ctx, o)) type = CosName;
    else if (pdf_is_string(ctx, o)) type = CosString;
  });
  return type;
}

ASBool CosObjEqual(CosObj obj1, CosObj obj2) {
  pdf_obj* a = host::CosPdf(obj1);
  pdf_obj* b = host::CosPdf(obj2);
  if (!a || !b) return CosObjGetType(obj1) == CosNull && CosObjGetType(obj2) == CosNull;
  if (a == b) return true;
  fz_context* ctx = Ctx();
  bool ia = pdf_is_indirect(ctx, a), ib = pdf_is_indirect(ctx, b);
  if (ia || ib) return ia && ib && obj1.docRef == obj2.docRef && pdf_to_num(ctx, a) == pdf_to_num(ctx, b);
  // Direct containers are equal only to themselves; scalars by value.
  if (pdf_is_dict(ctx, a) || pdf_is_array(ctx, a) || pdf_is_dict(ctx, b) || pdf_is_array(ctx, b)) return false;
  if (CosObjGetType(obj1) != CosObjGetType(obj2)) return false;
  return pdf_objcmp(ctx, a, b) == 0;
}

ASBool CosObjIsIndirect(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  return o && pdf_is_indirect(Ctx(), o);
}

CosID CosObjGetID(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o) return 0;
  if (pdf_is_indirect(Ctx(), o)) return pdf_to_num(Ctx(), o);
  // A value handed out already resolved (bookmarks, for one) is still the
  // indirect object it was read from when it is that object's own top
  // level, not a value inside it.
  int num = pdf_obj_parent_num(Ctx(), o);
  pdf_document* pdf = obj.docRef ? host::EngineDocOf(obj.docRef) : nullptr;
  if (num <= 0 || !pdf || num >= pdf_xref_len(Ctx(), pdf)) return 0;
  pdf_obj* top = nullptr;
  if (host::EngineTry(cosErrGeneral, [&](fz_context* ctx) {
        pdf_obj* ref = pdf_new_indirect(ctx, pdf, num, 0);
        top = pdf_resolve_indirect(ctx, ref);
        pdf_drop_obj(ctx, ref);
      }))
    return 0;
  return top == o ? num : 0;
}

CosGeneration CosObjGetGeneration(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o || !pdf_is_indirect(Ctx(), o)) return 0;
  return pdf_to_gen(Ctx(), o);
}

CosDoc CosObjGetDoc(CosObj obj) {
  if (!host::CosPdf(obj)) return nullptr;
  return obj.docRef;
}

CosObj CosNewNull(void) { return CosObj{nullptr, nullptr}; }

CosObj CosNewInteger(CosDoc dP, ASBool indirect, ASInt32 value) {
  return MakeNew(dP, indirect, [&](fz_context* ctx) { return pdf_new_int(ctx, value); });
}

CosObj CosNewFixed(CosDoc dP, ASBool indirect, ASFixed value) {
  return MakeNew(dP, indirect, [&](fz_context* ctx) { return pdf_new_real(ctx, static_cast<float>(value / 65536.0)); });
}

CosObj CosNewFloat(CosDoc dP, ASBool indirect, float value) {
  return MakeNew(dP, indirect, [&](fz_context* ctx) { return pdf_new_real(ctx, value); });
}

CosObj CosNewBoolean(CosDoc dP, ASBool indirect, ASBool value) {
  return MakeNew(dP, indirect, [&](fz_context* ctx) {
    (void)ctx;
    return value ? PDF_TRUE : PDF_FALSE;
  });
}

CosObj CosNewName(CosDoc dP, ASBool indirect, ASAtom name) {
  const char* text = AtomText(name);
  return MakeNew(dP, indirect, [&](fz_context* ctx) { return pdf_new_name(ctx, text); });
}

CosObj CosNewString(CosDoc dP, ASBool indirect, const char* str, ASTArraySize nBytes) {
  if (nBytes < 0 || (!str && nBytes)) host::Raise(genErrBadParm);
  return MakeNew(dP, indirect,
                 [&](fz_context* ctx) { return pdf_new_string(ctx, str ? str : "", static_cast<size_t>(nBytes)); });
}

CosObj CosNewDict(CosDoc dP, ASBool indirect, ASTArraySize nEntries) {
  NeedDoc(dP);
  pdf_document* pdf = host::EngineDocOf(dP);
  return MakeNew(dP, indirect, [&](fz_context* ctx) { return pdf_new_dict(ctx, pdf, nEntries > 0 ? nEntries : 4); });
}

CosObj CosNewArray(CosDoc dP, ASBool indirect, ASTArraySize nElements) {
  NeedDoc(dP);
  pdf_document* pdf = host::EngineDocOf(dP);
  return MakeNew(dP, indirect, [&](fz_context* ctx) { return pdf_new_array(ctx, pdf, nElements > 0 ? nElements : 4); });
}

// A stream is always an indirect object. With decodeSource the source bytes
// are the data itself: the stream is stored unencoded (its "Filter" and
// "DecodeParms" dropped) and compressed when the document is saved.
// Otherwise the bytes are stored as they are, already encoded as the
// attributes dictionary says.
CosObj CosNewStream(CosDoc dP, ASBool, ASStm stm, ASInt32 streamStart, ASBool decodeSource, CosObj attributesDict,
                    CosObj, ASInt32 sourceLength) {
  pdf_document* pdf = host::EngineDocOf(dP);
  if (!stm || streamStart < 0) host::Raise(genErrBadParm);
  pdf_obj* attrs = host::CosPdf(attributesDict);
  if (attrs && !pdf_is_dict(Ctx(), attrs)) host::Raise(cosErrBadType);

  // The data goes straight into the engine's buffer, read in blocks: a
  // large file is held once.
  fz_buffer* buf = nullptr;
  host::EngineRun(genErrNoMemory, [&](fz_context* ctx) { buf = fz_new_buffer(ctx, 65536); });
  std::vector<char> block(65536);
  ASErrorCode error = 0;
  try {
    for (ASInt32 skipped = 0; skipped < streamStart;) {
      ASTArraySize want = static_cast<ASTArraySize>(std::min<size_t>(streamStart - skipped, block.size()));
      ASTArraySize got = ASStmRead(block.data(), 1, want, stm);
      if (got <= 0) break;
      skipped += got;
    }
    for (size_t total = 0; !error;) {
      size_t want = block.size();
      if (sourceLength >= 0) want = std::min<size_t>(want, static_cast<size_t>(sourceLength) - total);
      if (want == 0) break;
      ASTArraySize got = ASStmRead(block.data(), 1, static_cast<ASTArraySize>(want), stm);
      if (got <= 0) break;
      error = host::EngineTry(
          genErrNoMemory, [&](fz_context* ctx) { fz_append_data(ctx, buf, block.data(), static_cast<size_t>(got)); });
      total += static_cast<size_t>(got);
    }
  } catch (...) {
    fz_drop_buffer(Ctx(), buf);
    throw;
  }
  if (error) {
    fz_drop_buffer(Ctx(), buf);
    host::Raise(error);
  }

  pdf_obj* ref = nullptr;
  error = host::EngineTry(cosErrGeneral, [&](fz_context* ctx) {
    pdf_obj* dict = attrs ? pdf_copy_dict(ctx, attrs) : pdf_new_dict(ctx, pdf, 2);
    fz_try(ctx) {
      if (decodeSource) {
        pdf_dict_del(ctx, dict, PDF_NAME(Filter));
        pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
      }
      pdf_dict_del(ctx, dict, PDF_NAME(Length));
      ref = pdf_add_stream(ctx, pdf, buf, dict, decodeSource ? 0 : 1);
    }
    fz_always(ctx) { pdf_drop_obj(ctx, dict); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
  fz_drop_buffer(Ctx(), buf);
  if (error) host::Raise(error);
  return host::CosAdopt(dP, ref);
}

ASInt32 CosIntegerValue(CosObj obj) {
  pdf_obj* o = NeedValue(obj, IsNumber);
  if (pdf_is_int(Ctx(), o)) {
    int64_t v = pdf_to_int64(Ctx(), o);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<ASInt32>(v);
  }
  return static_cast<ASInt32>(pdf_to_real(Ctx(), o));
}

// The whole value of an integer beyond 32 bits (sizes of large files).
ASInt64 CosInteger64Value(CosObj obj) {
  pdf_obj* o = NeedValue(obj, IsNumber);
  if (pdf_is_int(Ctx(), o)) return pdf_to_int64(Ctx(), o);
  double v = pdf_to_real(Ctx(), o);
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<ASInt64>(v);
}

ASFixed CosFixedValue(CosObj obj) { return FixedFromDouble(pdf_to_real(Ctx(), NeedValue(obj, IsNumber))); }

float CosFloatValue(CosObj obj) { return pdf_to_real(Ctx(), NeedValue(obj, IsNumber)); }

ASBool CosBooleanValue(CosObj obj) { return pdf_to_bool(Ctx(), NeedValue(obj, IsBool)) ? 1 : 0; }

ASAtom CosNameValue(CosObj obj) {
  pdf_obj* name = NeedValue(obj, IsName);
  return AtomOfName(name, pdf_to_name(Ctx(), name));
}

const char* CosStringValue(CosObj obj, ASTArraySize* nBytes) {
  pdf_obj* o = NeedValue(obj, IsString);
  if (nBytes) *nBytes = static_cast<ASTArraySize>(pdf_to_str_len(Ctx(), o));
  return pdf_to_str_buf(Ctx(), o);
}

ASTArraySize CosCopyStringValue(CosObj obj, char* buffer, ASTArraySize bufferSize) {
  pdf_obj* o = NeedValue(obj, IsString);
  size_t len = pdf_to_str_len(Ctx(), o);
  if (buffer && bufferSize > 0) std::memcpy(buffer, pdf_to_str_buf(Ctx(), o), std::min<size_t>(len, bufferSize));
  return static_cast<ASTArraySize>(len);
}

ASBool CosDictKnown(CosObj dict, ASAtom key) { return CosDictKnownKeyString(dict, AtomText(key)); }

ASBool CosDictKnownKeyString(CosObj dict, const char* key) { return CosObjGetType(DictGet(dict, key)) != CosNull; }

CosObj CosDictGet(CosObj dict, ASAtom key) { return DictGet(dict, AtomText(key)); }

CosObj CosDictGetKeyString(CosObj dict, const char* key) { return DictGet(dict, key); }

void CosDictPut(CosObj dict, ASAtom key, CosObj val) { DictPut(dict, AtomText(key), val); }

void CosDictPutKeyString(CosObj dict, const char* key, CosObj val) { DictPut(dict, key, val); }

void CosDictRemove(CosObj dict, ASAtom key) { DictRemove(dict, AtomText(key)); }

void CosDictRemoveKeyString(CosObj dict, const char* key) { DictRemove(dict, key); }

ASTArraySize CosDictGetLength(CosObj dict) { return pdf_dict_len(Ctx(), NeedValue(dict, IsDict)); }

ASBool CosObjEnum(CosObj obj, CosObjEnumProc proc, void* clientData) {
  if (!proc) host::Raise(genErrBadParm);
  pdf_obj* o = host::CosPdf(obj);
  fz_context* ctx = Ctx();
  if (!o) return true;
  // The entries are taken first: the procedure may change the container.
  std::vector<std::pair<CosObj, CosObj>> items;
  if (pdf_is_indirect(ctx, o)) o = pdf_resolve_indirect_chain(ctx, o);
  if (pdf_is_dict(ctx, o)) {
    int n = pdf_dict_len(ctx, o);
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      items.emplace_back(host::CosBorrow(obj.docRef, pdf_dict_get_key(ctx, o, i)),
                         host::CosBorrow(obj.docRef, pdf_dict_get_val(ctx, o, i)));
  } else if (pdf_is_array(ctx, o)) {
    int n = pdf_array_len(ctx, o);
    for (int i = 0; i < n; ++i) items.emplace_back(host::CosBorrow(obj.docRef, pdf_array_get(ctx, o, i)), CosObj{});
  } else {
    return true;
  }
  for (auto& [first, second] : items)
    if (!proc(first, second, clientData)) return false;
  return true;
}

ASTArraySize CosArrayLength(CosObj array) { return pdf_array_len(Ctx(), NeedValue(array, IsArray)); }

CosObj CosArrayGet(CosObj array, ASTArraySize index) {
  pdf_obj* a = NeedValue(array, IsArray);
  if (index < 0 || index >= pdf_array_len(Ctx(), a)) return CosObj{};
  return host::CosBorrow(array.docRef, pdf_array_get(Ctx(), a, index));
}

// Putting past the end extends the array with null objects.
void CosArrayPut(CosObj array, ASTArraySize index, CosObj obj) {
  pdf_obj* a = NeedValue(array, IsArray);
  pdf_obj* v = ValueFor(array, obj);
  if (index < 0) host::Raise(genErrBadParm);
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) {
    while (pdf_array_len(ctx, a) < index) pdf_array_push(ctx, a, PDF_NULL);
    if (index == pdf_array_len(ctx, a)) pdf_array_push(ctx, a, v);
    else pdf_array_put(ctx, a, index, v);
  });
}

void CosArrayInsert(CosObj array, ASTArraySize pos, CosObj obj) {
  pdf_obj* a = NeedValue(array, IsArray);
  pdf_obj* v = ValueFor(array, obj);
  if (pos < 0) host::Raise(genErrBadParm);
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) {
    if (pos >= pdf_array_len(ctx, a)) pdf_array_push(ctx, a, v);
    else pdf_array_insert(ctx, a, v, pos);
  });
}

void CosArrayRemoveNth(CosObj array, ASTArraySize pos) {
  pdf_obj* a = NeedValue(array, IsArray);
  if (pos < 0 || pos >= pdf_array_len(Ctx(), a)) host::Raise(genErrBadParm);
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) { pdf_array_delete(ctx, a, pos); });
}

CosObj CosStreamDict(CosObj stream) {
  pdf_obj* s = Need(stream, IsStream);
  return host::CosBorrow(stream.docRef, pdf_resolve_indirect(Ctx(), s));
}

// Raw streams come decrypted like unfiltered ones: the engine does not hand
// out the encrypted bytes.
// The decoded data is read through the engine's filters block by block as
// the caller asks for it, so a small stream that expands to gigabytes is
// never held whole; the stored bytes are read at once.
ASStm CosStreamOpenStm(CosObj stream, CosStreamOpenMode mode) {
  pdf_obj* s = Need(stream, IsStream);
  if (mode == cosOpenFiltered) {
    fz_stream* stm = nullptr;
    host::EngineRun(cosErrGeneral, [&](fz_context* ctx) { stm = pdf_open_stream(ctx, s); });
    auto reader = [stm](char* p, size_t n) {
      size_t got = 0;
      ASErrorCode error = host::EngineTry(
          cosErrGeneral, [&](fz_context* ctx) { got = fz_read(ctx, stm, reinterpret_cast<unsigned char*>(p), n); });
      if (error) host::Raise(error);
      return got;
    };
    return host::ReaderStmRdOpen(reader, [stm] { fz_drop_stream(Ctx(), stm); });
  }
  fz_buffer* buf = nullptr;
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) { buf = pdf_load_raw_stream(ctx, s); });
  return host::OwnedMemStmRdOpen(TakeBuffer(buf));
}

ASInt32 CosStreamLength(CosObj stream) {
  pdf_obj* s = Need(stream, IsStream);
  ASInt32 len = 0;
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) { len = pdf_dict_get_int(ctx, s, PDF_NAME(Length)); });
  return len;
}

CosObj CosDocGetRoot(CosDoc dP) {
  pdf_document* pdf = host::EngineDocOf(dP);
  pdf_obj* root = nullptr;
  host::EngineRun(pdErrBadFile,
                  [&](fz_context* ctx) { root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root)); });
  return host::CosBorrow(dP, root);
}

CosObj CosDocGetInfoDict(CosDoc dP) {
  pdf_document* pdf = host::EngineDocOf(dP);
  pdf_obj* info = nullptr;
  host::EngineRun(pdErrBadFile,
                  [&](fz_context* ctx) { info = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Info)); });
  return host::CosBorrow(dP, info);
}

CosObj CosDocGetTrailer(CosDoc dP) {
  pdf_document* pdf = host::EngineDocOf(dP);
  return host::CosBorrow(dP, pdf_trailer(Ctx(), pdf));
}

CosObj CosDocGetObjByID(CosDoc dP, CosID objNum) {
  pdf_document* pdf = host::EngineDocOf(dP);
  if (objNum <= 0 || objNum >= pdf_xref_len(Ctx(), pdf)) return CosObj{};
  pdf_obj* ref = nullptr;
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) { ref = pdf_new_indirect(ctx, pdf, objNum, 0); });
  return host::CosAdopt(dP, ref);
}

// Into the same document: a shallow copy (copyIndirect false) shares every
// indirect object; a deep one also copies the direct parts all the way
// down. Into another document every indirect object the value reaches is
// copied over, so the copy never points into the source.
CosObj CosObjCopy(CosObj srcObj, CosDoc destDoc, ASBool copyIndirect) {
  pdf_obj* o = host::CosPdf(srcObj);
  pdf_document* dst = host::EngineDocOf(destDoc);
  if (!o) return CosObj{};
  pdf_obj* copy = nullptr;
  bool same = srcObj.docRef == destDoc;
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) {
    if (!same) {
      copy = pdf_graft_object(ctx, dst, o);
    } else {
      pdf_obj* r = pdf_resolve_indirect(ctx, o);
      if (pdf_is_stream(ctx, o)) copy = pdf_keep_obj(ctx, o);
      else if (copyIndirect) copy = pdf_deep_copy_obj(ctx, r);
      else if (pdf_is_dict(ctx, r)) copy = pdf_copy_dict(ctx, r);
      else if (pdf_is_array(ctx, r)) copy = pdf_copy_array(ctx, r);
      else copy = pdf_keep_obj(ctx, r);
    }
  });
  return host::CosAdopt(destDoc, copy);
}

// Indirect objects are deleted from the document; direct ones live on
// until their container lets them go.
void CosObjDestroy(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o || !pdf_is_indirect(Ctx(), o)) return;
  pdf_document* pdf = host::EngineDocOf(obj.docRef);
  int num = pdf_to_num(Ctx(), o);
  host::EngineRun(cosErrGeneral, [&](fz_context* ctx) { pdf_delete_object(ctx, pdf, num); });
}

ASInt32 CosObjHash(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o) return 0;
  if (pdf_is_indirect(Ctx(), o)) return pdf_to_num(Ctx(), o);
  return static_cast<ASInt32>(reinterpret_cast<uintptr_t>(o) >> 4);
}

}  // namespace hostimpl
