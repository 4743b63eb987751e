// The tree engine shared by name trees and number trees.
#include "pd/Trees.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace host::tree {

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

}  // namespace host::tree

namespace {

using host::tree::Key;
using host::tree::KeyView;
using host::tree::Kind;
using host::tree::kMaxNodeEntries;

// Deeper than this a tree is damaged; its deeper nodes are skipped.
constexpr int kMaxDepth = 64;

const char* LeafKey(Kind kind) { return kind == Kind::Names ? "Names" : "Nums"; }

// ---- engine steps ----
//
// Every engine call that may raise runs in a small function with its own
// error frame, and its results leave through pointers to plain values. The
// walks and the C++ containers they keep (visited nodes, keys, paths) live
// outside every engine frame, so an engine error never jumps over a
// destructor.

// A tree node as plain values: its leaf array ("Names" or "Nums") and its
// kids. node is the resolved dictionary, null when the object is none.
struct NodeView {
  pdf_obj* node;
  pdf_obj* items;
  int itemCount;  // entries, not array items
  pdf_obj* kids;
  int kidCount;
};

ASErrorCode ReadNode(fz_context* ctx, pdf_obj* obj, Kind kind, NodeView* out) {
  *out = NodeView{nullptr, nullptr, 0, nullptr, 0};
  fz_try(ctx) {
    // Resolved once: each lookup through the reference would find the
    // object in the cross-reference table again.
    pdf_obj* node = pdf_resolve_indirect(ctx, obj);
    if (pdf_is_dict(ctx, node)) {
      out->node = node;
      out->items = pdf_dict_get(ctx, node, kind == Kind::Names ? PDF_NAME(Names) : PDF_NAME(Nums));
      out->itemCount = pdf_array_len(ctx, out->items) / 2;
      out->kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      out->kidCount = pdf_array_len(ctx, out->kids);
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// A key as the engine holds it; ok is false for a key of the wrong type.
struct RawKey {
  const char* data;
  size_t size;
  int number;
  bool ok;
};

void ToRaw(fz_context* ctx, Kind kind, pdf_obj* k, RawKey* out) {
  *out = RawKey{"", 0, 0, false};
  if (kind == Kind::Numbers) {
    if (pdf_is_number(ctx, k)) *out = RawKey{"", 0, pdf_to_int(ctx, k), true};
  } else if (pdf_is_string(ctx, k)) {
    *out = RawKey{pdf_to_str_buf(ctx, k), pdf_to_str_len(ctx, k), 0, true};
  } else if (pdf_is_name(ctx, k)) {
    const char* s = pdf_to_name(ctx, k);
    *out = RawKey{s, std::strlen(s), 0, true};
  }
}

int Compare(Kind kind, KeyView a, const RawKey& b) {
  if (kind == Kind::Numbers) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  return a.bytes.compare(std::string_view(b.data, b.size));
}

ASErrorCode ReadItem(fz_context* ctx, Kind kind, pdf_obj* items, int i, RawKey* key, pdf_obj** value) {
  fz_try(ctx) {
    ToRaw(ctx, kind, pdf_array_get(ctx, items, 2 * i), key);
    *value = pdf_array_get(ctx, items, 2 * i + 1);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode ReadKid(fz_context* ctx, pdf_obj* kids, int i, pdf_obj** out) {
  fz_try(ctx) { *out = pdf_array_get(ctx, kids, i); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// A node's "Limits"; *has is false when it has none usable.
ASErrorCode ReadLimits(fz_context* ctx, Kind kind, pdf_obj* node, RawKey* lo, RawKey* hi, bool* has) {
  *has = false;
  fz_try(ctx) {
    pdf_obj* limits = pdf_dict_get(ctx, node, PDF_NAME(Limits));
    if (pdf_array_len(ctx, limits) >= 2) {
      ToRaw(ctx, kind, pdf_array_get(ctx, limits, 0), lo);
      ToRaw(ctx, kind, pdf_array_get(ctx, limits, 1), hi);
      *has = lo->ok && hi->ok;
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

pdf_obj* NewKeyObj(fz_context* ctx, Kind kind, KeyView key) {
  return kind == Kind::Numbers ? pdf_new_int(ctx, key.number) : pdf_new_string(ctx, key.bytes.data(), key.bytes.size());
}

ASErrorCode WriteLimits(fz_context* ctx, Kind kind, pdf_obj* node, const Key* lo, const Key* hi) {
  fz_try(ctx) {
    if (!lo) {
      pdf_dict_del(ctx, node, PDF_NAME(Limits));
    } else {
      pdf_obj* limits = pdf_dict_put_array(ctx, node, PDF_NAME(Limits), 2);
      pdf_array_push_drop(ctx, limits, NewKeyObj(ctx, kind, *lo));
      pdf_array_push_drop(ctx, limits, NewKeyObj(ctx, kind, *hi));
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// The node's leaf array, made when it has none.
ASErrorCode EnsureItems(fz_context* ctx, Kind kind, pdf_obj* node, pdf_obj** out) {
  fz_try(ctx) {
    *out = pdf_dict_gets(ctx, node, LeafKey(kind));
    if (!pdf_is_array(ctx, *out)) {
      *out = pdf_new_array(ctx, pdf_get_bound_document(ctx, node), 2);
      pdf_dict_puts_drop(ctx, node, LeafKey(kind), *out);
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

ASErrorCode ReplaceItemValue(fz_context* ctx, pdf_obj* items, int i, pdf_obj* value) {
  fz_try(ctx) { pdf_array_put(ctx, items, 2 * i + 1, value); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// Inserts the pair before entry i (at the end when i is the count).
ASErrorCode InsertItem(fz_context* ctx, pdf_obj* items, int i, pdf_obj* key, pdf_obj* value) {
  fz_try(ctx) {
    if (2 * i >= pdf_array_len(ctx, items)) {
      pdf_array_push(ctx, items, key);
      pdf_array_push(ctx, items, value);
    } else {
      pdf_array_insert(ctx, items, value, 2 * i);
      pdf_array_insert(ctx, items, key, 2 * i);
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

ASErrorCode DeleteItem(fz_context* ctx, pdf_obj* items, int i) {
  fz_try(ctx) {
    pdf_array_delete(ctx, items, 2 * i + 1);
    pdf_array_delete(ctx, items, 2 * i);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// A new node (indirect) holding the array items [from, end) of the node's
// array under arrayKey, which loses them. *made is the new node's reference
// (the caller drops it).
ASErrorCode MoveTail(fz_context* ctx, pdf_obj* node, const char* arrayKey, int from, pdf_obj** made) {
  *made = nullptr;
  pdf_obj* ref = nullptr;
  fz_var(ref);
  fz_try(ctx) {
    pdf_document* doc = pdf_get_bound_document(ctx, node);
    pdf_obj* src = pdf_dict_gets(ctx, node, arrayKey);
    int n = pdf_array_len(ctx, src);
    ref = pdf_add_new_dict(ctx, doc, 2);
    pdf_obj* dst = pdf_new_array(ctx, doc, n - from > 0 ? n - from : 1);
    pdf_dict_puts_drop(ctx, ref, arrayKey, dst);
    for (int i = from; i < n; ++i) pdf_array_push(ctx, dst, pdf_array_get(ctx, src, i));
    for (int i = n - 1; i >= from; --i) pdf_array_delete(ctx, src, i);
    *made = ref;
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, ref);
    return host::EngineErrorCode(ctx, pdErrGeneral);
  }
  return 0;
}

// The root's array goes into two new kids, [0, half) and [half, end); the
// root keeps its object and lists the two.
ASErrorCode PushRootDown(fz_context* ctx, pdf_obj* root, const char* arrayKey, int half, pdf_obj** first,
                         pdf_obj** second) {
  *first = *second = nullptr;
  pdf_obj* a = nullptr;
  pdf_obj* b = nullptr;
  fz_var(a);
  fz_var(b);
  fz_try(ctx) {
    pdf_document* doc = pdf_get_bound_document(ctx, root);
    pdf_obj* src = pdf_dict_gets(ctx, root, arrayKey);
    int n = pdf_array_len(ctx, src);
    a = pdf_add_new_dict(ctx, doc, 2);
    b = pdf_add_new_dict(ctx, doc, 2);
    pdf_obj* aItems = pdf_new_array(ctx, doc, half);
    pdf_dict_puts_drop(ctx, a, arrayKey, aItems);
    pdf_obj* bItems = pdf_new_array(ctx, doc, n - half);
    pdf_dict_puts_drop(ctx, b, arrayKey, bItems);
    for (int i = 0; i < n; ++i) pdf_array_push(ctx, i < half ? aItems : bItems, pdf_array_get(ctx, src, i));
    pdf_obj* kids = pdf_new_array(ctx, doc, 2);
    pdf_array_push(ctx, kids, a);
    pdf_array_push(ctx, kids, b);
    pdf_dict_put_drop(ctx, root, PDF_NAME(Kids), kids);
    if (std::strcmp(arrayKey, "Kids") != 0) pdf_dict_dels(ctx, root, arrayKey);
    pdf_dict_del(ctx, root, PDF_NAME(Limits));
    *first = a;
    *second = b;
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, a);
    pdf_drop_obj(ctx, b);
    return host::EngineErrorCode(ctx, pdErrGeneral);
  }
  return 0;
}

ASErrorCode InsertKid(fz_context* ctx, pdf_obj* node, int at, pdf_obj* kid) {
  fz_try(ctx) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (at >= pdf_array_len(ctx, kids)) pdf_array_push(ctx, kids, kid);
    else pdf_array_insert(ctx, kids, kid, at);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// The first entry of a leaf whose key is not below the key, by halves, in
// one engine frame: *at is the entry (the count when every key is below),
// *equal when its key is the key, *value its value. *at stays -1 when a key
// looked at cannot be read (the caller then scans). The keys of a small
// leaf are fetched ahead all at once: in a large tree they lie scattered
// over the heap, and waiting for each probe's key in turn is what a lookup
// costs.
constexpr int kPrefetchKeys = 128;

ASErrorCode SearchLeaf(fz_context* ctx, Kind kind, pdf_obj* items, int count, KeyView key, int* at, bool* equal,
                       pdf_obj** value) {
  *at = -1;
  *equal = false;
  fz_try(ctx) {
    if (count <= kPrefetchKeys)
      for (int i = 0; i < count; ++i) __builtin_prefetch(pdf_array_get(ctx, items, 2 * i));
    int lo = 0, hi = count;
    bool readable = true;
    while (lo < hi && readable) {
      int mid = lo + (hi - lo) / 2;
      RawKey k;
      ToRaw(ctx, kind, pdf_array_get(ctx, items, 2 * mid), &k);
      readable = k.ok;
      if (Compare(kind, key, k) > 0) lo = mid + 1;
      else hi = mid;
    }
    if (readable) {
      *at = lo;
      if (lo < count) {
        RawKey k;
        ToRaw(ctx, kind, pdf_array_get(ctx, items, 2 * lo), &k);
        if (k.ok && Compare(kind, key, k) == 0) {
          *equal = true;
          *value = pdf_array_get(ctx, items, 2 * lo + 1);
          __builtin_prefetch(*value);  // the caller looks at it next
        }
      }
    }
  }
  fz_catch(ctx) {
    *at = -1;
    return host::EngineErrorCode(ctx, pdErrBadFile);
  }
  return 0;
}

// The first kid whose last key is not below the key, by halves over the
// kids' "Limits" in one engine frame: *at is that kid (the count when every
// kid ends below the key) and *inside whether the key is not below its
// first key either, *chosen that kid resolved. *at stays -1 when a kid
// looked at has no usable "Limits". Only the high end is read while
// halving.
ASErrorCode ChooseKid(fz_context* ctx, Kind kind, pdf_obj* kids, int count, KeyView key, int* at, bool* inside,
                      pdf_obj** chosen) {
  *at = -1;
  *inside = false;
  *chosen = nullptr;
  fz_try(ctx) {
    int lo = 0, hi = count;
    bool usable = true;
    while (lo < hi && usable) {
      int mid = lo + (hi - lo) / 2;
      pdf_obj* limits = pdf_dict_get(ctx, pdf_array_get(ctx, kids, mid), PDF_NAME(Limits));
      RawKey h;
      ToRaw(ctx, kind, pdf_array_get(ctx, limits, 1), &h);
      usable = h.ok && pdf_array_len(ctx, limits) >= 2;
      if (Compare(kind, key, h) > 0) lo = mid + 1;
      else hi = mid;
    }
    if (usable && lo < count) {
      *chosen = pdf_resolve_indirect(ctx, pdf_array_get(ctx, kids, lo));
      pdf_obj* limits = pdf_dict_get(ctx, *chosen, PDF_NAME(Limits));
      RawKey l, h;
      ToRaw(ctx, kind, pdf_array_get(ctx, limits, 0), &l);
      ToRaw(ctx, kind, pdf_array_get(ctx, limits, 1), &h);
      usable = l.ok && h.ok && pdf_array_len(ctx, limits) >= 2;
      *inside = usable && Compare(kind, key, l) >= 0;
    }
    if (usable) *at = lo;
  }
  fz_catch(ctx) {
    *at = -1;
    return host::EngineErrorCode(ctx, pdErrBadFile);
  }
  return 0;
}

void Warn(const char* what) { fz_warn(host::Engine(), "name or number tree: %s", what); }

// ---- walks ----

Key ToKey(const RawKey& raw) { return Key{std::string(raw.data, raw.size), raw.number}; }

// One walk: the first engine error met, and the nodes entered.
struct Walk {
  Kind kind;
  fz_context* ctx = host::Engine();
  host::PointerSet<pdf_obj> seen;
  ASErrorCode error = 0;

  explicit Walk(Kind k) : kind(k) {}

  // Reads a node; false for none, one entered before (a loop) or one that
  // cannot be read, each skipped with a warning.
  bool Enter(pdf_obj* obj, int depth, NodeView* view) {
    if (depth > kMaxDepth) {
      Warn("nodes nested too deeply are skipped");
      return false;
    }
    if (ReadNode(ctx, obj, kind, view)) {
      Warn("a node that cannot be read is skipped");
      return false;
    }
    if (!view->node) return false;
    if (!seen.insert(view->node)) {
      Warn("a node listed twice or in a loop is skipped");
      return false;
    }
    return true;
  }
  bool Item(const NodeView& view, int i, RawKey* key, pdf_obj** value) {
    if (ReadItem(ctx, kind, view.items, i, key, value)) return false;
    return key->ok;
  }
  // Every entry of the node whose key can be read, in order.
  template <class F>
  void EachItem(const NodeView& view, F f) {
    for (int i = 0; i < view.itemCount; ++i) {
      RawKey k;
      pdf_obj* value = nullptr;
      if (Item(view, i, &k, &value)) f(k, value);
    }
  }
  pdf_obj* Kid(const NodeView& view, int i) {
    pdf_obj* kid = nullptr;
    if (ReadKid(ctx, view.kids, i, &kid)) return nullptr;
    return kid;
  }
  // The first entry whose key is not below the key (by halves); *equal
  // when it is the key. -1 when an entry cannot be read.
  int LowerBound(const NodeView& view, KeyView key, bool* equal, pdf_obj** value) {
    int at = -1;
    if (SearchLeaf(ctx, kind, view.items, view.itemCount, key, &at, equal, value)) return -1;
    return at;
  }
  // A linear search, for a leaf whose keys cannot all be read.
  int Scan(const NodeView& view, KeyView key, pdf_obj** value) {
    for (int i = 0; i < view.itemCount; ++i) {
      RawKey k;
      if (Item(view, i, &k, value) && Compare(kind, key, k) == 0) return i;
    }
    return -1;
  }
  // Whether the key may lie under the kid by its "Limits" (a kid without
  // them may hold anything).
  bool MayHold(pdf_obj* kid, KeyView key) {
    RawKey lo, hi;
    bool has = false;
    if (ReadLimits(ctx, kind, kid, &lo, &hi, &has) || !has) return true;
    return Compare(kind, key, lo) >= 0 && Compare(kind, key, hi) <= 0;
  }
  // The first kid whose last key is not below the key, by halves over the
  // kids' "Limits": kCount when every kid ends below it, kMissing when a
  // kid looked at has no usable "Limits" (the caller then looks at all).
  static constexpr int kMissing = -1;
  // *chosen: that kid, resolved (null when there is none).
  int FirstKidNotBelow(const NodeView& view, KeyView key, bool* inside, pdf_obj** chosen = nullptr) {
    int at = kMissing;
    pdf_obj* kid = nullptr;
    if (ChooseKid(ctx, kind, view.kids, view.kidCount, key, &at, inside, &kid)) return kMissing;
    if (chosen) *chosen = kid;
    return at;
  }
  // Pushes, in tree order, the kids that may hold the key: the one its
  // "Limits" name, or every kid that may when some have none.
  template <class Push>
  void KidsFor(const NodeView& view, KeyView key, Push push) {
    bool inside = false;
    pdf_obj* chosen = nullptr;
    int at = view.kidCount > 0 ? FirstKidNotBelow(view, key, &inside, &chosen) : 0;
    if (at != kMissing) {
      // Resolved already: entering it does not look it up again.
      if (at < view.kidCount && inside && chosen) push(chosen);
      return;
    }
    for (int i = 0; i < view.kidCount; ++i) {
      pdf_obj* kid = Kid(view, i);
      if (kid && MayHold(kid, key)) push(kid);
    }
  }
  // The index of the key in the leaf, -1 when it is not there.
  int IndexIn(const NodeView& view, KeyView key, pdf_obj** value) {
    bool equal = false;
    int at = LowerBound(view, key, &equal, value);
    if (at < 0) return Scan(view, key, value);
    return equal ? at : -1;
  }
};

// The one walk of a tree from its root: depth first, kids in tree order,
// bounded in depth, each node entered once (see Walk::Enter). visit(view,
// depth) looks at an entered node and answers false to end the walk;
// follow(view, push) pushes, in tree order, the kids worth entering.
template <class Visit, class Follow>
void WalkTree(Walk& w, pdf_obj* root, Visit visit, Follow follow) {
  struct Entry {
    pdf_obj* node;
    int depth;
  };
  std::vector<Entry> stack{{root, 0}};
  std::vector<pdf_obj*> kids;
  while (!stack.empty()) {
    Entry e = stack.back();
    stack.pop_back();
    NodeView view;
    if (!w.Enter(e.node, e.depth, &view)) continue;
    if (!visit(view, e.depth)) return;
    kids.clear();
    follow(view, [&](pdf_obj* kid) { kids.push_back(kid); });
    for (size_t i = kids.size(); i-- > 0;) stack.push_back({kids[i], e.depth + 1});
  }
}

// The first and last keys under a node, from its own entries or its kids'
// "Limits"; false when it has none.
bool ComputeLimits(Walk& w, pdf_obj* node, Key* lo, Key* hi) {
  NodeView view;
  if (ReadNode(w.ctx, node, w.kind, &view) || !view.node) return false;
  if (view.kidCount > 0) {
    // The first kid with "Limits" gives the low end, the last the high one.
    bool any = false;
    for (int i = 0; i < view.kidCount && !any; ++i) {
      RawKey l, h;
      pdf_obj* kid = w.Kid(view, i);
      if (kid && !ReadLimits(w.ctx, w.kind, kid, &l, &h, &any) && any) *lo = ToKey(l);
    }
    for (int i = view.kidCount; any && i-- > 0;) {
      RawKey l, h;
      bool has = false;
      pdf_obj* kid = w.Kid(view, i);
      if (kid && !ReadLimits(w.ctx, w.kind, kid, &l, &h, &has) && has) {
        *hi = ToKey(h);
        break;
      }
    }
    return any;
  }
  if (view.itemCount == 0) return false;
  RawKey first, last;
  pdf_obj* value = nullptr;
  if (!w.Item(view, 0, &first, &value) || !w.Item(view, view.itemCount - 1, &last, &value)) return false;
  *lo = ToKey(first);
  *hi = ToKey(last);
  return true;
}

// Brings the node's "Limits" up to date; true when they changed.
bool UpdateLimits(Walk& w, pdf_obj* node) {
  Key lo, hi;
  bool has = ComputeLimits(w, node, &lo, &hi);
  RawKey oldLo, oldHi;
  bool had = false;
  if (ReadLimits(w.ctx, w.kind, node, &oldLo, &oldHi, &had)) had = false;
  if (has == had && (!has || (Compare(w.kind, lo, oldLo) == 0 && Compare(w.kind, hi, oldHi) == 0))) return false;
  if (ASErrorCode e = WriteLimits(w.ctx, w.kind, node, has ? &lo : nullptr, has ? &hi : nullptr)) {
    if (!w.error) w.error = e;
    return false;
  }
  return true;
}

// The path's "Limits" from the node at `from` up; the root has none. Nodes
// above stop changing as soon as one does not change, unless `all`.
void UpdatePath(Walk& w, const std::vector<pdf_obj*>& path, size_t from, bool all) {
  for (size_t i = from + 1; i-- > 1;)
    if (!UpdateLimits(w, path[i]) && !all) return;
}

// Splits the node at path[level] when it holds too many entries; the
// parent may then need splitting in turn.
void SplitUp(Walk& w, std::vector<pdf_obj*>& path, std::vector<int>& kidIndex, size_t level) {
  for (size_t l = level + 1; l-- > 0;) {
    NodeView view;
    if (ReadNode(w.ctx, path[l], w.kind, &view) || !view.node) return;
    bool leaf = view.kidCount == 0;
    int entries = leaf ? view.itemCount : view.kidCount;
    if (entries <= kMaxNodeEntries) return;
    const char* arrayKey = leaf ? LeafKey(w.kind) : "Kids";
    int half = entries / 2;
    int arrayHalf = leaf ? 2 * half : half;
    if (l == 0) {
      pdf_obj *a = nullptr, *b = nullptr;
      if (ASErrorCode e = PushRootDown(w.ctx, path[0], arrayKey, arrayHalf, &a, &b)) {
        w.error = e;
        return;
      }
      UpdateLimits(w, a);
      UpdateLimits(w, b);
      pdf_drop_obj(w.ctx, a);
      pdf_drop_obj(w.ctx, b);
      return;
    }
    pdf_obj* made = nullptr;
    if (ASErrorCode e = MoveTail(w.ctx, path[l], arrayKey, arrayHalf, &made)) {
      w.error = e;
      return;
    }
    ASErrorCode e = InsertKid(w.ctx, path[l - 1], kidIndex[l - 1] + 1, made);
    UpdateLimits(w, made);
    pdf_drop_obj(w.ctx, made);
    if (e) {
      w.error = e;
      return;
    }
    UpdateLimits(w, path[l]);
  }
}

ASErrorCode PutInTree(Kind kind, pdf_obj* root, pdf_obj* keyObj, pdf_obj* value, Key* keyOut, pdf_obj** storedKey);

// ---- the lookup index of a name tree ----
//
// In a large tree a lookup waits on memory: every kid it halves over is a
// dictionary reached through the cross-reference table, its "Limits" an
// array of strings elsewhere again. A tree looked up often gets a hash
// index from key to value beside it. It is built only over a tree where it
// answers what the walk answers: every node readable and entered once,
// within the depth bound, a node holding entries or kids but not both, keys
// readable, sorted and unique over the whole tree, and every kid's "Limits"
// exactly its first and last key. Put and Remove keep it current; a save,
// a repair or the close of the document drops it. The tree's root and
// every value in the index are kept, so an object it names is never freed
// under it; a value handed to the plug-in from the index is marked lent,
// and its reference passes to the document's kept objects when the index
// lets go of it (see FindForCaller).

// Lookups of a tree before its index is built: a tree looked up a few
// times is not worth a walk over all of it. A tree being filled is not
// indexed until it is looked up: an index kept through every put costs
// the puts more than it saves.
constexpr size_t kFindsBeforeIndex = 16;

// The bytes of a key object the index holds (resolved: a string or a name).
std::string_view BytesOf(fz_context* ctx, pdf_obj* key) {
  if (pdf_is_name(ctx, key)) return pdf_to_name(ctx, key);
  return std::string_view(pdf_to_str_buf(ctx, key), pdf_to_str_len(ctx, key));
}

uint64_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

// The index's table: open addressing with linear probing over one flat
// array. A slot holds the key's hash, the value and the key's bytes when
// they are short (most names are), else the key object: a lookup reads one
// slot, then the value it answers, and follows no node of a chained table
// nor a second set. The table holds no references itself; NameIndex keeps
// what its slots name.
class NameTable {
 public:
  static constexpr size_t kInline = 15;
  static constexpr uint8_t kLengthBits = 0x0f;
  static constexpr uint8_t kLongKey = 0x10;  // the key object is stored, not its bytes
  static constexpr uint8_t kLent = 0x80;     // the value was handed to the plug-in
  struct Slot {
    uint64_t hash;
    pdf_obj* value;     // nullptr for an empty slot
    char key[kInline];  // the bytes, or (kLongKey) the key object's pointer
    uint8_t tag;
    pdf_obj* keyObject() const {
      pdf_obj* o = nullptr;
      std::memcpy(&o, key, sizeof o);
      return o;
    }
    std::string_view bytes(fz_context* ctx) const {
      return (tag & kLongKey) ? BytesOf(ctx, keyObject()) : std::string_view(key, tag & kLengthBits);
    }
  };
  static_assert(sizeof(Slot) == 32, "two slots to a cache line");

  size_t size() const { return size_; }

  Slot* find(fz_context* ctx, std::string_view key, uint64_t hash) {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = Home(hash, mask); slots_[i].value; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.hash == hash && s.bytes(ctx) == key) return &s;
    }
    return nullptr;
  }

  // Adds a key the table does not hold; keyObject (resolved) is stored
  // when the bytes do not fit in the slot. Answers the new slot.
  Slot* add(pdf_obj* keyObject, std::string_view key, uint64_t hash, pdf_obj* value) {
    reserve(size_ + 1);
    Slot s{hash, value, {}, 0};
    if (key.size() <= kInline) {
      std::memcpy(s.key, key.data(), key.size());
      s.tag = static_cast<uint8_t>(key.size());
    } else {
      std::memcpy(s.key, &keyObject, sizeof keyObject);
      s.tag = kLongKey;
    }
    ++size_;
    return Place(s);
  }

  // Removes the slot, shifting back the slots after it that would no
  // longer be found past the hole (no tombstones).
  void erase(Slot* s) {
    size_t mask = slots_.size() - 1;
    size_t hole = static_cast<size_t>(s - slots_.data());
    for (size_t j = (hole + 1) & mask; slots_[j].value; j = (j + 1) & mask) {
      size_t home = Home(slots_[j].hash, mask);
      bool reachable = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (reachable) continue;
      slots_[hole] = slots_[j];
      hole = j;
    }
    slots_[hole] = Slot{};
    --size_;
  }

  // Room for n keys without growing. The table is let fill to four fifths:
  // a probe past the home slot reads on along the same lines, while a
  // table twice the size would not stay in the cache as well.
  void reserve(size_t n) {
    size_t want = slots_.empty() ? 16 : slots_.size();
    while (5 * n > 4 * want) want *= 2;
    if (want > slots_.size()) Grow(want);
  }

  void prefetch(uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Home(hash, slots_.size() - 1)], 1);
  }

  template <class F>
  void each(F f) {
    for (Slot& s : slots_)
      if (s.value) f(s);
  }

  void clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    size_ = 0;
  }

 private:
  static size_t Home(uint64_t hash, size_t mask) { return static_cast<size_t>(hash ^ (hash >> 32)) & mask; }

  Slot* Place(const Slot& s) {
    size_t mask = slots_.size() - 1;
    size_t i = Home(s.hash, mask);
    while (slots_[i].value) i = (i + 1) & mask;
    slots_[i] = s;
    return &slots_[i];
  }

  void Grow(size_t count) {
    std::vector<Slot> old(count, Slot{});
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.value) Place(s);
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
};

using Slot = NameTable::Slot;

struct NameIndex {
  enum State { kNone, kBuilt, kUnusable };
  State state = kNone;
  size_t finds = 0;                    // lookups since the last change or build
  size_t waitFor = kFindsBeforeIndex;  // lookups before the next build
  bool repaired = false;               // whether the document had been repaired when it was built
  NameTable table;                     // each value kept, each stored key object kept
  CosDoc lender = nullptr;             // the document lent values were handed out in
};

struct IndexedTree {
  pdf_obj* root;  // kept
  NameIndex index;
};

// By document, then by the tree's resolved root.
std::unordered_map<pdf_document*, std::unordered_map<pdf_obj*, IndexedTree>>& Indexes() {
  static std::unordered_map<pdf_document*, std::unordered_map<pdf_obj*, IndexedTree>> all;
  return all;
}

// Lets go of a slot's value: a lent one passes its reference to the
// document's kept objects, any other is dropped.
void LetGoOfValue(NameIndex& index, Slot& s) {
  if ((s.tag & NameTable::kLent) && index.lender) host::CosAdopt(index.lender, s.value);
  else pdf_drop_obj(host::Engine(), s.value);
  s.tag = static_cast<uint8_t>(s.tag & ~NameTable::kLent);
}

void LetGoOfSlot(NameIndex& index, Slot& s) {
  LetGoOfValue(index, s);
  if (s.tag & NameTable::kLongKey) pdf_drop_obj(host::Engine(), s.keyObject());
}

void DropValues(NameIndex& index) {
  index.table.each([&](Slot& s) { LetGoOfSlot(index, s); });
  index.table.clear();
}

// Adds an entry, keeping its value and (when stored) its key object. A key
// whose value is null or missing (a damaged /Names array) is one the tree
// does not hold, as a walk answers; it is not added, because a slot with a
// null value reads as an empty one, which neither a lookup nor the release
// of the index would see again.
void AddEntry(NameIndex& index, pdf_obj* keyObject, std::string_view key, uint64_t hash, pdf_obj* value) {
  if (!value) return;
  fz_context* ctx = host::Engine();
  // Keeping an object only counts a reference: it raises nothing.
  Slot* s = index.table.add(keyObject, key, hash, pdf_keep_obj(ctx, value));
  if (s->tag & NameTable::kLongKey) pdf_keep_obj(ctx, keyObject);
}

ASErrorCode ResolveRoot(fz_context* ctx, pdf_obj* root, pdf_obj** resolved, pdf_document** doc) {
  *resolved = nullptr;
  *doc = nullptr;
  fz_try(ctx) {
    *resolved = pdf_resolve_indirect(ctx, root);
    *doc = pdf_get_bound_document(ctx, root);
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// The tree's index record, made when asked; nullptr for a tree bound to no
// document.
NameIndex* IndexOf(pdf_obj* root, bool create, pdf_document** docOut = nullptr) {
  fz_context* ctx = host::Engine();
  pdf_obj* resolved = nullptr;
  pdf_document* doc = nullptr;
  if (ResolveRoot(ctx, root, &resolved, &doc) || !resolved || !doc) return nullptr;
  auto& all = Indexes();
  auto d = all.find(doc);
  if (d == all.end()) {
    if (!create) return nullptr;
    d = all.emplace(doc, std::unordered_map<pdf_obj*, IndexedTree>()).first;
  }
  auto t = d->second.find(resolved);
  if (t == d->second.end()) {
    if (!create) return nullptr;
    t = d->second.emplace(resolved, IndexedTree{pdf_keep_obj(ctx, resolved), NameIndex()}).first;
  }
  if (docOut) *docOut = doc;
  return &t->second.index;
}

// An entry of a leaf for the index: its key object resolved, its key
// bytes (valid while the tree is unchanged) and its value.
struct LeafEntry {
  pdf_obj* keyObject;
  RawKey key;
  pdf_obj* value;
};

// Every entry of a leaf in one engine frame (out has room for count). The
// leaf's objects are fetched ahead all at once: in a tree filled in no
// particular order they lie scattered over the heap, and waiting for each
// in turn is what reading the tree costs.
ASErrorCode ReadLeaf(fz_context* ctx, pdf_obj* items, int count, LeafEntry* out) {
  for (int i = 0; i < count; ++i) out[i] = LeafEntry{nullptr, RawKey{"", 0, 0, false}, nullptr};
  fz_try(ctx) {
    for (int i = 0; i < 2 * count; ++i) __builtin_prefetch(pdf_array_get(ctx, items, i));
    for (int i = 0; i < count; ++i) {
      out[i].keyObject = pdf_resolve_indirect(ctx, pdf_array_get(ctx, items, 2 * i));
      ToRaw(ctx, Kind::Names, out[i].keyObject, &out[i].key);
      out[i].value = pdf_array_get(ctx, items, 2 * i + 1);
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// Reads every entry of the tree into the index; false (the index left
// empty) where the tree is not one the index may stand for. *seen: the
// entries read.
bool BuildIndex(pdf_obj* root, NameIndex& index, size_t* seen) {
  DropValues(index);  // what a build cut short by an exception left
  Walk w(Kind::Names);
  struct Frame {
    NodeView view;
    size_t first;     // its first entry in tree order
    RawKey firstKey;  // that entry's key, once read
    int nextKid;
  };
  std::vector<Frame> stack;
  std::vector<LeafEntry> leaf;
  std::vector<uint64_t> hashes;
  size_t count = 0;
  RawKey last{"", 0, 0, false};
  // Enters a node without the walk's warnings: a tree the index cannot
  // stand for is simply looked up by walking.
  auto enter = [&](pdf_obj* obj) {
    NodeView view;
    if (stack.size() > static_cast<size_t>(kMaxDepth)) return false;
    if (ReadNode(w.ctx, obj, Kind::Names, &view) || !view.node || !w.seen.insert(view.node)) return false;
    if (view.itemCount > 0 && view.kidCount > 0) return false;
    stack.push_back(Frame{view, count, RawKey{"", 0, 0, false}, 0});
    leaf.resize(static_cast<size_t>(view.itemCount));
    if (ReadLeaf(w.ctx, view.items, view.itemCount, leaf.data())) return false;
    hashes.clear();
    for (const LeafEntry& entry : leaf) {
      const RawKey& k = entry.key;
      if (!k.ok) return false;
      std::string_view key(k.data, k.size);
      if (count + hashes.size() > 0 && !(std::string_view(last.data, last.size) < key)) return false;
      last = k;
      hashes.push_back(HashOf(key));
    }
    // The leaf's slots are fetched ahead too, all at once.
    index.table.reserve(index.table.size() + leaf.size());
    for (uint64_t h : hashes) index.table.prefetch(h);
    for (size_t i = 0; i < leaf.size(); ++i) {
      const RawKey& k = leaf[i].key;
      // The nodes this entry opens (the leaf and those it is first under).
      for (size_t f = stack.size(); f-- > 0 && stack[f].first == count;) stack[f].firstKey = k;
      AddEntry(index, leaf[i].keyObject, std::string_view(k.data, k.size), hashes[i], leaf[i].value);
      ++count;
    }
    return true;
  };
  bool ok = enter(root);
  while (ok && !stack.empty()) {
    *seen = count;
    Frame& top = stack.back();
    if (top.nextKid < top.view.kidCount) {
      pdf_obj* kid = w.Kid(top.view, top.nextKid++);
      ok = kid && enter(kid);
      continue;
    }
    // Leaving a node: below the root its "Limits" must name its first and
    // last entry.
    if (stack.size() > 1) {
      RawKey lo, hi;
      bool has = false;
      bool empty = top.first == count;
      if (ReadLimits(w.ctx, Kind::Names, top.view.node, &lo, &hi, &has) || !has || empty) {
        ok = false;
        break;
      }
      ok = std::string_view(top.firstKey.data, top.firstKey.size) == std::string_view(lo.data, lo.size) &&
           std::string_view(last.data, last.size) == std::string_view(hi.data, hi.size);
    }
    stack.pop_back();
  }
  *seen = count;
  if (!ok) DropValues(index);
  return ok;
}

// The lookup through the tree's index: true with the slot (nullptr when
// the tree does not hold the key) when the index answered.
bool IndexedFind(pdf_obj* root, std::string_view key, NameIndex** indexOut, Slot** slot) {
  pdf_document* doc = nullptr;
  NameIndex* index = IndexOf(root, true, &doc);
  if (!index) return false;
  // A repair of the file reloads its objects: the index would name the
  // old ones.
  bool repaired = pdf_was_repaired(host::Engine(), doc) != 0;
  if (index->state == NameIndex::kBuilt && repaired != index->repaired) {
    DropValues(*index);
    index->state = NameIndex::kNone;
    index->finds = 0;
  }
  if (index->state != NameIndex::kBuilt) {
    if (++index->finds < index->waitFor) return false;
    index->finds = 0;
    size_t seen = 0;
    if (!BuildIndex(root, *index, &seen)) {
      // Tried again only after as many lookups as the tree has entries, so
      // a damaged tree costs at most a second walk per lookup on average.
      index->state = NameIndex::kUnusable;
      index->waitFor = std::max(kFindsBeforeIndex, seen);
      return false;
    }
    if ((pdf_was_repaired(host::Engine(), doc) != 0) != repaired) {  // repaired while it was read
      DropValues(*index);
      return false;
    }
    index->state = NameIndex::kBuilt;
    index->repaired = repaired;
  }
  *indexOut = index;
  *slot = index->table.find(host::Engine(), key, HashOf(key));
  return true;
}

// After a change through Put or Remove: the value now under the key
// (nullptr when removed), and for a new key the key object the tree
// stores. An index that could not follow is dropped.
void IndexChanged(pdf_obj* root, std::string_view key, pdf_obj* storedKey, pdf_obj* value, bool failed) {
  NameIndex* index = IndexOf(root, false);
  if (!index) return;
  auto forget = [&] {
    DropValues(*index);
    index->state = NameIndex::kNone;
    index->finds = 0;
  };
  if (index->state != NameIndex::kBuilt || failed) return forget();
  Slot* s = index->table.find(host::Engine(), key, HashOf(key));
  if (!value) {
    if (s) {
      LetGoOfSlot(*index, *s);
      index->table.erase(s);
    }
  } else if (s) {
    LetGoOfValue(*index, *s);
    s->value = pdf_keep_obj(host::Engine(), value);
  } else if (storedKey) {
    AddEntry(*index, storedKey, key, HashOf(key), value);
  } else {
    forget();  // a key new to the index but not to the tree
  }
}

}  // namespace

namespace host::tree {

pdf_obj* Find(Kind kind, pdf_obj* root, KeyView key, ASErrorCode* error) {
  NameIndex* index = nullptr;
  Slot* slot = nullptr;
  if (kind == Kind::Names && IndexedFind(root, key.bytes, &index, &slot)) {
    *error = 0;
    return slot ? slot->value : nullptr;
  }
  Walk w(kind);
  pdf_obj* found = nullptr;
  WalkTree(
      w, root,
      [&](const NodeView& view, int) {
        pdf_obj* value = nullptr;
        if (view.itemCount > 0 && w.IndexIn(view, key, &value) >= 0) found = value;
        return !found;
      },
      [&](const NodeView& view, auto push) { w.KidsFor(view, key, push); });
  *error = w.error;
  return found;
}

CosObj FindForCaller(pdf_obj* root, std::string_view key, CosDoc doc, ASErrorCode* error) {
  NameIndex* index = nullptr;
  Slot* slot = nullptr;
  if (doc && IndexedFind(root, key, &index, &slot)) {
    *error = 0;
    if (!slot || slot->value == PDF_NULL) return CosObj{nullptr, nullptr};
    // The index's own reference serves the caller until the index lets go.
    slot->tag |= NameTable::kLent;
    index->lender = doc;
    __builtin_prefetch(slot->value);  // the caller looks at it next
    return CosObj{slot->value, doc};
  }
  pdf_obj* value = Find(Kind::Names, root, KeyView{key, 0}, error);
  return *error ? CosObj{nullptr, nullptr} : host::CosBorrow(doc, value);
}

pdf_obj* FindFloor(pdf_obj* root, int key, int* foundKey, ASErrorCode* error) {
  Walk w(Kind::Numbers);
  Key k{std::string(), key};
  pdf_obj* best = nullptr;
  WalkTree(
      w, root,
      [&](const NodeView& view, int) {
        w.EachItem(view, [&](const RawKey& rk, pdf_obj* value) {
          if (rk.number <= key && (!best || rk.number > *foundKey)) {
            best = value;
            *foundKey = rk.number;
          }
        });
        return true;
      },
      // Every kid that may start at or below the key.
      [&](const NodeView& view, auto push) {
        for (int i = 0; i < view.kidCount; ++i) {
          pdf_obj* kid = w.Kid(view, i);
          RawKey lo, hi;
          bool has = false;
          if (!kid) continue;
          if (ReadLimits(w.ctx, Kind::Numbers, kid, &lo, &hi, &has) || !has || Compare(Kind::Numbers, k, lo) >= 0)
            push(kid);
        }
      });
  *error = w.error;
  return best;
}

ASErrorCode Put(Kind kind, pdf_obj* root, pdf_obj* keyObj, pdf_obj* value) {
  Key key;
  pdf_obj* storedKey = nullptr;
  ASErrorCode e = PutInTree(kind, root, keyObj, value, &key, &storedKey);
  if (kind == Kind::Names) IndexChanged(root, key.bytes, storedKey, value, e != 0 || !value);
  pdf_drop_obj(host::Engine(), storedKey);
  return e;
}

}  // namespace host::tree

namespace {

// *storedKey: the key object a new entry was stored under (kept; the
// caller drops it), nullptr when an entry's value was replaced.
ASErrorCode PutInTree(Kind kind, pdf_obj* root, pdf_obj* keyObj, pdf_obj* value, Key* keyOut, pdf_obj** storedKey) {
  Walk w(kind);
  RawKey raw;
  ASErrorCode e = host::EngineTry(pdErrBadFile, [&](fz_context* ctx) { ToRaw(ctx, kind, keyObj, &raw); });
  if (e) return e;
  if (!raw.ok) return cosErrBadType;
  Key& key = *keyOut;
  key = ToKey(raw);
  // Down to the leaf where the key belongs: the first kid whose last key
  // is not below it, else the last kid.
  std::vector<pdf_obj*> path;
  std::vector<int> kidIndex;
  pdf_obj* node = root;
  NodeView view;
  for (;;) {
    if (!w.Enter(node, static_cast<int>(path.size()), &view)) return w.error ? w.error : pdErrBadFile;
    path.push_back(view.node);
    if (view.kidCount == 0) break;
    bool inside = false;
    int choice = w.FirstKidNotBelow(view, key, &inside);
    if (choice == Walk::kMissing) {
      choice = view.kidCount;
      for (int i = 0; i < view.kidCount && choice == view.kidCount; ++i) {
        pdf_obj* kid = w.Kid(view, i);
        RawKey lo, hi;
        bool has = false;
        if (kid && !ReadLimits(w.ctx, kind, kid, &lo, &hi, &has) && has && Compare(kind, key, hi) <= 0) choice = i;
      }
    }
    if (choice >= view.kidCount) choice = view.kidCount - 1;
    node = w.Kid(view, choice);
    if (!node) return w.error ? w.error : pdErrBadFile;
    kidIndex.push_back(choice);
  }
  pdf_obj* items = nullptr;
  if (ASErrorCode err = EnsureItems(w.ctx, kind, view.node, &items)) return err;
  if (ASErrorCode err = ReadNode(w.ctx, view.node, kind, &view)) return err;
  bool equal = false;
  pdf_obj* old = nullptr;
  int at = w.LowerBound(view, key, &equal, &old);
  if (at < 0) {
    // Keys that cannot be read: the entry goes where a scan finds it, or last.
    at = w.Scan(view, key, &old);
    equal = at >= 0;
    if (!equal) at = view.itemCount;
  }
  pdf_obj* keyCopy = nullptr;
  // A direct key of the tree's own type goes in as it is (no second copy of
  // every key); any other is stored as a new key of that type.
  e = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    bool asItIs =
        !pdf_is_indirect(ctx, keyObj) && (kind == Kind::Numbers ? pdf_is_int(ctx, keyObj) : pdf_is_string(ctx, keyObj));
    keyCopy = asItIs ? pdf_keep_obj(ctx, keyObj) : NewKeyObj(ctx, kind, key);
  });
  if (e) return e;
  e = equal ? ReplaceItemValue(w.ctx, items, at, value) : InsertItem(w.ctx, items, at, keyCopy, value);
  if (!e && !equal) *storedKey = keyCopy;
  else pdf_drop_obj(w.ctx, keyCopy);
  if (e) return e;
  size_t leaf = path.size() - 1;
  bool split = !equal && view.itemCount + 1 > kMaxNodeEntries;
  if (split) SplitUp(w, path, kidIndex, leaf);
  UpdatePath(w, path, leaf, split);
  return w.error;
}

}  // namespace

namespace host::tree {

bool Remove(Kind kind, pdf_obj* root, KeyView key, ASErrorCode* error) {
  Walk w(kind);
  std::vector<pdf_obj*> path;
  bool removed = false;
  WalkTree(
      w, root,
      [&](const NodeView& view, int depth) {
        path.resize(static_cast<size_t>(depth));
        path.push_back(view.node);
        pdf_obj* value = nullptr;
        int i = view.itemCount > 0 ? w.IndexIn(view, key, &value) : -1;
        if (i < 0) return true;
        if (ASErrorCode err = DeleteItem(w.ctx, view.items, i)) {
          w.error = err;
          return false;
        }
        removed = true;
        UpdatePath(w, path, path.size() - 1, false);
        return false;
      },
      [&](const NodeView& view, auto push) { w.KidsFor(view, key, push); });
  *error = w.error;
  if (kind == Kind::Names && (removed || w.error)) IndexChanged(root, key.bytes, nullptr, nullptr, w.error != 0);
  return removed;
}

void ForgetIndexes(pdf_document* doc) {
  auto& all = Indexes();
  auto d = all.find(doc);
  if (d == all.end()) return;
  for (auto& tree : d->second) {
    DropValues(tree.second.index);
    pdf_drop_obj(host::Engine(), tree.second.root);
  }
  all.erase(d);
}

void Enumerate(Kind kind, pdf_obj* root, std::vector<std::pair<Key, pdf_obj*>>& out, ASErrorCode* error) {
  Walk w(kind);
  WalkTree(
      w, root,
      [&](const NodeView& view, int) {
        w.EachItem(view, [&](const RawKey& k, pdf_obj* value) { out.emplace_back(ToKey(k), value); });
        return true;
      },
      [&](const NodeView& view, auto push) {
        for (int i = 0; i < view.kidCount; ++i)
          if (pdf_obj* kid = w.Kid(view, i)) push(kid);
      });
  *error = w.error;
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

}  // namespace host::tree
