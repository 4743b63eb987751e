// The tree engine under name trees and number trees: a node read as plain
// values, one walk's visited set and first error, and the walks that find,
// insert and remove entries and keep "Limits".
//
// Trees from the wild have wrong "Limits" and loops: lookups walk every
// node once, and every walk keeps a set of the nodes it has entered.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pd/Engine.h"

namespace host::tree {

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

ASErrorCode ReadNode(fz_context* ctx, pdf_obj* obj, const char* leafKey, NodeView* out);

// Bytes of a key as the engine holds them (valid while the object lives);
// names are accepted as keys too.
struct KeyBytes {
  const char* data;
  size_t size;
  std::string_view view() const { return std::string_view(data, size); }
};

ASErrorCode ReadKey(fz_context* ctx, pdf_obj* key, KeyBytes* out);
// Item i of a leaf array: its key (or number) and its value.
ASErrorCode ReadItem(fz_context* ctx, pdf_obj* items, int i, pdf_obj** key, pdf_obj** value);
ASErrorCode ReadNumber(fz_context* ctx, pdf_obj* obj, int* out);
ASErrorCode ReadKid(fz_context* ctx, pdf_obj* kids, int i, pdf_obj** out);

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
pdf_obj* TreeFind(TreeWalk& w, pdf_obj* node, std::string_view key, int depth);
// Inserts or replaces the entry, keeping the leaf sorted; the path from
// the root to the leaf gets its "Limits" brought up to date.
ASErrorCode TreePut(pdf_obj* root, pdf_obj* key, pdf_obj* value);
bool TreeRemove(TreeWalk& w, pdf_obj* node, std::string_view key, int depth, bool isRoot);
// The label entry in force for a page: the largest key not above it.
void FindLabel(TreeWalk& w, pdf_obj* node, int page, int* bestKey, pdf_obj** best, int depth);
void CollectNums(TreeWalk& w, pdf_obj* node, std::vector<std::pair<int, pdf_obj*>>& out, int depth);
// The catalog's "Names" dictionary, made when asked and missing.
pdf_obj* NamesDict(fz_context* ctx, pdf_document* doc, bool create);

}  // namespace host::tree
