// Name trees (lookup, sorted insert, removal), view destinations and page
// labels (a number tree the engine does not handle).
//
// Trees from the wild have wrong "Limits" and loops: lookups walk every
// node once, and every walk keeps a set of the nodes it has entered.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ASTextImpl.h"
#include "pd/Engine.h"

namespace {

fz_context* Ctx() { return host::Engine(); }

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

// ---- engine steps ----
//
// Every engine call that may raise runs in a small function with its own
// error frame, and its results leave through pointers to plain values. The
// tree walks and the C++ containers they keep (visited nodes, keys, paths)
// live outside every engine frame, so an engine error never jumps over a
// destructor.

// A tree node as plain values: its leaf array ("Names" or "Nums") and its
// kids. node is the resolved dictionary, null when the object is none.
struct NodeView {
  pdf_obj* node;
  pdf_obj* items;
  int itemCount;
  pdf_obj* kids;
  int kidCount;
};

ASErrorCode ReadNode(fz_context* ctx, pdf_obj* obj, const char* leafKey, NodeView* out) {
  *out = NodeView{nullptr, nullptr, 0, nullptr, 0};
  fz_try(ctx) {
    if (pdf_is_dict(ctx, obj)) {
      out->node = pdf_resolve_indirect(ctx, obj);
      out->items = pdf_dict_gets(ctx, obj, leafKey);
      out->itemCount = pdf_array_len(ctx, out->items);
      out->kids = pdf_dict_get(ctx, obj, PDF_NAME(Kids));
      out->kidCount = pdf_array_len(ctx, out->kids);
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// Bytes of a key as the engine holds them (valid while the object lives);
// names are accepted as keys too.
struct KeyBytes {
  const char* data;
  size_t size;
  std::string_view view() const { return std::string_view(data, size); }
};

ASErrorCode ReadKey(fz_context* ctx, pdf_obj* key, KeyBytes* out) {
  *out = KeyBytes{"", 0};
  fz_try(ctx) {
    if (pdf_is_name(ctx, key)) {
      out->data = pdf_to_name(ctx, key);
      out->size = std::strlen(out->data);
    } else {
      out->data = pdf_to_str_buf(ctx, key);
      out->size = pdf_to_str_len(ctx, key);
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// Item i of a leaf array: its key (or number) and its value.
ASErrorCode ReadItem(fz_context* ctx, pdf_obj* items, int i, pdf_obj** key, pdf_obj** value) {
  fz_try(ctx) {
    *key = pdf_array_get(ctx, items, 2 * i);
    *value = pdf_array_get(ctx, items, 2 * i + 1);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode ReadNumber(fz_context* ctx, pdf_obj* obj, int* out) {
  fz_try(ctx) { *out = pdf_to_int(ctx, obj); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode ReadKid(fz_context* ctx, pdf_obj* kids, int i, pdf_obj** out) {
  fz_try(ctx) { *out = pdf_array_get(ctx, kids, i); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode DeleteLimits(fz_context* ctx, pdf_obj* node) {
  fz_try(ctx) { pdf_dict_del(ctx, node, PDF_NAME(Limits)); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

ASErrorCode WriteLimits(fz_context* ctx, pdf_obj* node, const char* lo, size_t loSize, const char* hi, size_t hiSize) {
  fz_try(ctx) {
    pdf_obj* limits = pdf_dict_put_array(ctx, node, PDF_NAME(Limits), 2);
    pdf_array_push_string(ctx, limits, lo, loSize);
    pdf_array_push_string(ctx, limits, hi, hiSize);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// The node's "Names" array, made when it has none.
ASErrorCode EnsureNames(fz_context* ctx, pdf_obj* node, pdf_obj** out) {
  fz_try(ctx) {
    *out = pdf_dict_get(ctx, node, PDF_NAME(Names));
    if (!pdf_is_array(ctx, *out)) *out = pdf_dict_put_array(ctx, node, PDF_NAME(Names), 2);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

ASErrorCode ReplaceItemValue(fz_context* ctx, pdf_obj* names, int i, pdf_obj* value) {
  fz_try(ctx) { pdf_array_put(ctx, names, 2 * i + 1, value); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// Inserts the pair before item i; at the end when i is -1.
ASErrorCode InsertItem(fz_context* ctx, pdf_obj* names, int i, pdf_obj* key, pdf_obj* value) {
  fz_try(ctx) {
    if (i < 0) {
      pdf_array_push(ctx, names, key);
      pdf_array_push(ctx, names, value);
    } else {
      pdf_array_insert(ctx, names, value, 2 * i);
      pdf_array_insert(ctx, names, key, 2 * i);
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

ASErrorCode DeleteItem(fz_context* ctx, pdf_obj* names, int i) {
  fz_try(ctx) {
    pdf_array_delete(ctx, names, 2 * i + 1);
    pdf_array_delete(ctx, names, 2 * i);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// ---- walks ----

// One walk over a tree: the nodes entered so far (trees from the wild
// loop) and the first engine error met, which ends the walk.
struct TreeWalk {
  fz_context* ctx = host::Engine();
  std::set<pdf_obj*> seen;
  ASErrorCode error = 0;

  bool Fail(ASErrorCode e) {
    if (e && !error) error = e;
    return e != 0;
  }
  // Reads the node; false for no node, a node entered before, a node too
  // deep or an error.
  bool Enter(pdf_obj* obj, const char* leafKey, int depth, NodeView* view) {
    if (error || depth > 64 || Fail(ReadNode(ctx, obj, leafKey, view))) return false;
    return view->node && seen.insert(view->node).second;
  }
  bool Key(const NodeView& view, int i, KeyBytes* key, pdf_obj** value) {
    pdf_obj* k = nullptr;
    return !Fail(ReadItem(ctx, view.items, i, &k, value)) && !Fail(ReadKey(ctx, k, key));
  }
  bool Number(const NodeView& view, int i, int* key, pdf_obj** value) {
    pdf_obj* k = nullptr;
    return !Fail(ReadItem(ctx, view.items, i, &k, value)) && !Fail(ReadNumber(ctx, k, key));
  }
  // The item holding the key, -1 when there is none (or on an error).
  int IndexOf(const NodeView& view, std::string_view key, pdf_obj** value) {
    for (int i = 0; i < view.itemCount / 2; ++i) {
      KeyBytes k;
      if (!Key(view, i, &k, value)) return -1;
      if (k.view() == key) return i;
    }
    return -1;
  }
  pdf_obj* Kid(const NodeView& view, int i) {
    pdf_obj* kid = nullptr;
    return Fail(ReadKid(ctx, view.kids, i, &kid)) ? nullptr : kid;
  }
};

// Finds the value of a key anywhere under the node.
pdf_obj* TreeFind(TreeWalk& w, pdf_obj* node, std::string_view key, int depth) {
  NodeView view;
  if (!w.Enter(node, "Names", depth, &view)) return nullptr;
  pdf_obj* value = nullptr;
  if (w.IndexOf(view, key, &value) >= 0) return value;
  if (w.error) return nullptr;
  for (int i = 0; i < view.kidCount; ++i)
    if (pdf_obj* v = TreeFind(w, w.Kid(view, i), key, depth + 1)) return v;
  return nullptr;
}

// The first and last keys under a node (for "Limits").
bool NodeBounds(TreeWalk& w, pdf_obj* node, std::string* lo, std::string* hi, int depth) {
  NodeView view;
  if (!w.Enter(node, "Names", depth, &view)) return false;
  bool any = false;
  auto take = [&](std::string_view k) {
    if (!any || k < std::string_view(*lo)) lo->assign(k);
    if (!any || k > std::string_view(*hi)) hi->assign(k);
    any = true;
  };
  for (int i = 0; i < view.itemCount / 2; ++i) {
    KeyBytes k;
    pdf_obj* value = nullptr;
    if (!w.Key(view, i, &k, &value)) return false;
    take(k.view());
  }
  for (int i = 0; i < view.kidCount; ++i) {
    std::string l, h;
    if (NodeBounds(w, w.Kid(view, i), &l, &h, depth + 1)) {
      take(l);
      take(h);
    }
  }
  return !w.error && any;
}

ASErrorCode SetLimits(pdf_obj* node, bool isRoot) {
  fz_context* ctx = host::Engine();
  if (isRoot) return DeleteLimits(ctx, node);
  std::string lo, hi;
  TreeWalk w;
  if (!NodeBounds(w, node, &lo, &hi, 0)) return w.error;
  return WriteLimits(ctx, node, lo.data(), lo.size(), hi.data(), hi.size());
}

// Inserts or replaces the entry, keeping the leaf sorted; the path from
// the root to the leaf gets its "Limits" brought up to date.
ASErrorCode TreePut(pdf_obj* root, pdf_obj* key, pdf_obj* value) {
  fz_context* ctx = host::Engine();
  KeyBytes keyBytes;
  if (ASErrorCode e = ReadKey(ctx, key, &keyBytes)) return e;
  std::string k(keyBytes.view());
  std::vector<pdf_obj*> path;
  pdf_obj* node = root;
  TreeWalk entered;
  for (int depth = 0; depth < 64; ++depth) {
    NodeView view;
    if (!entered.Enter(node, "Names", 0, &view)) return entered.error ? entered.error : pdErrBadFile;  // a loop
    path.push_back(view.node);
    if (view.kidCount == 0) break;
    // The first kid whose last key is not below the key, else the last kid.
    pdf_obj* next = entered.Kid(view, view.kidCount - 1);
    for (int i = 0; i < view.kidCount; ++i) {
      pdf_obj* kid = entered.Kid(view, i);
      std::string lo, hi;
      TreeWalk bounds;
      if (NodeBounds(bounds, kid, &lo, &hi, 0) && hi >= k) {
        next = kid;
        break;
      }
    }
    if (entered.error) return entered.error;
    node = next;
  }
  pdf_obj* names = nullptr;
  if (ASErrorCode e = EnsureNames(ctx, path.back(), &names)) return e;
  NodeView leaf;
  if (ASErrorCode e = ReadNode(ctx, path.back(), "Names", &leaf)) return e;
  TreeWalk reader;
  int at = -1;
  for (int i = 0; i < leaf.itemCount / 2; ++i) {
    KeyBytes ki;
    pdf_obj* unused = nullptr;
    if (!reader.Key(leaf, i, &ki, &unused)) return reader.error;
    if (ki.view() == k) {
      if (ASErrorCode e = ReplaceItemValue(ctx, names, i, value)) return e;
      at = -2;
      break;
    }
    if (ki.view() > std::string_view(k)) {
      at = i;
      break;
    }
  }
  if (at != -2)
    if (ASErrorCode e = InsertItem(ctx, names, at, key, value)) return e;
  for (size_t i = path.size(); i-- > 0;)
    if (ASErrorCode e = SetLimits(path[i], i == 0)) return e;
  return 0;
}

bool TreeRemove(TreeWalk& w, pdf_obj* node, std::string_view key, int depth, bool isRoot) {
  NodeView view;
  if (!w.Enter(node, "Names", depth, &view)) return false;
  pdf_obj* value = nullptr;
  int i = w.IndexOf(view, key, &value);
  if (i >= 0) {
    if (w.Fail(DeleteItem(w.ctx, view.items, i))) return false;
    w.Fail(SetLimits(view.node, isRoot));
    return true;
  }
  if (w.error) return false;
  for (int i = 0; i < view.kidCount; ++i)
    if (TreeRemove(w, w.Kid(view, i), key, depth + 1, false)) {
      w.Fail(SetLimits(view.node, isRoot));
      return true;
    }
  return false;
}

pdf_obj* NamesDict(fz_context* ctx, pdf_document* doc, bool create) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  pdf_obj* names = pdf_dict_get(ctx, root, PDF_NAME(Names));
  if (!pdf_is_dict(ctx, names) && create) {
    pdf_dict_put_drop(ctx, root, PDF_NAME(Names), pdf_add_new_dict(ctx, doc, 4));
    names = pdf_dict_get(ctx, root, PDF_NAME(Names));
  }
  return names;
}

// ---- view destinations ----

const char* const kFits[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

ASFixed ToFixed(fz_context* ctx, pdf_obj* o) {
  if (!pdf_is_number(ctx, o)) return PDViewDestNULL;
  double v = pdf_to_real(ctx, o);
  if (v >= 32767.0) return 0x7FFFFFFF;
  if (v <= -32767.0) return static_cast<ASFixed>(0x80000001u);
  return static_cast<ASFixed>(v * 65536.0 + (v < 0 ? -0.5 : 0.5));
}

void PushFixed(fz_context* ctx, pdf_obj* a, ASFixed v) {
  if (v == PDViewDestNULL) pdf_array_push(ctx, a, PDF_NULL);
  else pdf_array_push_real(ctx, a, v / 65536.0);
}

// The destination array a value stands for (an array, or a dictionary's "D").
pdf_obj* DestArray(fz_context* ctx, pdf_obj* o) {
  if (pdf_is_dict(ctx, o)) o = pdf_dict_get(ctx, o, PDF_NAME(D));
  return pdf_is_array(ctx, o) ? o : nullptr;
}

// ---- page labels ----

std::string Roman(int n, bool upper) {
  static const struct {
    int v;
    const char* s;
  } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
               {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (auto& t : table)
    while (n >= t.v) out += t.s, n -= t.v;
  if (upper)
    for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Letters(int n, bool upper) {
  if (n < 1) return "";
  return std::string(static_cast<size_t>((n - 1) / 26 + 1), static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26));
}

// The label entry in force for a page: the largest key not above it.
void FindLabel(TreeWalk& w, pdf_obj* node, int page, int* bestKey, pdf_obj** best, int depth) {
  NodeView view;
  if (!w.Enter(node, "Nums", depth, &view)) return;
  for (int i = 0; i < view.itemCount / 2; ++i) {
    int k = 0;
    pdf_obj* value = nullptr;
    if (!w.Number(view, i, &k, &value)) return;
    if (k <= page && k > *bestKey) {
      *bestKey = k;
      *best = value;
    }
  }
  for (int i = 0; i < view.kidCount; ++i) FindLabel(w, w.Kid(view, i), page, bestKey, best, depth + 1);
}

void CollectNums(TreeWalk& w, pdf_obj* node, std::vector<std::pair<int, pdf_obj*>>& out, int depth) {
  NodeView view;
  if (!w.Enter(node, "Nums", depth, &view)) return;
  for (int i = 0; i < view.itemCount / 2; ++i) {
    int k = 0;
    pdf_obj* value = nullptr;
    if (!w.Number(view, i, &k, &value)) return;
    out.emplace_back(k, value);
  }
  for (int i = 0; i < view.kidCount; ++i) CollectNums(w, w.Kid(view, i), out, depth + 1);
}

ASErrorCode ReadCatalog(fz_context* ctx, pdf_document* doc, pdf_obj** root, pdf_obj** labels) {
  fz_try(ctx) {
    *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    *labels = pdf_dict_gets(ctx, *root, "PageLabels");
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// A new label dictionary << /S /D >> that the caller drops.
ASErrorCode NewDecimalLabel(fz_context* ctx, pdf_document* doc, pdf_obj** out) {
  fz_try(ctx) {
    *out = pdf_new_dict(ctx, doc, 1);
    pdf_dict_put(ctx, *out, PDF_NAME(S), PDF_NAME(D));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// Replaces the catalog's "PageLabels" with one node holding the sorted
// entries.
ASErrorCode WriteLabels(fz_context* ctx, pdf_document* doc, pdf_obj* root, const int* keys, pdf_obj* const* values,
                        int count) {
  pdf_obj* tree = nullptr;
  fz_var(tree);
  fz_try(ctx) {
    // Filled before it replaces the old tree, which may hold the values.
    tree = pdf_add_new_dict(ctx, doc, 1);
    pdf_obj* nums = pdf_dict_put_array(ctx, tree, PDF_NAME(Nums), count * 2);
    for (int i = 0; i < count; ++i) {
      pdf_array_push_int(ctx, nums, keys[i]);
      pdf_array_push(ctx, nums, values[i]);
    }
    pdf_dict_puts(ctx, root, "PageLabels", tree);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, tree); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// A label's prefix bytes, style name and first number.
ASErrorCode ReadLabel(fz_context* ctx, pdf_obj* label, KeyBytes* prefix, const char** style, int* start) {
  fz_try(ctx) {
    pdf_obj* p = pdf_dict_get(ctx, label, PDF_NAME(P));
    *prefix = pdf_is_string(ctx, p) ? KeyBytes{pdf_to_str_buf(ctx, p), pdf_to_str_len(ctx, p)} : KeyBytes{"", 0};
    *style = pdf_to_name(ctx, pdf_dict_get(ctx, label, PDF_NAME(S)));
    *start = pdf_to_int(ctx, pdf_dict_gets(ctx, label, "St"));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// The two places named destinations live: the "Dests" name tree and the
// catalog's old "Dests" dictionary.
ASErrorCode ReadDestsRoots(fz_context* ctx, pdf_document* doc, pdf_obj** tree, pdf_obj** old) {
  fz_try(ctx) {
    *tree = pdf_dict_get(ctx, NamesDict(ctx, doc, false), PDF_NAME(Dests));
    *old = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Dests));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode LookupOldDest(fz_context* ctx, pdf_obj* old, const char* key, pdf_obj** out) {
  fz_try(ctx) { *out = pdf_dict_gets(ctx, old, key); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode DestArrayOf(fz_context* ctx, pdf_obj* o, pdf_obj** out) {
  fz_try(ctx) { *out = DestArray(ctx, o); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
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
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { tree = pdf_dict_gets(ctx, NamesDict(ctx, doc->doc, false), name); });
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
  pdf_obj* root = host::CosPdf(theTree);
  pdf_obj* value = nullptr;
  TreeWalk w;
  value = TreeFind(w, root, std::string_view(key, keyLen), 0);
  if (w.error) host::Raise(w.error);
  return host::CosBorrow(theTree.docRef, value);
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
  ASErrorCode error = TreePut(root, keyString, v ? v : PDF_NULL);
  pdf_drop_obj(Ctx(), keyString);
  if (error) host::Raise(error);
  theTree.docRef->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

ASBool PDNameTreeRemove(PDNameTree theTree, const char* key, ASInt32 keyLen) {
  if (!PDNameTreeIsValid(theTree) || !key || keyLen < 0) return false;
  pdf_obj* root = host::CosPdf(theTree);
  TreeWalk w;
  bool removed = TreeRemove(w, root, std::string_view(key, keyLen), 0, true);
  if (w.error) host::Raise(w.error);
  if (removed) theTree.docRef->pd->flags |= PDDocNeedsSave | PDDocIsModified;
  return removed;
}

// A destination array [page /Fit ...]; the page is the given page or the
// page of the given number. Sides or zoom of PDViewDestNULL are written as
// null (unchanged by the viewer).
PDViewDestination PDViewDestCreate(PDDoc doc, PDPage initialPage, ASAtom initialFitType, const ASFixedRect* initialRect,
                                   ASFixed initialZoom, ASInt32 pageNumber) {
  NeedDoc(doc);
  std::string fit = ASAtomGetString(initialFitType) ? ASAtomGetString(initialFitType) : "";
  bool known = false;
  for (const char* f : kFits) known = known || fit == f;
  if (!known) host::Raise(genErrBadParm);
  pdf_obj* page = nullptr;
  if (initialPage) {
    if (initialPage->doc != doc) host::Raise(genErrBadParm);
    page = initialPage->obj;
  } else {
    if (pageNumber < 0 || pageNumber >= PDDocGetNumPages(doc)) host::Raise(pdErrBadPageNumber);
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { page = pdf_lookup_page_obj(ctx, doc->doc, pageNumber); });
  }
  ASFixedRect r = initialRect ? *initialRect : ASFixedRect{PDViewDestNULL, PDViewDestNULL, PDViewDestNULL, PDViewDestNULL};
  pdf_obj* dest = nullptr;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    dest = pdf_new_array(ctx, doc->doc, 6);
    pdf_array_push(ctx, dest, page);
    pdf_array_push_name(ctx, dest, fit.c_str());
    if (fit == "XYZ") {
      PushFixed(ctx, dest, r.left);
      PushFixed(ctx, dest, r.top);
      PushFixed(ctx, dest, initialZoom);
    } else if (fit == "FitH" || fit == "FitBH") {
      PushFixed(ctx, dest, r.top);
    } else if (fit == "FitV" || fit == "FitBV") {
      PushFixed(ctx, dest, r.left);
    } else if (fit == "FitR") {
      PushFixed(ctx, dest, r.left);
      PushFixed(ctx, dest, r.bottom);
      PushFixed(ctx, dest, r.right);
      PushFixed(ctx, dest, r.top);
    }
  });
  return host::CosAdopt(&doc->cos, dest);
}

PDViewDestination PDViewDestFromCosObj(CosObj obj) { return obj; }

CosObj PDViewDestGetCosObj(PDViewDestination dest) { return dest; }

// A destination array whose first item is a page dictionary (or a page
// number, for other documents) and whose second is a known fit name; or a
// dictionary holding such an array under "D".
ASBool PDViewDestIsValid(PDViewDestination dest) {
  pdf_obj* o = host::CosPdf(dest);
  if (!o) return false;
  bool valid = false;
  ASErrorCode error = host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* a = DestArray(ctx, o);
    if (!a || pdf_array_len(ctx, a) < 2) return;
    pdf_obj* page = pdf_array_get(ctx, a, 0);
    bool pageOk = pdf_is_int(ctx, page) || (pdf_is_dict(ctx, page) && pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page)));
    const char* fit = pdf_to_name(ctx, pdf_array_get(ctx, a, 1));
    bool fitOk = false;
    for (const char* f : kFits) fitOk = fitOk || std::strcmp(fit, f) == 0;
    valid = pageOk && fitOk;
  });
  return !error && valid;
}

// A named destination (a name or a string) is looked up in the "Dests" name
// tree, then in the catalog's old "Dests" dictionary; an explicit one is
// itself. The null object when it leads nowhere.
PDViewDestination PDViewDestResolve(PDViewDestination dest, PDDoc doc) {
  NeedDoc(doc);
  pdf_obj* o = host::CosPdf(dest);
  if (!o) return CosObj{};
  fz_context* ctx = Ctx();
  pdf_obj* found = o;
  ASErrorCode error = 0;
  if (pdf_is_name(ctx, o) || pdf_is_string(ctx, o)) {
    found = nullptr;
    KeyBytes key;
    pdf_obj *tree = nullptr, *old = nullptr;
    error = ReadKey(ctx, o, &key);
    if (!error) error = ReadDestsRoots(ctx, doc->doc, &tree, &old);
    if (!error) {
      TreeWalk w;
      found = TreeFind(w, tree, key.view(), 0);
      error = w.error;
    }
    if (!error && !found) {
      std::string k(key.view());
      error = LookupOldDest(ctx, old, k.c_str(), &found);
    }
  }
  if (!error) error = DestArrayOf(ctx, found, &found);
  if (error || !found) return CosObj{};
  PDViewDestination resolved = host::CosBorrow(&doc->cos, found);
  return PDViewDestIsValid(resolved) ? resolved : CosObj{};
}

// The page number (-1 when the destination's page is not one of its
// document's), fit type, rectangle and zoom; unset values are
// PDViewDestNULL, except the zoom of fits that have none, which is 0.
void PDViewDestGetAttr(PDViewDestination dest, ASInt32* pageNum, ASAtom* fitType, ASFixedRect* destRect, ASFixed* zoom) {
  pdf_obj* o = host::CosPdf(dest);
  if (!o) host::Raise(genErrBadParm);
  ASFixedRect r{PDViewDestNULL, PDViewDestNULL, PDViewDestNULL, PDViewDestNULL};
  ASFixed z = PDViewDestNULL;
  int page = -1;
  const char* fit = "";
  pdf_document* pdf = dest.docRef ? host::EngineDocOf(dest.docRef) : nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* a = DestArray(ctx, o);
    if (!a) return;
    pdf_obj* p = pdf_array_get(ctx, a, 0);
    if (pdf_is_int(ctx, p)) page = pdf_to_int(ctx, p);
    else if (pdf && pdf_is_dict(ctx, p)) page = pdf_lookup_page_number(ctx, pdf, p);
    fit = pdf_to_name(ctx, pdf_array_get(ctx, a, 1));
    auto at = [&](int i) { return ToFixed(ctx, pdf_array_get(ctx, a, i)); };
    std::string_view f(fit);
    // Only "XYZ" has a zoom; the others answer 0 (none).
    if (f != "XYZ") z = 0;
    if (f == "XYZ") {
      r.left = at(2);
      r.top = at(3);
      z = at(4);
      if (z == 0) z = PDViewDestNULL;
    } else if (f == "FitH" || f == "FitBH") {
      r.top = at(2);
    } else if (f == "FitV" || f == "FitBV") {
      r.left = at(2);
    } else if (f == "FitR") {
      r.left = at(2);
      r.bottom = at(3);
      r.right = at(4);
      r.top = at(5);
    }
  });
  if (pageNum) *pageNum = page;
  if (fitType) *fitType = *fit ? ASAtomFromString(fit) : ASAtomNull;
  if (destRect) *destRect = r;
  if (zoom) *zoom = z;
}

// A label dictionary: numbering style ("D", "R", "r", "A", "a"; "None" or
// no atom for none), prefix bytes (PDF text) and the first number.
PDPageLabel PDPageLabelNew(PDDoc doc, ASAtom style, const char* prefix, ASInt32 prefixChars, ASInt32 startAt) {
  NeedDoc(doc);
  if (prefixChars < 0 || (!prefix && prefixChars)) host::Raise(genErrBadParm);
  const char* s = style ? ASAtomGetString(style) : nullptr;
  std::string st = s ? s : "";
  if (!st.empty() && st != "None" && st != "D" && st != "R" && st != "r" && st != "A" && st != "a")
    host::Raise(genErrBadParm);
  pdf_obj* label = nullptr;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    label = pdf_new_dict(ctx, doc->doc, 3);
    if (!st.empty() && st != "None") pdf_dict_put_name(ctx, label, PDF_NAME(S), st.c_str());
    if (prefixChars > 0) pdf_dict_put_string(ctx, label, PDF_NAME(P), prefix, prefixChars);
    if (startAt != 1) pdf_dict_puts_drop(ctx, label, "St", pdf_new_int(ctx, startAt < 1 ? 1 : startAt));
  });
  return host::CosAdopt(&doc->cos, label);
}

// Stores the label from the page on in the catalog's "PageLabels" number
// tree, which is kept as one sorted "Nums" array (a tree with kids is
// flattened first). Page 0 always has a label, as the format requires.
void PDDocSetPageLabel(PDDoc doc, ASInt32 pageNum, PDPageLabel pgLabel) {
  NeedDoc(doc);
  pdf_obj* label = host::CosPdf(pgLabel);
  if (!label || !pdf_is_dict(Ctx(), label)) host::Raise(genErrBadParm);
  if (pageNum < 0 || pageNum >= PDDocGetNumPages(doc)) host::Raise(pdErrBadPageNumber);
  fz_context* ctx = Ctx();
  pdf_obj *root = nullptr, *tree = nullptr;
  if (ASErrorCode e = ReadCatalog(ctx, doc->doc, &root, &tree)) host::Raise(e);
  std::vector<std::pair<int, pdf_obj*>> entries;
  TreeWalk w;
  if (pdf_is_dict(ctx, tree)) CollectNums(w, tree, entries, 0);
  if (w.error) host::Raise(w.error);
  // Sorted insert (replacing an equal key).
  bool replaced = false;
  for (auto& e : entries)
    if (e.first == pageNum) e.second = label, replaced = true;
  if (!replaced) entries.emplace_back(pageNum, label);
  bool hasZero = false;
  for (auto& e : entries) hasZero = hasZero || e.first == 0;
  pdf_obj* decimal = nullptr;
  if (!hasZero) {
    if (ASErrorCode e = NewDecimalLabel(ctx, doc->doc, &decimal)) host::Raise(e);
    entries.emplace_back(0, decimal);
  }
  std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<int> keys;
  std::vector<pdf_obj*> values;
  for (auto& e : entries) {
    keys.push_back(e.first);
    values.push_back(e.second);
  }
  // The old tree's values stay alive until the new tree holds them.
  ASErrorCode error = WriteLabels(ctx, doc->doc, root, keys.data(), values.data(), static_cast<int>(keys.size()));
  pdf_drop_obj(ctx, decimal);
  if (error) host::Raise(error);
  doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

// The label of the page into the text: its prefix and number in the
// label's style; pages before the first label, and documents without
// labels, get their 1-based number. True when a label applied.
ASBool PDDocGetLabelForPageNumWithASText(PDDoc doc, ASInt32 pageNum, ASText labelText) {
  NeedDoc(doc);
  if (!labelText) host::Raise(genErrBadParm);
  if (pageNum < 0 || pageNum >= PDDocGetNumPages(doc)) host::Raise(pdErrBadPageNumber);
  std::u16string text;
  bool found = false;
  std::string prefix;
  std::string style;
  int number = pageNum + 1;
  fz_context* ctx = Ctx();
  pdf_obj *root = nullptr, *tree = nullptr;
  if (ASErrorCode e = ReadCatalog(ctx, doc->doc, &root, &tree)) host::Raise(e);
  int key = -1;
  pdf_obj* label = nullptr;
  TreeWalk w;
  FindLabel(w, tree, pageNum, &key, &label, 0);
  if (w.error) host::Raise(w.error);
  if (pdf_is_dict(ctx, label)) {
    KeyBytes prefixBytes;
    const char* styleName = "";
    int start = 0;
    if (ASErrorCode e = ReadLabel(ctx, label, &prefixBytes, &styleName, &start)) host::Raise(e);
    found = true;
    prefix.assign(prefixBytes.view());
    style = styleName;
    number = (start > 0 ? start : 1) + (pageNum - key);
  }
  if (!found) {
    ASTextSetSizedUnicode(labelText, host::Utf8ToUtf16(std::to_string(pageNum + 1)).data(), kUTF16HostEndian,
                          static_cast<ASTArraySize>(host::Utf8ToUtf16(std::to_string(pageNum + 1)).size() * 2));
    return false;
  }
  std::string digits;
  if (style == "D") digits = std::to_string(number);
  else if (style == "R" || style == "r") digits = Roman(number, style == "R");
  else if (style == "A" || style == "a") digits = Letters(number, style == "A");
  ASText pre = ASTextFromSizedPDText(prefix.data(), static_cast<ASTArraySize>(prefix.size()));
  std::u16string all = pre->units + host::Utf8ToUtf16(digits);
  ASTextDestroy(pre);
  ASTextSetSizedUnicode(labelText, all.data(), kUTF16HostEndian, static_cast<ASTArraySize>(all.size() * 2));
  return true;
}

}  // namespace hostimpl
