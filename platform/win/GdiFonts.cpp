// Text measured from the font files themselves, with HarfBuzz (opened the
// first time text is measured, as the engine opens it the first time it
// reads a font: a run that does neither does not map it): the faces the
// drawing stack would choose, shaped as it shapes them, each glyph's
// advance rounded to whole pixels as it rounds them with its metrics
// hinted. A run that only measures text (every
// dialog: column widths, labels that fit, ellipses) so loads neither pango
// nor cairo nor fontconfig's configuration; those wait for text drawn where
// it can be seen.
#include <hb.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "base/CString.h"
#include "win/FontconfigLibrary.h"
#include "win/GdiInternal.h"
#include "win/LateLibrary.h"

namespace {

// The list stays as written: the formatter cannot settle on one layout of it.
// clang-format off
#define FOLINAR_HARFBUZZ_FUNCTIONS(X)                                                                    \
  X(hb_blob_create_from_file_or_fail) X(hb_blob_destroy) X(hb_buffer_add_utf8) X(hb_buffer_clear_contents) \
  X(hb_buffer_create) X(hb_buffer_destroy) X(hb_buffer_get_glyph_infos) X(hb_buffer_get_glyph_positions)   \
  X(hb_buffer_guess_segment_properties) X(hb_face_create) X(hb_font_create) X(hb_font_get_h_extents)       \
  X(hb_font_get_nominal_glyph) X(hb_font_set_scale) X(hb_shape)
// clang-format on

struct HarfBuzzLibrary {
  FOLINAR_HARFBUZZ_FUNCTIONS(FOLINAR_LATE_POINTER)
};

// Loaded once per process; a run that cannot load it ends (see
// RequireLateTable).
const HarfBuzzLibrary& HarfBuzz() {
  return win::RequireLateTable<HarfBuzzLibrary>("libharfbuzz.so.0", [](void* library, HarfBuzzLibrary& table) {
    return FOLINAR_HARFBUZZ_FUNCTIONS(FOLINAR_LATE_RESOLVE) true;
  });
}

// One face of a family as fontconfig matched it when the program was built:
// its weight and slant on fontconfig's scales, the face's index in the file.
struct FontFile {
  const char* family;
  int weight;
  int slant;
  int index;
  const char* file;
};

constexpr FontFile kFontFiles[] = {
#include "FontFiles.inc"
    {nullptr, 0, 0, 0, nullptr},
};

// fontconfig's weight of a font weight of 100 to 1000 (the scale the
// drawing stack asks with), the same piecewise line fontconfig draws.
double FcWeightOf(int weight) {
  static constexpr int kMap[][2] = {{100, 0},   {200, 40},  {300, 50},  {350, 55},  {380, 75},  {400, 80},
                                    {500, 100}, {600, 180}, {700, 200}, {800, 205}, {900, 210}, {1000, 215}};
  if (weight <= kMap[0][0]) return kMap[0][1];
  for (size_t i = 1; i < std::size(kMap); ++i) {
    if (weight <= kMap[i][0]) {
      double t = double(weight - kMap[i - 1][0]) / (kMap[i][0] - kMap[i - 1][0]);
      return kMap[i - 1][1] + t * (kMap[i][1] - kMap[i - 1][1]);
    }
  }
  return kMap[std::size(kMap) - 1][1];
}

bool IsFile(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The face file of the family nearest the weight and slant asked, from the
// build's table; empty when the family has no face there whose file exists.
std::pair<std::string, int> TableFace(const std::string& family, int weight, bool italic) {
  const FontFile* best = nullptr;
  double bestCost = 0;
  double want = FcWeightOf(weight);
  for (const FontFile& f : kFontFiles) {
    if (!f.family || strcasecmp(f.family, family.c_str()) != 0) continue;
    // A slant that differs weighs more than any weight does, as in
    // fontconfig's order of comparison.
    double cost = std::fabs(f.weight - want) + ((f.slant != 0) != italic ? 1000.0 : 0.0);
    if (!best || cost < bestCost) {
      best = &f;
      bestCost = cost;
    }
  }
  if (best && IsFile(best->file)) return {best->file, best->index};
  return {};
}

// The same through fontconfig itself, for a system whose fonts are not
// where the build found them.
std::pair<std::string, int> FontconfigFace(const std::string& family, int weight, bool italic) {
  const win::FontconfigLibrary& fc = win::Fontconfig();
  if (!fc.FcInit()) return {};
  FcPattern* pattern = fc.FcPatternCreate();
  fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  const char* style = weight > 550 ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
  fc.FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  fc.FcDefaultSubstitute(pattern);
  FcResult result;
  FcFontSet* set = fc.FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  fc.FcPatternDestroy(pattern);
  std::pair<std::string, int> found;
  if (set && set->nfont > 0) {
    FcChar8* file = nullptr;
    int index = 0;
    if (fc.FcPatternGetString(set->fonts[0], FC_FILE, 0, &file) == FcResultMatch && file) {
      found.first = reinterpret_cast<const char*>(file);
      if (fc.FcPatternGetInteger(set->fonts[0], FC_INDEX, 0, &index) == FcResultMatch) found.second = index;
    }
  }
  if (set) fc.FcFontSetDestroy(set);
  return found;
}

// HarfBuzz is asked for positions in the drawing stack's unit, 1/1024 of a
// pixel, so that they round as its own do.
constexpr int kUnit = 1024;

// A face and its fonts at the pixel sizes asked so far.
struct Face {
  hb_face_t* face = nullptr;
  std::map<int, hb_font_t*> fonts;  // by pixels per em

  hb_font_t* At(int em) {
    auto it = fonts.find(em);
    if (it != fonts.end()) return it->second;
    hb_font_t* font = HarfBuzz().hb_font_create(face);
    HarfBuzz().hb_font_set_scale(font, em * kUnit, em * kUnit);
    fonts.emplace(em, font);
    return font;
  }
};

// Faces stay open for the process: a dialog measures the same few again
// and again.
struct Faces {
  std::mutex lock;
  std::map<std::tuple<std::string, int, bool>, Face*> byStyle;
  std::map<std::pair<std::string, int>, Face*> byFile;

  // Null when no file is found for the family at all.
  Face* Find(const std::string& family, int weight, bool italic) {
    auto key = std::make_tuple(family, weight, italic);
    auto it = byStyle.find(key);
    if (it != byStyle.end()) return it->second;
    auto file = TableFace(family, weight, italic);
    if (file.first.empty()) file = FontconfigFace(family, weight, italic);
    Face* face = nullptr;
    if (!file.first.empty()) {
      auto known = byFile.find(file);
      if (known != byFile.end()) {
        face = known->second;
      } else {
        hb_blob_t* blob = HarfBuzz().hb_blob_create_from_file_or_fail(file.first.c_str());
        if (blob) {
          face = new Face;
          face->face = HarfBuzz().hb_face_create(blob, static_cast<unsigned>(file.second));
          HarfBuzz().hb_blob_destroy(blob);  // the face keeps it
        }
        byFile[file] = face;
      }
    }
    byStyle[key] = face;
    return face;
  }
};

Faces& TheFaces() {
  static Faces* faces = new Faces;  // lives as long as the process
  return *faces;
}

// A glyph's advance rounded to whole pixels, in pango units.
hb_position_t RoundToPixel(hb_position_t units) { return (units + kUnit / 2) & ~(kUnit - 1); }

const char* FamilyOf(const LOGFONTW& log) {
  std::string face = ToUtf8(std::u16string_view(log.lfFaceName));
  if (face.empty() && (log.lfPitchAndFamily & 0xF0) == FF_MODERN) return "Liberation Mono";
  if (face.empty() && (log.lfPitchAndFamily & 0xF0) == FF_ROMAN) return "Liberation Serif";
  return win::MapFaceName(face.c_str());
}

int WeightOf(const LOGFONTW& log) { return log.lfWeight <= 0 ? 400 : std::clamp<int>(log.lfWeight, 100, 1000); }

// Ascent + descent of a family at an em of 1000 pixels, to turn a positive
// (cell) height into an em size.
double CellPerEm(const char* family) {
  Faces& faces = TheFaces();
  std::lock_guard<std::mutex> guard(faces.lock);
  double ratio = 0;
  if (Face* face = faces.Find(family, 400, false)) {
    hb_font_extents_t extents{};
    HarfBuzz().hb_font_get_h_extents(face->At(1000), &extents);
    ratio = (extents.ascender - extents.descender) / (1000.0 * kUnit);
  }
  return ratio > 0 ? ratio : 1.15;
}

}  // namespace

namespace gdi {

int EmPixels(const LOGFONTW& log) {
  if (log.lfHeight < 0) return -log.lfHeight;
  if (log.lfHeight == 0) return 12;
  return std::max(1, static_cast<int>(std::lround(log.lfHeight / CellPerEm(FamilyOf(log)))));
}

TextMeasure::TextMeasure(const LOGFONTW& log) : m_em(EmPixels(log)) {
  Faces& faces = TheFaces();
  std::lock_guard<std::mutex> guard(faces.lock);
  Face* primary = faces.Find(FamilyOf(log), WeightOf(log), log.lfItalic != 0);
  // Characters the face lacks are measured in the family with the widest
  // reach of those installed, as the drawing stack falls back to it.
  Face* fallback = faces.Find("DejaVu Sans", WeightOf(log), log.lfItalic != 0);
  if (primary) m_fonts.push_back(primary->At(m_em));
  if (fallback && fallback != primary) m_fonts.push_back(fallback->At(m_em));
  if (!m_fonts.empty()) {
    hb_font_extents_t extents{};
    HarfBuzz().hb_font_get_h_extents(m_fonts[0], &extents);
    m_ascent = static_cast<int>(std::ceil(extents.ascender / double(kUnit)));
    m_descent = static_cast<int>(std::ceil(-extents.descender / double(kUnit)));
  } else {
    m_ascent = static_cast<int>(std::lround(m_em * 0.9));
    m_descent = static_cast<int>(std::lround(m_em * 0.25));
  }
}

std::vector<int> TextMeasure::Advances(std::string_view line) const {
  std::vector<int> advances(line.size(), 0);
  if (line.empty()) return advances;
  if (m_fonts.empty()) {
    for (size_t i = 0; i < line.size(); ++i)
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) advances[i] = std::max(1, m_em / 2);
    return advances;
  }
  // The line cut into runs of characters each font has, the first font
  // taking whatever no font has; each run shaped on its own.
  struct Run {
    size_t start, end;
    hb_font_t* font;
  };
  std::vector<Run> runs;
  hb_buffer_t* buffer = HarfBuzz().hb_buffer_create();
  HarfBuzz().hb_buffer_add_utf8(buffer, line.data(), static_cast<int>(line.size()), 0, static_cast<int>(line.size()));
  unsigned count = 0;
  hb_glyph_info_t* chars = HarfBuzz().hb_buffer_get_glyph_infos(buffer, &count);
  for (unsigned i = 0; i < count; ++i) {
    hb_font_t* font = m_fonts[0];
    hb_codepoint_t glyph;
    if (!HarfBuzz().hb_font_get_nominal_glyph(m_fonts[0], chars[i].codepoint, &glyph)) {
      for (hb_font_t* other : m_fonts)
        if (HarfBuzz().hb_font_get_nominal_glyph(other, chars[i].codepoint, &glyph)) {
          font = other;
          break;
        }
    }
    size_t start = chars[i].cluster;
    size_t end = i + 1 < count ? chars[i + 1].cluster : line.size();
    if (!runs.empty() && runs.back().font == font) runs.back().end = end;
    else runs.push_back({start, end, font});
  }
  for (const Run& run : runs) {
    HarfBuzz().hb_buffer_clear_contents(buffer);
    HarfBuzz().hb_buffer_add_utf8(buffer, line.data(), static_cast<int>(line.size()), static_cast<unsigned>(run.start),
                                  static_cast<int>(run.end - run.start));
    HarfBuzz().hb_buffer_guess_segment_properties(buffer);
    HarfBuzz().hb_shape(run.font, buffer, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* glyphs = HarfBuzz().hb_buffer_get_glyph_infos(buffer, &n);
    hb_glyph_position_t* positions = HarfBuzz().hb_buffer_get_glyph_positions(buffer, &n);
    for (unsigned i = 0; i < n; ++i)
      if (glyphs[i].cluster < line.size()) advances[glyphs[i].cluster] += RoundToPixel(positions[i].x_advance) / kUnit;
  }
  HarfBuzz().hb_buffer_destroy(buffer);
  return advances;
}

int TextMeasure::Width(std::string_view line) const {
  int width = 0;
  for (int advance : Advances(line)) width += advance;
  return width;
}

int TextMeasure::AverageCharWidth() const {
  // The width of a sample sentence over its characters, as the drawing
  // stack takes a font's approximate character width: shaped without the
  // advances rounded to pixels.
  static constexpr char kSample[] = "The quick brown fox jumps over the lazy dog.";
  constexpr int kLength = sizeof kSample - 1;
  if (m_fonts.empty()) return std::max(1, m_em / 2);
  hb_buffer_t* buffer = HarfBuzz().hb_buffer_create();
  HarfBuzz().hb_buffer_add_utf8(buffer, kSample, kLength, 0, kLength);
  HarfBuzz().hb_buffer_guess_segment_properties(buffer);
  HarfBuzz().hb_shape(m_fonts[0], buffer, nullptr, 0);
  unsigned n = 0;
  hb_glyph_position_t* positions = HarfBuzz().hb_buffer_get_glyph_positions(buffer, &n);
  long long width = 0;
  for (unsigned i = 0; i < n; ++i) width += positions[i].x_advance;
  HarfBuzz().hb_buffer_destroy(buffer);
  return std::max(1, static_cast<int>(std::lround(double(width / kLength) / kUnit)));
}

}  // namespace gdi

namespace win {

void StartFontSetUp() {
  // The dialog font's faces opened ahead of the first dialog: a file mapped
  // and its tables found, quick enough for the calling thread.
  gdi::TextMeasure(DefaultGuiFont()->log);
}

}  // namespace win
