// Bookmarks: the document outline read and written as outline-item
// dictionaries.
//
// A bookmark value holds the item's resolved dictionary, so the same item
// reached through "First", "Next", "Prev" or "Parent" is always the same
// value. Every change keeps "First", "Last", "Prev", "Next", "Parent" and
// "Count" consistent: "Count" of an item with children is the number of
// items shown below it when it is open, negative while it is closed; the
// root's is the number of items shown. Outlines from the wild may loop:
// every walk keeps the set of items it has entered and stops at a repeat.
//
// Items the host reads never change the file: an item that names its
// target with "Dest" answers a GoTo action made beside the document, and a
// missing outline root is made in memory only (it is written with the
// document when it gets bookmarks and the document is saved).
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/ASTextImpl.h"
#include "pd/Engine.h"

namespace {

// The engine document of a bookmark's Cos document, or nullptr.
pdf_document* DocOf(PDBookmark bm) {
  CosDoc cos = bm.docRef;
  if (!cos || !cos->pd || !cos->pd->doc) return nullptr;
  return cos->pd->doc;
}

pdf_obj* DictOf(PDBookmark bm) {
  pdf_obj* o = host::CosPdf(bm);
  if (!o || !DocOf(bm)) return nullptr;
  // The values handed out hold resolved dictionaries: asking a direct
  // object its kind loads nothing and cannot fail, so only a reference
  // (a value made by the caller) is looked at inside an engine frame.
  fz_context* ctx = host::Engine();
  if (!pdf_is_indirect(ctx, o)) return pdf_is_dict(ctx, o) ? o : nullptr;
  bool dict = false;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* c) { dict = pdf_is_dict(c, o); })) return nullptr;
  return dict ? o : nullptr;
}

void Touch(CosDoc doc) {
  if (doc && doc->pd) doc->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

// The canonical value of an item: its resolved dictionary, kept alive.
PDBookmark Make(CosDoc doc, pdf_obj* dict) { return dict ? host::CosBorrow(doc, dict) : PDBookmark{nullptr, nullptr}; }

// Readers for use inside an engine frame: a step that asks several of them
// opens one frame for all (a frame costs more than most reads).
pdf_obj* LinkIn(fz_context* ctx, pdf_obj* dict, pdf_obj* key) {
  pdf_obj* r = pdf_resolve_indirect_chain(ctx, pdf_dict_get(ctx, dict, key));
  return pdf_is_dict(ctx, r) ? r : nullptr;
}

int IntIn(fz_context* ctx, pdf_obj* dict, pdf_obj* key, int fallback) {
  pdf_obj* o = pdf_dict_get(ctx, dict, key);
  return pdf_is_number(ctx, o) ? pdf_to_int(ctx, o) : fallback;
}

// The dictionary an entry leads to, or nullptr.
pdf_obj* Link(pdf_obj* dict, pdf_obj* key) {
  pdf_obj* r = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { r = LinkIn(ctx, dict, key); });
  return r;
}

int IntOf(pdf_obj* dict, pdf_obj* key, int fallback) {
  int v = fallback;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { v = IntIn(ctx, dict, key, fallback); });
  return v;
}

bool Has(pdf_obj* dict, pdf_obj* key) {
  bool has = false;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { has = pdf_dict_get(ctx, dict, key) != nullptr; });
  return has;
}

pdf_obj* CatalogOf(pdf_document* doc) {
  pdf_obj* catalog = nullptr;
  host::EngineRun(pdErrBadFile,
                  [&](fz_context* ctx) { catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)); });
  return catalog;
}

// The outline root of a document as it stands: the catalog's, else the one
// made for it in memory; nullptr when there is none. One engine frame: the
// question is asked of nearly every bookmark touched.
pdf_obj* RootOf(PDDoc pd) {
  pdf_obj* r = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, pd->doc), PDF_NAME(Root));
    r = pdf_resolve_indirect_chain(ctx, pdf_dict_get(ctx, catalog, PDF_NAME(Outlines)));
    if (!pdf_is_dict(ctx, r)) r = nullptr;
  });
  return r ? r : pd->madeOutlines;
}

bool IsRoot(PDBookmark bm, pdf_obj* dict) {
  CosDoc cos = bm.docRef;
  return dict && cos && cos->pd && cos->pd->doc && RootOf(cos->pd) == dict;
}

void SetLink(pdf_document* doc, pdf_obj* dict, pdf_obj* key, pdf_obj* target);

// A root made in memory goes into the catalog when it gets a bookmark.
void AttachMadeRoot(PDBookmark parent, pdf_obj* dict) {
  CosDoc cos = parent.docRef;
  PDDoc pd = cos ? cos->pd : nullptr;
  if (!pd || !pd->madeOutlines || pd->madeOutlines != dict) return;
  SetLink(pd->doc, CatalogOf(pd->doc), PDF_NAME(Outlines), dict);
  pd->madeOutlines = nullptr;
}

// An indirect reference to the item, which becomes an object of its own
// when a damaged file held it inline.
pdf_obj* NewRefTo(fz_context* ctx, pdf_document* doc, pdf_obj* dict) {
  int num = pdf_obj_parent_num(ctx, dict);
  if (num > 0 && num < pdf_xref_len(ctx, doc)) {
    pdf_obj* loaded = pdf_load_object(ctx, doc, num);
    bool same = loaded == dict;
    pdf_drop_obj(ctx, loaded);
    if (same) return pdf_new_indirect(ctx, doc, num, 0);
  }
  return pdf_add_object(ctx, doc, dict);
}

// Sets or (for nullptr) removes a link entry, inside an engine frame.
void SetLinkIn(fz_context* ctx, pdf_document* doc, pdf_obj* dict, pdf_obj* key, pdf_obj* target) {
  if (target) pdf_dict_put_drop(ctx, dict, key, NewRefTo(ctx, doc, target));
  else pdf_dict_del(ctx, dict, key);
}

// Sets or (for nullptr) removes a link entry.
void SetLink(pdf_document* doc, pdf_obj* dict, pdf_obj* key, pdf_obj* target) {
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { SetLinkIn(ctx, doc, dict, key, target); });
}

// The children in order, each once.
std::vector<pdf_obj*> Children(pdf_obj* dict) {
  std::vector<pdf_obj*> out;
  pdf_obj* first = Link(dict, PDF_NAME(First));
  if (!first) return out;  // most items: nothing to remember
  std::set<pdf_obj*> seen{dict};
  for (pdf_obj* c = first; c && seen.insert(c).second; c = Link(c, PDF_NAME(Next))) out.push_back(c);
  return out;
}

// The last child: the parent's "Last" when its neighbours agree (a child
// of the parent, nothing after it, its predecessor pointing back), so that
// appending stays a constant step however many children there are; else
// the end of the chain from "First".
pdf_obj* LastChild(pdf_obj* parent) {
  bool agrees = false;
  pdf_obj* last = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    last = LinkIn(ctx, parent, PDF_NAME(Last));
    if (last && last != parent && LinkIn(ctx, last, PDF_NAME(Parent)) == parent && !LinkIn(ctx, last, PDF_NAME(Next))) {
      pdf_obj* prev = LinkIn(ctx, last, PDF_NAME(Prev));
      agrees = prev ? LinkIn(ctx, prev, PDF_NAME(Next)) == last : LinkIn(ctx, parent, PDF_NAME(First)) == last;
    }
  });
  if (agrees) return last;
  std::vector<pdf_obj*> kids = Children(parent);
  return kids.empty() ? nullptr : kids.back();
}

// What an item adds to the items shown below its parent: itself, and what
// is shown below it when it is open.
int ItemShown(pdf_obj* item) {
  int count = IntOf(item, PDF_NAME(Count), 0);
  return 1 + (count > 0 ? count : 0);
}

// Number of items shown below an item when it is open.
int ShownBelow(pdf_obj* dict) {
  int n = 0;
  for (pdf_obj* c : Children(dict)) n += ItemShown(c);
  return n;
}

// Writes an item's "Count" from the number of items shown below it when it
// is open: the root always shows them, an item without any has none.
void WriteCountIn(fz_context* ctx, pdf_obj* n, bool root, bool open, int shown) {
  if (root) pdf_dict_put_int(ctx, n, PDF_NAME(Count), shown);
  else if (shown == 0) pdf_dict_del(ctx, n, PDF_NAME(Count));
  else pdf_dict_put_int(ctx, n, PDF_NAME(Count), open ? shown : -shown);
}

void WriteCount(pdf_obj* n, bool root, bool open, int shown) {
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { WriteCountIn(ctx, n, root, open, shown); });
}

// Recomputes "Count" of the item and of every ancestor.
void Recount(pdf_obj* dict) {
  std::set<pdf_obj*> seen;
  for (pdf_obj* n = dict; n && seen.insert(n).second; n = Link(n, PDF_NAME(Parent))) {
    bool root = !Has(n, PDF_NAME(Parent));
    WriteCount(n, root, root || IntOf(n, PDF_NAME(Count), 0) > 0, ShownBelow(n));
  }
}

// The items shown below `dict` when it is open grew by delta (or shrank):
// its "Count" follows, and so do its ancestors' while the items on the way
// are open (a closed item shows nothing of what changed below it).
void AddShown(pdf_obj* dict, int delta) {
  std::set<pdf_obj*> seen;
  for (pdf_obj* n = dict; n && delta && seen.insert(n).second;) {
    bool open = false;
    pdf_obj* up = nullptr;
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
      bool root = !pdf_dict_get(ctx, n, PDF_NAME(Parent));
      int count = IntIn(ctx, n, PDF_NAME(Count), 0);
      open = root || count > 0;
      WriteCountIn(ctx, n, root, open, std::max(0, (count < 0 ? -count : count) + delta));
      if (open) up = LinkIn(ctx, n, PDF_NAME(Parent));
    });
    if (!open) break;
    n = up;
  }
}

pdf_obj* NeedItem(PDBookmark bm) {
  pdf_obj* d = DictOf(bm);
  if (!d || !hostimpl::PDBookmarkIsValid(bm)) host::Raise(pdModelErrBadObject);
  return d;
}

// True when putting the item below `parent` would make it its own
// ancestor, so that the children's links would lead back to it. Only an
// item with children can close such a loop: an item without any (every
// item just made) is tested against the parent alone, so that adding a
// bookmark costs the same at any depth. Otherwise the parent's ancestors
// are walked, each once: a walk bounded by the outline's size.
bool WouldLoop(pdf_obj* item, pdf_obj* parent) {
  if (item == parent) return true;
  if (!Link(item, PDF_NAME(First))) return false;
  std::set<pdf_obj*> seen;
  for (pdf_obj* n = parent; n && seen.insert(n).second; n = Link(n, PDF_NAME(Parent)))
    if (n == item) return true;
  return false;
}

// Makes prev and next neighbours among the parent's children; a missing
// one makes the other the first or the last.
void JoinIn(fz_context* ctx, pdf_document* doc, pdf_obj* parent, pdf_obj* prev, pdf_obj* next) {
  if (prev) SetLinkIn(ctx, doc, prev, PDF_NAME(Next), next);
  else SetLinkIn(ctx, doc, parent, PDF_NAME(First), next);
  if (next) SetLinkIn(ctx, doc, next, PDF_NAME(Prev), prev);
  else SetLinkIn(ctx, doc, parent, PDF_NAME(Last), prev);
}

void Join(pdf_document* doc, pdf_obj* parent, pdf_obj* prev, pdf_obj* next) {
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { JoinIn(ctx, doc, parent, prev, next); });
}

// Takes an item out of its parent's list of children.
void UnlinkItem(pdf_document* doc, pdf_obj* item) {
  pdf_obj* parent = Link(item, PDF_NAME(Parent));
  pdf_obj* prev = Link(item, PDF_NAME(Prev));
  pdf_obj* next = Link(item, PDF_NAME(Next));
  // Neighbours that do not point back are not trusted: the parent's own
  // list then decides who comes before and after.
  bool linked = parent && (prev ? Link(prev, PDF_NAME(Next)) == item : Link(parent, PDF_NAME(First)) == item) &&
                (next ? Link(next, PDF_NAME(Prev)) == item : Link(parent, PDF_NAME(Last)) == item);
  int shown = parent ? ItemShown(item) : 0;
  bool found = linked;
  if (!linked && parent) {
    std::vector<pdf_obj*> kids = Children(parent);
    prev = next = nullptr;
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i] == item) {
        prev = i > 0 ? kids[i - 1] : nullptr;
        next = i + 1 < kids.size() ? kids[i + 1] : nullptr;
        found = true;
      }
  }
  if (found) Join(doc, parent, prev, next);
  SetLink(doc, item, PDF_NAME(Parent), nullptr);
  SetLink(doc, item, PDF_NAME(Prev), nullptr);
  SetLink(doc, item, PDF_NAME(Next), nullptr);
  if (linked) AddShown(parent, -shown);
  else if (parent) Recount(parent);
}

// Puts a free item into the parent's children: after "after", or first
// when "after" is nullptr. An item just made (`fresh`) has no links yet:
// there is nothing to take it out of, and it cannot close a loop.
void InsertItem(pdf_document* doc, pdf_obj* parent, pdf_obj* after, pdf_obj* item, bool fresh = false) {
  if (!fresh) {
    if (WouldLoop(item, parent)) host::Raise(genErrBadParm);
    UnlinkItem(doc, item);
  } else if (item == parent) {
    host::Raise(genErrBadParm);
  }
  // The item that will follow: read from the links when they agree, else
  // from the parent's list.
  pdf_obj* next = nullptr;
  bool agrees = false;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    next = after ? LinkIn(ctx, after, PDF_NAME(Next)) : LinkIn(ctx, parent, PDF_NAME(First));
    agrees =
        after ? LinkIn(ctx, after, PDF_NAME(Parent)) == parent &&
                    (next ? LinkIn(ctx, next, PDF_NAME(Prev)) == after : LinkIn(ctx, parent, PDF_NAME(Last)) == after)
              : !next || (LinkIn(ctx, next, PDF_NAME(Parent)) == parent && !LinkIn(ctx, next, PDF_NAME(Prev)));
  });
  if (!agrees) {
    std::vector<pdf_obj*> kids = Children(parent);
    next = nullptr;
    if (!after) {
      next = kids.empty() ? nullptr : kids.front();
    } else {
      for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == after) next = i + 1 < kids.size() ? kids[i + 1] : nullptr;
    }
  }
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    SetLinkIn(ctx, doc, item, PDF_NAME(Parent), parent);
    JoinIn(ctx, doc, parent, after, item);
    JoinIn(ctx, doc, parent, item, next);
  });
  if (agrees) AddShown(parent, ItemShown(item));
  else Recount(parent);
}

pdf_obj* NewItem(pdf_document* doc, const char* title) {
  pdf_obj* item = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* dict = pdf_new_dict(ctx, doc, 4);
    fz_try(ctx) {
      pdf_dict_put_drop(ctx, dict, PDF_NAME(Title), pdf_new_string(ctx, title ? title : "", title ? strlen(title) : 0));
      pdf_obj* ref = pdf_add_object(ctx, doc, dict);
      item = pdf_resolve_indirect(ctx, ref);
      pdf_drop_obj(ctx, ref);
    }
    fz_always(ctx) pdf_drop_obj(ctx, dict);
    fz_catch(ctx) fz_rethrow(ctx);
  });
  return item;
}

// The title bytes as stored ("" for none).
std::string TitleBytes(pdf_obj* dict) {
  const char* p = nullptr;
  size_t n = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* t = pdf_dict_get(ctx, dict, PDF_NAME(Title));
    if (pdf_is_string(ctx, t)) {
      p = pdf_to_str_buf(ctx, t);
      n = pdf_to_str_len(ctx, t);
    }
  });
  return p ? std::string(p, n) : std::string();
}

std::u16string TitleUnits(const char* bytes, size_t n) {
  ASText t = hostimpl::ASTextFromSizedPDText(bytes, static_cast<ASTArraySize>(n));
  std::u16string units = t->units;
  hostimpl::ASTextDestroy(t);
  return units;
}

// Empties one item and deletes its object.
void DestroyItem(pdf_document* doc, pdf_obj* item) {
  int num = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    num = pdf_obj_parent_num(ctx, item);
    while (pdf_dict_len(ctx, item) > 0) pdf_dict_del(ctx, item, pdf_dict_get_key(ctx, item, 0));
    if (num > 0 && num < pdf_xref_len(ctx, doc)) {
      pdf_obj* loaded = pdf_load_object(ctx, doc, num);
      bool same = loaded == item;
      pdf_drop_obj(ctx, loaded);
      if (same) pdf_delete_object(ctx, doc, num);
    }
  });
}

// Destroys the item and everything below it, the deepest first. The items
// are gathered by a list of its own, not by recursion: an outline read from
// a file can be any number of levels deep.
void DestroyTree(pdf_document* doc, pdf_obj* top, std::set<pdf_obj*>& seen) {
  std::vector<pdf_obj*> items, todo{top};
  while (!todo.empty()) {
    pdf_obj* item = todo.back();
    todo.pop_back();
    if (!seen.insert(item).second) continue;
    items.push_back(item);
    for (pdf_obj* c : Children(item)) todo.push_back(c);
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) DestroyItem(doc, *it);
}

}  // namespace

namespace hostimpl {

PDBookmark PDDocGetBookmarkRoot(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  pdf_obj* root = RootOf(doc);
  if (!root) {
    // Made in memory: the catalog gets it with its first bookmark.
    pdf_obj* dict = nullptr;
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
      dict = pdf_new_dict(ctx, doc->doc, 2);
      fz_try(ctx) {
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Outlines));
        pdf_dict_put_int(ctx, dict, PDF_NAME(Count), 0);
      }
      fz_catch(ctx) {
        pdf_drop_obj(ctx, dict);
        dict = nullptr;
        fz_rethrow(ctx);
      }
    });
    PDBookmark made = host::CosAdopt(&doc->cos, dict);
    doc->madeOutlines = dict;
    return made;
  }
  return Make(&doc->cos, root);
}

ASBool PDBookmarkIsValid(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  if (!d) return false;
  bool item = false;
  auto isItem = [&](fz_context* ctx) {
    item = pdf_dict_get(ctx, d, PDF_NAME(Title)) || pdf_dict_get(ctx, d, PDF_NAME(Parent));
  };
  // Looking up keys of a dictionary at hand loads nothing: a frame only
  // for a reference, whose dictionary may have to be loaded.
  fz_context* ctx = host::Engine();
  if (!pdf_is_indirect(ctx, d)) isItem(ctx);
  else if (host::EngineTry(pdErrBadFile, isItem)) return false;
  return item || IsRoot(bookmark, d);
}

CosObj PDBookmarkGetCosObj(PDBookmark bookmark) { return DictOf(bookmark) ? bookmark : CosObj{nullptr, nullptr}; }

PDBookmark PDBookmarkFromCosObj(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o || !obj.docRef) return PDBookmark{nullptr, nullptr};
  pdf_obj* r = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    r = pdf_resolve_indirect_chain(ctx, o);
    if (!pdf_is_dict(ctx, r)) r = nullptr;
  });
  return Make(obj.docRef, r);
}

ASBool PDBookmarkEqual(PDBookmark bookmark1, PDBookmark bookmark2) {
  return bookmark1.objRef == bookmark2.objRef && bookmark1.docRef == bookmark2.docRef;
}

PDBookmark PDBookmarkGetFirstChild(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  return d ? Make(bookmark.docRef, Link(d, PDF_NAME(First))) : PDBookmark{nullptr, nullptr};
}

PDBookmark PDBookmarkGetLastChild(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  if (!d) return PDBookmark{nullptr, nullptr};
  std::vector<pdf_obj*> kids = Children(d);
  return kids.empty() ? PDBookmark{nullptr, nullptr} : Make(bookmark.docRef, kids.back());
}

PDBookmark PDBookmarkGetNext(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  pdf_obj* n = d ? Link(d, PDF_NAME(Next)) : nullptr;
  return n == d ? PDBookmark{nullptr, nullptr} : Make(bookmark.docRef, n);
}

PDBookmark PDBookmarkGetPrev(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  pdf_obj* p = d ? Link(d, PDF_NAME(Prev)) : nullptr;
  return p == d ? PDBookmark{nullptr, nullptr} : Make(bookmark.docRef, p);
}

PDBookmark PDBookmarkGetParent(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  pdf_obj* p = d ? Link(d, PDF_NAME(Parent)) : nullptr;
  return p == d ? PDBookmark{nullptr, nullptr} : Make(bookmark.docRef, p);
}

ASBool PDBookmarkHasChildren(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  return d && Link(d, PDF_NAME(First)) != nullptr;
}

ASInt32 PDBookmarkGetCount(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  if (!d || !Has(d, PDF_NAME(First))) return 0;
  if (!IsRoot(bookmark, d) && IntOf(d, PDF_NAME(Count), 0) <= 0) return 0;
  return ShownBelow(d);
}

// Top-level items are at indentation 0, their children at 1; the root has
// no ancestors and answers 0 too.
ASInt32 PDBookmarkGetIndent(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  if (!d) return 0;
  std::set<pdf_obj*> seen{d};
  int steps = 0;
  for (pdf_obj* p = Link(d, PDF_NAME(Parent)); p && seen.insert(p).second; p = Link(p, PDF_NAME(Parent))) ++steps;
  return steps > 0 ? steps - 1 : 0;
}

ASBool PDBookmarkIsOpen(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  if (!d) return false;
  // The root is always open; an item is by its count.
  return IntOf(d, PDF_NAME(Count), 0) > 0 || IsRoot(bookmark, d);
}

void PDBookmarkSetOpen(PDBookmark bookmark, ASBool isOpen) {
  pdf_obj* d = NeedItem(bookmark);
  // A leaf has no open state to keep, and the root is always open: the
  // cheaper question first, as most items set are leaves.
  if (!Link(d, PDF_NAME(First)) || IsRoot(bookmark, d)) return;
  int shown = ShownBelow(d);
  if (shown == 0) return;  // a leaf has no open state to keep
  int count = IntOf(d, PDF_NAME(Count), 0);
  if ((count > 0) == (isOpen != 0) && (count < 0 ? -count : count) == shown) return;
  host::EngineRun(pdErrBadFile,
                  [&](fz_context* ctx) { pdf_dict_put_int(ctx, d, PDF_NAME(Count), isOpen ? shown : -shown); });
  if (pdf_obj* parent = Link(d, PDF_NAME(Parent))) AddShown(parent, (isOpen ? shown : 0) - (count > 0 ? count : 0));
  Touch(bookmark.docRef);
}

ASInt32 PDBookmarkGetTitle(PDBookmark bookmark, char* buffer, ASInt32 bufSize) {
  pdf_obj* d = DictOf(bookmark);
  std::string bytes = d ? TitleBytes(d) : std::string();
  if (!buffer) return static_cast<ASInt32>(bytes.size());
  if (bufSize <= 0) return 0;
  size_t n = std::min(bytes.size(), static_cast<size_t>(bufSize - 1));
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = 0;
  return static_cast<ASInt32>(n);
}

void PDBookmarkSetTitle(PDBookmark bookmark, const char* str, ASInt32 len) {
  pdf_obj* d = NeedItem(bookmark);
  if (!str || len < 0) len = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_dict_put_drop(ctx, d, PDF_NAME(Title), pdf_new_string(ctx, str ? str : "", static_cast<size_t>(len)));
  });
  Touch(bookmark.docRef);
}

ASText PDBookmarkGetTitleASText(PDBookmark bookmark, ASText title) {
  pdf_obj* d = DictOf(bookmark);
  std::string bytes = d ? TitleBytes(d) : std::string();
  ASText out = title ? title : ASTextNew();
  out->units = TitleUnits(bytes.data(), bytes.size());
  return out;
}

void PDBookmarkSetTitleASText(PDBookmark bookmark, ASConstText title) {
  NeedItem(bookmark);
  ASTArraySize len = 0;
  char* pd = title ? ASTextGetPDTextCopy(title, &len) : nullptr;
  std::string bytes = pd ? std::string(pd, static_cast<size_t>(len)) : std::string();
  if (pd) ASfree(pd);
  PDBookmarkSetTitle(bookmark, bytes.data(), static_cast<ASInt32>(bytes.size()));
}

PDAction PDBookmarkGetAction(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  if (!d) return PDAction{nullptr, nullptr};
  pdf_obj* action = Link(d, PDF_NAME(A));
  if (action) return host::CosBorrow(bookmark.docRef, action);
  // An item with "Dest" leads there as a GoTo would; the action is made
  // beside the document and lives until it closes.
  pdf_obj* made = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* dest = pdf_dict_get(ctx, d, PDF_NAME(Dest));
    if (!dest) return;
    made = pdf_new_dict(ctx, DocOf(bookmark), 2);
    fz_try(ctx) {
      pdf_dict_put(ctx, made, PDF_NAME(S), PDF_NAME(GoTo));
      pdf_dict_put(ctx, made, PDF_NAME(D), dest);
    }
    fz_catch(ctx) {
      pdf_drop_obj(ctx, made);
      fz_rethrow(ctx);
    }
  });
  return made ? host::CosAdopt(bookmark.docRef, made) : PDAction{nullptr, nullptr};
}

void PDBookmarkSetAction(PDBookmark bookmark, PDAction action) {
  pdf_obj* d = NeedItem(bookmark);
  pdf_obj* a = host::CosPdf(action);
  if (!a || action.docRef != bookmark.docRef) host::Raise(genErrBadParm);
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_dict_put(ctx, d, PDF_NAME(A), a);
    pdf_dict_del(ctx, d, PDF_NAME(Dest));
  });
  Touch(bookmark.docRef);
}

PDBookmark PDBookmarkAddNewChild(PDBookmark parent, const char* initialText) {
  pdf_obj* p = NeedItem(parent);
  pdf_document* doc = DocOf(parent);
  pdf_obj* item = NewItem(doc, initialText);
  pdf_obj* last = LastChild(p);
  AttachMadeRoot(parent, p);
  InsertItem(doc, p, last, item, true);
  Touch(parent.docRef);
  return Make(parent.docRef, item);
}

PDBookmark PDBookmarkAddNewSibling(PDBookmark bookmark, const char* initialText) {
  pdf_obj* d = NeedItem(bookmark);
  pdf_obj* parent = Link(d, PDF_NAME(Parent));
  if (!parent) host::Raise(genErrBadParm);
  pdf_document* doc = DocOf(bookmark);
  pdf_obj* item = NewItem(doc, initialText);
  InsertItem(doc, parent, d, item, true);
  Touch(bookmark.docRef);
  return Make(bookmark.docRef, item);
}

void PDBookmarkAddChild(PDBookmark parent, PDBookmark child) {
  pdf_obj* p = NeedItem(parent);
  pdf_obj* c = NeedItem(child);
  if (parent.docRef != child.docRef || IsRoot(child, c)) host::Raise(genErrBadParm);
  pdf_document* doc = DocOf(parent);
  pdf_obj* last = LastChild(p);
  if (last == c) return;
  AttachMadeRoot(parent, p);
  InsertItem(doc, p, last, c);
  Touch(parent.docRef);
}

// Puts an item before or after a linked one, among its siblings.
static void AddSibling(PDBookmark bookmark, PDBookmark added, bool before) {
  pdf_obj* d = NeedItem(bookmark);
  pdf_obj* n = NeedItem(added);
  pdf_obj* parent = Link(d, PDF_NAME(Parent));
  if (!parent || n == d || bookmark.docRef != added.docRef || IsRoot(added, n) || WouldLoop(n, parent))
    host::Raise(genErrBadParm);
  pdf_document* doc = DocOf(bookmark);
  UnlinkItem(doc, n);
  pdf_obj* after = d;
  if (before) {
    after = nullptr;
    std::vector<pdf_obj*> kids = Children(parent);
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i] == d) after = i > 0 ? kids[i - 1] : nullptr;
  }
  InsertItem(doc, parent, after, n);
  Touch(bookmark.docRef);
}

void PDBookmarkAddPrev(PDBookmark bookmark, PDBookmark newPrev) { AddSibling(bookmark, newPrev, true); }

void PDBookmarkAddNext(PDBookmark bookmark, PDBookmark newNext) { AddSibling(bookmark, newNext, false); }

void PDBookmarkUnlink(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  if (!d || IsRoot(bookmark, d)) return;
  UnlinkItem(DocOf(bookmark), d);
  Touch(bookmark.docRef);
}

// Destroys the item and its subtree; the root only loses its children.
void PDBookmarkDestroy(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  if (!d) return;
  pdf_document* doc = DocOf(bookmark);
  std::set<pdf_obj*> seen;
  if (IsRoot(bookmark, d)) {
    seen.insert(d);
    for (pdf_obj* c : Children(d)) DestroyTree(doc, c, seen);
    SetLink(doc, d, PDF_NAME(First), nullptr);
    SetLink(doc, d, PDF_NAME(Last), nullptr);
    Recount(d);
  } else {
    UnlinkItem(doc, d);
    DestroyTree(doc, d, seen);
  }
  Touch(bookmark.docRef);
}

ASInt32 PDBookmarkGetFlags(PDBookmark bookmark) {
  pdf_obj* d = DictOf(bookmark);
  return d ? IntOf(d, PDF_NAME(F), 0) : 0;
}

void PDBookmarkSetFlags(PDBookmark bookmark, ASInt32 flags) {
  pdf_obj* d = NeedItem(bookmark);
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    if (flags) pdf_dict_put_int(ctx, d, PDF_NAME(F), flags);
    else pdf_dict_del(ctx, d, PDF_NAME(F));
  });
  Touch(bookmark.docRef);
}

ASBool PDBookmarkGetColor(PDBookmark bookmark, PDColorValue color) {
  pdf_obj* d = DictOf(bookmark);
  if (!d || !color) return false;
  float rgb[3] = {0, 0, 0};
  bool has = false;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* c = pdf_dict_get(ctx, d, PDF_NAME(C));
    if (pdf_array_len(ctx, c) != 3) return;
    for (int i = 0; i < 3; ++i) rgb[i] = pdf_array_get_real(ctx, c, i);
    has = true;
  });
  if (!has) return false;
  color->space = PDDeviceRGB;
  for (int i = 0; i < 3; ++i) color->value[i] = FixedFromDouble(rgb[i]);
  color->value[3] = 0;
  return true;
}

void PDBookmarkSetColor(PDBookmark bookmark, const PDColorValue color) {
  pdf_obj* d = NeedItem(bookmark);
  if (!color) host::Raise(genErrBadParm);
  float rgb[3];
  auto f = [&](int i) { return static_cast<float>(color->value[i]) / 65536.0f; };
  if (color->space == PDDeviceGray) {
    rgb[0] = rgb[1] = rgb[2] = f(0);
  } else if (color->space == PDDeviceCMYK) {
    for (int i = 0; i < 3; ++i) rgb[i] = 1.0f - std::min(1.0f, f(i) + f(3));
  } else {
    for (int i = 0; i < 3; ++i) rgb[i] = f(i);
  }
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* arr = pdf_dict_put_array(ctx, d, PDF_NAME(C), 3);
    for (float v : rgb) pdf_array_push_real(ctx, arr, v);
  });
  Touch(bookmark.docRef);
}

// Searches the item (depth 0) and its descendants down to maxDepth levels
// (-1: all) for a title of the same text, stored in either text form.
PDBookmark PDBookmarkGetByTitle(PDBookmark bookmark, const char* str, ASInt32 len, ASInt32 maxDepth) {
  pdf_obj* d = DictOf(bookmark);
  if (!d || !str || len < 0) return PDBookmark{nullptr, nullptr};
  std::u16string wanted = TitleUnits(str, static_cast<size_t>(len));
  std::set<pdf_obj*> seen;
  std::vector<std::pair<pdf_obj*, int>> todo{{d, 0}};
  for (size_t next = 0; next < todo.size(); ++next) {
    auto [item, depth] = todo[next];
    if (!seen.insert(item).second) continue;
    if (depth > 0 || maxDepth == 0) {
      std::string bytes = TitleBytes(item);
      if (TitleUnits(bytes.data(), bytes.size()) == wanted) return Make(bookmark.docRef, item);
    }
    if (maxDepth < 0 || depth < maxDepth)
      for (pdf_obj* c : Children(item)) todo.emplace_back(c, depth + 1);
  }
  return PDBookmark{nullptr, nullptr};
}

// Called before a bookmark's action is replaced; the bookmark must be one.
void PDBookmarkPrepareActionChange(PDBookmark bookmark) { NeedItem(bookmark); }

void PDActionDestroy(PDAction action) {
  pdf_obj* a = host::CosPdf(action);
  if (!a || !action.docRef || !action.docRef->pd || !action.docRef->pd->doc) return;
  pdf_document* doc = action.docRef->pd->doc;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    int num = pdf_is_indirect(ctx, a) ? pdf_to_num(ctx, a) : pdf_obj_parent_num(ctx, a);
    if (num <= 0 || num >= pdf_xref_len(ctx, doc)) return;
    pdf_obj* loaded = pdf_load_object(ctx, doc, num);
    bool own = loaded == pdf_resolve_indirect(ctx, a);
    pdf_drop_obj(ctx, loaded);
    if (own) pdf_delete_object(ctx, doc, num);
  });
  Touch(action.docRef);
}

}  // namespace hostimpl

namespace {

// The items of a subtree below `head`, in the order a reader lists them,
// each once (an item already in `seen` ends its branch).
std::vector<pdf_obj*> Descendants(pdf_obj* head, std::set<pdf_obj*>& seen) {
  std::vector<pdf_obj*> items, resume;  // resume: per open level, the sibling after the one entered
  pdf_obj* c = Link(head, PDF_NAME(First));
  for (;;) {
    if (!c || !seen.insert(c).second) {
      if (resume.empty()) return items;
      c = resume.back();
      resume.pop_back();
      continue;
    }
    items.push_back(c);
    resume.push_back(Link(c, PDF_NAME(Next)));
    c = Link(c, PDF_NAME(First));
  }
}

// Writes every "Count" again from the children, the deepest first, with a
// stack of its own; each item keeps its open state.
void RecountOutline(pdf_obj* root) {
  struct Level {
    pdf_obj* item;
    std::vector<pdf_obj*> kids;
    size_t next;
  };
  std::set<pdf_obj*> seen{root};
  std::vector<Level> stack;
  stack.push_back(Level{root, Children(root), 0});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next < level.kids.size()) {
      pdf_obj* kid = level.kids[level.next++];
      if (seen.insert(kid).second) stack.push_back(Level{kid, Children(kid), 0});
      continue;
    }
    int shown = 0;
    for (pdf_obj* kid : level.kids) shown += ItemShown(kid);
    bool isRoot = level.item == root;
    WriteCount(level.item, isRoot, isRoot || IntOf(level.item, PDF_NAME(Count), 0) > 0, shown);
    stack.pop_back();
  }
}

}  // namespace

namespace host {

// An outline deeper than maxDepth levels keeps every bookmark in the order a
// reader lists them: below each bookmark on level maxDepth - 1 whose
// subtree goes further down, all of that subtree becomes its children, on
// level maxDepth. Answers the number of bookmarks that changed level.
int LimitOutlineDepth(PDDoc doc, int maxDepth) {
  if (!doc || !doc->doc || maxDepth < 2) return 0;
  pdf_obj* root = RootOf(doc);
  if (!root) return 0;
  // The bookmarks on level maxDepth - 1 with grandchildren, found by a walk
  // that goes no deeper.
  std::set<pdf_obj*> seen{root};
  std::vector<pdf_obj*> heads;
  struct Level {
    pdf_obj* next;  // the next item of this level to look at
    int depth;      // its level (top-level bookmarks: 1)
  };
  std::vector<Level> stack{{Link(root, PDF_NAME(First)), 1}};
  while (!stack.empty()) {
    Level& level = stack.back();
    pdf_obj* item = level.next;
    if (!item || !seen.insert(item).second) {
      stack.pop_back();
      continue;
    }
    level.next = Link(item, PDF_NAME(Next));
    int depth = level.depth;
    pdf_obj* first = Link(item, PDF_NAME(First));
    if (!first) continue;
    if (depth + 1 < maxDepth) {
      stack.push_back(Level{first, depth + 1});
      continue;
    }
    for (pdf_obj* kid : Children(item))
      if (Link(kid, PDF_NAME(First))) {
        heads.push_back(item);
        break;
      }
  }
  if (heads.empty()) return 0;

  pdf_document* engineDoc = doc->doc;
  int moved = 0;
  for (pdf_obj* head : heads) {
    size_t children = Children(head).size();
    std::vector<pdf_obj*> items = Descendants(head, seen);
    if (items.empty()) continue;
    moved += static_cast<int>(items.size() - std::min(children, items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      pdf_obj* item = items[i];
      SetLink(engineDoc, item, PDF_NAME(Parent), head);
      SetLink(engineDoc, item, PDF_NAME(Prev), i > 0 ? items[i - 1] : nullptr);
      SetLink(engineDoc, item, PDF_NAME(Next), i + 1 < items.size() ? items[i + 1] : nullptr);
      SetLink(engineDoc, item, PDF_NAME(First), nullptr);
      SetLink(engineDoc, item, PDF_NAME(Last), nullptr);
    }
    SetLink(engineDoc, head, PDF_NAME(First), items.front());
    SetLink(engineDoc, head, PDF_NAME(Last), items.back());
  }
  RecountOutline(root);
  Touch(&doc->cos);
  return moved;
}

}  // namespace host
