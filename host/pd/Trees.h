// The tree engine under name trees and number trees: one implementation,
// parameterised by the kind of key (byte strings under "Names", integers
// under "Nums").
//
// Lookups follow "Limits" down from the root and search sorted arrays by
// halves; inserts go into the leaf where the key belongs, split a node
// that grows above a fixed size (the root keeps its object and gets two
// new kids) and bring "Limits" up to date along the path, only while they
// change. Every walk keeps an explicit path (no recursion) and a set of
// the nodes it has entered: trees from the wild loop, nest and carry wrong
// or missing "Limits". A name tree looked up many times gets an index
// beside it (key to value, kept current by Put and Remove), built only
// over a tree whose keys are sorted and unique and whose "Limits" are
// right, where it answers exactly what the walk would. A node that cannot
// be read, or is entered twice, is skipped with a warning, and the rest of
// the tree still works.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pd/Engine.h"

namespace host::tree {

enum class Kind { Names, Numbers };

// A key of either kind: bytes for names, an integer for numbers; the view
// is what lookups take, so a key the caller holds is not copied.
struct KeyView {
  std::string_view bytes;
  int number = 0;
};
struct Key {
  std::string bytes;
  int number = 0;
  operator KeyView() const { return KeyView{bytes, number}; }
};

// Bytes of a key as the engine holds them (valid while the object lives);
// names are accepted as keys too.
struct KeyBytes {
  const char* data;
  size_t size;
  std::string_view view() const { return std::string_view(data, size); }
};
ASErrorCode ReadKey(fz_context* ctx, pdf_obj* key, KeyBytes* out);

// The most items a leaf, and kids a node, holds before it is split.
constexpr int kMaxNodeEntries = 64;

// The value under the key (borrowed); nullptr when the tree has none.
// Raises nothing: an engine error is left in *error.
pdf_obj* Find(Kind kind, pdf_obj* root, KeyView key, ASErrorCode* error);

// The value under a name as a CosObj of the document, for handing to the
// plug-in (the null object when the tree has none). A value the tree's
// lookup index holds is lent by the index: its entry is marked, and when
// the index lets go of a marked value (a put replacing it, a removal, a
// save, a repair, the close) the index's reference passes to the
// document's kept objects, so the CosObj stays valid while the document is
// open; any other value is kept by the document at once. A lookup answered
// from the index thus costs no search of the kept objects.
CosObj FindForCaller(pdf_obj* root, std::string_view key, CosDoc doc, ASErrorCode* error);

// The entry with the largest key not above the given one (numbers), or
// nullptr; its key in *found.
pdf_obj* FindFloor(pdf_obj* root, int key, int* found, ASErrorCode* error);

// Inserts or replaces the entry under keyObj (a string or name for names,
// an integer for numbers); a direct string (names) or integer (numbers)
// is itself stored as the key.
ASErrorCode Put(Kind kind, pdf_obj* root, pdf_obj* keyObj, pdf_obj* value);

// Removes the entry; false when the tree has none.
bool Remove(Kind kind, pdf_obj* root, KeyView key, ASErrorCode* error);

// Every entry, in tree order.
void Enumerate(Kind kind, pdf_obj* root, std::vector<std::pair<Key, pdf_obj*>>& out, ASErrorCode* error);

// Drops the lookup indexes kept for the document's name trees: called when
// the document is saved (a save may renumber its objects) and, by
// CosDocRelease, before the document's kept objects are given up (lent
// values pass to them).
void ForgetIndexes(pdf_document* doc);

// The catalog's "Names" dictionary, made when asked and missing.
pdf_obj* NamesDict(fz_context* ctx, pdf_document* doc, bool create);

}  // namespace host::tree
