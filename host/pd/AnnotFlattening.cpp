// Annotation flattening. Each page keeps its own content as it was, saved
// and restored around it, and gets one stream more that draws the
// appearances, each as a form XObject placed on its annotation's
// rectangle. Every walk is iterative and bounded; engine frames hold no
// C++ object (see the rule in Engine.h).
#include "pd/AnnotFlattening.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "pd/PageMap.h"
#include "pde/PdeModel.h"

namespace {

// Annotation flags: not shown, and not shown on screen.
constexpr int kHidden = 2;
constexpr int kNoView = 32;
// How deep the field tree is followed.
constexpr int kMaxFieldDepth = 64;

// An entry of an array: the object resolved, and its object number (0
// for one written inline), which is what identifies it: the engine may
// replace the object it holds for a number when it changes it.
struct Item {
  pdf_obj* obj = nullptr;
  int num = 0;
};

// What one annotation of a page is, read in one engine frame.
struct AnnotFacts {
  pdf_obj* dict = nullptr;  // resolved, borrowed
  int num = 0;
  bool widget = false, keep = false, popup = false, hidden = false;
  pdf_obj* appearance = nullptr;  // the normal appearance stream, borrowed
  int parent = 0;                 // a popup's annotation
  fz_matrix place = fz_identity;
};

// The normal appearance: "N" itself when it is a stream, otherwise the
// state that "AS" names.
pdf_obj* NormalAppearance(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* n = pdf_dict_getp(ctx, annot, "AP/N");
  if (pdf_is_stream(ctx, n)) return n;
  if (!pdf_is_dict(ctx, n)) return nullptr;
  pdf_obj* state = pdf_dict_get(ctx, annot, PDF_NAME(AS));
  pdf_obj* chosen = pdf_is_name(ctx, state) ? pdf_dict_get(ctx, n, state) : nullptr;
  return pdf_is_stream(ctx, chosen) ? chosen : nullptr;
}

// Viewers draw an appearance by fitting its box, as its own matrix turns
// it, to the annotation's rectangle; the flattened page does the same.
fz_matrix Placement(fz_context* ctx, pdf_obj* appearance, pdf_obj* annot) {
  fz_rect box = fz_transform_rect(pdf_xobject_bbox(ctx, appearance), pdf_xobject_matrix(ctx, appearance));
  fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
  float bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  float sx = bw > 1e-6f ? (rect.x1 - rect.x0) / bw : 1.0f;
  float sy = bh > 1e-6f ? (rect.y1 - rect.y0) / bh : 1.0f;
  return fz_make_matrix(sx, 0, 0, sy, rect.x0 - sx * box.x0, rect.y0 - sy * box.y0);
}

bool Finite(const fz_matrix& m) {
  for (float v : {m.a, m.b, m.c, m.d, m.e, m.f})
    if (!std::isfinite(v) || std::fabs(v) > 1e7f) return false;
  return true;
}

// The entries of an array (an empty list for anything else).
std::vector<Item> Items(pdf_obj* array) {
  int n = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { n = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0; });
  std::vector<Item> items(static_cast<size_t>(n));
  Item* out = items.data();
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    for (int i = 0; i < n; ++i) {
      pdf_obj* entry = pdf_array_get(ctx, array, i);
      out[i].num = pdf_is_indirect(ctx, entry) ? pdf_to_num(ctx, entry) : 0;
      out[i].obj = pdf_resolve_indirect(ctx, entry);
    }
  });
  return items;
}

// Deletes the entries of the array whose numbers are in the set.
void DeleteListed(pdf_obj* array, const std::set<int>& listed) {
  std::vector<Item> items = Items(array);
  std::vector<int> gone;
  for (size_t i = items.size(); i-- > 0;)
    if (items[i].num && listed.count(items[i].num)) gone.push_back(static_cast<int>(i));
  if (gone.empty()) return;
  const int* at = gone.data();
  size_t count = gone.size();
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    for (size_t k = 0; k < count; ++k) pdf_array_delete(ctx, array, at[k]);
  });
}

// Makes the appearances a viewer makes before it shows the page: every
// widget's when the form says its appearances need making, otherwise those
// of widgets that have none. A widget the engine cannot draw keeps what it
// had: making appearances is a courtesy, not a condition of flattening.
void MakeWidgetAppearances(PDDoc doc, int index, bool all) {
  host::EnginePageNumbers numbers = host::PageNumbersForEngine(doc);
  (void)host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    pdf_page* page = host::LoadEnginePage(ctx, doc->doc, index, numbers);
    fz_try(ctx) {
      for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w))
        if (all || !NormalAppearance(ctx, pdf_annot_obj(ctx, w))) pdf_annot_request_resynthesis(ctx, w);
      pdf_update_page(ctx, page);
    }
    fz_always(ctx) { fz_drop_page(ctx, &page->super); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
}

// Reads what the annotations are.
void ReadFacts(const std::vector<Item>& dicts, std::vector<AnnotFacts>* facts) {
  facts->assign(dicts.size(), AnnotFacts{});
  AnnotFacts* f = facts->data();
  const Item* d = dicts.data();
  size_t n = dicts.size();
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    for (size_t i = 0; i < n; ++i) {
      AnnotFacts& a = f[i];
      a.dict = d[i].obj;
      a.num = d[i].num;
      if (!pdf_is_dict(ctx, a.dict)) {
        a.keep = true;
        continue;
      }
      pdf_obj* subtype = pdf_dict_get(ctx, a.dict, PDF_NAME(Subtype));
      a.widget = pdf_name_eq(ctx, subtype, PDF_NAME(Widget));
      a.popup = pdf_name_eq(ctx, subtype, PDF_NAME(Popup));
      a.keep = a.popup || pdf_name_eq(ctx, subtype, PDF_NAME(Link));
      a.hidden = (pdf_dict_get_int(ctx, a.dict, PDF_NAME(F)) & (kHidden | kNoView)) != 0;
      a.parent = a.popup ? pdf_to_num(ctx, pdf_dict_get(ctx, a.dict, PDF_NAME(Parent))) : 0;
      if (a.keep || a.hidden) continue;
      a.appearance = NormalAppearance(ctx, a.dict);
      if (a.appearance) a.place = Placement(ctx, a.appearance, a.dict);
    }
  });
}

// Flattens one page; the widgets removed go into *removedWidgets.
void FlattenPage(PDDoc doc, int index, bool remakeAll, std::set<int>* removedWidgets) {
  pdf_obj* page = nullptr;
  pdf_obj* annots = nullptr;
  auto read = [&] {
    page = host::PageRef(doc, index);
    if (!page) host::Raise(pdErrBadFile);
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { annots = pdf_dict_get(ctx, page, PDF_NAME(Annots)); });
  };
  read();
  std::vector<Item> dicts = Items(annots);
  if (dicts.empty()) return;
  std::vector<AnnotFacts> facts;
  ReadFacts(dicts, &facts);
  bool remake = false;
  for (const AnnotFacts& a : facts) remake = remake || (a.widget && !a.hidden && (remakeAll || !a.appearance));
  if (remake) {
    MakeWidgetAppearances(doc, index, remakeAll);
    read();
    dicts = Items(annots);
    ReadFacts(dicts, &facts);
  }

  // What goes: every widget; any other annotation that is drawn; the
  // popups of what went.
  std::set<int> removed;
  std::vector<const AnnotFacts*> drawn;
  for (const AnnotFacts& a : facts) {
    if (a.keep) continue;
    bool draw = !a.hidden && a.appearance && Finite(a.place);
    if ((a.widget || draw) && a.num) removed.insert(a.num);
    if (a.widget && a.num) removedWidgets->insert(a.num);
    if (draw) drawn.push_back(&a);
  }
  for (const AnnotFacts& a : facts)
    if (a.popup && a.parent && a.num && removed.count(a.parent)) removed.insert(a.num);
  if (removed.empty()) return;

  if (!drawn.empty()) {
    // A form without resources of its own gets a copy of its page's (made
    // before the page names the forms), so it draws the same wherever it
    // goes; then each form is named in the page's resources.
    pdf_obj* resources = pde::OwnResources(doc->doc, page);
    std::vector<pdf_obj*> forms;
    for (const AnnotFacts* a : drawn) forms.push_back(a->appearance);
    std::vector<std::array<char, 32>> names(forms.size());
    pdf_obj* const* form = forms.data();
    std::array<char, 32>* name = names.data();
    size_t count = forms.size();
    host::EngineRun(pdErrCantSave, [&](fz_context* ctx) {
      for (size_t i = 0; i < count; ++i) {
        if (!pdf_is_dict(ctx, pdf_dict_get(ctx, form[i], PDF_NAME(Resources))) && pdf_is_dict(ctx, resources))
          pdf_dict_put_drop(ctx, form[i], PDF_NAME(Resources), pdf_copy_dict(ctx, resources));
        pdf_dict_put(ctx, form[i], PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, form[i], PDF_NAME(Subtype), PDF_NAME(Form));
      }
      pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
      if (!pdf_is_dict(ctx, xobjects)) xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);
      for (size_t i = 0, k = 1; i < count; ++i) {
        do std::snprintf(name[i].data(), name[i].size(), "FlnA%zu", k++);
        while (pdf_dict_gets(ctx, xobjects, name[i].data()));
        pdf_dict_puts(ctx, xobjects, name[i].data(), form[i]);
      }
    });

    // The page's own content runs between q and Q, so that nothing it
    // leaves in effect moves the appearances drawn after it.
    std::string tail = "Q\n";
    for (size_t i = 0; i < count; ++i) {
      const fz_matrix& m = drawn[i]->place;
      tail += "q " + pde::Num(m.a) + " " + pde::Num(m.b) + " " + pde::Num(m.c) + " " + pde::Num(m.d) + " " +
              pde::Num(m.e) + " " + pde::Num(m.f) + " cm /" + names[i].data() + " Do Q\n";
    }
    const char* tailBytes = tail.data();
    size_t tailSize = tail.size();
    pdf_document* pdf = doc->doc;
    fz_buffer* head = nullptr;
    fz_buffer* end = nullptr;
    host::EngineRun(pdErrCantSave, [&](fz_context* ctx) {
      fz_try(ctx) {
        head = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
        end = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(tailBytes), tailSize);
        pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        pdf_obj* all = pdf_new_array(ctx, pdf, 4);
        pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), all);
        pdf_array_push_drop(ctx, all, pdf_add_stream(ctx, pdf, head, nullptr, 0));
        if (pdf_is_array(ctx, contents)) {
          for (int i = 0, k = pdf_array_len(ctx, contents); i < k; ++i)
            pdf_array_push(ctx, all, pdf_array_get(ctx, contents, i));
        } else if (contents) {
          pdf_array_push(ctx, all, contents);
        }
        pdf_array_push_drop(ctx, all, pdf_add_stream(ctx, pdf, end, nullptr, 0));
      }
      fz_always(ctx) {
        fz_drop_buffer(ctx, head);
        fz_drop_buffer(ctx, end);
      }
      fz_catch(ctx) { fz_rethrow(ctx); }
    });
  }

  DeleteListed(annots, removed);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    if (pdf_array_len(ctx, annots) == 0) pdf_dict_del(ctx, page, PDF_NAME(Annots));
  });
}

// Takes the removed widgets out of the field tree; a field whose kids all
// went goes too. Answers whether any field is left.
bool PruneFields(pdf_obj* fields, const std::set<int>& removedWidgets) {
  std::set<int> dead(removedWidgets);
  std::set<int> seen;
  struct Node {
    Item field;
    int depth;
    bool expanded;
  };
  std::vector<Node> stack;
  std::vector<pdf_obj*> arrays{fields};  // every Kids array met
  // Fields written inline cannot be told apart: they are kept.
  for (const Item& field : Items(fields))
    if (field.num && seen.insert(field.num).second) stack.push_back({field, 0, false});
  while (!stack.empty()) {
    Node& node = stack.back();
    pdf_obj* kids = nullptr;
    Item field = node.field;
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { kids = pdf_dict_get(ctx, field.obj, PDF_NAME(Kids)); });
    std::vector<Item> items = Items(kids);
    if (!node.expanded) {
      node.expanded = true;
      if (items.empty() || node.depth >= kMaxFieldDepth) continue;
      arrays.push_back(kids);
      int depth = node.depth + 1;
      for (const Item& kid : items)
        if (kid.num && seen.insert(kid.num).second) stack.push_back({kid, depth, false});
      continue;
    }
    stack.pop_back();
    bool allDead = !items.empty();
    for (const Item& kid : items) allDead = allDead && dead.count(kid.num);
    if (allDead) dead.insert(field.num);
  }
  for (pdf_obj* array : arrays) DeleteListed(array, dead);
  return !Items(fields).empty();
}

}  // namespace

namespace host {

bool FlattenAnnotations(PDDoc doc, int first, int last, std::string* why) {
  if (!doc || !doc->doc) Raise(genErrBadParm);
  int count = PageCount(doc);
  if (first < 0 || last < first || last >= count) Raise(genErrBadParm);
  pdf_obj* acroForm = nullptr;
  pdf_obj* fields = nullptr;
  bool xfa = false, needAppearances = false;
  EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    acroForm = pdf_dict_getp(ctx, pdf_trailer(ctx, doc->doc), "Root/AcroForm");
    fields = pdf_dict_get(ctx, acroForm, PDF_NAME(Fields));
    xfa = pdf_dict_get(ctx, acroForm, PDF_NAME(XFA)) != nullptr;
    needAppearances = pdf_to_bool(ctx, pdf_dict_gets(ctx, acroForm, "NeedAppearances"));
  });
  if (xfa && Items(fields).empty()) {
    if (why) *why = "The form has only an XFA description: it carries no widgets to flatten.";
    return false;
  }
  std::set<int> removedWidgets;
  for (int i = first; i <= last; ++i) {
    FlattenPage(doc, i, needAppearances, &removedWidgets);
    doc->flags |= PDDocNeedsSave | PDDocIsModified;
  }
  if (removedWidgets.empty()) return true;
  // Fields left describe the form; without any the form goes, and an XFA
  // description no longer matches the fields in any case.
  EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    acroForm = pdf_dict_getp(ctx, pdf_trailer(ctx, doc->doc), "Root/AcroForm");
    fields = pdf_dict_get(ctx, acroForm, PDF_NAME(Fields));
  });
  bool left = PruneFields(fields, removedWidgets);
  EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    if (!left) pdf_dict_del(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root)), PDF_NAME(AcroForm));
    else pdf_dict_del(ctx, acroForm, PDF_NAME(XFA));
  });
  return true;
}

}  // namespace host
