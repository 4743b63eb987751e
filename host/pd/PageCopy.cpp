// Pages made, inserted, replaced, moved and deleted.
//
// The engine's own page grafting copies a page with everything it reaches:
// annotations are left behind, links keep pointing at objects of the source,
// and a /P or /Parent leads the copy into the source's page tree. Pages are
// therefore copied here with a copier of our own that knows what a page
// reaches:
// - the copied pages are numbered in the target before anything is copied,
//   so every reference to one of them (link destinations, /P of
//   annotations, named destinations) lands on its copy;
// - references to pages, page-tree nodes and annotations that are not
//   copied are dropped, and so are form fields no copied widget belongs to
//   (within one document, references to the other pages stay);
// - a link whose explicit destination is a page that is not copied is
//   dropped (it could lead nowhere); any other annotation with such a
//   destination keeps itself and loses only that destination;
// - named destinations used by copied annotations come along when their page
//   is copied; a name the target already uses for another place is given a
//   free name ("name_1", ...) and the copied annotations follow it;
// - the fields of copied widgets join the target's form; a top-level field
//   whose name the target already has is renamed the same way, so that the
//   values of both stay their own; the form's default resources and
//   appearance string are merged.
//
// Engine frames hold no C++ objects with destructors: the work state lives in
// a job record owned by the calling function, and callbacks of the caller
// (progress, cancel) run between engine frames.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pd/DeletedPages.h"
#include "pd/Engine.h"
#include "pd/PageMap.h"

namespace {

fz_context* Ctx() { return host::Engine(); }

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

void Modified(PDDoc doc) { doc->flags |= PDDocNeedsSave | PDDocIsModified; }

int NumOf(fz_context* ctx, pdf_obj* o) {
  return pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : pdf_obj_parent_num(ctx, o);
}

int PageCount(PDDoc doc) { return host::PageCount(doc); }

// One annotation of a copied page.
struct AnnotPlan {
  int page = 0;            // index into the job's pages
  pdf_obj* src = nullptr;  // the source annotation (reference or direct dictionary), borrowed
  int dstNum = 0;          // its object in the target (0 for a direct one)
  bool dropDest = false;   // its explicit destination leads to a page not copied
  bool destInAction = false;
  bool named = false;  // its destination is a name
};

struct CopyJob {
  pdf_document* src = nullptr;
  pdf_document* dst = nullptr;
  bool sameDoc = false;
  std::unordered_map<int, int> map;     // source object -> target object
  std::unordered_set<int> copiedPages;  // source page objects being copied
  std::unordered_set<int> keptFields;   // field nodes of copied widgets
  std::vector<int> fieldTops;           // their top-level nodes (source numbers)
  std::vector<pdf_obj*> srcPages;       // borrowed
  std::vector<int> dstPages;            // target objects, in order
  std::vector<AnnotPlan> annots;        // in the order of their pages
  std::vector<size_t> firstAnnot;       // per page: its first plan; one more entry ends the last
};

bool IsType(fz_context* ctx, pdf_obj* dict, pdf_obj* type) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), type);
}

bool LooksLikeAnnot(fz_context* ctx, pdf_obj* d) {
  pdf_obj* type = pdf_dict_get(ctx, d, PDF_NAME(Type));
  return (!type || pdf_name_eq(ctx, type, PDF_NAME(Annot))) &&
         pdf_is_name(ctx, pdf_dict_get(ctx, d, PDF_NAME(Subtype))) &&
         pdf_is_array(ctx, pdf_dict_get(ctx, d, PDF_NAME(Rect)));
}

bool LooksLikeField(fz_context* ctx, pdf_obj* d) {
  return pdf_dict_get(ctx, d, PDF_NAME(FT)) || pdf_is_string(ctx, pdf_dict_get(ctx, d, PDF_NAME(T)));
}

pdf_obj* CopyObj(fz_context* ctx, CopyJob* job, pdf_obj* o, int depth);

// A copy of a direct object in the target; nested references go through
// CopyObj. Answers nullptr when the object is to be left out.
pdf_obj* CopyDirect(fz_context* ctx, CopyJob* job, pdf_obj* o, int depth) {
  if (depth > 200) fz_throw(ctx, FZ_ERROR_SYNTAX, "objects nested too deeply");
  if (pdf_is_dict(ctx, o)) {
    int n = pdf_dict_len(ctx, o);
    pdf_obj* out = pdf_new_dict(ctx, job->dst, n);
    fz_try(ctx) {
      for (int i = 0; i < n; ++i) {
        pdf_obj* v = CopyObj(ctx, job, pdf_dict_get_val(ctx, o, i), depth + 1);
        if (v) pdf_dict_put_drop(ctx, out, pdf_dict_get_key(ctx, o, i), v);
      }
    }
    fz_catch(ctx) {
      pdf_drop_obj(ctx, out);
      fz_rethrow(ctx);
    }
    return out;
  }
  if (pdf_is_array(ctx, o)) {
    int n = pdf_array_len(ctx, o);
    pdf_obj* out = pdf_new_array(ctx, job->dst, n);
    fz_try(ctx) {
      for (int i = 0; i < n; ++i) {
        pdf_obj* v = CopyObj(ctx, job, pdf_array_get(ctx, o, i), depth + 1);
        if (v) pdf_array_push_drop(ctx, out, v);
      }
    }
    fz_catch(ctx) {
      pdf_drop_obj(ctx, out);
      fz_rethrow(ctx);
    }
    return out;
  }
  return pdf_keep_obj(ctx, o);  // names, numbers, strings, booleans, null
}

// Copies the source object `num` (already resolved as `resolved`) into the
// target object `dstNum`, stream data included.
void CopyInto(fz_context* ctx, CopyJob* job, int num, pdf_obj* resolved, int dstNum, int depth) {
  pdf_obj* copy = CopyDirect(ctx, job, resolved, depth);
  fz_try(ctx) { pdf_update_object(ctx, job->dst, dstNum, copy); }
  fz_always(ctx) { pdf_drop_obj(ctx, copy); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  if (pdf_obj_num_is_stream(ctx, job->src, num)) {
    fz_buffer* data = pdf_load_raw_stream_number(ctx, job->src, num);
    pdf_obj* ref = nullptr;
    fz_var(ref);
    fz_try(ctx) {
      ref = pdf_new_indirect(ctx, job->dst, dstNum, 0);
      pdf_update_stream(ctx, job->dst, ref, data, 1);
    }
    fz_always(ctx) {
      pdf_drop_obj(ctx, ref);
      fz_drop_buffer(ctx, data);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
}

pdf_obj* CopyObj(fz_context* ctx, CopyJob* job, pdf_obj* o, int depth) {
  if (!o) return nullptr;
  if (!pdf_is_indirect(ctx, o)) return CopyDirect(ctx, job, o, depth);
  int num = pdf_to_num(ctx, o);
  if (num <= 0 || num >= pdf_xref_len(ctx, job->src)) return nullptr;
  auto found = job->map.find(num);
  if (found != job->map.end()) return pdf_new_indirect(ctx, job->dst, found->second, 0);
  pdf_obj* resolved = pdf_resolve_indirect(ctx, o);
  if (!resolved) return nullptr;
  if (pdf_is_dict(ctx, resolved)) {
    // Pages, the page tree and the catalog are never dragged along;
    // annotations and fields that belong to no copied page neither.
    if (IsType(ctx, resolved, PDF_NAME(Page)) || IsType(ctx, resolved, PDF_NAME(Pages)) ||
        IsType(ctx, resolved, PDF_NAME(Catalog)))
      return job->sameDoc ? pdf_keep_obj(ctx, o) : nullptr;
    if (LooksLikeAnnot(ctx, resolved)) return nullptr;
    if (LooksLikeField(ctx, resolved) && !job->keptFields.count(num)) return nullptr;
  }
  // Within one document only the page's own objects are new; resources,
  // content and appearance streams are shared.
  if (job->sameDoc && !job->keptFields.count(num)) return pdf_keep_obj(ctx, o);
  int dstNum = pdf_create_object(ctx, job->dst);
  host::EngineGuard(ctx, [&] { job->map[num] = dstNum; });
  CopyInto(ctx, job, num, resolved, dstNum, depth + 1);
  return pdf_new_indirect(ctx, job->dst, dstNum, 0);
}

// The explicit destination array of a destination (array or {D array}).
pdf_obj* DestArray(fz_context* ctx, pdf_obj* dest) {
  if (pdf_is_dict(ctx, dest)) dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
  return pdf_is_array(ctx, dest) ? dest : nullptr;
}

// The destination an annotation leads to inside its document, and whether
// it sits in a GoTo action.
pdf_obj* AnnotDest(fz_context* ctx, pdf_obj* annot, bool* inAction) {
  *inAction = false;
  if (pdf_obj* d = pdf_dict_get(ctx, annot, PDF_NAME(Dest))) return d;
  pdf_obj* a = pdf_dict_get(ctx, annot, PDF_NAME(A));
  if (pdf_is_dict(ctx, a) && pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(S)), PDF_NAME(GoTo))) {
    *inAction = true;
    return pdf_dict_get(ctx, a, PDF_NAME(D));
  }
  return nullptr;
}

// Plans one annotation of copied page `pageIndex`. `filter` (may be null)
// says which annotations come along at all.
void PlanAnnot(fz_context* ctx, CopyJob* job, int pageIndex, pdf_obj* a, bool (*filter)(fz_context*, pdf_obj*)) {
  pdf_obj* d = pdf_resolve_indirect(ctx, a);
  if (!pdf_is_dict(ctx, d)) return;
  if (filter && !filter(ctx, d)) return;
  if (pdf_is_indirect(ctx, a) && job->map.count(pdf_to_num(ctx, a))) return;  // listed twice
  AnnotPlan plan;
  plan.page = pageIndex;
  plan.src = a;
  bool inAction = false;
  pdf_obj* dest = AnnotDest(ctx, d, &inAction);
  plan.destInAction = inAction;
  if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) plan.named = true;
  if (pdf_obj* arr = DestArray(ctx, dest)) {
    pdf_obj* p = pdf_array_get(ctx, arr, 0);
    // Within one document the other pages are still there to lead to.
    if (!job->sameDoc && pdf_is_indirect(ctx, p) && !job->copiedPages.count(pdf_to_num(ctx, p)) &&
        IsType(ctx, pdf_resolve_indirect(ctx, p), PDF_NAME(Page)))
      plan.dropDest = true;
  }
  if (plan.dropDest && pdf_name_eq(ctx, pdf_dict_get(ctx, d, PDF_NAME(Subtype)), PDF_NAME(Link))) return;
  if (pdf_is_indirect(ctx, a)) {
    plan.dstNum = pdf_create_object(ctx, job->dst);
    host::EngineGuard(ctx, [&] { job->map[pdf_to_num(ctx, a)] = plan.dstNum; });
  }
  host::EngineGuard(ctx, [&] { job->annots.push_back(plan); });
  // The field the widget belongs to, up to its top-level node.
  if (!pdf_name_eq(ctx, pdf_dict_get(ctx, d, PDF_NAME(Subtype)), PDF_NAME(Widget))) return;
  pdf_obj* node = a;
  for (int depth = 0; depth < 64; ++depth) {
    pdf_obj* parent = pdf_dict_get(ctx, pdf_resolve_indirect(ctx, node), PDF_NAME(Parent));
    if (!pdf_is_indirect(ctx, parent) || !pdf_is_dict(ctx, parent)) break;
    int pn = pdf_to_num(ctx, parent);
    if (job->keptFields.count(pn)) return;  // its top is known already
    host::EngineGuard(ctx, [&] { job->keptFields.insert(pn); });
    node = parent;
  }
  if (node == a && !LooksLikeField(ctx, d)) return;  // a widget of no field
  if (pdf_is_indirect(ctx, node)) host::EngineGuard(ctx, [&] { job->fieldTops.push_back(pdf_to_num(ctx, node)); });
}

// Numbers the copied pages (the job's srcPages) and plans their
// annotations.
void PlanPages(fz_context* ctx, CopyJob* job, bool (*filter)(fz_context*, pdf_obj*), const int* reuseTargets) {
  int count = static_cast<int>(job->srcPages.size());
  for (int i = 0; i < count; ++i) {
    pdf_obj* page = job->srcPages[i];
    int num = NumOf(ctx, page);
    int dstNum = reuseTargets ? reuseTargets[i] : pdf_create_object(ctx, job->dst);
    job->dstPages[i] = dstNum;
    if (num > 0) {
      host::EngineGuard(ctx, [&] {
        job->map[num] = dstNum;
        job->copiedPages.insert(num);
      });
    }
  }
  for (int i = 0; i < count; ++i) {
    job->firstAnnot[i] = job->annots.size();
    pdf_obj* annots = pdf_dict_get(ctx, job->srcPages[i], PDF_NAME(Annots));
    int n = pdf_array_len(ctx, annots);
    for (int j = 0; j < n; ++j) PlanAnnot(ctx, job, i, pdf_array_get(ctx, annots, j), filter);
  }
  job->firstAnnot[count] = job->annots.size();
}

// A job copying the listed source pages (borrowed page references).
void StartJob(CopyJob& job, PDDoc target, PDDoc source, std::vector<pdf_obj*> pages) {
  job.src = source->doc;
  job.dst = target->doc;
  job.sameDoc = target == source;
  job.srcPages = std::move(pages);
  job.dstPages.assign(job.srcPages.size(), 0);
  job.firstAnnot.assign(job.srcPages.size() + 1, 0);
}

// Copies one planned annotation; answers the value to list in /Annots.
pdf_obj* CopyAnnot(fz_context* ctx, CopyJob* job, const AnnotPlan& plan) {
  pdf_obj* d = pdf_resolve_indirect(ctx, plan.src);
  pdf_obj* shallow = pdf_copy_dict(ctx, d);
  pdf_obj* copy = nullptr;
  fz_var(copy);
  fz_try(ctx) {
    if (plan.dropDest) {
      if (plan.destInAction) pdf_dict_del(ctx, shallow, PDF_NAME(A));
      else pdf_dict_del(ctx, shallow, PDF_NAME(Dest));
    }
    // The structure tree does not come along.
    pdf_dict_del(ctx, shallow, PDF_NAME(StructParent));
    copy = CopyDirect(ctx, job, shallow, 1);
    if (plan.dstNum) {
      pdf_update_object(ctx, job->dst, plan.dstNum, copy);
      pdf_drop_obj(ctx, copy);
      copy = pdf_new_indirect(ctx, job->dst, plan.dstNum, 0);
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, shallow); }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

// The inheritable page attributes a page copy carries itself.
pdf_obj* const* InheritedKeys() {
  static pdf_obj* const keys[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate),
                                  nullptr};
  return keys;
}

// Copies source page i of the job into its numbered target object: a new
// page dictionary without /Parent, its annotations those planned.
void CopyPage(fz_context* ctx, CopyJob* job, int i) {
  pdf_obj* page = job->srcPages[i];
  pdf_obj* out = pdf_new_dict(ctx, job->dst, 16);
  fz_try(ctx) {
    int n = pdf_dict_len(ctx, page);
    for (int k = 0; k < n; ++k) {
      pdf_obj* key = pdf_dict_get_key(ctx, page, k);
      if (pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(Annots)) ||
          pdf_name_eq(ctx, key, PDF_NAME(B)) || pdf_name_eq(ctx, key, PDF_NAME(StructParents)))
        continue;
      bool inherited = false;
      for (pdf_obj* const* ik = InheritedKeys(); *ik; ++ik) inherited = inherited || pdf_name_eq(ctx, key, *ik);
      if (inherited) continue;
      if (pdf_obj* v = CopyObj(ctx, job, pdf_dict_get_val(ctx, page, k), 1)) pdf_dict_put_drop(ctx, out, key, v);
    }
    for (pdf_obj* const* ik = InheritedKeys(); *ik; ++ik)
      if (pdf_obj* v = pdf_dict_get_inheritable(ctx, page, *ik))
        if (pdf_obj* c = CopyObj(ctx, job, v, 1)) pdf_dict_put_drop(ctx, out, *ik, c);
    if (!pdf_dict_get(ctx, out, PDF_NAME(MediaBox)))
      pdf_dict_put_rect(ctx, out, PDF_NAME(MediaBox), fz_make_rect(0, 0, 612, 792));
    pdf_obj* annots = nullptr;
    for (size_t a = job->firstAnnot[i]; a < job->firstAnnot[i + 1]; ++a) {
      if (!annots) annots = pdf_dict_put_array(ctx, out, PDF_NAME(Annots), 4);
      pdf_array_push_drop(ctx, annots, CopyAnnot(ctx, job, job->annots[a]));
    }
    pdf_update_object(ctx, job->dst, job->dstPages[i], out);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, out); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// ---- named destinations ----

struct NameUse {
  std::string key;
  bool isName = false;
  std::vector<const AnnotPlan*> users;
};

// The name an annotation's copy uses, read from the copy.
// The name a copied link uses (a new reference), nullptr when none.
pdf_obj* CopiedDestName(fz_context* ctx, CopyJob* job, const AnnotPlan& plan) {
  if (!plan.dstNum) return nullptr;
  pdf_obj* d = pdf_load_object(ctx, job->dst, plan.dstNum);
  pdf_obj* name =
      pdf_keep_obj(ctx, plan.destInAction ? pdf_dict_getp(ctx, d, "A/D") : pdf_dict_get(ctx, d, PDF_NAME(Dest)));
  pdf_drop_obj(ctx, d);
  return name;
}

pdf_obj* NewKey(fz_context* ctx, const std::string& key, bool isName) {
  return isName ? pdf_new_name(ctx, key.c_str()) : pdf_new_string(ctx, key.data(), key.size());
}

// The target page a destination leads to (0 when none).
int DestPageNum(fz_context* ctx, pdf_obj* dest) {
  pdf_obj* arr = DestArray(ctx, dest);
  pdf_obj* p = pdf_array_get(ctx, arr, 0);
  return pdf_is_indirect(ctx, p) ? pdf_to_num(ctx, p) : 0;
}

void CopyNamedDests(PDDoc target, CopyJob& job) {
  std::vector<NameUse> uses;
  std::map<std::pair<std::string, bool>, size_t> byKey;  // index into uses
  for (const AnnotPlan& plan : job.annots) {
    if (!plan.named || plan.dropDest) continue;
    pdf_obj* n = nullptr;
    host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { n = CopiedDestName(ctx, &job, plan); });
    if (!n) continue;
    fz_context* ctx = Ctx();
    bool isName = pdf_is_name(ctx, n);
    std::string key =
        isName ? std::string(pdf_to_name(ctx, n)) : std::string(pdf_to_str_buf(ctx, n), pdf_to_str_len(ctx, n));
    pdf_drop_obj(ctx, n);
    auto [at, added] = byKey.emplace(std::make_pair(key, isName), uses.size());
    if (added) uses.push_back(NameUse{key, isName, {}});
    uses[at->second].users.push_back(&plan);
  }
  for (NameUse& use : uses) {
    // The source's destination, copied when it leads to a copied page.
    pdf_obj* value = nullptr;
    int pageNum = 0;
    host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
      pdf_obj* needle = NewKey(ctx, use.key, use.isName);
      fz_try(ctx) {
        pdf_obj* dest = pdf_lookup_dest(ctx, job.src, needle);
        int srcPage = DestPageNum(ctx, dest);
        if (srcPage && job.copiedPages.count(srcPage)) {
          value = CopyObj(ctx, &job, dest, 1);
          pageNum = DestPageNum(ctx, value);
        }
      }
      fz_always(ctx) { pdf_drop_obj(ctx, needle); }
      fz_catch(ctx) { fz_rethrow(ctx); }
    });
    if (!value) continue;  // its page stays behind: the name is kept as it is
    // A free name in the target: the name itself unless it leads elsewhere.
    std::string key = use.key;
    for (int suffix = 1;; ++suffix) {
      int existing = -1;
      host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
        pdf_obj* needle = NewKey(ctx, key, use.isName);
        fz_try(ctx) {
          pdf_obj* dest = pdf_lookup_dest(ctx, job.dst, needle);
          existing = dest ? DestPageNum(ctx, dest) : -1;
        }
        fz_always(ctx) { pdf_drop_obj(ctx, needle); }
        fz_catch(ctx) { fz_rethrow(ctx); }
      });
      if (existing < 0 || existing == pageNum) break;
      key = use.key + "_" + std::to_string(suffix);
    }
    bool rename = key != use.key;
    ASErrorCode error = 0;
    if (use.isName) {
      error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, job.dst), PDF_NAME(Root));
        pdf_obj* dests = pdf_dict_get(ctx, root, PDF_NAME(Dests));
        if (!pdf_is_dict(ctx, dests)) {
          pdf_dict_put_drop(ctx, root, PDF_NAME(Dests), pdf_add_new_dict(ctx, job.dst, 4));
          dests = pdf_dict_get(ctx, root, PDF_NAME(Dests));
        }
        pdf_dict_puts(ctx, dests, key.c_str(), value);
      });
      pdf_drop_obj(Ctx(), value);
    } else {
      CosObj tree = hostimpl::PDDocCreateNameTree(target, hostimpl::ASAtomFromString("Dests"));
      CosObj v = host::CosAdopt(&target->cos, value);
      pdf_obj* made = nullptr;
      host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { made = NewKey(ctx, key, false); });
      CosObj k = host::CosAdopt(&target->cos, made);  // it keeps objects in a set: not inside the frame
      hostimpl::PDNameTreePut(tree, k, v);
    }
    if (error) host::Raise(error);
    if (!rename) continue;
    for (const AnnotPlan* plan : use.users)
      host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
        pdf_obj* d = pdf_load_object(ctx, job.dst, plan->dstNum);
        pdf_obj* holder = plan->destInAction ? pdf_dict_get(ctx, d, PDF_NAME(A)) : d;
        pdf_obj* k = plan->destInAction ? PDF_NAME(D) : PDF_NAME(Dest);
        fz_try(ctx) { pdf_dict_put_drop(ctx, holder, k, NewKey(ctx, key, use.isName)); }
        fz_always(ctx) { pdf_drop_obj(ctx, d); }  // the holder may live in it
        fz_catch(ctx) { fz_rethrow(ctx); }
      });
  }
}

// ---- form fields ----

std::string FieldName(fz_context* ctx, pdf_obj* field) {
  pdf_obj* t = pdf_dict_get(ctx, field, PDF_NAME(T));
  return std::string(pdf_to_str_buf(ctx, t), pdf_to_str_len(ctx, t));
}

void JoinFields(CopyJob& job) {
  std::vector<int> tops;
  for (int n : job.fieldTops) {
    auto found = job.map.find(n);
    if (found != job.map.end()) tops.push_back(found->second);
  }
  if (tops.empty()) return;
  // The names already there (top level).
  std::vector<std::string> names;
  pdf_obj* fields = nullptr;
  pdf_obj* form = nullptr;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, job.dst), PDF_NAME(Root));
    form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
    if (!pdf_is_dict(ctx, form)) {
      pdf_dict_put_drop(ctx, root, PDF_NAME(AcroForm), pdf_add_new_dict(ctx, job.dst, 4));
      form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
    }
    fields = pdf_dict_get(ctx, form, PDF_NAME(Fields));
    if (!pdf_is_array(ctx, fields)) fields = pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 4);
  });
  fz_context* ctx = Ctx();
  for (int i = 0; i < pdf_array_len(ctx, fields); ++i) names.push_back(FieldName(ctx, pdf_array_get(ctx, fields, i)));
  for (int top : tops) {
    pdf_obj* field = nullptr;
    host::EngineRun(pdErrGeneral, [&](fz_context* c) { field = pdf_load_object(c, job.dst, top); });
    // The field is dropped once, after the renaming frame, whatever it raised.
    std::string name, free;
    ASErrorCode error = 0;
    try {
      name = FieldName(ctx, field);
      free = name;
      for (int suffix = 1; !name.empty() && std::find(names.begin(), names.end(), free) != names.end(); ++suffix)
        free = name + "_" + std::to_string(suffix);
    } catch (...) {
      pdf_drop_obj(ctx, field);
      throw;
    }
    error = host::EngineTry(pdErrGeneral, [&](fz_context* c) {
      if (free != name) pdf_dict_put_drop(c, field, PDF_NAME(T), pdf_new_string(c, free.data(), free.size()));
      pdf_array_push_drop(c, fields, pdf_new_indirect(c, job.dst, top, 0));
    });
    pdf_drop_obj(ctx, field);
    if (error) host::Raise(error);
    if (!name.empty()) names.push_back(free);
  }
  // The source form's defaults: resources the target lacks, its appearance
  // string where the target has none (else on the copied fields), the need
  // for appearances and the signature flags.
  host::EngineRun(pdErrGeneral, [&](fz_context* c) {
    pdf_obj* srcForm = pdf_dict_getp(c, pdf_trailer(c, job.src), "Root/AcroForm");
    if (!pdf_is_dict(c, srcForm)) return;
    pdf_obj* srcDR = pdf_dict_get(c, srcForm, PDF_NAME(DR));
    if (pdf_is_dict(c, srcDR)) {
      pdf_obj* dr = pdf_dict_get(c, form, PDF_NAME(DR));
      if (!pdf_is_dict(c, dr)) dr = pdf_dict_put_dict(c, form, PDF_NAME(DR), 4);
      for (int i = 0; i < pdf_dict_len(c, srcDR); ++i) {
        pdf_obj* category = pdf_dict_get_key(c, srcDR, i);
        pdf_obj* srcEntries = pdf_dict_get_val(c, srcDR, i);
        if (!pdf_is_dict(c, srcEntries)) continue;
        pdf_obj* entries = pdf_dict_get(c, dr, category);
        if (!pdf_is_dict(c, entries)) entries = pdf_dict_put_dict(c, dr, category, 4);
        for (int j = 0; j < pdf_dict_len(c, srcEntries); ++j) {
          pdf_obj* key = pdf_dict_get_key(c, srcEntries, j);
          if (pdf_dict_get(c, entries, key)) continue;
          if (pdf_obj* v = CopyObj(c, &job, pdf_dict_get_val(c, srcEntries, j), 1))
            pdf_dict_put_drop(c, entries, key, v);
        }
      }
    }
    pdf_obj* srcDA = pdf_dict_get(c, srcForm, PDF_NAME(DA));
    pdf_obj* da = pdf_dict_get(c, form, PDF_NAME(DA));
    if (pdf_is_string(c, srcDA)) {
      if (!da) pdf_dict_put(c, form, PDF_NAME(DA), srcDA);
      else if (pdf_objcmp(c, da, srcDA))
        for (int top : tops) {
          pdf_obj* f = pdf_load_object(c, job.dst, top);
          if (!pdf_dict_get(c, f, PDF_NAME(DA))) pdf_dict_put(c, f, PDF_NAME(DA), srcDA);
          pdf_drop_obj(c, f);
        }
    }
    if (pdf_to_bool(c, pdf_dict_gets(c, srcForm, "NeedAppearances")))
      pdf_dict_puts_drop(c, form, "NeedAppearances", PDF_TRUE);
    int sig = pdf_to_int(c, pdf_dict_get(c, srcForm, PDF_NAME(SigFlags)));
    if (sig)
      pdf_dict_put_int(c, form, PDF_NAME(SigFlags), sig | pdf_to_int(c, pdf_dict_get(c, form, PDF_NAME(SigFlags))));
  });
}

// ---- progress ----

void Begin(ProgressMonitor mon, void* data, int duration) {
  if (!mon) return;
  if (mon->beginOperation) mon->beginOperation(data);
  if (mon->setDuration) mon->setDuration(duration, data);
}
void Step(ProgressMonitor mon, void* data, int value) {
  if (mon && mon->setCurrValue) mon->setCurrValue(value, data);
}
void End(ProgressMonitor mon, void* data) {
  if (mon && mon->endOperation) mon->endOperation(data);
}

// Copies the planned pages one engine frame each; answers how many were
// copied before a cancel. Progress counts on from `before`.
int CopyPlannedPages(CopyJob& job, ProgressMonitor mon, void* monData, int before, CancelProc cancel,
                     void* cancelData) {
  int count = static_cast<int>(job.srcPages.size());
  int done = 0;
  for (; done < count; ++done) {
    if (cancel && cancel(cancelData)) break;
    ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) { CopyPage(ctx, &job, done); });
    if (error) {
      End(mon, monData);
      host::Raise(error);
    }
    Step(mon, monData, before + done + 1);
  }
  return done;
}

ASFixed Fixed(float v) { return FixedFromDouble(v); }

bool IsTextNote(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
  if (pdf_name_eq(ctx, subtype, PDF_NAME(Text))) return true;
  return pdf_name_eq(ctx, subtype, PDF_NAME(Popup)) &&
         pdf_name_eq(ctx, pdf_dict_getp(ctx, annot, "Parent/Subtype"), PDF_NAME(Text));
}

// Removes the widgets of a page from the form's field tree, and the fields
// left without widgets.
void UnlinkFieldsOfPage(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
  pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
    pdf_obj* node = pdf_array_get(ctx, annots, i);
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Subtype)), PDF_NAME(Widget))) continue;
    for (int depth = 0; node && depth < 64; ++depth) {
      pdf_obj* parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
      pdf_obj* list = parent ? pdf_dict_get(ctx, parent, PDF_NAME(Kids)) : fields;
      int at = -1;
      for (int k = 0; k < pdf_array_len(ctx, list); ++k)
        if (!pdf_objcmp(ctx, pdf_array_get(ctx, list, k), node)) at = k;
      if (at >= 0) pdf_array_delete(ctx, list, at);
      // A parent keeps going while other kids remain.
      if (!parent || pdf_array_len(ctx, list) > 0) break;
      node = parent;
    }
  }
}

// Gives the target page the source page's content, resources, boxes and
// rotation; what the source lacks is taken away (or, for the rotation and
// the resources, set to nothing).
void ReplaceEntry(fz_context* ctx, CopyJob* job, pdf_obj* target, pdf_obj* source, pdf_obj* name) {
  pdf_obj* v = pdf_dict_get_inheritable(ctx, source, name);
  pdf_obj* c = v ? CopyObj(ctx, job, v, 1) : nullptr;
  if (c) pdf_dict_put_drop(ctx, target, name, c);
  else if (pdf_name_eq(ctx, name, PDF_NAME(Rotate))) pdf_dict_put_int(ctx, target, name, 0);
  else if (pdf_name_eq(ctx, name, PDF_NAME(Resources))) pdf_dict_put_dict(ctx, target, name, 1);
  else pdf_dict_del(ctx, target, name);
}

void ReplacePageBody(fz_context* ctx, CopyJob* job, pdf_obj* target, pdf_obj* source) {
  static const char* const keys[] = {"Contents", "Resources", "MediaBox", "CropBox", "TrimBox",
                                     "BleedBox", "ArtBox",    "Rotate",   "Group",   "UserUnit"};
  for (int i = 0; i < 10; ++i) {
    pdf_obj* name = pdf_new_name(ctx, keys[i]);
    fz_try(ctx) { ReplaceEntry(ctx, job, target, source, name); }
    fz_always(ctx) { pdf_drop_obj(ctx, name); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
}

}  // namespace

namespace hostimpl {

// A new empty page with the media box (host rectangle order), after the
// given page (-1 before the first, -2 after the last); answers it acquired.
PDPage PDDocCreatePage(PDDoc doc, ASInt32 afterPageNum, ASFixedRect mediaBox) {
  NeedDoc(doc);
  int count = PageCount(doc);
  if (afterPageNum < -2 || afterPageNum >= count) host::Raise(pdErrBadPageNumber);
  int at = afterPageNum == -2 ? count : afterPageNum + 1;
  auto f = [](ASFixed v) { return static_cast<float>(v / 65536.0); };
  fz_rect box =
      fz_make_rect(std::min(f(mediaBox.left), f(mediaBox.right)), std::min(f(mediaBox.bottom), f(mediaBox.top)),
                   std::max(f(mediaBox.left), f(mediaBox.right)), std::max(f(mediaBox.bottom), f(mediaBox.top)));
  if (fz_is_empty_rect(box)) host::Raise(genErrBadParm);
  int num = 0;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* resources = pdf_new_dict(ctx, doc->doc, 1);
    fz_buffer* contents = nullptr;
    pdf_obj* page = nullptr;
    fz_var(contents);
    fz_var(page);
    fz_try(ctx) {
      contents = fz_new_buffer(ctx, 1);
      page = pdf_add_page(ctx, doc->doc, box, 0, resources, contents);
      num = pdf_to_num(ctx, page);
    }
    fz_always(ctx) {
      pdf_drop_obj(ctx, page);
      fz_drop_buffer(ctx, contents);
      pdf_drop_obj(ctx, resources);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
  host::InsertPageObjects(doc, at, {num});
  Modified(doc);
  return PDDocAcquirePage(doc, at);
}

// Copies the listed pages of doc2 (in the list's order) into doc after the
// given page (-1 before the first, -2 after the last), with their
// annotations, working links, named destinations and form fields, in one
// copy: what the pages share (fonts, images, forms) is copied once, and
// links between listed pages lead to the copies. A page listed again
// starts a new copy, so that each of its copies has its annotations. The
// insert flags (bookmarks, threads) are accepted; outlines and article
// threads are not copied here. A cancel keeps the pages copied before it.
void PDDocInsertPageList(PDDoc doc, ASInt32 mergeAfterThisPage, PDDoc doc2, const ASInt32* pages, ASInt32 numPages,
                         ASUns16 insertFlags, ProgressMonitor progMon, void* progMonClientData, CancelProc cancelProc,
                         void* cancelProcClientData) {
  (void)insertFlags;
  NeedDoc(doc);
  NeedDoc(doc2);
  if (numPages < 1 || !pages) host::Raise(pdErrBadPageNumber);
  int count = PageCount(doc);
  int srcCount = PageCount(doc2);
  if (mergeAfterThisPage < -2 || mergeAfterThisPage >= count) host::Raise(pdErrBadPageNumber);
  for (ASInt32 i = 0; i < numPages; ++i)
    if (pages[i] < 0 || pages[i] >= srcCount) host::Raise(pdErrBadPageNumber);
  int at = mergeAfterThisPage == -2 ? count : mergeAfterThisPage + 1;

  Begin(progMon, progMonClientData, numPages);
  int done = 0;
  for (ASInt32 first = 0; first < numPages;) {
    // One job for the longest run of the list that names no page twice.
    std::unordered_set<int> listed;
    std::vector<pdf_obj*> refs;
    ASInt32 end = first;
    for (; end < numPages && listed.insert(pages[end]).second; ++end) refs.push_back(host::PageRef(doc2, pages[end]));
    CopyJob job;
    StartJob(job, doc, doc2, std::move(refs));
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { PlanPages(ctx, &job, nullptr, nullptr); });
    int copied = CopyPlannedPages(job, progMon, progMonClientData, done, cancelProc, cancelProcClientData);
    job.srcPages.resize(copied);
    job.dstPages.resize(copied);
    if (copied > 0) {
      // Only what lies on pages actually copied takes part from here on.
      job.annots.erase(
          std::remove_if(job.annots.begin(), job.annots.end(), [&](const AnnotPlan& a) { return a.page >= copied; }),
          job.annots.end());
      CopyNamedDests(doc, job);
      JoinFields(job);
      host::InsertPageObjects(doc, at + done, job.dstPages);
      Modified(doc);
    }
    done += copied;
    if (copied < end - first) break;  // cancelled
    first = end;
  }
  End(progMon, progMonClientData);
}

// Copies pages startPage..startPage+numPages-1 of doc2 into doc after the
// given page, as PDDocInsertPageList does with that list.
void PDDocInsertPages(PDDoc doc, ASInt32 mergeAfterThisPage, PDDoc doc2, ASInt32 startPage, ASInt32 numPages,
                      ASUns16 insertFlags, ProgressMonitor progMon, void* progMonClientData, CancelProc cancelProc,
                      void* cancelProcClientData) {
  NeedDoc(doc);
  NeedDoc(doc2);
  int count = PageCount(doc);
  int srcCount = PageCount(doc2);
  if (mergeAfterThisPage < -2 || mergeAfterThisPage >= count) host::Raise(pdErrBadPageNumber);
  if (startPage < 0 || numPages < 1 || startPage >= srcCount || numPages > srcCount - startPage)
    host::Raise(pdErrBadPageNumber);
  std::vector<ASInt32> list(static_cast<size_t>(numPages));
  for (ASInt32 i = 0; i < numPages; ++i) list[static_cast<size_t>(i)] = startPage + i;
  PDDocInsertPageList(doc, mergeAfterThisPage, doc2, list.data(), numPages, insertFlags, progMon, progMonClientData,
                      cancelProc, cancelProcClientData);
}

// Gives pages startPage.. of doc the content, resources, boxes and rotation
// of pages fromStartPage.. of fromDoc. The pages themselves stay, with
// their annotations, so that links and bookmarks to them keep working;
// with mergeTextAnnots the source's text notes are added to them.
void PDDocReplacePages(PDDoc doc, ASInt32 startPage, PDDoc fromDoc, ASInt32 fromStartPage, ASInt32 numPages,
                       ASBool mergeTextAnnots, ProgressMonitor progMon, void* progMonClientData, CancelProc cancelProc,
                       void* cancelProcClientData) {
  NeedDoc(doc);
  NeedDoc(fromDoc);
  int count = PageCount(doc);
  int srcCount = PageCount(fromDoc);
  if (numPages < 1 || startPage < 0 || fromStartPage < 0 || numPages > count - startPage || fromStartPage >= srcCount ||
      numPages > srcCount - fromStartPage)
    host::Raise(pdErrBadPageNumber);

  CopyJob job;
  std::vector<pdf_obj*> sources(static_cast<size_t>(numPages));
  std::vector<pdf_obj*> targetPages(static_cast<size_t>(numPages));
  for (int i = 0; i < numPages; ++i) {
    sources[static_cast<size_t>(i)] = host::PageRef(fromDoc, fromStartPage + i);
    targetPages[static_cast<size_t>(i)] = host::PageRef(doc, startPage + i);
  }
  StartJob(job, doc, fromDoc, std::move(sources));
  std::vector<int> targets(static_cast<size_t>(numPages));
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    for (int i = 0; i < numPages; ++i) {
      targets[i] = NumOf(ctx, targetPages[i]);
      if (targets[i] <= 0) fz_throw(ctx, FZ_ERROR_SYNTAX, "page without object");
    }
    PlanPages(ctx, &job, mergeTextAnnots ? IsTextNote : nullptr, targets.data());
  });
  if (!mergeTextAnnots) {
    job.annots.clear();
    std::fill(job.firstAnnot.begin(), job.firstAnnot.end(), 0);
  }
  Begin(progMon, progMonClientData, numPages);
  int done = 0;
  for (; done < numPages; ++done) {
    if (cancelProc && cancelProc(cancelProcClientData)) break;
    ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
      ReplacePageBody(ctx, &job, targetPages[done], job.srcPages[done]);
      pdf_obj* target = targetPages[done];
      if (!pdf_dict_get(ctx, target, PDF_NAME(MediaBox)))
        pdf_dict_put_rect(ctx, target, PDF_NAME(MediaBox), fz_make_rect(0, 0, 612, 792));
      pdf_obj* annots = nullptr;
      for (size_t a = job.firstAnnot[done]; a < job.firstAnnot[done + 1]; ++a) {
        if (!annots) annots = pdf_dict_get(ctx, target, PDF_NAME(Annots));
        if (!pdf_is_array(ctx, annots)) annots = pdf_dict_put_array(ctx, target, PDF_NAME(Annots), 4);
        pdf_array_push_drop(ctx, annots, CopyAnnot(ctx, &job, job.annots[a]));
      }
    });
    if (error) {
      End(progMon, progMonClientData);
      host::Raise(error);
    }
    Step(progMon, progMonClientData, done + 1);
  }
  End(progMon, progMonClientData);
  Modified(doc);
}

// Moves a page to after the given page (numbers as before the move; -1
// before the first, -2 after the last).
void PDDocMovePage(PDDoc doc, ASInt32 moveAfterThisPage, ASInt32 pageToMove) {
  NeedDoc(doc);
  int count = PageCount(doc);
  if (pageToMove < 0 || pageToMove >= count || moveAfterThisPage < -2 || moveAfterThisPage >= count)
    host::Raise(pdErrBadPageNumber);
  int at = moveAfterThisPage == -2 ? count - 1 : moveAfterThisPage + 1;
  if (moveAfterThisPage >= 0 && pageToMove <= moveAfterThisPage) --at;
  if (at == pageToMove) return;
  host::MovePageTo(doc, pageToMove, at);
  Modified(doc);
}

// Deletes pages firstPage..lastPage. The form loses the widgets of those
// pages; the pages left keep their labels, and what else leads to the
// deleted pages is settled before the next save (pd/DeletedPages.h). A
// document keeps at least one page.
void PDDocDeletePages(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, ProgressMonitor progMon,
                      void* progMonClientData) {
  NeedDoc(doc);
  int count = PageCount(doc);
  if (firstPage < 0 || lastPage < firstPage || lastPage >= count) host::Raise(pdErrBadPageNumber);
  if (lastPage - firstPage + 1 >= count) host::Raise(pdErrOpNotPermitted);
  Begin(progMon, progMonClientData, lastPage - firstPage + 1);
  std::vector<pdf_obj*> pages;
  for (int p = firstPage; p <= lastPage; ++p) pages.push_back(host::PageRef(doc, p));
  std::vector<int> objects(pages.size());
  ASErrorCode error = host::EngineTry(pdErrGeneral, [&](fz_context* ctx) {
    for (size_t i = 0; i < pages.size(); ++i) {
      UnlinkFieldsOfPage(ctx, doc->doc, pages[i]);
      objects[i] = pdf_is_indirect(ctx, pages[i]) ? pdf_to_num(ctx, pages[i]) : 0;
    }
  });
  if (!error) {
    try {
      host::RemovePages(doc, firstPage, lastPage);
      host::NoteDeletedPages(doc, firstPage, lastPage, count, objects);
    } catch (const ASHostError& e) {
      error = e.code;
    }
  }
  End(progMon, progMonClientData);
  Modified(doc);
  if (error) host::Raise(error);
}

// The matrix from the page's user space to the page as displayed, in
// points: rotation applied, origin at the lower left of the crop box as
// shown, y growing upwards (the space in which the plug-in describes areas
// of a displayed page).
void PDPageGetDefaultMatrix(PDPage page, ASFixedMatrix* defaultMatrix) {
  if (!page || !page->obj || !defaultMatrix) host::Raise(genErrBadParm);
  ASFixedRect crop;
  PDPageGetCropBox(page, &crop);
  int rotate = PDPageGetRotate(page);
  fz_rect box = fz_make_rect(crop.left / 65536.0f, crop.bottom / 65536.0f, crop.right / 65536.0f, crop.top / 65536.0f);
  fz_matrix m = fz_rotate(static_cast<float>(-rotate));
  fz_rect shown = fz_transform_rect(box, m);
  m = fz_concat(m, fz_translate(-shown.x0, -shown.y0));
  defaultMatrix->a = Fixed(m.a);
  defaultMatrix->b = Fixed(m.b);
  defaultMatrix->c = Fixed(m.c);
  defaultMatrix->d = Fixed(m.d);
  defaultMatrix->h = Fixed(m.e);
  defaultMatrix->v = Fixed(m.f);
}

}  // namespace hostimpl
