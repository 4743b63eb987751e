// The page map and the page-tree edits that keep it current.
#include "pd/PageMap.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/HostLog.h"
#include "pd/DeletedPages.h"

namespace {

// A tree deeper than this is read whole but rewritten flat: the engine's
// own lookups through "Parent" (inherited attributes, a page's number) give
// up on long chains, and nothing well made nests pages this deep.
constexpr size_t kFlatDepth = 32;

fz_context* Ctx() { return host::Engine(); }

// ---- engine steps (plain values out, nothing with a destructor inside) ----

ASErrorCode ReadPagesRoot(fz_context* ctx, pdf_document* pdf, pdf_obj** out) {
  fz_try(ctx) { *out = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages"); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// What the walk needs of a kid: its reference, object number and kind.
enum KidKind { kSkip, kPage, kNode };
struct KidInfo {
  pdf_obj* ref;
  int num;
  KidKind kind;
  int parent;  // the object number its "Parent" names; 0 when none or not a reference
};

// The object number of a reference, 0 for a direct object.
int RefNum(fz_context* ctx, pdf_obj* o) { return pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : 0; }

// The object number of a reference or of an object's own dictionary.
int NumOf(fz_context* ctx, pdf_obj* o) {
  return pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : pdf_obj_parent_num(ctx, o);
}

int ParentNumOf(fz_context* ctx, pdf_obj* o) {
  pdf_obj* parent = pdf_dict_get(ctx, o, PDF_NAME(Parent));
  return pdf_is_indirect(ctx, parent) ? pdf_to_num(ctx, parent) : 0;
}

KidKind KindOf(fz_context* ctx, pdf_obj* o) {
  if (!pdf_is_dict(ctx, o)) return kSkip;
  pdf_obj* type = pdf_dict_get(ctx, o, PDF_NAME(Type));
  if (pdf_name_eq(ctx, type, PDF_NAME(Pages))) return kNode;
  if (!pdf_name_eq(ctx, type, PDF_NAME(Page)) && pdf_is_array(ctx, pdf_dict_get(ctx, o, PDF_NAME(Kids)))) return kNode;
  return kPage;
}

// ---- a kid's kind from its bytes ----
//
// Telling pages from nodes by the engine's reading of each kid parses every
// page's whole dictionary (its resources, boxes, annotations) when the
// document opens: most of the time a big document takes to open, and most
// of its memory, for pages a job may never reach. A kid stored plainly in
// the file is read here as bytes instead, and only as far as its kind
// needs; the engine reads the page when a job reaches it. Only a
// dictionary the engine would read without a word is answered this way:
// the header names the object the table lists, every token is a plain
// name, number, reference, boolean, null, array or dictionary, nesting is
// shallow, and "endobj" follows. Anything else (strings, comments, streams,
// escaped names, an indirect type, a damaged object) is left to the
// engine, which reads, warns or repairs exactly as before.
constexpr size_t kQuickBytes = 2048;
constexpr int kQuickDepth = 16;

struct QuickScan {
  const char* p;
  const char* end;
};

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelim(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

enum TokKind { tEnd, tBad, tDictOpen, tDictClose, tArrOpen, tArrClose, tName, tInt, tReal, tWord };
struct Tok {
  TokKind kind;
  const char* text;
  size_t len;
};

Tok NextTok(QuickScan& s) {
  while (s.p < s.end && IsWhite(*s.p)) ++s.p;
  if (s.p >= s.end) return {tEnd, s.p, 0};
  const char* start = s.p;
  char c = *s.p;
  if (c == '<' || c == '>') {
    if (s.p + 1 < s.end && s.p[1] == c) {
      s.p += 2;
      return {c == '<' ? tDictOpen : tDictClose, start, 2};
    }
    return {tBad, start, 0};  // a hex string, or a stray bracket
  }
  if (c == '[' || c == ']') {
    ++s.p;
    return {c == '[' ? tArrOpen : tArrClose, start, 1};
  }
  if (c == '/') {
    ++s.p;
    while (s.p < s.end && !IsWhite(*s.p) && !IsDelim(*s.p)) {
      if (*s.p == '#') return {tBad, start, 0};
      ++s.p;
    }
    if (s.p >= s.end) return {tBad, start, 0};
    return {tName, start + 1, static_cast<size_t>(s.p - start - 1)};
  }
  if (IsDelim(c)) return {tBad, start, 0};  // strings, comments, braces
  while (s.p < s.end && !IsWhite(*s.p) && !IsDelim(*s.p)) ++s.p;
  if (s.p >= s.end) return {tBad, start, 0};
  size_t len = static_cast<size_t>(s.p - start);
  size_t i = (c == '+' || c == '-') ? 1 : 0;
  size_t digits = 0, dots = 0;
  for (size_t k = i; k < len; ++k) {
    if (start[k] >= '0' && start[k] <= '9') ++digits;
    else if (start[k] == '.') ++dots;
    else {
      digits = 0;
      break;
    }
  }
  if (digits > 0 && dots == 0 && i == 0 && len <= 9) return {tInt, start, len};
  if (digits > 0 && dots <= 1 && (dots == 1 || i == 1) && len <= 32) return {tReal, start, len};
  for (size_t k = 0; k < len; ++k)
    if (!((start[k] >= 'a' && start[k] <= 'z') || (start[k] >= 'A' && start[k] <= 'Z'))) return {tBad, start, 0};
  return {tWord, start, len};
}

bool TokIs(const Tok& t, TokKind kind, const char* text) {
  size_t n = std::strlen(text);
  return t.kind == kind && t.len == n && std::memcmp(t.text, text, n) == 0;
}

int ParseIntTok(const Tok& t) {
  int v = 0;
  for (size_t k = 0; k < t.len; ++k) v = v * 10 + (t.text[k] - '0');
  return v;
}

// What a top-level value of the dictionary was, as far as the kind needs.
enum ValueKind { vOther, vName, vArray, vRef };

// Reads one value whose first token is `first`; false when the bytes are
// not of the plain kind the engine reads without a word. `after` receives
// the token after the value when reading it took one more (an integer that
// is no reference), else tEnd.
bool SkipValue(QuickScan& s, Tok first, int depth, ValueKind* kind, Tok* after);

bool SkipDictBody(QuickScan& s, int depth) {
  Tok key = NextTok(s);
  for (;;) {
    if (key.kind == tDictClose) return true;
    if (key.kind != tName) return false;
    ValueKind kind;
    Tok after;
    if (!SkipValue(s, NextTok(s), depth, &kind, &after)) return false;
    key = after.kind != tEnd ? after : NextTok(s);
  }
}

bool SkipValue(QuickScan& s, Tok first, int depth, ValueKind* kind, Tok* after) {
  *kind = vOther;
  *after = Tok{tEnd, nullptr, 0};
  switch (first.kind) {
    case tName: *kind = vName; return true;
    case tReal: return true;
    case tWord: return TokIs(first, tWord, "true") || TokIs(first, tWord, "false") || TokIs(first, tWord, "null");
    case tInt: {
      // An integer, or the first of "num gen R".
      Tok second = NextTok(s);
      if (second.kind != tInt) {
        *after = second;
        return second.kind == tName || second.kind == tDictClose;
      }
      if (!TokIs(NextTok(s), tWord, "R")) return false;
      *kind = vRef;
      return true;
    }
    case tArrOpen: {
      if (depth >= kQuickDepth) return false;
      *kind = vArray;
      // Inside an array: names, numbers, references, booleans, nulls and
      // nested arrays and dictionaries.
      int ints = 0;
      for (;;) {
        Tok t = NextTok(s);
        if (t.kind == tArrClose) return true;
        if (t.kind == tInt) {
          ++ints;
          continue;
        }
        if (TokIs(t, tWord, "R")) {
          if (ints < 2) return false;
          ints = 0;
          continue;
        }
        ints = 0;
        if (t.kind == tName || t.kind == tReal) continue;
        if (t.kind == tWord) {
          if (!TokIs(t, tWord, "true") && !TokIs(t, tWord, "false") && !TokIs(t, tWord, "null")) return false;
          continue;
        }
        if (t.kind == tArrOpen || t.kind == tDictOpen) {
          ValueKind inner;
          Tok innerAfter;
          if (!SkipValue(s, t, depth + 1, &inner, &innerAfter) || innerAfter.kind != tEnd) return false;
          continue;
        }
        return false;
      }
    }
    case tDictOpen:
      if (depth >= kQuickDepth) return false;
      return SkipDictBody(s, depth + 1);
    default: return false;
  }
}

// The kind of the dictionary in the bytes of object `num` (generation
// `gen`), or -1 when the engine must read it; `parent` receives the object
// number its "Parent" names (0 when none or not a reference).
int KindFromBytes(const char* bytes, size_t n, int num, int gen, int* parent) {
  *parent = 0;
  QuickScan s{bytes, bytes + n};
  Tok a = NextTok(s), b = NextTok(s), c = NextTok(s);
  if (a.kind != tInt || b.kind != tInt || !TokIs(c, tWord, "obj") || ParseIntTok(a) != num || ParseIntTok(b) != gen)
    return -1;
  if (NextTok(s).kind != tDictOpen) return -1;
  ValueKind typeKind = vOther, kidsKind = vOther;
  bool hasType = false, hasKids = false, hasParent = false;
  Tok typeName{tEnd, nullptr, 0};
  Tok key = NextTok(s);
  for (;;) {
    if (key.kind == tDictClose) break;
    if (key.kind != tName) return -1;
    Tok first = NextTok(s);
    ValueKind kind;
    Tok after;
    if (!SkipValue(s, first, 1, &kind, &after)) return -1;
    // A repeated key is left to the engine's reading.
    if (key.len == 4 && std::memcmp(key.text, "Type", 4) == 0) {
      if (hasType) return -1;
      hasType = true;
      typeKind = kind;
      typeName = first;
    } else if (key.len == 4 && std::memcmp(key.text, "Kids", 4) == 0) {
      if (hasKids) return -1;
      hasKids = true;
      kidsKind = kind;
    } else if (key.len == 6 && std::memcmp(key.text, "Parent", 6) == 0) {
      if (hasParent) return -1;
      hasParent = true;
      if (kind == vRef) *parent = ParseIntTok(first);
    }
    key = after.kind != tEnd ? after : NextTok(s);
  }
  if (!TokIs(NextTok(s), tWord, "endobj")) return -1;
  if (hasType && typeKind == vRef) return -1;
  if (hasType && typeKind == vName) {
    if (TokIs(typeName, tName, "Pages")) return kNode;
    if (TokIs(typeName, tName, "Page")) return kPage;
  }
  if (!hasKids) return kPage;
  if (kidsKind == vRef) return -1;
  return kidsKind == vArray ? kNode : kPage;
}

// A kid's kind read from the file's bytes when the kid is an object stored
// plainly there and not read yet; -1 otherwise. Inside an engine frame.
int QuickKind(fz_context* ctx, pdf_document* pdf, pdf_obj* kid, char* buf, int* parent) {
  if (!pdf_is_indirect(ctx, kid) || !pdf->file || pdf->local_xref_nesting > 0) return -1;
  int num = pdf_to_num(ctx, kid);
  if (num <= 0 || num >= pdf_xref_len(ctx, pdf)) return -1;
  pdf_xref_entry* entry = pdf_get_xref_entry(ctx, pdf, num);
  if (!entry || entry->type != 'n' || entry->obj || entry->stm_buf || entry->ofs <= 0) return -1;
  fz_seek(ctx, pdf->file, entry->ofs, SEEK_SET);
  size_t n = fz_read(ctx, pdf->file, reinterpret_cast<unsigned char*>(buf), kQuickBytes);
  return KindFromBytes(buf, n, num, entry->gen, parent);
}

ASErrorCode ReadKidCount(fz_context* ctx, pdf_obj* node, int* out) {
  fz_try(ctx) { *out = pdf_array_len(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids))); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode ReadKids(fz_context* ctx, pdf_obj* node, pdf_obj** out) {
  fz_try(ctx) { *out = pdf_dict_get(ctx, node, PDF_NAME(Kids)); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode ReadKid(fz_context* ctx, pdf_document* pdf, pdf_obj* kids, int i, char* buf, KidInfo* out) {
  *out = KidInfo{nullptr, 0, kSkip, 0};
  fz_try(ctx) {
    pdf_obj* kid = pdf_array_get(ctx, kids, i);
    int parent = 0;
    int quick = QuickKind(ctx, pdf, kid, buf, &parent);
    if (quick < 0) {
      quick = KindOf(ctx, kid);
      parent = quick == kSkip ? 0 : ParentNumOf(ctx, kid);
    }
    *out = KidInfo{kid, RefNum(ctx, kid), static_cast<KidKind>(quick), parent};
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// Whether a kid that is no dictionary was lost: an object the table lists
// in use that did not read (a page whose dictionary is broken), or in a
// repaired file any object (the repair lists only those it found). A
// reference to an object a sound table does not list was never a page.
bool KidWasLost(fz_context* ctx, pdf_document* pdf, int num) {
  int lost = 1;
  fz_var(lost);
  fz_try(ctx) {
    if (!pdf_was_repaired(ctx, pdf)) {
      pdf_xref_entry* entry = num < pdf_xref_len(ctx, pdf) ? pdf_get_xref_entry_no_null(ctx, pdf, num) : nullptr;
      lost = entry && (entry->type == 'n' || entry->type == 'o');
    }
  }
  fz_catch(ctx) { lost = 1; }
  return lost != 0;
}

ASErrorCode ReadParent(fz_context* ctx, pdf_obj* node, pdf_obj** out, int* num) {
  fz_try(ctx) {
    *out = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    if (!pdf_is_dict(ctx, *out)) *out = nullptr;
    *num = *out ? NumOf(ctx, *out) : 0;
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// The index of the object `num` in the node's "Kids", looked for at the
// hint first; -1 when it is not there.
ASErrorCode FindKid(fz_context* ctx, pdf_obj* node, int num, int hint, int* out) {
  *out = -1;
  fz_try(ctx) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    int n = pdf_array_len(ctx, kids);
    if (hint >= 0 && hint < n && pdf_to_num(ctx, pdf_array_get(ctx, kids, hint)) == num) {
      *out = hint;
    } else {
      for (int i = n - 1; i >= 0; --i)
        if (pdf_is_indirect(ctx, pdf_array_get(ctx, kids, i)) && pdf_to_num(ctx, pdf_array_get(ctx, kids, i)) == num) {
          *out = i;
          break;
        }
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode AddToCount(fz_context* ctx, pdf_obj* node, int delta) {
  fz_try(ctx) { pdf_dict_put_int(ctx, node, PDF_NAME(Count), pdf_dict_get_int(ctx, node, PDF_NAME(Count)) + delta); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// Lists the pages at kids[at..at+n-1] of the parent, each pointing at it;
// out receives the references as the array holds them.
ASErrorCode PutKids(fz_context* ctx, pdf_document* pdf, pdf_obj* parentRef, int at, const int* nums, int n,
                    pdf_obj** out) {
  pdf_obj* ref = nullptr;
  fz_var(ref);
  fz_try(ctx) {
    pdf_obj* kids = pdf_dict_get(ctx, parentRef, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids)) kids = pdf_dict_put_array(ctx, parentRef, PDF_NAME(Kids), n);
    for (int i = 0; i < n; ++i) {
      ref = pdf_new_indirect(ctx, pdf, nums[i], 0);
      if (at + i >= pdf_array_len(ctx, kids)) pdf_array_push(ctx, kids, ref);
      else pdf_array_insert(ctx, kids, ref, at + i);
      pdf_dict_put(ctx, ref, PDF_NAME(Parent), parentRef);
      pdf_drop_obj(ctx, ref);
      ref = nullptr;
      out[i] = pdf_array_get(ctx, kids, at + i);
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, ref);
    return host::EngineErrorCode(ctx, pdErrGeneral);
  }
  return 0;
}

ASErrorCode DeleteKid(fz_context* ctx, pdf_obj* node, int index) {
  fz_try(ctx) { pdf_array_delete(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)), index); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrGeneral); }
  return 0;
}

// A node whose "Count" is not the number of pages under it gets the right
// one: the engine finds pages by the counts, and must find the pages the
// map lists.
void FixCount(fz_context* ctx, pdf_obj* node, int pages) {
  fz_try(ctx) {
    if (pdf_dict_get_int(ctx, node, PDF_NAME(Count)) != pages) {
      fz_warn(ctx, "page tree: a node's page count is wrong, corrected");
      pdf_dict_put_int(ctx, node, PDF_NAME(Count), pages);
    }
  }
  fz_catch(ctx) { fz_warn(ctx, "page tree: a node's page count cannot be corrected"); }
}

// ---- the map ----

void Clear(_t_PageMapRec& map) {
  for (pdf_obj* p : map.pages) pdf_drop_obj(Ctx(), p);
  map.pages.clear();
  map.numbers.clear();
  map.engineNumbers.clear();
  map.engineNumbersMade = false;
  map.unreadableKids = 0;
  map.built = false;
}

void Renumber(_t_PageMapRec& map, size_t from) {
  map.engineNumbers.clear();
  map.engineNumbersMade = false;
  // An index left to be made again is made whole when next asked for.
  if (map.numbers.empty()) return;
  fz_context* ctx = Ctx();
  for (size_t i = from; i < map.pages.size(); ++i) {
    int num = RefNum(ctx, map.pages[i]);
    if (num > 0) map.numbers[num] = static_cast<int>(i);
  }
}

// The index of the pages by object number, made again when a cut left it
// to be (see RemovePages).
const std::unordered_map<int, int>& NumbersOf(_t_PageMapRec& map) {
  if (map.numbers.empty() && !map.pages.empty()) {
    fz_context* ctx = Ctx();
    map.numbers.reserve(map.pages.size());
    for (size_t i = 0; i < map.pages.size(); ++i) {
      int num = RefNum(ctx, map.pages[i]);
      if (num > 0) map.numbers[num] = static_cast<int>(i);
    }
  }
  return map.numbers;
}

// ---- what a page inherits ----

// The attributes a page inherits from the nodes above it.
constexpr int kInheritedKeys = 4;
pdf_obj* InheritedKey(int i) {
  switch (i) {
    case 0: return PDF_NAME(Resources);
    case 1: return PDF_NAME(MediaBox);
    case 2: return PDF_NAME(CropBox);
    default: return PDF_NAME(Rotate);
  }
}

// Whether a value of inherited attribute `k` is one readers take:
// resources a dictionary, a box four numbers, a rotation an integer. Other
// readers pass over any other value, and the next valid one above the
// page applies; the engine would stop at it (a rotation /Foo turns the
// page 0 where the others turn it as the root says).
bool IsValidInherited(fz_context* ctx, int k, pdf_obj* value) {
  switch (k) {
    case 0: return pdf_is_dict(ctx, value);
    case 1:
    case 2:
      if (!pdf_is_array(ctx, value) || pdf_array_len(ctx, value) != 4) return false;
      for (int i = 0; i < 4; ++i)
        if (!pdf_is_number(ctx, pdf_array_get(ctx, value, i))) return false;
      return true;
    default: return pdf_is_int(ctx, value);
  }
}

// Whether a page's own value of attribute `k` stands. Resources a page
// names by reference are taken as they are: reading every page's resources
// to check their kind would cost a large tree's open most of its time.
bool OwnValueStands(fz_context* ctx, int k, pdf_obj* own) {
  return own && ((k == 0 && pdf_is_indirect(ctx, own)) || IsValidInherited(ctx, k, own));
}

// Takes out of a node the inherited values no reader takes, so that its
// pages inherit the next valid one above, in the engine as elsewhere.
void DropInvalidInherited(fz_context* ctx, pdf_obj* node) {
  fz_try(ctx) {
    for (int k = 0; k < kInheritedKeys; ++k) {
      pdf_obj* value = pdf_dict_get(ctx, node, InheritedKey(k));
      if (!value || IsValidInherited(ctx, k, value)) continue;
      fz_warn(ctx, "page tree: a node's /%s is not valid, left out", pdf_to_name(ctx, InheritedKey(k)));
      pdf_dict_del(ctx, node, InheritedKey(k));
    }
  }
  fz_catch(ctx) { fz_warn(ctx, "page tree: a node's inherited values cannot be checked"); }
}

// ---- a tree rewritten flat ----
//
// A tree the walk finds irregular (a page listed twice, a kid that is no
// dictionary, a kid whose "Parent" is not the node listing it, a node
// listed twice, a page written inline, nesting deeper than kFlatDepth) is
// rewritten as one node, the root, listing exactly the pages the walk read,
// in order, each pointing at the root: the engine's own page walk, its
// lookups through "Parent", the edits here and the saved file then all see
// the pages the map lists. A page listed a second time becomes a copy of
// its own (as other readers write it); a page written inline becomes an
// object; what a page inherited from the nodes above it goes into the page.
//
// Each listing keeps its own look: a copy is made from the page as the
// file holds it, before any listing's inherited values go into the page
// object, and gets what its own place in the tree gives it. Copies share
// what they can: a large value the page holds directly becomes one object
// first, which every copy names, so that a page listed thousands of times
// costs its keys for each listing, not its bytes. What the copies still
// cost is held to a budget that grows with the file's size; a file beyond
// it is refused, as nothing a file holds may make the program build more
// than the file could say.

// A direct value of more objects than this is shared by the copies.
constexpr int kShareAbove = 32;
// The objects the copies of one document may take: so many for each byte
// of its file, and at least the floor, which no file of ordinary pages
// listed twice comes near.
constexpr long long kCopyObjectsPerByte = 2;
constexpr long long kCopyObjectsFloor = 1 << 20;

// A node the walk entered, and the node that listed it (-1 for the root).
struct WalkNode {
  pdf_obj* node;
  int lister;
};

// What a page had from the walk: the node listing it, and whether the same
// object was listed before it.
struct WalkPage {
  int lister;
  bool again;
};

using Inherited = std::array<pdf_obj*, kInheritedKeys>;

// The attributes each node passes to its pages: its own valid ones, else
// its lister's. A dictionary a node holds directly becomes an object,
// which its pages then share by reference.
ASErrorCode InheritedOf(fz_context* ctx, pdf_document* pdf, const std::vector<WalkNode>& nodes,
                        std::vector<Inherited>& out) {
  fz_try(ctx) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      Inherited own{};
      if (nodes[i].lister >= 0) own = out[static_cast<size_t>(nodes[i].lister)];
      for (int k = 0; k < kInheritedKeys; ++k) {
        pdf_obj* value = pdf_dict_get(ctx, nodes[i].node, InheritedKey(k));
        if (!value || !IsValidInherited(ctx, k, value)) continue;
        if (pdf_is_dict(ctx, value) && !pdf_is_indirect(ctx, value)) {
          pdf_obj* ref = pdf_add_object_drop(ctx, pdf, pdf_deep_copy_obj(ctx, value));
          pdf_dict_put_drop(ctx, nodes[i].node, InheritedKey(k), ref);
          value = pdf_dict_get(ctx, nodes[i].node, InheritedKey(k));
        }
        own[static_cast<size_t>(k)] = value;
      }
      out[i] = own;
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

bool IsDirectContainer(fz_context* ctx, pdf_obj* o) {
  return !pdf_is_indirect(ctx, o) && (pdf_is_array(ctx, o) || pdf_is_dict(ctx, o));
}

// The objects of a value written directly, counted as far as
// kShareAbove + 1: a walk with a stack of its own, which never holds more
// containers than it has counted.
int DirectSize(fz_context* ctx, pdf_obj* value) {
  if (!IsDirectContainer(ctx, value)) return 1;
  struct Item {
    pdf_obj* container;
    int next;
  };
  Item stack[kShareAbove + 2];
  int depth = 0, count = 1;
  stack[depth++] = Item{value, 0};
  while (depth > 0 && count <= kShareAbove) {
    Item& top = stack[depth - 1];
    const bool dict = pdf_is_dict(ctx, top.container);
    const int n = dict ? pdf_dict_len(ctx, top.container) : pdf_array_len(ctx, top.container);
    if (top.next >= n) {
      --depth;
      continue;
    }
    pdf_obj* v = dict ? pdf_dict_get_val(ctx, top.container, top.next) : pdf_array_get(ctx, top.container, top.next);
    ++top.next;
    ++count;
    if (IsDirectContainer(ctx, v)) stack[depth++] = Item{v, 0};
  }
  return count;
}

// What one copy of the page costs, in objects: its dictionary and parent,
// each entry and the values it copies (a large one is shared: one
// reference), and the inherited values it may lack (a box at most, five).
long long CopyCost(fz_context* ctx, pdf_obj* page) {
  long long cost = 2;
  const int n = pdf_dict_len(ctx, page);
  for (int i = 0; i < n; ++i) {
    const int size = DirectSize(ctx, pdf_dict_get_val(ctx, page, i));
    cost += 1 + (size > kShareAbove ? 1 : size);
  }
  for (int k = 0; k < kInheritedKeys; ++k)
    if (!OwnValueStands(ctx, k, pdf_dict_get(ctx, page, InheritedKey(k)))) cost += 6;
  return cost;
}

// Makes each large value the page object holds directly an object of its
// own, which the page and its copies then name.
void ShareLargeValues(fz_context* ctx, pdf_document* pdf, pdf_obj* page) {
  const int n = pdf_dict_len(ctx, page);
  for (int i = 0; i < n; ++i) {
    pdf_obj* value = pdf_dict_get_val(ctx, page, i);
    if (!IsDirectContainer(ctx, value) || DirectSize(ctx, value) <= kShareAbove) continue;
    // The value moves into the new object as it is (it is not copied).
    pdf_obj* ref = pdf_add_object(ctx, pdf, value);
    pdf_dict_put_drop(ctx, page, pdf_dict_get_key(ctx, page, i), ref);
  }
}

// Gives the page what its place passes down where it has no valid value
// of its own, and points it at the root.
void PutInherited(fz_context* ctx, pdf_obj* page, pdf_obj* root, const Inherited& inherited) {
  for (int k = 0; k < kInheritedKeys; ++k) {
    pdf_obj* value = inherited[static_cast<size_t>(k)];
    if (!value || OwnValueStands(ctx, k, pdf_dict_get(ctx, page, InheritedKey(k)))) continue;
    pdf_dict_put_drop(ctx, page, InheritedKey(k),
                      pdf_is_indirect(ctx, value) ? pdf_keep_obj(ctx, value) : pdf_deep_copy_obj(ctx, value));
  }
  pdf_dict_put(ctx, page, PDF_NAME(Parent), root);
}

// A new page object for a second listing of `page`: the page's entries
// (references and shared values named again, small direct values copied),
// then what this listing inherits. out receives its reference.
ASErrorCode CopyListing(fz_context* ctx, pdf_document* pdf, pdf_obj* root, pdf_obj* page, const Inherited& inherited,
                        pdf_obj** out) {
  *out = nullptr;
  pdf_obj* copy = nullptr;
  fz_var(copy);
  fz_try(ctx) {
    pdf_obj* source = pdf_resolve_indirect(ctx, page);
    const int n = pdf_dict_len(ctx, source);
    copy = pdf_new_dict(ctx, pdf, n + 2);
    for (int i = 0; i < n; ++i) {
      pdf_obj* value = pdf_dict_get_val(ctx, source, i);
      pdf_dict_put_drop(ctx, copy, pdf_dict_get_key(ctx, source, i),
                        IsDirectContainer(ctx, value) ? pdf_deep_copy_obj(ctx, value) : pdf_keep_obj(ctx, value));
    }
    PutInherited(ctx, copy, root, inherited);
    *out = pdf_add_object(ctx, pdf, copy);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, copy); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// The page of a first listing made one of the root's: the object itself
// (a page written inline becomes an object), holding what it inherits.
// out receives its reference.
ASErrorCode PlaceListing(fz_context* ctx, pdf_document* pdf, pdf_obj* root, pdf_obj* kid, const Inherited& inherited,
                         pdf_obj** out) {
  *out = nullptr;
  pdf_obj* ref = nullptr;
  fz_var(ref);
  fz_try(ctx) {
    ref =
        pdf_is_indirect(ctx, kid) ? pdf_keep_obj(ctx, kid) : pdf_add_object_drop(ctx, pdf, pdf_deep_copy_obj(ctx, kid));
    PutInherited(ctx, pdf_resolve_indirect(ctx, ref), root, inherited);
    *out = ref;
    ref = nullptr;
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, ref);
    return host::EngineErrorCode(ctx, pdErrBadFile);
  }
  return 0;
}

// What the copies of the pages listed again cost, counted until the
// budget is passed; `costs` keeps each page object's (by object number),
// and `shared` receives the pages listed again, each once.
ASErrorCode CopiesCost(fz_context* ctx, const std::vector<pdf_obj*>& pages, const std::vector<WalkPage>& walked,
                       long long budget, std::unordered_map<int, long long>& costs, std::vector<pdf_obj*>& shared,
                       long long* cost) {
  *cost = 0;
  fz_try(ctx) {
    for (size_t i = 0; i < pages.size() && *cost <= budget; ++i) {
      if (!walked[i].again) continue;
      const int num = RefNum(ctx, pages[i]);
      long long one = 0;
      bool known = false;
      host::EngineGuard(ctx, [&] {
        auto found = costs.find(num);
        if ((known = found != costs.end())) one = found->second;
      });
      if (!known) {
        one = CopyCost(ctx, pdf_resolve_indirect(ctx, pages[i]));
        host::EngineGuard(ctx, [&] {
          costs.emplace(num, one);
          shared.push_back(pages[i]);
        });
      }
      *cost += one;
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode ShareAll(fz_context* ctx, pdf_document* pdf, const std::vector<pdf_obj*>& pages) {
  fz_try(ctx) {
    for (pdf_obj* page : pages) ShareLargeValues(ctx, pdf, pdf_resolve_indirect(ctx, page));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// The root made an object when the catalog holds it directly (its pages
// must name it as their parent); out receives the root to use.
ASErrorCode RootAsObject(fz_context* ctx, pdf_document* pdf, pdf_obj* root, pdf_obj** out) {
  *out = root;
  fz_try(ctx) {
    if (!pdf_is_indirect(ctx, root)) {
      pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
      pdf_obj* ref = pdf_add_object_drop(ctx, pdf, pdf_deep_copy_obj(ctx, root));
      pdf_dict_put_drop(ctx, catalog, PDF_NAME(Pages), ref);
      *out = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
    }
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode NewKids(fz_context* ctx, pdf_document* pdf, int n, pdf_obj** out) {
  *out = nullptr;
  fz_try(ctx) { *out = pdf_new_array(ctx, pdf, std::max(1, n)); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, genErrNoMemory); }
  return 0;
}

ASErrorCode PushKid(fz_context* ctx, pdf_obj* kids, pdf_obj* ref) {
  fz_try(ctx) { pdf_array_push(ctx, kids, ref); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, genErrNoMemory); }
  return 0;
}

ASErrorCode PutRootKids(fz_context* ctx, pdf_obj* root, pdf_obj* kids) {
  fz_try(ctx) {
    pdf_dict_put(ctx, root, PDF_NAME(Kids), kids);
    pdf_dict_put_int(ctx, root, PDF_NAME(Count), pdf_array_len(ctx, kids));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

// The budget of the copies of one document: see kCopyObjectsPerByte.
long long CopyBudget(pdf_document* pdf) {
  const long long bytes = std::max<long long>(0, pdf->file_size);
  return std::max(kCopyObjectsFloor, bytes > LLONG_MAX / kCopyObjectsPerByte ? LLONG_MAX : bytes * kCopyObjectsPerByte);
}

// Rewrites the tree under `root` flat with the pages the walk read, and
// lists them in the map; raises pdErrPageTreeTooLarge, before anything
// changes, when the copies would pass the budget.
void Flatten(PDDoc doc, pdf_obj* root, const std::vector<WalkNode>& nodes, const std::vector<WalkPage>& walked) {
  _t_PageMapRec& map = doc->pageMap;
  fz_context* ctx = Ctx();
  pdf_document* pdf = doc->doc;
  const long long budget = CopyBudget(pdf);
  std::unordered_map<int, long long> costs;
  std::vector<pdf_obj*> shared;
  long long cost = 0;
  if (ASErrorCode e = CopiesCost(ctx, map.pages, walked, budget, costs, shared, &cost)) host::Raise(e);
  if (cost > budget) {
    map.refused = true;
    host::HostLog(doc->path + ": the page tree lists " + std::to_string(map.pages.size()) +
                  " pages; copying the pages it lists more than once would build more than " + std::to_string(budget) +
                  " objects, what a file of " + std::to_string(pdf->file_size) +
                  " bytes may make; the file is refused");
    host::Raise(pdErrPageTreeTooLarge);
  }
  std::vector<Inherited> inherited(nodes.size());
  if (ASErrorCode e = InheritedOf(ctx, pdf, nodes, inherited)) host::Raise(e);
  if (ASErrorCode e = ShareAll(ctx, pdf, shared)) host::Raise(e);
  pdf_obj* target = nullptr;
  if (ASErrorCode e = RootAsObject(ctx, pdf, root, &target)) host::Raise(e);
  // The copies first, while every page object is as the file holds it;
  // then the first listings take what their own places give them.
  const size_t count = map.pages.size();
  std::vector<pdf_obj*> placed(count, nullptr);
  auto place = [&](bool again) {
    for (size_t i = 0; i < count; ++i) {
      if (walked[i].again != again) continue;
      const Inherited& from = inherited[static_cast<size_t>(walked[i].lister)];
      if (ASErrorCode e = again ? CopyListing(ctx, pdf, target, map.pages[i], from, &placed[i])
                                : PlaceListing(ctx, pdf, target, map.pages[i], from, &placed[i]))
        return e;
    }
    return ASErrorCode(0);
  };
  ASErrorCode error = place(true);
  if (!error) error = place(false);
  pdf_obj* kids = nullptr;
  if (!error) error = NewKids(ctx, pdf, static_cast<int>(count), &kids);
  for (size_t i = 0; i < count && !error; ++i) error = PushKid(ctx, kids, placed[i]);
  for (pdf_obj* p : placed) pdf_drop_obj(ctx, p);
  if (!error) error = PutRootKids(ctx, target, kids);
  if (!error) {
    // The map lists the pages as the new "Kids" holds them.
    for (size_t i = 0; i < count; ++i) {
      pdf_drop_obj(ctx, map.pages[i]);
      map.pages[i] = pdf_keep_obj(ctx, pdf_array_get(ctx, kids, static_cast<int>(i)));
    }
    map.numbers.clear();
    Renumber(map, 0);
  }
  pdf_drop_obj(ctx, kids);
  if (error) host::Raise(error);
  fz_warn(ctx, "page tree: irregular, rewritten with its %d pages", static_cast<int>(count));
}

// Walks the tree in page order with an explicit path: every node is entered
// once, whatever the depth (a node met again is a loop, or a node shared,
// and is left out); a page object listed again is a page again; a kid that
// is no dictionary is no page, and one that is an object the file could
// not give counts as unreadable. A tree found irregular, or any tree when
// `flat`, is rewritten flat (see Flatten).
void Build(PDDoc doc, bool flat = false) {
  _t_PageMapRec& map = doc->pageMap;
  Clear(map);
  fz_context* ctx = Ctx();
  pdf_obj* root = nullptr;
  if (ASErrorCode e = ReadPagesRoot(ctx, doc->doc, &root)) host::Raise(e);
  if (!root) host::Raise(pdErrBadFile);
  struct Level {
    pdf_obj* node = nullptr;
    int num = 0;
    int index = 0;  // in `nodes`
    size_t firstPage = 0;
    std::vector<KidInfo> kids;
    size_t next = 0;
  };
  std::vector<Level> path;
  std::vector<WalkNode> nodes;
  std::vector<WalkPage> walked;
  std::unordered_set<int> seenNodes;
  // The pages read under each node left, for a node listed again.
  std::unordered_map<int, int> pagesUnder;
  std::vector<char> quickBytes(kQuickBytes);
  bool irregular = flat;
  auto enter = [&](pdf_obj* node, int num, int lister) {
    int n = 0;
    if (ReadKidCount(ctx, node, &n) || n < 0) n = 0;
    Level level;
    level.node = node;
    level.num = num;
    level.index = static_cast<int>(nodes.size());
    level.firstPage = map.pages.size();
    level.kids.resize(static_cast<size_t>(n));
    nodes.push_back(WalkNode{node, lister});
    DropInvalidInherited(ctx, node);
    pdf_obj* kids = nullptr;
    if (ReadKids(ctx, node, &kids)) n = 0;
    for (int i = 0; i < n; ++i)
      if (ReadKid(ctx, doc->doc, kids, i, quickBytes.data(), &level.kids[static_cast<size_t>(i)])) {
        // A kid that cannot be read is left out.
        level.kids[static_cast<size_t>(i)] = KidInfo{nullptr, 1, kSkip, 0};
      }
    path.push_back(std::move(level));
    if (num <= 0 || path.size() > kFlatDepth) irregular = true;
  };
  // The map is sized once from the root's count, which is no larger than
  // the objects the file lists (a count read from the file is not trusted
  // further): growing it page by page rehashed it again and again.
  int expected = 0;
  (void)host::EngineTry(pdErrBadFile, [&](fz_context* c) {
    expected = std::min(pdf_dict_get_int(c, root, PDF_NAME(Count)), pdf_xref_len(c, doc->doc));
  });
  if (expected > 0) {
    map.pages.reserve(static_cast<size_t>(expected));
    map.numbers.reserve(static_cast<size_t>(expected));
    walked.reserve(static_cast<size_t>(expected));
  }
  seenNodes.insert(RefNum(ctx, root));
  enter(root, RefNum(ctx, root), -1);
  while (!path.empty()) {
    Level& level = path.back();
    if (level.next >= level.kids.size()) {
      FixCount(ctx, level.node, static_cast<int>(map.pages.size() - level.firstPage));
      if (level.num > 0) pagesUnder[level.num] = static_cast<int>(map.pages.size() - level.firstPage);
      path.pop_back();
      continue;
    }
    KidInfo kid = level.kids[level.next++];
    if (kid.kind == kSkip) {
      // A reference to an object the file could not give is a lost kid; a
      // value of another kind (a null, a number) was never a page.
      if (kid.num > 0 && KidWasLost(ctx, doc->doc, kid.num)) ++map.unreadableKids;
      irregular = true;
      continue;
    }
    // A kid written inline, or whose "Parent" is not the node listing it.
    if (kid.num <= 0 || kid.parent != level.num) irregular = true;
    if (kid.kind == kPage) {
      bool again = false;
      if (kid.num > 0) again = !map.numbers.emplace(kid.num, static_cast<int>(map.pages.size())).second;
      if (again || seenNodes.count(kid.num)) irregular = again = true;
      map.pages.push_back(pdf_keep_obj(ctx, kid.ref));
      walked.push_back(WalkPage{level.index, again});
      continue;
    }
    if (kid.num > 0 && (!seenNodes.insert(kid.num).second || map.numbers.count(kid.num))) {
      fz_warn(ctx, "page tree: node %d listed twice or in a loop, left out", kid.num);
      // Listed again beside itself, not inside itself: other readers show
      // its pages again, and those left out here are said as lost.
      if (auto read = pagesUnder.find(kid.num); read != pagesUnder.end())
        map.unreadableKids = static_cast<int>(std::min<long long>(INT_MAX, 0LL + map.unreadableKids + read->second));
      irregular = true;
      continue;
    }
    enter(kid.ref, kid.num, level.index);
  }
  if (irregular) Flatten(doc, root, nodes, walked);
  map.built = true;
}

_t_PageMapRec& MapOf(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  if (doc->pageMap.refused) host::Raise(pdErrPageTreeTooLarge);
  if (!doc->pageMap.built) Build(doc);
  return doc->pageMap;
}

// The ancestors of a node, the node first, each once.
std::vector<pdf_obj*> Ancestors(pdf_obj* node) {
  std::vector<pdf_obj*> chain;
  std::unordered_set<int> seen;
  fz_context* ctx = Ctx();
  // A tree read as it stands is at most kFlatDepth deep; the bound only
  // guards a "Parent" changed since.
  while (node && chain.size() <= 2 * kFlatDepth) {
    chain.push_back(node);
    pdf_obj* parent = nullptr;
    int num = 0;
    if (ReadParent(ctx, node, &parent, &num) || !parent || (num > 0 && !seen.insert(num).second)) break;
    node = parent;
  }
  return chain;
}

void AddToCounts(pdf_obj* node, int delta) {
  for (pdf_obj* n : Ancestors(node))
    if (ASErrorCode e = AddToCount(Ctx(), n, delta)) host::Raise(e);
}

// The parent of a listed page and the page's index in its "Kids"; false
// when the page's "Parent" does not list it.
bool Locate(pdf_obj* page, int hint, pdf_obj** parent, int* index) {
  fz_context* ctx = Ctx();
  int parentNum = 0;
  if (ReadParent(ctx, page, parent, &parentNum) || !*parent) return false;
  int num = RefNum(ctx, page);
  if (num <= 0 || FindKid(ctx, *parent, num, hint, index)) return false;
  return *index >= 0;
}

// Where pages go to become page `at`: the parent and the index in its
// "Kids"; false when the parents do not list their pages.
bool LocateInsert(PDDoc doc, int at, pdf_obj** parent, int* index) {
  _t_PageMapRec& map = doc->pageMap;
  const int count = static_cast<int>(map.pages.size());
  if (count == 0) {
    *index = 0;
    return !ReadPagesRoot(Ctx(), doc->doc, parent) && *parent;
  }
  if (at == count) {
    if (!Locate(map.pages.back(), -1, parent, index)) return false;
    ++*index;
    return true;
  }
  return Locate(map.pages[static_cast<size_t>(at)], -1, parent, index);
}

struct Place {
  pdf_obj* parent;
  int index;
};

// Where pages first..last sit, from the last back, so that each removal
// leaves the places of the others; false when a parent does not list its
// page, or lists its pages out of order.
bool LocateRange(PDDoc doc, int first, int last, std::vector<Place>& places) {
  _t_PageMapRec& map = doc->pageMap;
  fz_context* ctx = Ctx();
  places.clear();
  places.reserve(static_cast<size_t>(last - first + 1));
  // In a flat tree a page's place among its parent's kids is its number:
  // tried first, it spares a search through every kid of a long list.
  int hint = last;
  pdf_obj* lastParent = nullptr;
  for (int p = last; p >= first; --p) {
    Place place{nullptr, -1};
    if (!Locate(map.pages[static_cast<size_t>(p)], hint, &place.parent, &place.index)) return false;
    if (lastParent && pdf_objcmp(ctx, place.parent, lastParent) == 0 && place.index >= places.back().index)
      return false;
    lastParent = place.parent;
    hint = place.index - 1;
    places.push_back(place);
  }
  return true;
}

// The tree rewritten flat and the map read from it again: the same pages
// in the same order.
void RebuildFlat(PDDoc doc) {
  const size_t count = doc->pageMap.pages.size();
  Build(doc, true);
  if (doc->pageMap.pages.size() != count) host::Raise(pdErrBadFile);
}

}  // namespace

namespace host {

int PageCount(PDDoc doc) { return static_cast<int>(MapOf(doc).pages.size()); }

ASErrorCode PageTreeRefusal(PDDoc doc) {
  try {
    (void)MapOf(doc);
  } catch (const ASHostError& e) {
    if (e.code == pdErrPageTreeTooLarge) return e.code;
  }
  return 0;
}

pdf_obj* PageRef(PDDoc doc, int index) {
  _t_PageMapRec& map = MapOf(doc);
  if (index < 0 || static_cast<size_t>(index) >= map.pages.size()) return nullptr;
  return map.pages[static_cast<size_t>(index)];
}

int PageIndexOf(PDDoc doc, pdf_obj* page) {
  if (!page) return -1;
  _t_PageMapRec& map = MapOf(doc);
  int num = 0;
  if (EngineTry(pdErrBadFile, [&](fz_context* ctx) { num = NumOf(ctx, page); }) || num <= 0) return -1;
  const std::unordered_map<int, int>& numbers = NumbersOf(map);
  auto found = numbers.find(num);
  return found == numbers.end() ? -1 : found->second;
}

void InsertPageObjects(PDDoc doc, int at, const std::vector<int>& objNums) {
  // Label cuts still pending are counted in the pages as they are now.
  SettlePageLabels(doc);
  _t_PageMapRec& map = MapOf(doc);
  int count = static_cast<int>(map.pages.size());
  if (at < 0 || at > count) Raise(pdErrBadPageNumber);
  if (objNums.empty()) return;
  fz_context* ctx = Ctx();
  int n = static_cast<int>(objNums.size());
  pdf_obj* parent = nullptr;
  int index = -1;
  if (!LocateInsert(doc, at, &parent, &index)) {
    // A parent that does not list its page (changed since the walk): the
    // tree is rewritten flat, where every page is where the map says.
    RebuildFlat(doc);
    if (!LocateInsert(doc, at, &parent, &index)) host::Raise(pdErrBadFile);
  }
  std::vector<pdf_obj*> refs(static_cast<size_t>(n), nullptr);
  if (ASErrorCode e = PutKids(ctx, doc->doc, parent, index, objNums.data(), n, refs.data())) {
    ForgetPageMap(doc);
    Raise(e);
  }
  for (pdf_obj*& r : refs) r = pdf_keep_obj(ctx, r);
  map.pages.insert(map.pages.begin() + at, refs.begin(), refs.end());
  Renumber(map, static_cast<size_t>(at));
  AddToCounts(parent, n);
}

void RemovePages(PDDoc doc, int first, int last) {
  _t_PageMapRec& map = MapOf(doc);
  int count = static_cast<int>(map.pages.size());
  if (first < 0 || last < first || last >= count) Raise(pdErrBadPageNumber);
  fz_context* ctx = Ctx();
  // Where every page sits, found before anything changes.
  std::vector<Place> places;
  if (!LocateRange(doc, first, last, places)) {
    RebuildFlat(doc);
    if (!LocateRange(doc, first, last, places)) host::Raise(pdErrBadFile);
  }
  for (const Place& place : places) {
    if (ASErrorCode e = DeleteKid(ctx, place.parent, place.index)) {
      ForgetPageMap(doc);
      Raise(e);
    }
    AddToCounts(place.parent, -1);
  }
  // Every page after the cut moves: its index is made again when next
  // asked for, not at each cut (deleting every tenth page of a long
  // document renumbered the rest once per page deleted).
  const bool pagesAfter = last + 1 < count;
  if (pagesAfter && !map.numbers.empty()) map.numbers.clear();
  for (int p = first; p <= last; ++p) {
    int num = RefNum(ctx, map.pages[static_cast<size_t>(p)]);
    if (num > 0 && !pagesAfter) map.numbers.erase(num);
    pdf_drop_obj(ctx, map.pages[static_cast<size_t>(p)]);
  }
  map.pages.erase(map.pages.begin() + first, map.pages.begin() + last + 1);
  Renumber(map, static_cast<size_t>(first));
}

void MovePageTo(PDDoc doc, int from, int to) {
  _t_PageMapRec& map = MapOf(doc);
  int count = static_cast<int>(map.pages.size());
  if (from < 0 || from >= count || to < 0 || to >= count) Raise(pdErrBadPageNumber);
  if (from == to) return;
  int num = 0;
  if (ASErrorCode e =
          EngineTry(pdErrBadFile, [&](fz_context* ctx) { num = RefNum(ctx, map.pages[static_cast<size_t>(from)]); }))
    Raise(e);
  if (num <= 0) Raise(pdErrBadFile);
  RemovePages(doc, from, from);
  InsertPageObjects(doc, to, {num});
}

void ForgetPageMap(PDDoc doc) {
  if (doc) Clear(doc->pageMap);
}

EnginePageNumbers PageNumbersForEngine(PDDoc doc) {
  _t_PageMapRec& map = MapOf(doc);
  if (!map.engineNumbersMade) {
    map.engineNumbersMade = true;
    std::vector<int> numbers;
    numbers.reserve(map.pages.size());
    fz_context* ctx = Ctx();
    for (pdf_obj* page : map.pages) {
      int num = RefNum(ctx, page);
      if (num <= 0) return {};  // a page written into its parent: the engine walks
      numbers.push_back(num);
    }
    map.engineNumbers.swap(numbers);
  }
  if (map.engineNumbers.empty()) return {};
  return EnginePageNumbers{map.engineNumbers.data(), static_cast<int>(map.engineNumbers.size())};
}

// The engine looks a page up in its forward page map when it has one; the
// map is lent for this one load only and taken back whatever happens, so
// nothing else ever sees it. When the engine keeps a map of its own, that
// one is used.
pdf_page* LoadEnginePage(fz_context* ctx, pdf_document* pdf, int number, const EnginePageNumbers& numbers) {
  // A repaired file is loaded the engine's own way: with a lent map, a page
  // of a file rebuilt by the repair can keep an object of the old file
  // (the catalog) alive past the close.
  if (!numbers.numbers || pdf->fwd_page_map || pdf->page_map_nesting > 0 || pdf->repair_attempted || number < 0 ||
      number >= numbers.count)
    return pdf_load_page(ctx, pdf, number);
  // The engine's lookup through the forward map takes a reference to the
  // page object that its page loader never gives back (its own tree walk
  // borrows instead), so each load would keep the object alive past the
  // document's close. The count is read around the load: the page itself
  // holds one reference, a second one is the lookup's, and is given back.
  pdf_obj* object = pdf_load_object(ctx, pdf, numbers.numbers[number]);
  int refsBefore = pdf_obj_refs(ctx, object);
  pdf_page* page = nullptr;
  int oldCount = pdf->map_page_count;
  pdf->fwd_page_map = const_cast<int*>(numbers.numbers);
  pdf->map_page_count = numbers.count;
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf, number);
    if (page->obj == object && pdf_obj_refs(ctx, object) - refsBefore == 2) pdf_drop_obj(ctx, object);
  }
  fz_always(ctx) {
    pdf->fwd_page_map = nullptr;
    pdf->map_page_count = oldCount;
    pdf_drop_obj(ctx, object);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return page;
}

}  // namespace host
