// The tree engine shared by name trees and number trees.
#include "pd/Trees.h"

#include <cstring>

namespace host::tree {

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

}  // namespace host::tree

namespace {

using namespace host::tree;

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

}  // namespace

namespace host::tree {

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

}  // namespace host::tree
