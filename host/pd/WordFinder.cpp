// The word finder: words of a page from its text (pd/PageText.h), with
// quads, per-character quads, style runs and reading order.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "pd/Engine.h"
#include "pd/PageMap.h"
#include "pd/PageText.h"
#include "pd/ReadingOrder.h"
#include "pde/PdeModel.h"
#include "win/System.h"
#include "win/Unicode.h"

struct _t_PDStyleRec {
  std::string font;  // without a subset prefix
  float size = 0;
};

namespace {

// The characters of one page's words, in one place: the word records point
// into it instead of each holding vectors of their own (a page has
// thousands of words), and a character's quad is taken into user space
// only when it is asked for.
struct PageChars {
  fz_matrix toUser = fz_identity;   // display space to user space
  std::vector<fz_quad> boxes;       // each character's quad, display space
  std::vector<int> styles;          // each character's style, an index into table
  std::deque<_t_PDStyleRec> table;  // every (font, size) met on the page; never moves
  std::u16string text;              // each word's text, ended by a 0

  // Empty, keeping the room.
  void Clear() {
    toUser = fz_identity;
    boxes.clear();
    styles.clear();
    table.clear();
    text.clear();
  }
};

}  // namespace

struct _t_PDWordRec {
  ASFixedQuad quad{};                // the word's one quad, user space
  const PageChars* chars = nullptr;  // where its characters and text are
  size_t first = 0;                  // its first character there
  size_t count = 0;                  // one per code point of the text
  size_t textStart = 0;              // its text there, in UTF-16 units
  size_t textSize = 0;
  ASUns16 attr = 0;
  bool pairs = false;  // the text holds a high surrogate

  std::u16string_view Text() const { return {chars->text.data() + textStart, textSize}; }
  const char16_t* CText() const { return chars->text.c_str() + textStart; }  // ended by a 0
  const fz_quad& Box(size_t i) const { return chars->boxes[first + i]; }
  int Style(size_t i) const { return chars->styles[first + i]; }
};

namespace {

// What a page's words depend on, as plain values: the page object, its
// content streams, resources, boxes and rotation. A page whose signature
// changed has other words.
struct PageSignature {
  static constexpr int kStreams = 8;
  int page = 0;
  int contentsCount = 0;
  int contents[kStreams] = {};
  pdf_obj* contentsObj = nullptr;
  pdf_obj* resources = nullptr;
  int rotate = 0;
  fz_rect mediaBox = fz_empty_rect;
  fz_rect cropBox = fz_empty_rect;

  bool operator==(const PageSignature& o) const {
    return page == o.page && contentsCount == o.contentsCount &&
           std::equal(contents, contents + kStreams, o.contents) && contentsObj == o.contentsObj &&
           resources == o.resources && rotate == o.rotate &&
           std::memcmp(&mediaBox, &o.mediaBox, sizeof mediaBox) == 0 &&
           std::memcmp(&cropBox, &o.cropBox, sizeof cropBox) == 0;
  }
};

// The words of one page in the finder's order.
struct CachedPage {
  int pageNum = 0;
  PageSignature signature;
  std::unique_ptr<PageChars> chars;
  std::vector<_t_PDWordRec> words;
  // Read ahead on the document's read-ahead thread: its room goes back
  // there when the caller is done with it.
  bool readAhead = false;
};

// Pages whose words a finder keeps: enough for the link rewriting, which
// asks for the words of a page once per link on it, and for a caller
// going between two pages. A search reads each page once, so more pages
// kept only held their words (over 100 KB a page of full text) for
// nothing.
constexpr size_t kCachedPages = 2;

}  // namespace

struct PageWordList {
  std::unique_ptr<PageChars> chars;
  std::vector<_t_PDWordRec> words;
  std::vector<PDWord> inOrder;   // the finder's order
  std::vector<PDWord> xySorted;  // position-sorted (reading) order
};

namespace {
// A page read ahead: its words in the finder's order, or its word list.
struct AheadPage {
  std::shared_ptr<CachedPage> words;
  std::shared_ptr<PageWordList> list;
  explicit operator bool() const { return words || list; }
};
struct PageRead;
}  // namespace

struct _t_PDWordFinderRec {
  _t_PDWordFinderRec();
  ~_t_PDWordFinderRec();
  PDDoc doc = nullptr;
  ASUns16 order = 0;
  std::list<std::shared_ptr<CachedPage>> cache;  // most recently used first
  std::map<ASInt32, PageWordList> wordLists;     // acquired, by page
  // The page last read for an area only: asked again, it is read whole and
  // cached (link rewriting asks for one area per link of a page).
  ASInt32 areaPage = -1;
  PageSignature areaSignature;
  // The room a page's reading needs, kept from page to page: the
  // document's while no other finder of it uses it (a search may make a
  // finder every few pages), else the finder's own.
  std::shared_ptr<host::WordsRoom> room;
  // The page last let go from the cache, its room used for the next page
  // read.
  std::shared_ptr<CachedPage> spare;
};

namespace {

// The fonts a page's characters use, each once: its name without a subset
// prefix and the height its glyph boxes get.
struct FontInfo {
  std::string name;
  bool fromQuad;  // the engine's own quad (no usable ascent and descent)
  float ascent, descent;
};

FontInfo DescribeFont(fz_context* ctx, fz_font* f);

// The fonts of a page, each described once, by their index in the page's
// text.
struct PageFonts {
  std::vector<FontInfo> list;
};

// What separates words.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B); }

// A line of the page's text, read in place: the text is kept until the
// words are made, so no character is copied twice.
struct Line {
  const host::TextChar* chars;
  size_t count;  // its characters
  size_t words;  // its words
  fz_point dir;
  fz_rect box;
};

std::string CleanFontName(const char* name) {
  std::string s = name ? name : "";
  if (s.size() > 7 && s[6] == '+' && std::all_of(s.begin(), s.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    s.erase(0, 7);
  return s;
}

// Glyph boxes span the font's ascent and descent, as other readers give
// them: the standard fonts are drawn with substitutes, so theirs come from
// the standard metrics; a font whose ascent and descent span more than the
// em is cut to the em above its descent.
FontInfo DescribeFont(fz_context* ctx, fz_font* f) {
  struct Metric {
    const char* prefix;
    float ascent, descent;
  };
  static const Metric kMetrics[] = {
      {"Helvetica", 0.718f, -0.207f},    {"Arial", 0.718f, -0.207f}, {"Times-Bold", 0.676f, -0.205f},
      {"Times-Italic", 0.683f, -0.205f}, {"Times", 0.683f, -0.217f}, {"Courier", 0.629f, -0.157f},
  };
  FontInfo info{CleanFontName(fz_font_name(ctx, f)), false, 0, 0};
  const Metric* m = nullptr;
  for (const Metric& k : kMetrics)
    if (info.name.rfind(k.prefix, 0) == 0) {
      m = &k;
      break;
    }
  if (m) {
    info.ascent = m->ascent;
    info.descent = m->descent;
  } else {
    info.ascent = fz_font_ascender(ctx, f);
    info.descent = fz_font_descender(ctx, f);
    if (!(info.ascent > info.descent)) info.fromQuad = true;
    else if (info.ascent - info.descent > 1) info.ascent = 1 + info.descent;
  }
  return info;
}

fz_quad StandardHeight(const host::TextChar* ch, const FontInfo& font, fz_point dir) {
  if (font.fromQuad) return ch->quad;
  float ascent = font.ascent, descent = font.descent;
  fz_point up = fz_make_point(dir.y, -dir.x);
  auto along = [&](fz_point p) { return (p.x - ch->origin.x) * dir.x + (p.y - ch->origin.y) * dir.y; };
  float s0 = along(ch->quad.ll), s1 = along(ch->quad.lr);
  auto at = [&](float s, float h) {
    return fz_make_point(ch->origin.x + dir.x * s + up.x * h * ch->size,
                         ch->origin.y + dir.y * s + up.y * h * ch->size);
  };
  fz_quad q;
  q.ll = at(s0, descent);
  q.lr = at(s1, descent);
  q.ul = at(s0, ascent);
  q.ur = at(s1, ascent);
  return q;
}

// The lines of a page in the order they were shown, in the page's display
// space, and the fonts their characters use. The text is the caller's,
// kept across pages for its room.
ASErrorCode ReadLines(pdf_document* doc, int pageNum, const host::EnginePageNumbers& numbers, host::PageText* text,
                      std::vector<Line>* lines, PageFonts* fonts, fz_matrix* toUser) {
  fz_context* ctx = host::Engine();
  text->Clear();
  lines->clear();
  pdf_page* page = nullptr;
  fz_var(page);
  fz_matrix pageCtm;
  fz_try(ctx) {
    page = host::LoadEnginePage(ctx, doc, pageNum, numbers);
    pdf_page_transform(ctx, page, nullptr, &pageCtm);
    *toUser = fz_invert_matrix(pageCtm);
    text->pageCtm = &pageCtm;  // the reader's too
    host::pageTextReader(ctx, page, text);
  }
  fz_always(ctx) {
    text->pageCtm = nullptr;
    fz_drop_page(ctx, page ? &page->super : nullptr);  // null when loading failed
  }
  fz_catch(ctx) {
    text->Clear();
    return host::EngineErrorCode(ctx, pdErrBadFile);
  }
  fonts->list.reserve(text->fonts.size());
  for (fz_font* f : text->fonts) fonts->list.push_back(DescribeFont(ctx, f));
  lines->reserve(text->lines.size());
  for (const host::TextLine& l : text->lines) {
    Line line{text->chars.data() + l.first, l.count, 0, l.dir, l.box};
    bool afterSpace = true;
    for (size_t i = 0; i < line.count; ++i) {
      bool space = IsSpace(line.chars[i].c);
      if (afterSpace && !space) ++line.words;
      afterSpace = space;
    }
    // A box made of a damaged matrix can be not-a-number, which no
    // ordering can sort: such a line goes to the origin.
    for (float* v : {&line.box.x0, &line.box.y0, &line.box.x1, &line.box.y1})
      if (!(*v == *v)) *v = 0;
    if (line.count > 0) lines->push_back(line);
  }
  return 0;
}

ASFixedQuad ToUserQuad(const fz_quad& q, const fz_matrix& m) {
  // The engine's point transformation, written out (the same float
  // arithmetic in the same order): it runs for every word of every page.
  auto p = [&](fz_point pt) {
    float x = pt.x * m.a + pt.y * m.c + m.e;
    float y = pt.x * m.b + pt.y * m.d + m.f;
    return ASFixedPoint{pde::FixedFromFloat(x), pde::FixedFromFloat(y)};
  };
  return ASFixedQuad{p(q.ul), p(q.ur), p(q.ll), p(q.lr)};
}

void AppendUtf16(std::u16string* s, int c) {
  if ((c >= 0 && c < 0xD800) || (c >= 0xE000 && c < 0x10000)) s->push_back(static_cast<char16_t>(c));  // most
  else win::unicode::AppendUtf16(*s, static_cast<char32_t>(c));
}

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The styles of a page as (font, size) pairs, each entered once into the
// page's table.
struct StyleIndex {
  PageChars* chars;
  const std::vector<FontInfo>* fonts;             // the page's, by index
  std::map<std::pair<int, uint32_t>, int> known;  // by the size's bits: a not-a-number size is a style too
  int lastFont = -1;
  float lastSize = 0;
  int last = -1;

  int Of(int font, float size) {
    if (last >= 0 && font == lastFont && size == lastSize) return last;
    uint32_t bits;
    std::memcpy(&bits, &size, sizeof bits);
    auto [it, added] = known.emplace(std::make_pair(font, bits), static_cast<int>(chars->table.size()));
    if (added) chars->table.push_back(_t_PDStyleRec{(*fonts)[static_cast<size_t>(font)].name, size});
    lastFont = font;
    lastSize = size;
    return last = it->second;
  }
};

// Appends the words of a line, their characters going into the page's.
void WordsOf(const Line& line, PageFonts& fonts, StyleIndex& styles, std::vector<_t_PDWordRec>* words) {
  PageChars* chars = styles.chars;
  const host::TextChar* scratch = line.chars;
  const fz_point dir = line.dir;
  size_t i = 0, n = line.count;
  while (i < n) {
    while (i < n && IsSpace(scratch[i].c)) ++i;
    if (i >= n) break;
    _t_PDWordRec& w = words->emplace_back();
    w.chars = chars;
    w.first = chars->boxes.size();
    size_t end = i;
    while (end < n && !IsSpace(scratch[end].c)) ++end;
    w.textStart = chars->text.size();
    bool letter = false, digit = false, other = false;
    for (; i < end; ++i) {
      const host::TextChar* ch = &scratch[i];
      int font = ch->font;
      chars->boxes.push_back(StandardHeight(ch, fonts.list[static_cast<size_t>(font)], dir));
      chars->styles.push_back(styles.Of(font, ch->size));
      AppendUtf16(&chars->text, ch->c);
      int c = ch->c;
      if (c < 128 ? IsAsciiLetter(c) : c > 0x24F || c >= 0xC0) letter = true;
      else if (c >= '0' && c <= '9') digit = true;
      else other = true;
    }
    w.count = chars->boxes.size() - w.first;
    // The word's quad: its first character's left edge, its last one's right.
    fz_quad box = chars->boxes[w.first];
    box.ur = chars->boxes.back().ur;
    box.lr = chars->boxes.back().lr;
    w.textSize = chars->text.size() - w.textStart;
    chars->text.push_back(0);
    std::u16string_view text = w.Text();
    w.pairs = std::any_of(text.begin(), text.end(), [](char16_t u) { return u >= 0xD800 && u < 0xDC00; });
    w.quad = ToUserQuad(box, chars->toUser);
    w.attr = static_cast<ASUns16>((letter ? WXE_HAS_LETTER : 0) | (digit ? WXE_HAS_DIGIT : 0) |
                                  (other ? WXE_HAS_NONALPHANUM : 0) | WXE_WORD_IS_UNICODE);
    size_t j = i;
    while (j < n && IsSpace(scratch[j].c)) ++j;
    if (j >= n) w.attr |= WXE_LAST_WORD_ON_LINE;
    else w.attr |= WXE_ADJACENT_TO_SPACE;
  }
}

// A page's words in the given order of its lines, with the index of each
// line's first word (and the word count last).
void PageWords(const std::vector<Line>& lines, const std::vector<int>& order, PageFonts& fonts, PageChars* chars,
               std::vector<_t_PDWordRec>* words, std::vector<size_t>* lineStarts,
               const std::vector<bool>* kept = nullptr) {
  size_t total = 0;
  size_t totalWords = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (kept && !(*kept)[i]) continue;
    total += lines[i].count;
    totalWords += lines[i].words;
  }
  words->reserve(words->size() + totalWords);
  chars->boxes.reserve(total);
  chars->styles.reserve(total);
  chars->text.reserve(total + totalWords);
  StyleIndex styles{chars, &fonts.list, {}};
  for (int li : order) {
    if (lineStarts) (*lineStarts)[static_cast<size_t>(li)] = words->size();
    if (kept && !(*kept)[static_cast<size_t>(li)]) continue;
    WordsOf(lines[static_cast<size_t>(li)], fonts, styles, words);
  }
  if (lineStarts) lineStarts->back() = words->size();
}

ASErrorCode ReadSignature(pdf_obj* pageObj, PageSignature* out) {
  fz_context* ctx = host::Engine();
  fz_try(ctx) {
    out->page = pdf_to_num(ctx, pageObj);
    pdf_obj* contents = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
    out->contentsObj = contents;
    if (pdf_is_array(ctx, contents)) {
      out->contentsCount = pdf_array_len(ctx, contents);
      for (int i = 0; i < out->contentsCount && i < PageSignature::kStreams; ++i)
        out->contents[i] = pdf_to_num(ctx, pdf_array_get(ctx, contents, i));
    } else {
      out->contentsCount = 1;
      out->contents[0] = pdf_to_num(ctx, contents);
    }
    out->resources = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
    out->rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Rotate)));
    out->mediaBox = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(MediaBox)));
    out->cropBox = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(CropBox)));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

PDWord NeedWord(PDWord word) {
  if (!word) host::Raise(genErrBadParm);
  return word;
}

// Whether two characters of the word are of one font and size.
bool SameStyle(PDWord word, size_t a, size_t b) {
  const _t_PDStyleRec& x = word->chars->table[static_cast<size_t>(word->Style(a))];
  const _t_PDStyleRec& y = word->chars->table[static_cast<size_t>(word->Style(b))];
  return x.font == y.font && x.size == y.size;
}

// Rectangles normalised and one point wider each way: lines and words are
// tested against them with room for rounding, and the caller's own test
// then picks among the words it is given.
std::vector<ASFixedRect> Widened(const ASFixedRect* rects, ASInt32 count) {
  constexpr int64_t kMargin = 0x10000;
  auto clamp = [](int64_t v) { return static_cast<ASFixed>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  std::vector<ASFixedRect> out;
  for (ASInt32 i = 0; i < count; ++i) {
    const ASFixedRect& r = rects[i];
    out.push_back(ASFixedRect{
        clamp(int64_t{std::min(r.left, r.right)} - kMargin), clamp(int64_t{std::max(r.top, r.bottom)} + kMargin),
        clamp(int64_t{std::max(r.left, r.right)} + kMargin), clamp(int64_t{std::min(r.top, r.bottom)} - kMargin)});
  }
  return out;
}

bool Meets(ASFixed left, ASFixed bottom, ASFixed right, ASFixed top, const std::vector<ASFixedRect>& rects) {
  for (const ASFixedRect& r : rects)
    if (right >= r.left && r.right >= left && r.top >= bottom && top >= r.bottom) return true;
  return false;
}

bool WordMeets(const _t_PDWordRec& w, const std::vector<ASFixedRect>& rects) {
  const ASFixedQuad& q = w.quad;
  return Meets(std::min({q.tl.h, q.tr.h, q.bl.h, q.br.h}), std::min({q.tl.v, q.tr.v, q.bl.v, q.br.v}),
               std::max({q.tl.h, q.tr.h, q.bl.h, q.br.h}), std::max({q.tl.v, q.tr.v, q.bl.v, q.br.v}), rects);
}

// Whether a line's words can meet one of the rectangles: the union of its
// characters' boxes, as its words get them, taken into user space. A box
// that is not a number or infinite keeps the line.
bool LineMayMeet(const Line& line, PageFonts& fonts, const fz_matrix& toUser, const std::vector<ASFixedRect>& rects) {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (size_t i = 0; i < line.count; ++i) {
    const host::TextChar* ch = &line.chars[i];
    if (IsSpace(ch->c)) continue;  // no word holds it
    fz_rect r = host::RectOfQuad(StandardHeight(ch, fonts.list[static_cast<size_t>(ch->font)], line.dir));
    if (!(r.x0 <= r.x1 && r.y0 <= r.y1) || !std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) ||
        !std::isfinite(r.y1))
      return true;
    if (!any) {
      x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
      any = true;
    } else {
      x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0), x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
    }
  }
  if (!any) return false;
  float ux[4], uy[4];
  const fz_point corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (int i = 0; i < 4; ++i) {
    ux[i] = corners[i].x * toUser.a + corners[i].y * toUser.c + toUser.e;
    uy[i] = corners[i].x * toUser.b + corners[i].y * toUser.d + toUser.f;
    if (!std::isfinite(ux[i]) || !std::isfinite(uy[i])) return true;
  }
  return Meets(pde::FixedFromFloat(*std::min_element(ux, ux + 4)), pde::FixedFromFloat(*std::min_element(uy, uy + 4)),
               pde::FixedFromFloat(*std::max_element(ux, ux + 4)), pde::FixedFromFloat(*std::max_element(uy, uy + 4)),
               rects);
}

// The page from the finder's cache when it has not changed since it was
// read, taken off the list; a changed page is dropped.
std::shared_ptr<CachedPage> TakeCached(PDWordFinder wordFinder, ASInt32 pageNum, const PageSignature& signature) {
  std::shared_ptr<CachedPage> page;
  auto& cache = wordFinder->cache;
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if ((*it)->pageNum != pageNum) continue;
    if ((*it)->signature == signature) page = *it;
    cache.erase(it);
    break;
  }
  return page;
}

void GiveBackToReadAhead(PDDoc doc, std::shared_ptr<CachedPage>&& page);

void Remember(PDWordFinder wordFinder, const std::shared_ptr<CachedPage>& page) {
  auto& cache = wordFinder->cache;
  cache.push_front(page);
  if (cache.size() > kCachedPages) {
    // Kept for its room unless a caller still holds it; the room of a page
    // read ahead goes back to the thread that made it, whose heap it is in.
    if (cache.back().use_count() == 1) {
      if (cache.back()->readAhead) GiveBackToReadAhead(wordFinder->doc, std::move(cache.back()));
      else wordFinder->spare = std::move(cache.back());
    }
    cache.pop_back();
  }
}

// What reading a page needs until its words are made; the finder keeps it
// from page to page, so its room is made once.
struct PageRead {
  host::PageText text;
  std::vector<Line> lines;
  PageFonts fonts;
  std::vector<int> all;        // every line's index, in the order read
  std::vector<fz_rect> boxes;  // every line's box, in the order read
  host::LineOrder orderer;
  std::vector<int> order;
  std::vector<bool> kept;          // each line's words wanted (an area's lines only)
  std::vector<size_t> lineStarts;  // each line's first word, and the word count last

  // The lines in reading order, into `order`.
  void OrderLines() {
    boxes.clear();
    for (const Line& line : lines) boxes.push_back(line.box);
    orderer.Order(boxes, &order);
  }

  // The page read, its fonts given back; the room stays unless a page made
  // it large.
  void Done() {
    constexpr size_t kKeptChars = 1 << 16;
    bool large = text.chars.capacity() > kKeptChars;
    text.Clear();
    fonts.list.clear();
    if (large) {
      text.chars.shrink_to_fit();
      text.lines.shrink_to_fit();
      lines.shrink_to_fit();
      all.shrink_to_fit();
      boxes.shrink_to_fit();
      order.shrink_to_fit();
      kept.shrink_to_fit();
      lineStarts.shrink_to_fit();
      orderer.Trim();
    }
  }
};

}  // namespace

namespace host {

// What a finder reads pages in, kept for the next finder of the document.
struct WordsRoom {
  PageRead read;
  bool inUse = false;
};

}  // namespace host

namespace {

// Reads a page into the finder's room: its lines in the order read, and
// the transformation to user space into `chars`. Raises on failure.
PageRead& ReadPage(PDWordFinder wordFinder, ASInt32 pageNum, PageChars* chars) {
  PageRead& read = wordFinder->room->read;
  read.fonts.list.clear();
  host::EnginePageNumbers numbers = host::PageNumbersForEngine(wordFinder->doc);
  if (ASErrorCode error =
          ReadLines(wordFinder->doc->doc, pageNum, numbers, &read.text, &read.lines, &read.fonts, &chars->toUser)) {
    read.Done();
    host::Raise(error);
  }
  read.all.resize(read.lines.size());
  for (size_t i = 0; i < read.all.size(); ++i) read.all[i] = static_cast<int>(i);
  return read;
}

// The words of a page in the finder's order; with `near`, only those of
// the lines that may meet one of its rectangles (the lines are still
// ordered all together, so the words keep their order).
std::shared_ptr<CachedPage> ReadWords(PDWordFinder wordFinder, ASInt32 pageNum, const PageSignature& signature,
                                      const std::vector<ASFixedRect>* near) {
  std::shared_ptr<CachedPage> page = std::move(wordFinder->spare);
  if (page) {
    page->chars->Clear();
    page->words.clear();
  } else {
    page = std::make_shared<CachedPage>();
    page->chars = std::make_unique<PageChars>();
  }
  page->pageNum = pageNum;
  page->signature = signature;
  PageRead& read = ReadPage(wordFinder, pageNum, page->chars.get());
  const std::vector<Line>& lines = read.lines;
  if (wordFinder->order & WXE_XY_SORT) read.OrderLines();
  const std::vector<int>& order = wordFinder->order & WXE_XY_SORT ? read.order : read.all;
  std::vector<bool>& kept = read.kept;
  if (near) {
    kept.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) kept[i] = LineMayMeet(lines[i], read.fonts, page->chars->toUser, *near);
  }
  PageWords(lines, order, read.fonts, page->chars.get(), &page->words, nullptr, near ? &kept : nullptr);
  read.Done();
  return page;
}

// A page's word list: its words as shown, and in the finder's and in
// reading order.
PageWordList MakeWordList(PDWordFinder wordFinder, ASInt32 pageNum) {
  PageWordList list;
  list.chars = std::make_unique<PageChars>();
  PageRead& read = ReadPage(wordFinder, pageNum, list.chars.get());
  const std::vector<Line>& lines = read.lines;
  read.OrderLines();
  const std::vector<int>& sorted = read.order;
  std::vector<size_t>& lineStarts = read.lineStarts;
  lineStarts.assign(lines.size() + 1, 0);
  PageWords(lines, read.all, read.fonts, list.chars.get(), &list.words, &lineStarts);
  for (int li : sorted)
    for (size_t k = lineStarts[static_cast<size_t>(li)]; k < lineStarts[static_cast<size_t>(li) + 1]; ++k)
      list.xySorted.push_back(&list.words[k]);
  read.Done();
  if (wordFinder->order & WXE_XY_SORT) list.inOrder = list.xySorted;
  else
    for (auto& w : list.words) list.inOrder.push_back(&w);
  return list;
}

PageSignature SignatureOf(PDWordFinder wordFinder, ASInt32 pageNum) {
  if (!wordFinder || !wordFinder->doc || !wordFinder->doc->doc) host::Raise(genErrBadParm);
  if (pageNum < 0 || pageNum >= hostimpl::PDDocGetNumPages(wordFinder->doc)) host::Raise(pdErrBadPageNumber);
  PageSignature signature;
  pdf_obj* pageObj = host::PageRef(wordFinder->doc, pageNum);
  if (ASErrorCode error = ReadSignature(pageObj, &signature)) host::Raise(error);
  return signature;
}

// A page read as a read-ahead hands it over: its word list, or its words
// in the finder's order; nothing where it does not read (whoever takes the
// page reads it again in its turn, where the error is said).
AheadPage ReadAheadPage(PDWordFinder wordFinder, int pageNum, bool list) {
  AheadPage page;
  try {
    if (list) page.list = std::make_shared<PageWordList>(MakeWordList(wordFinder, pageNum));
    else page.words = ReadWords(wordFinder, pageNum, SignatureOf(wordFinder, pageNum), nullptr);
  } catch (...) {
    page = AheadPage{};
  }
  return page;
}

// Fewer pages than this left to read are read on the caller's thread
// alone: a second open of the file and a thread cost more than they save.
constexpr int kPagesForReadAhead = 16;
// Nor are pages of fewer characters than this, on average over the last
// two read: reading a page of a line or two costs less than handing it
// from one thread to the other (measured: pages of one line of text came
// out 2% slower read ahead, pages of two 6% faster, of five 22%, of thirty
// 34%).
constexpr size_t kCharsForReadAhead = 256;

}  // namespace

namespace host {

// The words of the pages after the one a caller reads, read on a thread of
// its own from a second open of the document's file (the same document:
// see PlanReopen), in the order the caller's finder asks for. The caller
// takes a page the thread has read or is reading, and reads any other page
// itself, claiming it: the thread goes on after the last page the caller
// asked for, at most kAhead pages beyond it, so its words wait for the
// caller no longer than that. The thread opens, reads and closes its
// document on its own engine context; nothing it holds is shared but the
// finished pages, which hold no engine object.
class WordsReadAhead {
 public:
  WordsReadAhead(ReopenPlan plan, ASUns16 order, bool lists, int first, int end)
      : m_plan(std::move(plan)), m_order(order), m_lists(lists), m_end(end), m_next(first), m_callerAt(first - 1) {
    std::lock_guard<std::mutex> hold(LiveLock());
    Live().insert(this);
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (...) {
      Live().erase(this);
      throw;
    }
  }
  ~WordsReadAhead() {
    {
      std::lock_guard<std::mutex> hold(LiveLock());
      Live().erase(this);
    }
    Stop();
  }

  // Ends the thread (after the page it is reading), which closes its
  // document; no page is read ahead after.
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_over = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

  // Every read-ahead of the process, for ending their threads before it
  // exits with documents still open.
  static std::mutex& LiveLock() {
    static std::mutex lock;
    return lock;
  }
  static std::set<WordsReadAhead*>& Live() {
    static std::set<WordsReadAhead*> live;
    return live;
  }
  WordsReadAhead(const WordsReadAhead&) = delete;
  WordsReadAhead& operator=(const WordsReadAhead&) = delete;

  // The words of the page as the thread read them in `order`, or null where
  // the caller is to read the page itself: one the thread has not taken
  // (the caller claims it, and the thread goes on after it), one read in
  // another order, or one the thread could not read (the caller's own
  // reading then meets the same error and says it). While the thread reads
  // the page, the caller reads the next pages no one has taken with
  // `readHere` (in the thread's order only), rather than wait.
  template <class ReadHere>
  AheadPage Take(int page, ASUns16 order, bool lists, ReadHere&& readHere) {
    const bool same = order == m_order && lists == m_lists;
    AheadPage taken;
    bool wake = false;
    {
      std::unique_lock<std::mutex> hold(m_lock);
      m_callerAt = page;
      for (;;) {
        auto at = m_read.find(page);
        if (at != m_read.end()) {
          taken = std::move(at->second);
          break;
        }
        if (page >= m_next) {
          m_next = page + 1;  // claimed: the caller reads it
          break;
        }
        if (m_reading != page) {
          // Read here before and lost to an error, or passed: the caller
          // reads it. A caller gone back has the thread start again after it.
          if (m_read.empty() || m_read.begin()->first < page) break;
          m_read.clear();
          m_next = page + 1;
          break;
        }
        if (same && m_next < m_end && m_next <= page + kAhead) {
          const int k = m_next++;
          hold.unlock();
          AheadPage mine = readHere(k);
          hold.lock();
          if (mine) m_read.emplace(k, std::move(mine));
          continue;
        }
        m_callerWaits = true;
        m_changed.wait(hold);
        m_callerWaits = false;
      }
      // Pages before this one are behind the caller.
      m_read.erase(m_read.begin(), m_read.upper_bound(page));
      // The thread waits only with kAhead pages read ahead of the caller:
      // woken when the caller's step lets it go on.
      wake = m_threadWaits && m_next <= m_callerAt + kAhead;
    }
    if (wake) m_changed.notify_all();
    if (!same) taken = AheadPage{};
    return taken;
  }

  // Waits until the thread has read as far ahead as it may for now.
  void Settle() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_callerWaits = true;
    m_changed.wait(
        hold, [this] { return m_finished || (m_reading < 0 && (m_next >= m_end || m_next > m_callerAt + kAhead)); });
    m_callerWaits = false;
  }

  // The room of a page read here, which the caller is done with: kept for
  // the thread's next page while the thread reads (else freed by the caller).
  void GiveBack(std::shared_ptr<CachedPage>&& page) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_finished && !m_over && m_givenBack.size() < kAhead) m_givenBack.push_back(std::move(page));
  }

  // Whether the thread has read every page it will read, closed its
  // document, and has no page left that the caller has not taken.
  bool Spent() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_finished && m_read.empty();
  }

 private:
  // Pages read ahead of the last page the caller asked for, at most.
  static constexpr int kAhead = 8;
  // Every so many pages read, the objects of the thread's document that
  // nothing holds are let go (parsed again where a later page needs
  // them), so the copy does not keep a second parse of the whole document.
  static constexpr int kPagesBetweenClears = 256;

  void Run() {
    PDDoc copy = nullptr;
    PDWordFinder finder = nullptr;
    try {
      copy = OpenAsPlanned(m_plan);
      if (copy) finder = hostimpl::PDDocCreateWordFinder(copy, nullptr, nullptr, nullptr, 0, m_order, nullptr);
    } catch (...) {
      finder = nullptr;
    }
    for (int read = 0; finder; ++read) {
      int k = 0;
      {
        std::unique_lock<std::mutex> hold(m_lock);
        m_threadWaits = true;
        m_changed.wait(hold, [this] { return m_over || m_next >= m_end || m_next <= m_callerAt + kAhead; });
        m_threadWaits = false;
        if (m_over || m_next >= m_end) break;
        k = m_next++;
        m_reading = k;
      }
      TakeBackRoom(finder);
      AheadPage page = ReadAheadPage(finder, k, m_lists);
      if (page.words) page.words->readAhead = true;
      bool wake = false;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reading = -1;
        if (page && k >= m_callerAt) m_read.emplace(k, std::move(page));
        wake = m_callerWaits;
      }
      if (wake) m_changed.notify_all();
      if (read % kPagesBetweenClears == kPagesBetweenClears - 1) ClearUnheld(copy);
    }
    delete finder;
    if (copy) hostimpl::PDDocClose(copy);
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_finished = true;
    }
    m_changed.notify_all();
  }

  // A page the caller gave back becomes the finder's room for the next
  // page; any more are freed here, on the thread whose heap holds them.
  void TakeBackRoom(PDWordFinder finder) {
    std::vector<std::shared_ptr<CachedPage>> back;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      back.swap(m_givenBack);
    }
    if (!back.empty() && !finder->spare) finder->spare = std::move(back.back());
  }

  static void ClearUnheld(PDDoc doc) {
    fz_context* ctx = Engine();
    fz_try(ctx) pdf_clear_xref(ctx, doc->doc);
    fz_catch(ctx) {}
  }

  const ReopenPlan m_plan;
  const ASUns16 m_order;
  const bool m_lists;  // word lists, else words in the finder's order
  const int m_end;
  std::mutex m_lock;
  std::condition_variable m_changed;
  // Guarded by m_lock:
  int m_next;      // the first page neither has taken
  int m_callerAt;  // the page the caller last asked for
  int m_reading = -1;
  std::map<int, AheadPage> m_read;  // read, not yet taken
  std::vector<std::shared_ptr<CachedPage>> m_givenBack;
  bool m_over = false, m_finished = false;
  bool m_callerWaits = false, m_threadWaits = false;
  std::thread m_thread;
};

void WordsReadAheadEnd::operator()(WordsReadAhead* ahead) const { delete ahead; }

bool wordsReadAheadAllowed = true;

namespace {
std::atomic<uint64_t> gTakenAhead{0};
}

uint64_t WordsReadAheadTaken() { return gTakenAhead.load(); }

void SettleWordsReadAhead(PDDoc doc) {
  if (doc->wordsAhead) doc->wordsAhead->Settle();
}

}  // namespace host

namespace {

void GiveBackToReadAhead(PDDoc doc, std::shared_ptr<CachedPage>&& page) {
  if (doc->wordsAhead) doc->wordsAhead->GiveBack(std::move(page));
}

}  // namespace

namespace host {

void EndWordsReadAheads() {
  std::lock_guard<std::mutex> hold(WordsReadAhead::LiveLock());
  for (WordsReadAhead* ahead : WordsReadAhead::Live()) ahead->Stop();
}

}  // namespace host

namespace {

// The page as the document's read-ahead read it (its words in the
// finder's order, or its word list), or nothing. A read-ahead whose
// document changed since it was opened ends: its pages may no longer be
// this document's.
AheadPage TakeAhead(PDWordFinder wordFinder, ASInt32 pageNum, bool list) {
  PDDoc doc = wordFinder->doc;
  if (!doc->wordsAhead) return AheadPage{};
  if (!host::UnchangedSinceOpened(doc)) {
    doc->wordsAhead.reset();
    return AheadPage{};
  }
  AheadPage page = doc->wordsAhead->Take(pageNum, wordFinder->order, list, [wordFinder, list](int k) {
    // An error here stops here, unheard by the caller's frames.
    hostimpl::ASPushExceptionFrame(nullptr, nullptr);
    AheadPage read = ReadAheadPage(wordFinder, k, list);
    hostimpl::ASPopExceptionFrame();
    return read;
  });
  if (page) host::gTakenAhead.fetch_add(1, std::memory_order_relaxed);
  return page;
}

std::shared_ptr<CachedPage> TakeReadAhead(PDWordFinder wordFinder, ASInt32 pageNum, const PageSignature& signature) {
  std::shared_ptr<CachedPage> page = TakeAhead(wordFinder, pageNum, false).words;
  if (page) page->signature = signature;
  return page;
}

std::shared_ptr<PageWordList> TakeListAhead(PDWordFinder wordFinder, ASInt32 pageNum) {
  return TakeAhead(wordFinder, pageNum, true).list;
}

// Notes that the page's words (or its word list) were read whole, with so
// many characters; a caller reading the document's pages one after
// another, with enough of them left, has the pages after this one read
// ahead the same way where the process may run on two CPUs.
void ReadWholePage(PDWordFinder wordFinder, ASInt32 pageNum, size_t chars, bool list) {
  PDDoc doc = wordFinder->doc;
  const bool inTurn = doc->wordsLastPage == pageNum - 1;
  const size_t lastChars = doc->wordsLastChars;
  doc->wordsLastPage = pageNum;
  doc->wordsLastChars = chars;
  if (!inTurn || chars + lastChars < 2 * kCharsForReadAhead || !host::wordsReadAheadAllowed) return;
  if (doc->wordsAheadTried || (doc->wordsAhead && !doc->wordsAhead->Spent())) return;
  if (hostimpl::PDDocGetNumPages(doc) - (pageNum + 1) < kPagesForReadAhead) return;
  if (win::UsableCpus() < 2) {
    doc->wordsAheadTried = true;  // one CPU: the caller reads every page
    return;
  }
  host::ReopenPlan plan;
  if (!host::PlanReopen(doc, &plan)) {
    doc->wordsAheadTried = true;  // not the file's document: never will be again
    return;
  }
  doc->wordsAhead.reset();
  try {
    doc->wordsAhead.reset(new host::WordsReadAhead(std::move(plan), wordFinder->order, list, pageNum + 1,
                                                   hostimpl::PDDocGetNumPages(doc)));
  } catch (const std::system_error&) {
    doc->wordsAheadTried = true;  // no thread to be had: the caller reads every page
  }
}

}  // namespace

_t_PDWordFinderRec::_t_PDWordFinderRec() = default;
_t_PDWordFinderRec::~_t_PDWordFinderRec() {
  if (room) room->inUse = false;
}

namespace hostimpl {

PDWordFinder PDDocCreateWordFinder(PDDoc doc, ASUns16*, char**, const char**, ASInt16, ASUns16 rdOrder, void*) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  std::unique_ptr<_t_PDWordFinderRec> wf(new _t_PDWordFinderRec);
  wf->doc = doc;
  wf->order = rdOrder;
  std::shared_ptr<host::WordsRoom>& kept = doc->wordsRoom;
  if (kept && !kept->inUse) {
    wf->room = kept;
  } else {
    wf->room = std::make_shared<host::WordsRoom>();
    if (!kept) kept = wf->room;
  }
  wf->room->inUse = true;
  return wf.release();
}

void PDWordFinderDestroy(PDWordFinder wordFinder) { delete wordFinder; }

// The words of a page, from the finder's cache when the page has not
// changed since they were read. A page being enumerated stays alive while
// a callback asks for other pages.
ASBool PDWordFinderEnumWords(PDWordFinder wordFinder, ASInt32 pageNum, PDWordProc proc, void* clientData) {
  if (!proc) host::Raise(genErrBadParm);
  PageSignature signature = SignatureOf(wordFinder, pageNum);
  std::shared_ptr<CachedPage> page = TakeCached(wordFinder, pageNum, signature);
  if (!page) page = TakeReadAhead(wordFinder, pageNum, signature);
  if (!page) page = ReadWords(wordFinder, pageNum, signature, nullptr);
  ReadWholePage(wordFinder, pageNum, page->chars->boxes.size(), false);
  Remember(wordFinder, page);
  for (auto& w : page->words)
    if (!proc(wordFinder, &w, pageNum, clientData)) return true;
  return true;
}

// The words meeting an area, in the order of PDWordFinderEnumWords; the
// lines away from it are ordered but their words are not made. A page read
// for an area is not cached: the second time it is asked for, it is read
// whole and cached.
ASBool PDWordFinderEnumWordsInRects(PDWordFinder wordFinder, ASInt32 pageNum, const ASFixedRect* rects,
                                    ASInt32 numRects, PDWordProc proc, void* clientData) {
  if (!proc || numRects < 0 || (numRects > 0 && !rects)) host::Raise(genErrBadParm);
  PageSignature signature = SignatureOf(wordFinder, pageNum);
  std::vector<ASFixedRect> near = Widened(rects, numRects);
  std::shared_ptr<CachedPage> page = TakeCached(wordFinder, pageNum, signature);
  if (!page && wordFinder->areaPage == pageNum && wordFinder->areaSignature == signature)
    page = ReadWords(wordFinder, pageNum, signature, nullptr);
  if (page) {
    Remember(wordFinder, page);
    wordFinder->areaPage = -1;
  } else {
    page = ReadWords(wordFinder, pageNum, signature, &near);
    wordFinder->areaPage = pageNum;
    wordFinder->areaSignature = signature;
  }
  for (auto& w : page->words)
    if (WordMeets(w, near) && !proc(wordFinder, &w, pageNum, clientData)) return true;
  return true;
}

ASInt16 PDWordGetNumQuads(PDWord word) {
  NeedWord(word);
  return 1;
}

ASBool PDWordGetNthQuad(PDWord word, ASInt16 nth, ASFixedQuad* quad) {
  NeedWord(word);
  if (!quad || nth != 0) return false;
  *quad = word->quad;
  return true;
}

ASUns16 PDWordGetAttr(PDWord word) { return NeedWord(word)->attr; }

void PDWordGetASText(PDWord word, ASUns32, ASText text) {
  NeedWord(word);
  if (!text) host::Raise(genErrBadParm);
  ASTextSetUnicode(text, word->CText(), kUTF16HostEndian);
}

ASInt16 PDWordGetLength(PDWord word) { return static_cast<ASInt16>(NeedWord(word)->count); }

ASBool PDWordGetCharQuad(PDWord word, ASInt16 charIndex, ASFixedQuad* quad) {
  NeedWord(word);
  if (!quad || charIndex < 0 || charIndex >= static_cast<ASInt16>(word->count)) return false;
  *quad = ToUserQuad(word->Box(static_cast<size_t>(charIndex)), word->chars->toUser);
  return true;
}

// Style runs: characters in a row of one font and size.
ASInt16 PDWordGetNumStyleRuns(PDWord word) {
  NeedWord(word);
  ASInt16 runs = 0;
  for (size_t i = 0; i < word->count; ++i)
    if (i == 0 || !SameStyle(word, i - 1, i)) ++runs;
  return runs;
}

ASInt16 PDWordGetStyleRunStart(PDWord word, ASInt16 runIndex) {
  NeedWord(word);
  ASInt16 run = -1;
  for (size_t i = 0; i < word->count; ++i)
    if ((i == 0 || !SameStyle(word, i - 1, i)) && ++run == runIndex) return static_cast<ASInt16>(i);
  return -1;
}

PDStyle PDWordGetNthCharStyle(PDWordFinder, PDWord word, ASInt16 charIndex) {
  NeedWord(word);
  if (charIndex < 0 || charIndex >= static_cast<ASInt16>(word->count)) host::Raise(genErrBadParm);
  return const_cast<PDStyle>(&word->chars->table[static_cast<size_t>(word->Style(static_cast<size_t>(charIndex)))]);
}

ASInt32 PDStyleGetFontName(PDStyle style, char* buffer, ASInt32 bufferSize) {
  if (!style) host::Raise(genErrBadParm);
  ASInt32 n = static_cast<ASInt32>(style->font.size());
  if (buffer && bufferSize > 0) {
    ASInt32 k = std::min(n, bufferSize - 1);
    std::memcpy(buffer, style->font.data(), static_cast<size_t>(k));
    buffer[k] = 0;
  }
  return n;
}

ASFixed PDStyleGetFontSize(PDStyle style) {
  if (!style) host::Raise(genErrBadParm);
  return pde::FixedFromFloat(style->size);
}

// Font tests of text searches: which characters start a new style, and
// the font of a style.

ASBool PDWordHasCharStyles(PDWordFinder, PDWord word) { return word && word->count > 0; }

ASInt16 PDWordGetStyleTransition(PDWord word, ASInt16* transTbl, ASInt16 size) {
  NeedWord(word);
  ASInt16 count = 0;
  for (size_t i = 0; i < word->count && i < 0x7FFF; ++i) {
    if (i > 0 && SameStyle(word, i - 1, i)) continue;
    if (transTbl && count < size) transTbl[count] = static_cast<ASInt16>(i);
    ++count;
  }
  return count;
}

PDFont PDStyleGetFont(PDStyle style) {
  if (!style) host::Raise(genErrBadParm);
  return host::FontNamed(style->font);
}

}  // namespace hostimpl

// Word lists and the characters of a word by byte offset.
//
// A word is seen as bytes the way a Unicode word finder gives them: two
// bytes for each UTF-16 unit of the word's text, so a character of the
// basic plane is two bytes and one outside it four. Every character carries
// the multi-byte flag (0x80); a soft hyphen, which only marks where a word
// may break, also carries the flag that leaves it out of searched text
// (0x40). Byte offset / 2 is thus always the character's position in the
// word's text, which keeps callers' indexes aligned with that text.

namespace {

constexpr ASUns8 kCharMultiByte = 0x80;
constexpr ASUns8 kCharLeftOut = 0x40;

// The character starting at the byte offset: its unit index, code-point
// index and unit count; false when no character starts there.
bool CharAtByte(const _t_PDWordRec* word, ASInt32 byteOffset, size_t* unit, size_t* point, size_t* units) {
  if (byteOffset < 0 || (byteOffset & 1)) return false;
  size_t target = static_cast<size_t>(byteOffset / 2);
  std::u16string_view t = word->Text();
  if (!word->pairs) {  // one unit per character: no walk from the start
    if (target >= t.size()) return false;
    *unit = *point = target;
    *units = 1;
    return true;
  }
  size_t u = 0, p = 0;
  while (u < t.size()) {
    bool pair = t[u] >= 0xD800 && t[u] < 0xDC00 && u + 1 < t.size() && t[u + 1] >= 0xDC00 && t[u + 1] < 0xE000;
    size_t n = pair ? 2 : 1;
    if (u == target) {
      *unit = u;
      *point = p;
      *units = n;
      return true;
    }
    if (u > target) return false;
    u += n;
    ++p;
  }
  return false;
}

}  // namespace

namespace hostimpl {

void PDWordFinderAcquireWordList(PDWordFinder wordFinder, ASInt32 pageNum, PDWord** wordList, PDWord** xySortTable,
                                 ASInt32* numWords) {
  if (!wordFinder || !wordFinder->doc || !wordFinder->doc->doc) host::Raise(genErrBadParm);
  if (pageNum < 0 || pageNum >= PDDocGetNumPages(wordFinder->doc)) host::Raise(pdErrBadPageNumber);
  auto found = wordFinder->wordLists.find(pageNum);
  if (found == wordFinder->wordLists.end()) {
    std::shared_ptr<PageWordList> ahead = TakeListAhead(wordFinder, pageNum);
    PageWordList list = ahead ? std::move(*ahead) : MakeWordList(wordFinder, pageNum);
    const size_t chars = list.chars->boxes.size();
    found = wordFinder->wordLists.emplace(pageNum, std::move(list)).first;
    ReadWholePage(wordFinder, pageNum, chars, true);
  }
  if (wordList) *wordList = found->second.inOrder.data();
  if (xySortTable) *xySortTable = found->second.xySorted.data();
  if (numWords) *numWords = static_cast<ASInt32>(found->second.inOrder.size());
}

void PDWordFinderReleaseWordList(PDWordFinder wordFinder, ASInt32 pageNum) {
  if (!wordFinder) host::Raise(genErrBadParm);
  wordFinder->wordLists.erase(pageNum);
}

ASInt16 PDWordGetByteLength(PDWord word) {
  return static_cast<ASInt16>(std::min<size_t>(NeedWord(word)->textSize * 2, 0x7FFE));
}

ASUns8 PDWordGetCharEncFlags(PDWord word, ASInt16 byteOffset) {
  size_t unit, point, units;
  if (!CharAtByte(NeedWord(word), byteOffset & ~1, &unit, &point, &units)) {
    // The second byte of a character, or the second unit of a pair.
    if (byteOffset < 0 || static_cast<size_t>(byteOffset) >= word->textSize * 2) return 0;
    return kCharMultiByte;
  }
  return word->Text()[unit] == 0xAD ? (kCharMultiByte | kCharLeftOut) : kCharMultiByte;
}

ASInt16 PDWordGetCharByteLength(PDWord word, ASInt16 byteOffset) {
  size_t unit, point, units;
  if (!CharAtByte(NeedWord(word), byteOffset, &unit, &point, &units)) return 0;
  return static_cast<ASInt16>(units * 2);
}

ASBool PDWordGetCharQuadAtByte(PDWord word, ASInt16 byteOffset, ASFixedQuad* quad) {
  size_t unit, point, units;
  if (!quad || !CharAtByte(NeedWord(word), byteOffset, &unit, &point, &units)) return false;
  if (point >= word->count) return false;
  *quad = ToUserQuad(word->Box(point), word->chars->toUser);
  return true;
}

}  // namespace hostimpl
