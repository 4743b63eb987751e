// Page labels: the catalog's "PageLabels" number tree, labels made, set
// and read, and the page a label names.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/ASTextImpl.h"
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

}  // namespace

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
// tree, which is kept as one sorted "Nums" array (a tree with kids is
// flattened first). Page 0 always has a label, as the format requires.
void PDDocSetPageLabel(PDDoc doc, ASInt32 pageNum, PDPageLabel pgLabel) {
  NeedDoc(doc);
  pdf_obj* label = host::CosPdf(pgLabel);
  if (!label || !pdf_is_dict(Ctx(), label)) host::Raise(genErrBadParm);
  if (pageNum < 0 || pageNum >= PDDocGetNumPages(doc)) host::Raise(pdErrBadPageNumber);
  fz_context* ctx = Ctx();
  pdf_obj *root = nullptr, *tree = nullptr;
  if (ASErrorCode e = ReadCatalog(ctx, doc->doc, &root, &tree)) host::Raise(e);
  std::vector<std::pair<int, pdf_obj*>> entries;
  if (pdf_is_dict(ctx, tree)) {
    std::vector<std::pair<Key, pdf_obj*>> all;
    ASErrorCode error = 0;
    Enumerate(Kind::Numbers, tree, all, &error);
    if (error) host::Raise(error);
    for (auto& [k, v] : all) entries.emplace_back(k.number, v);
  }
  // Sorted insert (replacing an equal key).
  bool replaced = false;
  for (auto& e : entries)
    if (e.first == pageNum) e.second = label, replaced = true;
  if (!replaced) entries.emplace_back(pageNum, label);
  bool hasZero = false;
  for (auto& e : entries) hasZero = hasZero || e.first == 0;
  pdf_obj* decimal = nullptr;
  if (!hasZero) {
    if (ASErrorCode e = NewDecimalLabel(ctx, doc->doc, &decimal)) host::Raise(e);
    entries.emplace_back(0, decimal);
  }
  std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<int> keys;
  std::vector<pdf_obj*> values;
  for (auto& e : entries) {
    keys.push_back(e.first);
    values.push_back(e.second);
  }
  // The old tree's values stay alive until the new tree holds them.
  ASErrorCode error = WriteLabels(ctx, doc->doc, root, keys.data(), values.data(), static_cast<int>(keys.size()));
  pdf_drop_obj(ctx, decimal);
  if (error) host::Raise(error);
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
