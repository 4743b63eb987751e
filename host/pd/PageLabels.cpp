// Page labels: the catalog's "PageLabels" number tree, labels made, set
// and read, and the page a label names.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/ASTextImpl.h"
#include "pd/DeletedPages.h"
#include "pd/Trees.h"

namespace {

using namespace host::tree;

fz_context* Ctx() { return host::Engine(); }

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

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

// The prefix and first number of a label handed to the plug-in.
void ReadLabelOf(PDPageLabel pgLabel, KeyBytes* prefix, int* start) {
  pdf_obj* label = host::CosPdf(pgLabel);
  if (!label) host::Raise(genErrBadParm);
  const char* style = nullptr;
  if (ASErrorCode e = ReadLabel(Ctx(), label, prefix, &style, start)) host::Raise(e);
}

// Puts the label under the page number into the number tree.
ASErrorCode PutLabel(fz_context* ctx, pdf_obj* tree, int page, pdf_obj* label) {
  pdf_obj* key = nullptr;
  fz_var(key);
  fz_try(ctx) { key = pdf_new_int(ctx, page); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  ASErrorCode error = Put(Kind::Numbers, tree, key, label);
  pdf_drop_obj(ctx, key);
  return error;
}

// One label range while cuts are applied: the label from its first page
// on, numbered on by `advance` pages more than the label says (the
// range's first pages were cut); a null label numbers pages by their
// place, as pages before the first range are.
struct LabelRange {
  int key;
  pdf_obj* label;  // borrowed from the tree
  int advance;
};

// The ranges after the cut: ranges that began inside it end; the page
// after it, when it began no range, begins one carrying on its old label;
// every range after it moves down by the pages cut.
void ApplyCut(std::vector<LabelRange>& ranges, const _t_DeletedPagesRec::Cut& cut) {
  const int next = cut.last + 1, cutCount = cut.last - cut.first + 1;
  auto firstAfter = std::upper_bound(ranges.begin(), ranges.end(), cut.last,
                                     [](int page, const LabelRange& r) { return page < r.key; });
  bool nextBegins = firstAfter != ranges.end() && firstAfter->key == next;
  std::vector<LabelRange> carried;
  if (next < cut.countBefore && !nextBegins) {
    if (firstAfter == ranges.begin()) carried.push_back(LabelRange{next, nullptr, next});
    else {
      const LabelRange& floor = *(firstAfter - 1);
      carried.push_back(LabelRange{next, floor.label, floor.advance + (next - floor.key)});
    }
  }
  auto firstIn = std::lower_bound(ranges.begin(), ranges.end(), cut.first,
                                  [](const LabelRange& r, int page) { return r.key < page; });
  auto at = ranges.erase(firstIn, firstAfter);
  at = ranges.insert(at, carried.begin(), carried.end());
  for (; at != ranges.end(); ++at) at->key -= cutCount;
}

// The label dictionary of a range: its own, or a copy numbered on.
ASErrorCode RangeLabel(fz_context* ctx, pdf_document* doc, const LabelRange& range, pdf_obj** out) {
  *out = nullptr;
  fz_try(ctx) {
    if (!range.label) {
      *out = pdf_new_dict(ctx, doc, 2);
      pdf_dict_put(ctx, *out, PDF_NAME(S), PDF_NAME(D));
      if (range.advance) pdf_dict_puts_drop(ctx, *out, "St", pdf_new_int(ctx, range.advance + 1));
    } else if (!range.advance || !pdf_is_dict(ctx, range.label)) {
      *out = pdf_keep_obj(ctx, range.label);
    } else {
      *out = pdf_copy_dict(ctx, range.label);
      int start = pdf_to_int(ctx, pdf_dict_gets(ctx, range.label, "St"));
      pdf_dict_puts_drop(ctx, *out, "St", pdf_new_int(ctx, (start > 0 ? start : 1) + range.advance));
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

}  // namespace

namespace host {

void SettlePageLabels(PDDoc doc) {
  if (!doc || doc->deleted.labelCuts.empty()) return;
  std::vector<_t_DeletedPagesRec::Cut> cuts;
  cuts.swap(doc->deleted.labelCuts);
  fz_context* ctx = Ctx();
  pdf_obj *root = nullptr, *tree = nullptr;
  if (ASErrorCode e = ReadCatalog(ctx, doc->doc, &root, &tree)) Raise(e);
  if (!pdf_is_dict(ctx, tree)) return;
  std::vector<std::pair<Key, pdf_obj*>> all;
  ASErrorCode error = 0;
  Enumerate(Kind::Numbers, tree, all, &error);
  if (error) Raise(error);
  std::vector<LabelRange> ranges;
  for (auto& [k, v] : all)
    if (k.number >= 0) ranges.push_back(LabelRange{k.number, v, 0});
  std::stable_sort(ranges.begin(), ranges.end(), [](auto& a, auto& b) { return a.key < b.key; });
  // A key listed twice: its first entry is the one a lookup finds.
  ranges.erase(std::unique(ranges.begin(), ranges.end(), [](auto& a, auto& b) { return a.key == b.key; }),
               ranges.end());
  for (const auto& cut : cuts) ApplyCut(ranges, cut);
  std::vector<int> keys;
  std::vector<pdf_obj*> values;
  for (const LabelRange& range : ranges) {
    pdf_obj* value = nullptr;
    if ((error = RangeLabel(ctx, doc->doc, range, &value))) break;
    keys.push_back(range.key);
    values.push_back(value);
  }
  // The old tree's values stay alive until the new tree holds them.
  if (!error) error = WriteLabels(ctx, doc->doc, root, keys.data(), values.data(), static_cast<int>(keys.size()));
  for (pdf_obj* value : values) pdf_drop_obj(ctx, value);
  if (error) Raise(error);
}

}  // namespace host

namespace hostimpl {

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
// tree: an entry put into the leaf where it belongs, so that labelling a
// document page by page costs a lookup per page, not a new tree. Page 0
// always has a label, as the format requires.
void PDDocSetPageLabel(PDDoc doc, ASInt32 pageNum, PDPageLabel pgLabel) {
  NeedDoc(doc);
  pdf_obj* label = host::CosPdf(pgLabel);
  if (!label || !pdf_is_dict(Ctx(), label)) host::Raise(genErrBadParm);
  if (pageNum < 0 || pageNum >= PDDocGetNumPages(doc)) host::Raise(pdErrBadPageNumber);
  host::SettlePageLabels(doc);
  fz_context* ctx = Ctx();
  pdf_obj *root = nullptr, *tree = nullptr;
  if (ASErrorCode e = ReadCatalog(ctx, doc->doc, &root, &tree)) host::Raise(e);
  if (!pdf_is_dict(ctx, tree)) {
    if (ASErrorCode e = WriteLabels(ctx, doc->doc, root, nullptr, nullptr, 0)) host::Raise(e);
    if (ASErrorCode e = ReadCatalog(ctx, doc->doc, &root, &tree)) host::Raise(e);
  }
  if (ASErrorCode e = PutLabel(ctx, tree, pageNum, label)) host::Raise(e);
  ASErrorCode error = 0;
  int first = -1;
  if (!FindFloor(tree, 0, &first, &error) && !error) {
    pdf_obj* decimal = nullptr;
    if (ASErrorCode e = NewDecimalLabel(ctx, doc->doc, &decimal)) host::Raise(e);
    error = PutLabel(ctx, tree, 0, decimal);
    pdf_drop_obj(ctx, decimal);
  }
  if (error) host::Raise(error);
  doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

// The label range the page lies in: its label dictionary (the null object
// when no range covers the page) and, when asked, its first and last page.
PDPageLabel PDDocGetPageLabel(PDDoc doc, ASInt32 pageNum, ASInt32* firstPage, ASInt32* lastPage) {
  NeedDoc(doc);
  int count = PDDocGetNumPages(doc);
  if (pageNum < 0 || pageNum >= count) host::Raise(pdErrBadPageNumber);
  host::SettlePageLabels(doc);
  fz_context* ctx = Ctx();
  pdf_obj *root = nullptr, *tree = nullptr;
  if (ASErrorCode e = ReadCatalog(ctx, doc->doc, &root, &tree)) host::Raise(e);
  int key = -1;
  ASErrorCode error = 0;
  pdf_obj* label = FindFloor(tree, pageNum, &key, &error);
  if (error) host::Raise(error);
  if (!label) key = -1;
  if (firstPage) *firstPage = key;
  if (lastPage) {
    // The page before the next range, found by a walk of the whole tree:
    // asked for only by callers that need it.
    int last = count - 1;
    if (label) {
      std::vector<std::pair<Key, pdf_obj*>> all;
      Enumerate(Kind::Numbers, tree, all, &error);
      if (error) host::Raise(error);
      for (auto& [k, v] : all)
        if (k.number > key && k.number - 1 < last) last = k.number - 1;
    } else {
      last = -1;
    }
    *lastPage = last;
  }
  if (!label || !pdf_is_dict(ctx, label)) return CosObj{};
  return host::CosBorrow(&doc->cos, label);
}

// The label's numbering style ("D", "R", "r", "A", "a"), ASAtomNull for
// none.
ASAtom PDPageLabelGetStyle(PDPageLabel pgLabel) {
  pdf_obj* label = host::CosPdf(pgLabel);
  if (!label) host::Raise(genErrBadParm);
  const char* style = "";
  host::EngineRun(pdErrBadFile,
                  [&](fz_context* ctx) { style = pdf_to_name(ctx, pdf_dict_get(ctx, label, PDF_NAME(S))); });
  return *style ? ASAtomFromString(style) : ASAtomNull;
}

// The label's prefix as PDF text bytes (valid while the document is open)
// and their count; nullptr and 0 when it has none.
const char* PDPageLabelGetPrefix(PDPageLabel pgLabel, ASInt32* prefixChars) {
  KeyBytes prefix{"", 0};
  int start = 0;
  ReadLabelOf(pgLabel, &prefix, &start);
  if (prefixChars) *prefixChars = static_cast<ASInt32>(prefix.size);
  return prefix.size ? prefix.data : nullptr;
}

// The number of the range's first page, 1 when the label gives none.
ASInt32 PDPageLabelGetStart(PDPageLabel pgLabel) {
  KeyBytes prefix{"", 0};
  int start = 0;
  ReadLabelOf(pgLabel, &prefix, &start);
  return start > 0 ? start : 1;
}

// The label of the page into the text: its prefix and number in the
// label's style; pages before the first label, and documents without
// labels, get their 1-based number. True when a label applied.
ASBool PDDocGetLabelForPageNumWithASText(PDDoc doc, ASInt32 pageNum, ASText labelText) {
  NeedDoc(doc);
  if (!labelText) host::Raise(genErrBadParm);
  if (pageNum < 0 || pageNum >= PDDocGetNumPages(doc)) host::Raise(pdErrBadPageNumber);
  host::SettlePageLabels(doc);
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
  ASErrorCode error = 0;
  label = FindFloor(tree, pageNum, &key, &error);
  if (error) host::Raise(error);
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

// The first page whose label reads exactly the text; -1 when none does.
// Pages without a label range read as their 1-based numbers, as the
// label reader gives them.
ASInt32 PDDocFindPageNumForLabelWithASText(PDDoc doc, ASConstText labelText) {
  if (!doc || !doc->doc || !labelText) host::Raise(genErrBadParm);
  std::u16string wanted = labelText->units;
  if (wanted.empty()) return -1;
  ASText label = ASTextNew();
  ASInt32 found = -1;
  ASInt32 count = PDDocGetNumPages(doc);
  try {
    for (ASInt32 i = 0; i < count && found < 0; ++i) {
      PDDocGetLabelForPageNumWithASText(doc, i, label);
      if (label->units == wanted) found = i;
    }
  } catch (...) {
    ASTextDestroy(label);
    throw;
  }
  ASTextDestroy(label);
  return found;
}

}  // namespace hostimpl
