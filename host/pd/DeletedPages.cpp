// What a page deletion leaves behind: the references that still lead to
// deleted pages, removed in one pass over the document (pd/DeletedPages.h).
#include "pd/DeletedPages.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pd/PageMap.h"
#include "pd/Trees.h"

namespace {

using namespace host::tree;

// The names of destinations removed because they led to a deleted page;
// looked up by view, so no key is copied inside an engine frame.
using NameSet = std::set<std::string, std::less<>>;

struct Settling {
  const std::unordered_set<int>* gone = nullptr;  // deleted page objects that are no page now
  NameSet removedNames;
};

// Whether an explicit destination (an array, or a dictionary's "D") leads
// to a deleted page.
bool ExplicitToGone(fz_context* ctx, const Settling& s, pdf_obj* dest) {
  if (pdf_is_dict(ctx, dest)) dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
  if (!pdf_is_array(ctx, dest)) return false;
  pdf_obj* page = pdf_array_get(ctx, dest, 0);
  return pdf_is_indirect(ctx, page) && s.gone->count(pdf_to_num(ctx, page)) > 0;
}

// Whether a destination, explicit or named, leads to a deleted page.
bool DestToGone(fz_context* ctx, const Settling& s, pdf_obj* dest) {
  if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) {
    KeyBytes key;
    if (ReadKey(ctx, dest, &key)) return false;
    return s.removedNames.find(key.view()) != s.removedNames.end();
  }
  return ExplicitToGone(ctx, s, dest);
}

// Whether an action is a go-to within the document leading to a deleted
// page.
bool ActionToGone(fz_context* ctx, const Settling& s, pdf_obj* action) {
  return pdf_is_dict(ctx, action) && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)) &&
         DestToGone(ctx, s, pdf_dict_get(ctx, action, PDF_NAME(D)));
}

// Removes the entries of the catalog's old "Dests" dictionary and of the
// "Dests" name tree that lead to deleted pages, keeping their names.
void RemoveNamedDests(PDDoc doc, Settling& s) {
  fz_context* engine = host::Engine();
  pdf_obj *tree = nullptr, *old = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    tree = pdf_dict_get(ctx, NamesDict(ctx, doc->doc, false), PDF_NAME(Dests));
    old = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root)), PDF_NAME(Dests));
  });
  if (pdf_is_dict(engine, tree)) {
    std::vector<std::pair<Key, pdf_obj*>> all;
    ASErrorCode error = 0;
    Enumerate(Kind::Names, tree, all, &error);
    if (error) host::Raise(error);
    std::vector<std::string> doomed;
    for (auto& entry : all) {
      bool goes = false;
      pdf_obj* value = entry.second;
      host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { goes = ExplicitToGone(ctx, s, value); });
      if (goes) doomed.push_back(entry.first.bytes);
    }
    all.clear();
    for (const std::string& name : doomed) {
      Remove(Kind::Names, tree, KeyView{name, 0}, &error);
      if (error) host::Raise(error);
      s.removedNames.insert(name);
    }
  }
  if (pdf_is_dict(engine, old)) {
    // From the last key down, so that each removal leaves the places of
    // the keys still to look at.
    int n = 0;
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { n = pdf_dict_len(ctx, old); });
    for (int i = n - 1; i >= 0; --i) {
      const char* name = nullptr;
      host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
        if (ExplicitToGone(ctx, s, pdf_dict_get_val(ctx, old, i)))
          name = pdf_to_name(ctx, pdf_dict_get_key(ctx, old, i));
      });
      if (!name) continue;
      std::string key = name;
      s.removedNames.insert(key);
      host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_dict_dels(ctx, old, key.c_str()); });
    }
  }
}

// Every outline item that leads to a deleted page loses its destination or
// go-to action; the items stay, with their children. The walk enters each
// item once, however the outline loops.
void ClearOutlineDests(PDDoc doc, const Settling& s) {
  std::vector<pdf_obj*> todo;
  std::unordered_set<int> seen;  // a loop passes through numbered objects only
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* root =
        pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root)), PDF_NAME(Outlines));
    pdf_obj* first = pdf_dict_get(ctx, root, PDF_NAME(First));
    if (first) host::EngineGuard(ctx, [&] { todo.push_back(first); });
  });
  while (!todo.empty()) {
    pdf_obj* item = todo.back();
    todo.pop_back();
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
      bool fresh = true;
      if (pdf_is_indirect(ctx, item))
        host::EngineGuard(ctx, [&] { fresh = seen.insert(pdf_to_num(ctx, item)).second; });
      if (!fresh || !pdf_is_dict(ctx, item)) return;
      if (DestToGone(ctx, s, pdf_dict_get(ctx, item, PDF_NAME(Dest)))) pdf_dict_del(ctx, item, PDF_NAME(Dest));
      if (ActionToGone(ctx, s, pdf_dict_get(ctx, item, PDF_NAME(A)))) pdf_dict_del(ctx, item, PDF_NAME(A));
      pdf_obj* next = pdf_dict_get(ctx, item, PDF_NAME(Next));
      pdf_obj* child = pdf_dict_get(ctx, item, PDF_NAME(First));
      host::EngineGuard(ctx, [&] {
        if (next) todo.push_back(next);
        if (child) todo.push_back(child);
      });
    });
  }
}

// Links on the pages left that lead to a deleted page are taken off their
// pages.
void RemoveLinksToGone(PDDoc doc, const Settling& s) {
  int count = host::PageCount(doc);
  for (int p = 0; p < count; ++p) {
    pdf_obj* page = host::PageRef(doc, p);
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
      pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
      for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link))) continue;
        if (DestToGone(ctx, s, pdf_dict_get(ctx, annot, PDF_NAME(Dest))) ||
            ActionToGone(ctx, s, pdf_dict_get(ctx, annot, PDF_NAME(A))))
          pdf_array_delete(ctx, annots, i);
      }
    });
  }
}

void ClearOpenAction(PDDoc doc, const Settling& s) {
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
    pdf_obj* open = pdf_dict_gets(ctx, catalog, "OpenAction");
    if (pdf_is_array(ctx, open) ? DestToGone(ctx, s, open) : ActionToGone(ctx, s, open))
      pdf_dict_dels(ctx, catalog, "OpenAction");
  });
}

// Structure elements and their marked-content and object references name
// the page they lie on in "Pg"; one that names a deleted page loses that
// entry, which would keep the page in the file. The walk follows "K" from
// the structure tree's root, entering each numbered object once.
void ClearStructurePages(PDDoc doc, const Settling& s) {
  std::vector<pdf_obj*> todo;
  std::unordered_set<int> seen;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_gets(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root)), "StructTreeRoot");
    if (pdf_is_dict(ctx, root)) host::EngineGuard(ctx, [&] { todo.push_back(root); });
  });
  while (!todo.empty()) {
    pdf_obj* node = todo.back();
    todo.pop_back();
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
      bool fresh = true;
      if (pdf_is_indirect(ctx, node))
        host::EngineGuard(ctx, [&] { fresh = seen.insert(pdf_to_num(ctx, node)).second; });
      if (!fresh) return;
      if (pdf_is_array(ctx, node)) {
        for (int i = 0, n = pdf_array_len(ctx, node); i < n; ++i) {
          pdf_obj* kid = pdf_array_get(ctx, node, i);
          if (pdf_is_dict(ctx, kid) || pdf_is_array(ctx, kid)) host::EngineGuard(ctx, [&] { todo.push_back(kid); });
        }
        return;
      }
      if (!pdf_is_dict(ctx, node)) return;
      pdf_obj* page = pdf_dict_gets(ctx, node, "Pg");
      if (pdf_is_indirect(ctx, page) && s.gone->count(pdf_to_num(ctx, page))) pdf_dict_dels(ctx, node, "Pg");
      pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(K));
      if (pdf_is_dict(ctx, kids) || pdf_is_array(ctx, kids)) host::EngineGuard(ctx, [&] { todo.push_back(kids); });
    });
  }
}

// The beads of one article thread in their order, from its first ("F")
// along "N", each entered once however the chain loops; a bead is an
// indirect dictionary, and the walk ends at anything else.
std::vector<pdf_obj*> ThreadBeads(pdf_obj* thread) {
  std::vector<pdf_obj*> beads;
  std::unordered_set<int> seen;
  pdf_obj* bead = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { bead = pdf_dict_get(ctx, thread, PDF_NAME(F)); });
  while (bead) {
    int num = 0;
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
      num = pdf_is_indirect(ctx, bead) && pdf_is_dict(ctx, bead) ? pdf_to_num(ctx, bead) : 0;
    });
    if (num <= 0 || !seen.insert(num).second) break;
    beads.push_back(bead);
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { bead = pdf_dict_get(ctx, bead, PDF_NAME(N)); });
  }
  return beads;
}

// Article threads: the beads on deleted pages leave their thread, and the
// beads left are linked again in their order ("N" and "V" make a ring; the
// first is the thread's "F" and names the thread in "T"); a thread left
// with no bead leaves the catalog's "Threads". A bead removed also leaves
// the "B" of any page left that lists it, so nothing leads to it.
void RemoveThreadBeadsOfGone(PDDoc doc, const Settling& s) {
  pdf_obj* threads = nullptr;
  int count = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    threads = pdf_dict_gets(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root)), "Threads");
    count = pdf_array_len(ctx, threads);
  });
  std::unordered_set<int> removed;
  // From the last thread down, so that each removal leaves the places of
  // the threads still to look at.
  for (int t = count - 1; t >= 0; --t) {
    pdf_obj* thread = nullptr;
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { thread = pdf_array_get(ctx, threads, t); });
    std::vector<pdf_obj*> kept;
    size_t beads = 0;
    for (pdf_obj* bead : ThreadBeads(thread)) {
      ++beads;
      bool gone = false;
      int num = 0;
      host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
        pdf_obj* page = pdf_dict_get(ctx, bead, PDF_NAME(P));
        gone = pdf_is_indirect(ctx, page) && s.gone->count(pdf_to_num(ctx, page)) > 0;
        num = pdf_to_num(ctx, bead);
      });
      if (gone) removed.insert(num);
      else kept.push_back(bead);
    }
    if (kept.size() == beads) continue;
    if (kept.empty()) {
      host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_array_delete(ctx, threads, t); });
      continue;
    }
    const size_t k = kept.size();
    for (size_t i = 0; i < k; ++i) {
      host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
        pdf_dict_put(ctx, kept[i], PDF_NAME(N), kept[(i + 1) % k]);
        pdf_dict_put(ctx, kept[i], PDF_NAME(V), kept[(i + k - 1) % k]);
      });
    }
    host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
      pdf_dict_put(ctx, thread, PDF_NAME(F), kept[0]);
      pdf_dict_put(ctx, kept[0], PDF_NAME(T), thread);
    });
  }
  if (removed.empty()) return;
  for (int p = 0, pages = host::PageCount(doc); p < pages; ++p) {
    pdf_obj* page = host::PageRef(doc, p);
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
      pdf_obj* list = pdf_dict_get(ctx, page, PDF_NAME(B));
      for (int i = pdf_array_len(ctx, list) - 1; i >= 0; --i) {
        pdf_obj* bead = pdf_array_get(ctx, list, i);
        if (pdf_is_indirect(ctx, bead) && removed.count(pdf_to_num(ctx, bead))) pdf_array_delete(ctx, list, i);
      }
    });
  }
}

}  // namespace

namespace host {

void NoteDeletedPages(PDDoc doc, int first, int last, int count, const std::vector<int>& pageObjects) {
  doc->deleted.labelCuts.push_back(_t_DeletedPagesRec::Cut{first, last, count});
  for (int num : pageObjects)
    if (num > 0) doc->deleted.objects.insert(num);
  // An incremental save would keep the deleted pages in the file's old
  // bytes.
  doc->flags |= PDDocRequiresFullSave;
}

void SettleDeletedPages(PDDoc doc) {
  if (!doc || !doc->doc) return;
  SettlePageLabels(doc);
  std::unordered_set<int>& gone = doc->deleted.objects;
  if (gone.empty()) return;
  // A deleted page put back into the tree (inserted again) is a page.
  for (int p = 0, count = PageCount(doc); p < count && !gone.empty(); ++p) {
    int num = 0;
    pdf_obj* page = PageRef(doc, p);
    EngineRun(pdErrBadFile, [&](fz_context* ctx) { num = pdf_is_indirect(ctx, page) ? pdf_to_num(ctx, page) : 0; });
    gone.erase(num);
  }
  if (!gone.empty()) {
    Settling s;
    s.gone = &gone;
    RemoveNamedDests(doc, s);
    ClearOutlineDests(doc, s);
    RemoveLinksToGone(doc, s);
    ClearOpenAction(doc, s);
    ClearStructurePages(doc, s);
    RemoveThreadBeadsOfGone(doc, s);
  }
  gone.clear();
}

}  // namespace host
