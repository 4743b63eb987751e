// Name trees: lookup, sorted insert and removal under the catalog's
// "Names" dictionary.
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pd/Trees.h"

namespace {

using namespace host::tree;

fz_context* Ctx() { return host::Engine(); }

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

// A key string for the tree: the string itself, or a string of a name's
// bytes; the caller drops it.
ASErrorCode KeyString(fz_context* ctx, pdf_obj* key, pdf_obj** out) {
  fz_try(ctx) {
    *out = pdf_is_string(ctx, key) ? pdf_keep_obj(ctx, key)
                                   : pdf_new_string(ctx, pdf_to_name(ctx, key), std::strlen(pdf_to_name(ctx, key)));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

}  // namespace

namespace hostimpl {

// The tree under the catalog's "Names" dictionary; the null object when the
// document has none of that name.
PDNameTree PDDocGetNameTree(PDDoc doc, ASAtom theTree) {
  NeedDoc(doc);
  const char* name = ASAtomGetString(theTree);
  if (!name || !*name) host::Raise(genErrBadParm);
  pdf_obj* tree = nullptr;
  host::EngineRun(pdErrBadFile,
                  [&](fz_context* ctx) { tree = pdf_dict_gets(ctx, NamesDict(ctx, doc->doc, false), name); });
  if (!pdf_is_dict(Ctx(), tree)) return CosObj{};
  return host::CosBorrow(&doc->cos, tree);
}

PDNameTree PDDocCreateNameTree(PDDoc doc, ASAtom theTree) {
  PDNameTree existing = PDDocGetNameTree(doc, theTree);
  if (PDNameTreeIsValid(existing)) return existing;
  const char* name = ASAtomGetString(theTree);
  pdf_obj* tree = nullptr;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* names = NamesDict(ctx, doc->doc, true);
    pdf_obj* t = pdf_add_new_dict(ctx, doc->doc, 2);
    fz_try(ctx) {
      pdf_dict_put_array(ctx, t, PDF_NAME(Names), 4);
      pdf_dict_puts(ctx, names, name, t);
    }
    fz_always(ctx) { pdf_drop_obj(ctx, t); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    tree = pdf_dict_gets(ctx, names, name);
  });
  doc->flags |= PDDocNeedsSave | PDDocIsModified;
  return host::CosBorrow(&doc->cos, tree);
}

ASBool PDNameTreeIsValid(PDNameTree theTree) {
  pdf_obj* o = host::CosPdf(theTree);
  return o && theTree.docRef && pdf_is_dict(Ctx(), o);
}

// The value stored under the key (bytes compared exactly); the null object
// when the tree does not hold it.
CosObj PDNameTreeGet(PDNameTree theTree, const char* key, ASInt32 keyLen) {
  if (!PDNameTreeIsValid(theTree) || !key || keyLen < 0) return CosObj{};
  ASErrorCode error = 0;
  CosObj value =
      FindForCaller(host::CosPdf(theTree), std::string_view(key, static_cast<size_t>(keyLen)), theTree.docRef, &error);
  if (error) host::Raise(error);
  return value;
}

void PDNameTreePut(PDNameTree theTree, CosObj key, CosObj value) {
  if (!PDNameTreeIsValid(theTree)) host::Raise(genErrBadParm);
  pdf_obj* k = host::CosPdf(key);
  pdf_obj* v = host::CosPdf(value);
  if (!k || !(pdf_is_string(Ctx(), k) || pdf_is_name(Ctx(), k))) host::Raise(cosErrBadType);
  if (value.docRef && value.docRef != theTree.docRef) host::Raise(genErrBadParm);
  pdf_obj* root = host::CosPdf(theTree);
  pdf_obj* keyString = nullptr;
  if (ASErrorCode e = KeyString(Ctx(), k, &keyString)) host::Raise(e);
  ASErrorCode error = Put(Kind::Names, root, keyString, v ? v : PDF_NULL);
  pdf_drop_obj(Ctx(), keyString);
  if (error) host::Raise(error);
  theTree.docRef->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

ASBool PDNameTreeRemove(PDNameTree theTree, const char* key, ASInt32 keyLen) {
  if (!PDNameTreeIsValid(theTree) || !key || keyLen < 0) return false;
  pdf_obj* root = host::CosPdf(theTree);
  ASErrorCode error = 0;
  bool removed = Remove(Kind::Names, root, KeyView{std::string_view(key, static_cast<size_t>(keyLen)), 0}, &error);
  if (error) host::Raise(error);
  if (removed) theTree.docRef->pd->flags |= PDDocNeedsSave | PDDocIsModified;
  return removed;
}

// Calls the procedure with each key (a string) and value in tree order
// until it answers false. The entries are gathered first, so the procedure
// may change the tree.
void PDNameTreeEnum(PDNameTree theTree, CosObjEnumProc proc, void* clientData) {
  if (!PDNameTreeIsValid(theTree) || !proc) host::Raise(genErrBadParm);
  std::vector<std::pair<Key, pdf_obj*>> entries;
  ASErrorCode error = 0;
  Enumerate(Kind::Names, host::CosPdf(theTree), entries, &error);
  if (error) host::Raise(error);
  for (auto& entry : entries) {
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    const Key& key = entry.first;
    pdf_obj* keyObj = nullptr;
    host::EngineRun(pdErrGeneral,
                    [&](fz_context* ctx) { keyObj = pdf_new_string(ctx, key.bytes.data(), key.bytes.size()); });
    CosObj k = host::CosAdopt(theTree.docRef, keyObj);
    if (!proc(k, host::CosBorrow(theTree.docRef, entry.second), clientData)) break;
  }
}

}  // namespace hostimpl
