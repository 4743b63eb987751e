// Installed TrueType fonts written as composite fonts with an embedded
// subset: found through fontconfig by the characters they must cover,
// measured and cut down to the glyphs used through HarfBuzz.
#include "pd/CompositeFonts.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "win/FontconfigLibrary.h"
#include "win/LateLibrary.h"

namespace host {

// Owns the three HarfBuzz objects behind a face. Covering fills the fields one by one and can
// return early, so the destructor may meet null members, which HarfBuzz's destroy calls accept.
struct CompositeFontFace::Handles {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  ~Handles() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
};

namespace {

// HarfBuzz's subsetter, opened when the first subset is made (the shaping
// library itself is the document engine's and is there from the start).
#define FOLINAR_HB_SUBSET_FUNCTIONS(X) \
  X(hb_subset_input_create_or_fail)    \
  X(hb_subset_input_glyph_set)         \
  X(hb_subset_input_set_flags) X(hb_subset_input_set) X(hb_subset_or_fail) X(hb_subset_input_destroy)

// The members come from the same list that HbSubset resolves, so a function added to that list is
// both declared and looked up.
struct HbSubsetLibrary {
  FOLINAR_HB_SUBSET_FUNCTIONS(FOLINAR_LATE_POINTER)
};

const HbSubsetLibrary& HbSubset() {
  return win::RequireLateTable<HbSubsetLibrary>("libharfbuzz-subset.so.0", [](void* library, HbSubsetLibrary& table) {
    return FOLINAR_HB_SUBSET_FUNCTIONS(FOLINAR_LATE_RESOLVE) true;
  });
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F become where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The kind of face a font name suggests, as fontconfig names it.
const char* GenericFamily(const std::string& name) {
  // The order of the tests decides mixed names: "DejaVu Sans Mono" is monospace because "mono" is
  // tried first, and "MS Sans Serif" falls through to sans-serif because "sans" vetoes the serif
  // match.
  std::string n = Lower(name);
  if (n.find("courier") != std::string::npos || n.find("mono") != std::string::npos) return "monospace";
  if ((n.find("times") != std::string::npos || n.find("serif") != std::string::npos) &&
      n.find("sans") == std::string::npos)
    return "serif";
  return "sans-serif";
}

// Only the first value of the property is read, and a missing one gives an empty string.
// Fontconfig keeps ownership of the text, so it is copied here and outlives the pattern.
std::string PatternText(FcPattern* p, const char* object) {
  FcChar8* v = nullptr;
  return win::Fontconfig().FcPatternGetString(p, object, 0, &v) == FcResultMatch && v ? reinterpret_cast<const char*>(v)
                                                                                      : "";
}

struct FontFile {
  std::string path, postscriptName;
  int index = 0;
};

// The first TrueType font in fontconfig's order for the name whose
// characters include all of the text's.
bool FindCoveringFile(const std::string& name, const std::u32string& text, FontFile* found) {
  // Empty text leaves the needed set empty, which is a subset of every font's set, so the first
  // TrueType font listing its characters is taken.
  if (!win::Fontconfig().FcInit()) return false;
  FcCharSet* need = win::Fontconfig().FcCharSetCreate();
  for (char32_t c : text) win::Fontconfig().FcCharSetAddChar(need, static_cast<FcChar32>(c));
  FcPattern* pattern = win::Fontconfig().FcPatternCreate();
  // Family values are ranked in the order they are added: the requested name first, then the
  // generic family as a fallback when that name is not installed.
  win::Fontconfig().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  win::Fontconfig().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(GenericFamily(name)));
  win::Fontconfig().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Fontconfig expects both substitutions before a sort: the first applies the user's configured
  // aliases, the second fills in properties the pattern still lacks.
  win::Fontconfig().FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  win::Fontconfig().FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The FcFalse turns trimming off. A trimmed list leaves out fonts that add no characters to
  // those before them, which could remove a usable TrueType font ranked behind a font of another
  // format.
  FcFontSet* set = win::Fontconfig().FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  bool ok = false;
  for (int i = 0; set && i < set->nfont && !ok; ++i) {
    FcPattern* font = set->fonts[i];
    FcCharSet* has = nullptr;
    // Glyph outlines in a "glyf" table: what a TrueType descendant font holds.
    if (PatternText(font, FC_FONTFORMAT) != "TrueType") continue;
    // The character set returned here belongs to the font pattern and must not be destroyed,
    // unlike the one created above for the text.
    if (win::Fontconfig().FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
        !win::Fontconfig().FcCharSetIsSubset(need, has))
      continue;
    // The strings are copied out before the font set that holds them is destroyed below.
    found->path = PatternText(font, FC_FILE);
    found->postscriptName = PatternText(font, FC_POSTSCRIPT_NAME);
    found->index = 0;
    // The index picks one face out of a collection file; it stays 0 when the pattern has none.
    win::Fontconfig().FcPatternGetInteger(font, FC_INDEX, 0, &found->index);
    // A match without a file path does not end the search; the loop moves on to the next font.
    ok = !found->path.empty();
  }
  if (set) win::Fontconfig().FcFontSetDestroy(set);
  win::Fontconfig().FcPatternDestroy(pattern);
  win::Fontconfig().FcCharSetDestroy(need);
  return ok;
}

// Reads a big-endian signed value, giving 0 when it would run past the end. Going through unsigned
// char stops the low byte's sign from spilling into the high one: bytes FF 38 make 0xFF38, which
// is -200.
int16_t Int16At(const char* data, unsigned length, unsigned at) {
  if (at + 2 > length) return 0;
  return static_cast<int16_t>((static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]));
}

// A name usable as a PDF name: letters, digits and hyphens.
std::string NameText(const std::string& name) {
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') out += c;
  // A name with nothing usable left, or no PostScript name at all, still yields a non-empty PDF
  // name.
  return out.empty() ? "Font" : out;
}

// Six capitals that differ between subsets of the same font.
std::string SubsetTag(const std::map<int, char32_t>& glyphs) {
  // Hashes the glyph numbers only. The map hands them over in ascending order, so the same set of
  // glyphs gives the same tag however the text was ordered. The multiplication wraps, which is
  // well defined for uint32_t.
  uint32_t h = 2166136261u;
  for (const auto& g : glyphs) h = (h ^ static_cast<uint32_t>(g.first)) * 16777619u;
  std::string tag;
  // Each round takes one base-26 digit, lowest first, so a hash ending in remainder 0 starts with
  // 'A' and remainder 25 with 'Z'.
  for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
  return tag;
}

// Characters above U+FFFF become a surrogate pair. For U+1F600, v is 0xF600; its top bits 0x3D
// give D83D and its low ten bits 0x200 give DE00, so the result is D83DDE00.
std::string Utf16Hex(char32_t c) {
  char buf[16];
  if (c < 0x10000) {
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
  } else {
    char32_t v = c - 0x10000;
    std::snprintf(buf, sizeof buf, "%04X%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                  static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
  }
  return buf;
}

// The ToUnicode map of the glyphs: each glyph number to its character.
std::string ToUnicodeMap(const std::map<int, char32_t>& glyphs) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  auto it = glyphs.begin();
  while (it != glyphs.end()) {
    // A bfchar block may hold at most 100 entries, so 250 glyphs are written as blocks of 100, 100
    // and 50. With no glyphs no block is written.
    size_t block = std::min<size_t>(100, static_cast<size_t>(std::distance(it, glyphs.end())));
    out += std::to_string(block) + " beginbfchar\n";
    for (size_t i = 0; i < block; ++i, ++it) {
      char code[8];
      // Four digits match the two-byte code space declared above and the two bytes that Codes
      // writes for each glyph.
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(it->first));
      out += "<" + std::string(code) + "> <" + Utf16Hex(it->second) + ">\n";
    }
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The font file cut down to the glyphs (and glyph 0), every glyph keeping
// its number; empty when it cannot be cut.
std::string SubsetBytes(hb_face_t* face, const std::map<int, char32_t>& glyphs) {
  hb_subset_input_t* input = HbSubset().hb_subset_input_create_or_fail();
  if (!input) return std::string();
  // This set belongs to the input and goes away with it, so it is filled but never destroyed here;
  // the same holds for the drop set below.
  hb_set_t* keep = HbSubset().hb_subset_input_glyph_set(input);
  for (const auto& g : glyphs) hb_set_add(keep, static_cast<hb_codepoint_t>(g.first));
  // Codes, the W array and the Identity CIDToGIDMap all use the original font's glyph numbers. If
  // the subsetter renumbered the glyphs, text would show the wrong shapes.
  HbSubset().hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  // Layout tables serve shaping, which a shown string of glyph numbers
  // does not need.
  hb_set_t* drop = HbSubset().hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n')})
    hb_set_add(drop, tag);
  hb_face_t* subset = HbSubset().hb_subset_or_fail(face, input);
  // The input is released before the result is checked, so the failure path does not leak it.
  HbSubset().hb_subset_input_destroy(input);
  if (!subset) return std::string();
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // The bytes are copied because the data pointer is only good while the blob lives.
  std::string bytes(data ? data : "", data ? length : 0);
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  return bytes;
}

// Produces a zlib stream, the form FlateDecode expects. An empty result means failure, since even
// empty input compresses to a few bytes.
std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  // On entry size is the room available, on success the length actually written, hence the resize
  // afterwards.
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
    return std::string();
  out.resize(size);
  return out;
}

}  // namespace

// The destructor has to be defined where Handles is a complete type, so that delete runs its
// destructor and releases the HarfBuzz objects.
CompositeFontFace::~CompositeFontFace() { delete hb_; }

// Returns null when no font covers the text, the file cannot be opened or a character has no
// glyph. The unique_ptr then frees whatever was already created.
std::unique_ptr<CompositeFontFace> CompositeFontFace::Covering(const std::string& name, const std::u32string& text) {
  FontFile file;
  if (!FindCoveringFile(name, text, &file)) return nullptr;
  std::unique_ptr<CompositeFontFace> face(new CompositeFontFace);
  face->hb_ = new Handles;
  Handles& h = *face->hb_;
  h.blob = hb_blob_create_from_file_or_fail(file.path.c_str());
  if (!h.blob) return nullptr;
  h.face = hb_face_create(h.blob, static_cast<unsigned>(file.index));
  // The lower bound of 16 keeps the divisions by upem_ here and in Advance away from zero.
  face->upem_ = std::max(16u, hb_face_get_upem(h.face));
  h.font = hb_font_create(h.face);
  // With the scale equal to the units per em, HarfBuzz reports measurements in the font's own
  // units, which the code then converts to thousandths of an em.
  hb_font_set_scale(h.font, static_cast<int>(face->upem_), static_cast<int>(face->upem_));
  // Every character must have its glyph, whatever fontconfig claimed.
  for (char32_t c : text)
    if (face->Glyph(c) == 0) return nullptr;
  const double scale = 1000.0 / face->upem_;
  hb_font_extents_t extents{};
  // Extents that are missing or not in a sensible order leave ascent_ and descent_ at the values
  // they already had.
  if (hb_font_get_h_extents(h.font, &extents) && extents.ascender > extents.descender) {
    face->ascent_ = extents.ascender * scale;
    face->descent_ = extents.descender * scale;
  }
  hb_blob_t* head = hb_face_reference_table(h.face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(head, &length);
  // The four box values of the head table sit at offsets 36, 38, 40 and 42; a table shorter than
  // 54 bytes is incomplete and is not read.
  if (data && length >= 54)
    for (int i = 0; i < 4; ++i) face->bbox_[i] = static_cast<int>(Int16At(data, length, 36 + 2 * i) * scale);
  hb_blob_destroy(head);
  face->name_ = NameText(file.postscriptName);
  return face;
}

// Maps one character to one glyph without shaping, so no ligatures or substitutions occur. 0 means
// the font has no glyph for it.
int CompositeFontFace::Glyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(hb_->font, c, &glyph) ? static_cast<int>(glyph) : 0;
}

// Gives thousandths of an em: an advance of 1139 in a font of 2048 units per em comes out as about
// 556.2.
double CompositeFontFace::Advance(int glyph) const {
  return hb_font_get_glyph_h_advance(hb_->font, static_cast<hb_codepoint_t>(glyph)) * 1000.0 / upem_;
}

// Writes each glyph number as two bytes, high byte first, as the Identity-H encoding set in
// AddToDocument reads them: glyph 0x0124 becomes 01 24. A character without a glyph becomes 00 00.
// The text's characters must also be passed to AddToDocument, or their outlines will not be in the
// subset.
std::string CompositeFontFace::Codes(const std::u32string& text) const {
  std::string codes;
  for (char32_t c : text) {
    int g = Glyph(c);
    codes += static_cast<char>((g >> 8) & 0xFF);
    codes += static_cast<char>(g & 0xFF);
  }
  return codes;
}

// Builds the whole font in the document and returns the Type0 dictionary, whose reference the
// caller then owns. The C++ strings and vectors are prepared before the engine block, because
// MuPDF errors leave it by longjmp, which does not run destructors.
pdf_obj* CompositeFontFace::AddToDocument(pdf_document* doc, const std::u32string& characters) const {
  std::map<int, char32_t> glyphs;
  for (char32_t c : characters)
    if (int g = Glyph(c)) glyphs.emplace(g, c);
  std::string font = SubsetBytes(hb_->face, glyphs);
  std::string packed = font.empty() ? std::string() : Deflated(font);
  // An empty result from either step ends the call before anything has been added to the document.
  if (packed.empty()) Raise(pdErrGeneral);
  std::string cmap = ToUnicodeMap(glyphs);
  std::string base = SubsetTag(glyphs) + "+" + name_;
  std::vector<int> widths;  // glyph number, width, ...
  for (const auto& g : glyphs) {
    widths.push_back(g.first);
    // Adding 0.5 before the cast rounds to the nearest whole number, so 556.2 gives 556 and 556.7
    // gives 557.
    widths.push_back(static_cast<int>(Advance(g.first) + 0.5));
  }
  const int* bbox = bbox_;
  const int ascent = static_cast<int>(ascent_), descent = static_cast<int>(descent_);
  const size_t fontLength = font.size();
  pdf_obj* made = nullptr;
  EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    fz_buffer *fontBuf = nullptr, *cmapBuf = nullptr;
    pdf_obj *fileDict = nullptr, *file = nullptr, *descriptor = nullptr, *cid = nullptr, *unicode = nullptr;
    // fz_var keeps these locals' values intact across a longjmp, so the cleanup in fz_always drops
    // what was really assigned.
    fz_var(fontBuf);
    fz_var(cmapBuf);
    fz_var(fileDict);
    fz_var(file);
    fz_var(descriptor);
    fz_var(cid);
    fz_var(unicode);
    fz_try(ctx) {
      fontBuf =
          fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(packed.data()), packed.size());
      fileDict = pdf_new_dict(ctx, doc, 2);
      // Length1 is the size of the font program before compression, not that of the stored stream.
      pdf_dict_put_int(ctx, fileDict, PDF_NAME(Length1), static_cast<int64_t>(fontLength));
      pdf_dict_put(ctx, fileDict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
      // The final 1 says the data is already compressed, so it is stored as it stands under the
      // Filter set above.
      file = pdf_add_stream(ctx, doc, fontBuf, fileDict, 1);

      descriptor = pdf_add_new_dict(ctx, doc, 10);
      pdf_dict_put(ctx, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
      pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), base.c_str());
      pdf_dict_put_int(ctx, descriptor, PDF_NAME(Flags), 4);  // symbolic: glyphs beyond the standard Latin set
      pdf_obj* box = pdf_dict_put_array(ctx, descriptor, PDF_NAME(FontBBox), 4);
      for (int i = 0; i < 4; ++i) pdf_array_push_int(ctx, box, bbox[i]);
      pdf_dict_put_int(ctx, descriptor, PDF_NAME(ItalicAngle), 0);
      pdf_dict_put_int(ctx, descriptor, PDF_NAME(Ascent), ascent);
      pdf_dict_put_int(ctx, descriptor, PDF_NAME(Descent), descent);
      // The face holds no measured cap height, so the ascent is used in its place.
      pdf_dict_put_int(ctx, descriptor, PDF_NAME(CapHeight), ascent);
      pdf_dict_put_int(ctx, descriptor, PDF_NAME(StemV), 80);
      pdf_dict_put(ctx, descriptor, PDF_NAME(FontFile2), file);

      cid = pdf_add_new_dict(ctx, doc, 8);
      pdf_dict_put(ctx, cid, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, cid, PDF_NAME(Subtype), PDF_NAME(CIDFontType2));
      pdf_dict_put_name(ctx, cid, PDF_NAME(BaseFont), base.c_str());
      pdf_obj* info = pdf_dict_put_dict(ctx, cid, PDF_NAME(CIDSystemInfo), 3);
      pdf_dict_put_string(ctx, info, PDF_NAME(Registry), "Adobe", 5);
      pdf_dict_put_string(ctx, info, PDF_NAME(Ordering), "Identity", 8);
      pdf_dict_put_int(ctx, info, PDF_NAME(Supplement), 0);
      pdf_dict_put(ctx, cid, PDF_NAME(FontDescriptor), descriptor);
      // The default width applies to glyphs missing from W, such as glyph 0, which is never put in
      // the map.
      pdf_dict_put_int(ctx, cid, PDF_NAME(DW), 1000);
      pdf_obj* w = pdf_dict_put_array(ctx, cid, PDF_NAME(W), widths.size());
      // Each pair becomes a glyph number followed by a one-element array, so glyph 36 with width
      // 722 is written as 36 [722].
      for (size_t i = 0; i + 1 < widths.size(); i += 2) {
        pdf_array_push_int(ctx, w, widths[i]);
        pdf_obj* one = pdf_array_push_array(ctx, w, 1);
        pdf_array_push_int(ctx, one, widths[i + 1]);
      }
      // Identity makes each two-byte code the glyph number itself, which holds because the subset
      // kept its numbering.
      pdf_dict_put(ctx, cid, PDF_NAME(CIDToGIDMap), PDF_NAME(Identity));

      cmapBuf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(cmap.data()), cmap.size());
      unicode = pdf_add_stream(ctx, doc, cmapBuf, nullptr, 0);

      made = pdf_add_new_dict(ctx, doc, 6);
      pdf_dict_put(ctx, made, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, made, PDF_NAME(Subtype), PDF_NAME(Type0));
      pdf_dict_put_name(ctx, made, PDF_NAME(BaseFont), base.c_str());
      pdf_dict_put(ctx, made, PDF_NAME(Encoding), PDF_NAME(Identity_H));
      pdf_obj* kids = pdf_dict_put_array(ctx, made, PDF_NAME(DescendantFonts), 1);
      pdf_array_push(ctx, kids, cid);
      pdf_dict_put(ctx, made, PDF_NAME(ToUnicode), unicode);
    }
    fz_always(ctx) {
      // This runs on success too: the dictionaries hold their own references to what was put in
      // them, so only the local ones are given up. Dropping null is harmless.
      fz_drop_buffer(ctx, fontBuf);
      fz_drop_buffer(ctx, cmapBuf);
      pdf_drop_obj(ctx, fileDict);
      pdf_drop_obj(ctx, file);
      pdf_drop_obj(ctx, descriptor);
      pdf_drop_obj(ctx, cid);
      pdf_drop_obj(ctx, unicode);
    }
    fz_catch(ctx) {
      // The partly built dictionary is released and the pointer cleared before the error is passed
      // on, so no stale reference is left in made.
      pdf_drop_obj(ctx, made);
      made = nullptr;
      fz_rethrow(ctx);
    }
  });
  return made;
}

}  // namespace host
