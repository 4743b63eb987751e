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

std::string_view StrOf(fz_context* ctx, pdf_obj* s) {
  return std::string_view(pdf_to_str_buf(ctx, s), pdf_to_str_len(ctx, s));
}

// The key of a name-tree entry as bytes (names are accepted as keys too).
std::string_view KeyOf(fz_context* ctx, pdf_obj* k) {
  if (pdf_is_name(ctx, k)) return pdf_to_name(ctx, k);
  return StrOf(ctx, k);
}

// Entering a node: false when it was entered before (a loop).
bool Enter(fz_context* ctx, std::set<pdf_obj*>& seen, pdf_obj* node) {
  if (pdf_is_indirect(ctx, node)) return seen.insert(pdf_resolve_indirect(ctx, node)).second;
  return seen.insert(node).second;
}

// Finds the value of a key anywhere under the node.
pdf_obj* TreeFind(fz_context* ctx, pdf_obj* node, std::string_view key, const char* leafKey, std::set<pdf_obj*>& seen,
                  int depth) {
  if (!pdf_is_dict(ctx, node) || depth > 64 || !Enter(ctx, seen, node)) return nullptr;
  pdf_obj* items = pdf_dict_gets(ctx, node, leafKey);
  int n = pdf_array_len(ctx, items);
  for (int i = 0; i + 1 < n; i += 2)
    if (KeyOf(ctx, pdf_array_get(ctx, items, i)) == key) return pdf_array_get(ctx, items, i + 1);
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
    if (pdf_obj* v = TreeFind(ctx, pdf_array_get(ctx, kids, i), key, leafKey, seen, depth + 1)) return v;
  return nullptr;
}

// The first and last keys under a node (for "Limits").
bool NodeBounds(fz_context* ctx, pdf_obj* node, std::string* lo, std::string* hi, std::set<pdf_obj*>& seen,
                int depth) {
  if (!pdf_is_dict(ctx, node) || depth > 64 || !Enter(ctx, seen, node)) return false;
  bool any = false;
  auto take = [&](std::string_view k) {
    if (!any || k < std::string_view(*lo)) lo->assign(k);
    if (!any || k > std::string_view(*hi)) hi->assign(k);
    any = true;
  };
  pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
  for (int i = 0; i + 1 < pdf_array_len(ctx, names); i += 2) take(KeyOf(ctx, pdf_array_get(ctx, names, i)));
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  for (int i = 0; i < pdf_array_len(ctx, kids); ++i) {
    std::string l, h;
    if (NodeBounds(ctx, pdf_array_get(ctx, kids, i), &l, &h, seen, depth + 1)) {
      take(l);
      take(h);
    }
  }
  return any;
}

void SetLimits(fz_context* ctx, pdf_obj* node, bool isRoot) {
  if (isRoot) {
    pdf_dict_del(ctx, node, PDF_NAME(Limits));
    return;
  }
  std::string lo, hi;
  std::set<pdf_obj*> seen;
  if (!NodeBounds(ctx, node, &lo, &hi, seen, 0)) return;
  pdf_obj* limits = pdf_dict_put_array(ctx, node, PDF_NAME(Limits), 2);
  pdf_array_push_string(ctx, limits, lo.data(), lo.size());
  pdf_array_push_string(ctx, limits, hi.data(), hi.size());
}

// Inserts or replaces the entry, keeping the leaf sorted; the path from
// the root to the leaf gets its "Limits" brought up to date.
void TreePut(fz_context* ctx, pdf_obj* root, pdf_obj* key, pdf_obj* value) {
  std::string_view k = KeyOf(ctx, key);
  std::set<pdf_obj*> seen;
  if (pdf_obj* found = TreeFind(ctx, root, k, "Names", seen, 0)) {
    (void)found;
  }
  std::vector<pdf_obj*> path;
  pdf_obj* node = root;
  std::set<pdf_obj*> entered;
  for (int depth = 0; depth < 64; ++depth) {
    if (!Enter(ctx, entered, node)) fz_throw(ctx, FZ_ERROR_SYNTAX, "name tree loops");
    path.push_back(node);
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    int n = pdf_array_len(ctx, kids);
    if (n == 0) break;
    // The first kid whose last key is not below the key, else the last kid.
    pdf_obj* next = pdf_array_get(ctx, kids, n - 1);
    for (int i = 0; i < n; ++i) {
      pdf_obj* kid = pdf_array_get(ctx, kids, i);
      std::string lo, hi;
      std::set<pdf_obj*> s;
      if (NodeBounds(ctx, kid, &lo, &hi, s, 0) && std::string_view(hi) >= k) {
        next = kid;
        break;
      }
    }
    node = next;
  }
  pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
  if (!pdf_is_array(ctx, names)) names = pdf_dict_put_array(ctx, node, PDF_NAME(Names), 2);
  int n = pdf_array_len(ctx, names);
  int at = n;
  for (int i = 0; i + 1 < n; i += 2) {
    std::string_view ki = KeyOf(ctx, pdf_array_get(ctx, names, i));
    if (ki == k) {
      pdf_array_put(ctx, names, i + 1, value);
      at = -1;
      break;
    }
    if (ki > k) {
      at = i;
      break;
    }
  }
  if (at >= 0) {
    if (at >= n - (n % 2)) {
      pdf_array_push(ctx, names, key);
      pdf_array_push(ctx, names, value);
    } else {
      pdf_array_insert(ctx, names, value, at);
      pdf_array_insert(ctx, names, key, at);
    }
  }
  for (size_t i = path.size(); i-- > 0;) SetLimits(ctx, path[i], i == 0);
}

bool TreeRemove(fz_context* ctx, pdf_obj* node, std::string_view key, std::set<pdf_obj*>& seen, int depth,
                bool isRoot) {
  if (!pdf_is_dict(ctx, node) || depth > 64 || !Enter(ctx, seen, node)) return false;
  pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
  for (int i = 0; i + 1 < pdf_array_len(ctx, names); i += 2)
    if (KeyOf(ctx, pdf_array_get(ctx, names, i)) == key) {
      pdf_array_delete(ctx, names, i + 1);
      pdf_array_delete(ctx, names, i);
      SetLimits(ctx, node, isRoot);
      return true;
    }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
    if (TreeRemove(ctx, pdf_array_get(ctx, kids, i), key, seen, depth + 1, false)) {
      SetLimits(ctx, node, isRoot);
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
void FindLabel(fz_context* ctx, pdf_obj* node, int page, int* bestKey, pdf_obj** best, std::set<pdf_obj*>& seen,
               int depth) {
  if (!pdf_is_dict(ctx, node) || depth > 64 || !Enter(ctx, seen, node)) return;
  pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
  for (int i = 0; i + 1 < pdf_array_len(ctx, nums); i += 2) {
    int k = pdf_to_int(ctx, pdf_array_get(ctx, nums, i));
    if (k <= page && k > *bestKey) {
      *bestKey = k;
      *best = pdf_array_get(ctx, nums, i + 1);
    }
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
    FindLabel(ctx, pdf_array_get(ctx, kids, i), page, bestKey, best, seen, depth + 1);
}

void CollectNums(fz_context* ctx, pdf_obj* node, pdf_obj* out, std::set<pdf_obj*>& seen, int depth) {
  if (!pdf_is_dict(ctx, node) || depth > 64 || !Enter(ctx, seen, node)) return;
  pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
  for (int i = 0; i + 1 < pdf_array_len(ctx, nums); i += 2) {
    pdf_array_push(ctx, out, pdf_array_get(ctx, nums, i));
    pdf_array_push(ctx, out, pdf_array_get(ctx, nums, i + 1));
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  for (int i = 0; i < pdf_array_len(ctx, kids); ++i) CollectNums(ctx, pdf_array_get(ctx, kids, i), out, seen, depth + 1);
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
  std::string k(key, keyLen);
  ASErrorCode error = host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
    std::set<pdf_obj*> seen;
    value = TreeFind(ctx, root, k, "Names", seen, 0);
  });
  if (error) host::Raise(error);
  return host::CosBorrow(theTree.docRef, value);
}

void PDNameTreePut(PDNameTree theTree, CosObj key, CosObj value) {
  if (!PDNameTreeIsValid(theTree)) host::Raise(genErrBadParm);
  pdf_obj* k = host::CosPdf(key);
  pdf_obj* v = host::CosPdf(value);
  if (!k || !(pdf_is_string(Ctx(), k) || pdf_is_name(Ctx(), k))) host::Raise(cosErrBadType);
  if (value.docRef && value.docRef != theTree.docRef) host::Raise(genErrBadParm);
  pdf_obj* root = host::CosPdf(theTree);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* keyString = pdf_is_string(ctx, k) ? pdf_keep_obj(ctx, k) : pdf_new_string(ctx, pdf_to_name(ctx, k), std::strlen(pdf_to_name(ctx, k)));
    fz_try(ctx) { TreePut(ctx, root, keyString, v ? v : PDF_NULL); }
    fz_always(ctx) { pdf_drop_obj(ctx, keyString); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
  theTree.docRef->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

ASBool PDNameTreeRemove(PDNameTree theTree, const char* key, ASInt32 keyLen) {
  if (!PDNameTreeIsValid(theTree) || !key || keyLen < 0) return false;
  pdf_obj* root = host::CosPdf(theTree);
  std::string k(key, keyLen);
  bool removed = false;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    std::set<pdf_obj*> seen;
    removed = TreeRemove(ctx, root, k, seen, 0, true);
  });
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
  pdf_obj* found = nullptr;
  ASErrorCode error = host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
    if (pdf_is_name(ctx, o) || pdf_is_string(ctx, o)) {
      std::string_view key = KeyOf(ctx, o);
      std::set<pdf_obj*> seen;
      found = TreeFind(ctx, pdf_dict_get(ctx, NamesDict(ctx, doc->doc, false), PDF_NAME(Dests)), key, "Names", seen, 0);
      if (!found) {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
        pdf_obj* old = pdf_dict_get(ctx, root, PDF_NAME(Dests));
        std::string k(key);
        found = pdf_dict_gets(ctx, old, k.c_str());
      }
      found = DestArray(ctx, found);
    } else {
      found = DestArray(ctx, o);
    }
  });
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
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
    pdf_obj* tree = pdf_dict_gets(ctx, root, "PageLabels");
    pdf_obj* flat = pdf_new_array(ctx, doc->doc, 8);
    fz_try(ctx) {
      std::set<pdf_obj*> seen;
      if (pdf_is_dict(ctx, tree)) CollectNums(ctx, tree, flat, seen, 0);
      // Sorted insert (replacing an equal key).
      std::vector<std::pair<int, pdf_obj*>> entries;
      for (int i = 0; i + 1 < pdf_array_len(ctx, flat); i += 2)
        entries.emplace_back(pdf_to_int(ctx, pdf_array_get(ctx, flat, i)), pdf_array_get(ctx, flat, i + 1));
      bool replaced = false;
      for (auto& e : entries)
        if (e.first == pageNum) e.second = label, replaced = true;
      if (!replaced) entries.emplace_back(pageNum, label);
      bool hasZero = false;
      for (auto& e : entries) hasZero = hasZero || e.first == 0;
      pdf_obj* decimal = nullptr;
      if (!hasZero) {
        decimal = pdf_new_dict(ctx, doc->doc, 1);
        pdf_dict_put(ctx, decimal, PDF_NAME(S), PDF_NAME(D));
        entries.emplace_back(0, decimal);
      }
      std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first < b.first; });
      pdf_obj* newTree = pdf_add_new_dict(ctx, doc->doc, 1);
      pdf_obj* nums = pdf_dict_put_array(ctx, newTree, PDF_NAME(Nums), static_cast<int>(entries.size() * 2));
      for (auto& e : entries) {
        pdf_array_push_int(ctx, nums, e.first);
        pdf_array_push(ctx, nums, e.second);
      }
      pdf_dict_puts_drop(ctx, root, "PageLabels", newTree);
      pdf_drop_obj(ctx, decimal);
    }
    fz_always(ctx) { pdf_drop_obj(ctx, flat); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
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
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
    int key = -1;
    pdf_obj* label = nullptr;
    std::set<pdf_obj*> seen;
    FindLabel(ctx, pdf_dict_gets(ctx, root, "PageLabels"), pageNum, &key, &label, seen, 0);
    if (!pdf_is_dict(ctx, label)) return;
    found = true;
    pdf_obj* p = pdf_dict_get(ctx, label, PDF_NAME(P));
    if (pdf_is_string(ctx, p)) prefix.assign(pdf_to_str_buf(ctx, p), pdf_to_str_len(ctx, p));
    style = pdf_to_name(ctx, pdf_dict_get(ctx, label, PDF_NAME(S)));
    int start = pdf_to_int(ctx, pdf_dict_gets(ctx, label, "St"));
    number = (start > 0 ? start : 1) + (pageNum - key);
  });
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
