// Fonts and text on pango: face-name mapping, metrics, TextOut, ExtTextOut,
// DrawText and text extents.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "base/CString.h"
#include "win/FontconfigLibrary.h"
#include "win/GdiInternal.h"

namespace {

struct FaceAlias {
  const char* face;
  const char* family;
};

// Platform faces the plug-in names, mapped to families of the installed
// Debian font packages (compared case-blind).
constexpr FaceAlias kFaces[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Times-Roman", "Liberation Serif"},
    {"Georgia", "DejaVu Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Consolas", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"},
    {"Lucida Sans Typewriter", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},
    {"Liberation Sans", "Liberation Sans"},
    {"Liberation Serif", "Liberation Serif"},
    {"Liberation Mono", "Liberation Mono"},
    {"DejaVu Sans", "DejaVu Sans"},
    {"DejaVu Serif", "DejaVu Serif"},
    {"DejaVu Sans Mono", "DejaVu Sans Mono"},
};

const LOGFONTW& FontLog(HDC dc) {
  HFONT font = dc->state.font ? dc->state.font : win::DefaultGuiFont();
  return font->log;
}

int EmPixels(const LOGFONTW& log);

PangoFontDescription* Describe(const LOGFONTW& log) {
  std::string face = ToUtf8(std::u16string_view(log.lfFaceName));
  PangoFontDescription* desc = win::Drawing().pango_font_description_new();
  const char* family = win::MapFaceName(face.c_str());
  if (face.empty() && (log.lfPitchAndFamily & 0xF0) == FF_MODERN) family = "Liberation Mono";
  if (face.empty() && (log.lfPitchAndFamily & 0xF0) == FF_ROMAN) family = "Liberation Serif";
  win::Drawing().pango_font_description_set_family(desc, family);
  win::Drawing().pango_font_description_set_weight(
      desc, static_cast<PangoWeight>(log.lfWeight <= 0 ? 400 : std::clamp<int>(log.lfWeight, 100, 1000)));
  win::Drawing().pango_font_description_set_style(desc, log.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  win::Drawing().pango_font_description_set_absolute_size(desc, EmPixels(log) * PANGO_SCALE);
  return desc;
}

PangoContext* NewMeasureContext() {
  PangoFontMap* map = win::Drawing().pango_cairo_font_map_new();
  PangoContext* ctx = win::Drawing().pango_font_map_create_context(map);
  win::Drawing().g_object_unref(map);  // the context keeps it
  cairo_font_options_t* options = win::Drawing().cairo_font_options_create();
  win::Drawing().cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  win::Drawing().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  win::Drawing().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  win::Drawing().pango_cairo_context_set_font_options(ctx, options);
  win::Drawing().cairo_font_options_destroy(options);
  return ctx;
}

// The font system's set-up (the font configuration and caches, the fonts
// matched for a description, their faces) takes milliseconds the first time
// text is measured. win::StartFontSetUp builds the measuring context on a
// thread of its own and loads there what the first text in the dialog font
// needs, so that it finds that done. The thread touches no library that
// frees anything at exit (it shapes no text: the shaping library does), and
// of this file only the state below, which has no destructor: a process may
// exit while it runs without waiting for it. A fork waits until it has
// ended, so that no child is left with a half-read configuration.
struct FontSetUp {
  pthread_mutex_t lock;
  pthread_cond_t ended;
  bool started;  // the context is built or being built
  bool running;  // by the set-up thread
  PangoContext* context;
};
constinit FontSetUp gSetUp{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, false, false, nullptr};

void WaitForSetUpLocked() {
  while (gSetUp.running) pthread_cond_wait(&gSetUp.ended, &gSetUp.lock);
}

void LoadScaledFont(PangoFont* font) {
  const win::DrawingLibrary& draw = win::Drawing();
  // The type check of PANGO_IS_CAIRO_FONT, through the table; the cast is
  // then a plain one.
  if (!font ||
      !draw.g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(font), draw.pango_cairo_font_get_type()))
    return;
  if (cairo_scaled_font_t* scaled = draw.pango_cairo_font_get_scaled_font(reinterpret_cast<PangoCairoFont*>(font))) {
    cairo_font_extents_t extents;
    win::Drawing().cairo_scaled_font_extents(scaled, &extents);
  }
}

// The fonts a line of text in `desc` is laid out with (as a layout itemizes
// it) and the one an empty line is measured by, with their faces opened.
void LoadFontsFor(PangoContext* ctx, PangoFontDescription* desc) {
  if (PangoFontset* fontset =
          win::Drawing().pango_context_load_fontset(ctx, desc, win::Drawing().pango_context_get_language(ctx))) {
    PangoFont* font = win::Drawing().pango_fontset_get_font(fontset, 'A');
    LoadScaledFont(font);
    if (font) win::Drawing().g_object_unref(font);
    win::Drawing().g_object_unref(fontset);
  }
  PangoAttrList* attrs = win::Drawing().pango_attr_list_new();
  win::Drawing().pango_attr_list_insert(attrs, win::Drawing().pango_attr_font_desc_new(desc));
  const char sample[] = "Ag";
  GList* items = win::Drawing().pango_itemize(ctx, sample, 0, sizeof sample - 1, attrs, nullptr);
  for (GList* i = items; i; i = i->next) {
    auto* item = static_cast<PangoItem*>(i->data);
    LoadScaledFont(item->analysis.font);
    win::Drawing().pango_item_free(item);
  }
  win::Drawing().g_list_free(items);
  win::Drawing().pango_attr_list_unref(attrs);
}

void* SetUpFonts(void* arg) {
  auto* desc = static_cast<PangoFontDescription*>(arg);
  win::Fontconfig().FcInit();
  PangoContext* ctx = NewMeasureContext();
  LoadFontsFor(ctx, desc);
  win::Drawing().pango_font_description_free(desc);
  pthread_mutex_lock(&gSetUp.lock);
  gSetUp.context = ctx;
  gSetUp.running = false;
  pthread_cond_broadcast(&gSetUp.ended);
  pthread_mutex_unlock(&gSetUp.lock);
  return nullptr;
}

void BeforeFork() {
  pthread_mutex_lock(&gSetUp.lock);
  WaitForSetUpLocked();
}
void AfterFork() { pthread_mutex_unlock(&gSetUp.lock); }

PangoContext* MeasureContext() {
  static PangoContext* const context = [] {
    pthread_mutex_lock(&gSetUp.lock);
    gSetUp.started = true;
    WaitForSetUpLocked();
    if (!gSetUp.context) gSetUp.context = NewMeasureContext();
    PangoContext* ctx = gSetUp.context;
    pthread_mutex_unlock(&gSetUp.lock);
    return ctx;
  }();
  return context;
}

// Ascent + descent of a family at an em of 1000 pixels, to turn a positive
// (cell) height into an em size.
double CellPerEm(const char* family) {
  static std::mutex lock;
  static std::map<std::string, double> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  PangoFontDescription* desc = win::Drawing().pango_font_description_from_string(family);
  win::Drawing().pango_font_description_set_absolute_size(desc, 1000 * PANGO_SCALE);
  PangoFontMetrics* metrics = win::Drawing().pango_context_get_metrics(MeasureContext(), desc, nullptr);
  double ratio =
      (win::Drawing().pango_font_metrics_get_ascent(metrics) + win::Drawing().pango_font_metrics_get_descent(metrics)) /
      (1000.0 * PANGO_SCALE);
  win::Drawing().pango_font_metrics_unref(metrics);
  win::Drawing().pango_font_description_free(desc);
  if (ratio <= 0) ratio = 1.15;
  cache[family] = ratio;
  return ratio;
}

int EmPixels(const LOGFONTW& log) {
  if (log.lfHeight < 0) return -log.lfHeight;
  if (log.lfHeight == 0) return 12;
  std::string face = ToUtf8(std::u16string_view(log.lfFaceName));
  return std::max(1, static_cast<int>(std::lround(log.lfHeight / CellPerEm(win::MapFaceName(face.c_str())))));
}

struct Layout {
  PangoLayout* layout = nullptr;
  explicit Layout(HDC dc) {
    layout = win::Drawing().pango_layout_new(MeasureContext());
    const LOGFONTW& log = FontLog(dc);
    PangoFontDescription* desc = Describe(log);
    win::Drawing().pango_layout_set_font_description(layout, desc);
    win::Drawing().pango_font_description_free(desc);
    if (log.lfUnderline || log.lfStrikeOut) {
      PangoAttrList* attrs = win::Drawing().pango_attr_list_new();
      if (log.lfUnderline)
        win::Drawing().pango_attr_list_insert(attrs, win::Drawing().pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      if (log.lfStrikeOut)
        win::Drawing().pango_attr_list_insert(attrs, win::Drawing().pango_attr_strikethrough_new(TRUE));
      win::Drawing().pango_layout_set_attributes(layout, attrs);
      win::Drawing().pango_attr_list_unref(attrs);
    }
  }
  ~Layout() { win::Drawing().g_object_unref(layout); }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  void SetText(const std::string& text) {
    win::Drawing().pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  }
  PangoRectangle Logical() const {
    PangoRectangle ink, logical;
    win::Drawing().pango_layout_get_pixel_extents(layout, &ink, &logical);
    return logical;
  }
};

// Draws the layout with its top-left corner at the logical point (x, y),
// rotated by the font's escapement.
void ShowLayout(HDC dc, Layout& layout, double x, double y, const PangoRectangle& logical, bool opaque) {
  gdi::Step step(dc);
  cairo_t* cr = step.cr();
  win::Drawing().cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  const LOGFONTW& log = FontLog(dc);
  win::Drawing().cairo_translate(cr, x, y);
  if (log.lfEscapement) win::Drawing().cairo_rotate(cr, -log.lfEscapement * M_PI / 1800.0);
  if (opaque) {
    gdi::SetSourceColor(cr, dc->state.bkColor);
    win::Drawing().cairo_rectangle(cr, logical.x, logical.y, logical.width, logical.height);
    win::Drawing().cairo_fill(cr);
  }
  gdi::SetSourceColor(cr, dc->state.textColor);
  win::Drawing().pango_cairo_show_layout(cr, layout.layout);
}

std::string Utf8Of(LPCSTR text, int count) {
  if (!text) return {};
  if (count < 0) return std::string(text);
  return std::string(text, static_cast<size_t>(count));
}

std::string Utf8OfW(LPCWSTR text, int count) {
  if (!text) return {};
  if (count < 0) return ToUtf8(std::u16string_view(text));
  return ToUtf8(std::u16string_view(text, static_cast<size_t>(count)));
}

void FillOpaque(HDC dc, const RECT& r) {
  gdi::Step step(dc);
  gdi::SetSourceColor(step.cr(), dc->state.bkColor);
  win::Drawing().cairo_rectangle(step.cr(), r.left, r.top, r.right - r.left, r.bottom - r.top);
  win::Drawing().cairo_fill(step.cr());
}

BOOL TextOutUtf8(HDC dc, int x, int y, const std::string& text, const RECT* opaqueRect, const RECT* clipRect) {
  if (!dc) return FALSE;
  // No text (an opaque rectangle alone, the usual way to fill one): nothing
  // to lay out or show, and an updated current position moves by nothing.
  if (text.empty()) {
    if (opaqueRect) FillOpaque(dc, *opaqueRect);
    return TRUE;
  }
  Layout layout(dc);
  layout.SetText(text);
  PangoRectangle logical = layout.Logical();
  int baseline = win::Drawing().pango_layout_get_baseline(layout.layout) / PANGO_SCALE;
  UINT align = dc->state.textAlign;
  if (align & TA_UPDATECP) {
    x = dc->state.current.x;
    y = dc->state.current.y;
  }
  double left = x, top = y;
  if ((align & TA_CENTER) == TA_CENTER) left = x - logical.width / 2.0;
  else if (align & TA_RIGHT) left = x - logical.width;
  if ((align & TA_BASELINE) == TA_BASELINE) top = y - baseline;
  else if (align & TA_BOTTOM) top = y - logical.height;
  if (opaqueRect) FillOpaque(dc, *opaqueRect);
  int saved = 0;
  if (clipRect) {
    saved = SaveDC(dc);
    IntersectClipRect(dc, clipRect->left, clipRect->top, clipRect->right, clipRect->bottom);
  }
  ShowLayout(dc, layout, left, top, logical, dc->state.bkMode == OPAQUE && !opaqueRect);
  if (clipRect) RestoreDC(dc, saved);
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) == TA_CENTER) {
    } else if (align & TA_RIGHT) {
      dc->state.current.x = x - logical.width;
    } else {
      dc->state.current.x = x + logical.width;
    }
  }
  return TRUE;
}

// Removes the mnemonic markers: "&x" shows x (underlined), "&&" shows "&".
std::string StripPrefixes(const std::string& text, bool hide, PangoAttrList* attrs) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && !hide && attrs) {
        PangoAttribute* a = win::Drawing().pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        a->start_index = static_cast<guint>(out.size());
        size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
        a->end_index = static_cast<guint>(out.size() + len);
        win::Drawing().pango_attr_list_insert(attrs, a);
      }
    } else if (text[i] == '&') {
      continue;  // a lone marker at the end shows nothing
    }
    out += text[i];
  }
  return out;
}

int DrawTextUtf8(HDC dc, std::string text, RECT* rect, UINT format) {
  if (!dc || !rect) return 0;
  if (format & DT_SINGLELINE) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
  } else {
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        lines += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        lines += text[i];
      }
    }
    text = lines;
  }
  Layout layout(dc);
  PangoAttrList* attrs = win::Drawing().pango_layout_get_attributes(layout.layout);
  attrs = attrs ? win::Drawing().pango_attr_list_copy(attrs) : win::Drawing().pango_attr_list_new();
  if (!(format & DT_NOPREFIX)) text = StripPrefixes(text, format & DT_HIDEPREFIX, attrs);
  layout.SetText(text);
  win::Drawing().pango_layout_set_attributes(layout.layout, attrs);
  win::Drawing().pango_attr_list_unref(attrs);

  int width = rect->right - rect->left;
  int height = rect->bottom - rect->top;
  bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  bool ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  if (format & DT_EXPANDTABS) {
    int tab = 8;
    if (format & DT_TABSTOP) tab = std::max<int>(1, (format >> 8) & 0xFF);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    PangoTabArray* tabs =
        win::Drawing().pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, tab * tm.tmAveCharWidth);
    win::Drawing().pango_layout_set_tabs(layout.layout, tabs);
    win::Drawing().pango_tab_array_free(tabs);
  }
  if (wrap || (ellipsis && !(format & DT_CALCRECT))) {
    win::Drawing().pango_layout_set_width(layout.layout, std::max(width, 0) * PANGO_SCALE);
    win::Drawing().pango_layout_set_wrap(layout.layout,
                                         (format & DT_EDITCONTROL) ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
  }
  if (ellipsis && !(format & DT_CALCRECT)) {
    win::Drawing().pango_layout_set_ellipsize(
        layout.layout, (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    if (wrap) win::Drawing().pango_layout_set_height(layout.layout, std::max(height, 1) * PANGO_SCALE);
    else win::Drawing().pango_layout_set_height(layout.layout, -1);  // one line per paragraph
  }
  PangoAlignment alignment = (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                             : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                   : PANGO_ALIGN_LEFT;
  win::Drawing().pango_layout_set_alignment(layout.layout, alignment);
  PangoRectangle logical = layout.Logical();
  int textWidth = logical.width;
  int textHeight = logical.height;

  if (format & DT_CALCRECT) {
    if (text.empty()) {
      rect->right = rect->left;
      rect->bottom = rect->top;
      return 0;
    }
    rect->right = rect->left + textWidth;
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }

  double x = rect->left;
  if (win::Drawing().pango_layout_get_width(layout.layout) < 0) {
    if (format & DT_CENTER) x = rect->left + (width - textWidth) / 2.0;
    else if (format & DT_RIGHT) x = rect->right - textWidth;
  }
  double y = rect->top;
  int result = textHeight;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      y = rect->top + (height - textHeight) / 2;
      result = static_cast<int>(y - rect->top) + textHeight;
    } else if (format & DT_BOTTOM) {
      y = rect->bottom - textHeight;
      result = static_cast<int>(y - rect->top) + textHeight;
    }
  }
  int saved = 0;
  if (!(format & DT_NOCLIP)) {
    saved = SaveDC(dc);
    IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  }
  ShowLayout(dc, layout, x - (win::Drawing().pango_layout_get_width(layout.layout) < 0 ? logical.x : 0), y, logical,
             dc->state.bkMode == OPAQUE && !text.empty());
  if (!(format & DT_NOCLIP)) RestoreDC(dc, saved);
  return text.empty() ? 0 : result;
}

}  // namespace

namespace win {

void StartFontSetUp() {
  // Described here, where the stock font is read: the thread reads nothing
  // of this layer's objects.
  PangoFontDescription* desc = Describe(DefaultGuiFont()->log);
  pthread_mutex_lock(&gSetUp.lock);
  if (!gSetUp.started) {
    gSetUp.started = true;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // A batch thread does not take the processor from the thread that
    // started it when it wakes (a new thread otherwise often starts on its
    // parent's processor and stalls it for the whole set-up).
    sched_param param{};
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_BATCH);
    pthread_attr_setschedparam(&attr, &param);
    pthread_t thread;
    bool started = pthread_atfork(BeforeFork, AfterFork, AfterFork) == 0;
    if (started && pthread_create(&thread, &attr, SetUpFonts, desc) != 0) {
      // Where the policy may not be chosen, the thread runs as any other.
      pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
      started = pthread_create(&thread, &attr, SetUpFonts, desc) == 0;
    }
    gSetUp.running = started;
    pthread_attr_destroy(&attr);
    if (gSetUp.running) desc = nullptr;  // the thread frees it
  }
  pthread_mutex_unlock(&gSetUp.lock);
  if (desc) win::Drawing().pango_font_description_free(desc);
}

const char* MapFaceName(const char* face) {
  if (face && *face) {
    for (const FaceAlias& alias : kFaces)
      if (strcasecmp(alias.face, face) == 0) return alias.family;
  }
  return "DejaVu Sans";
}

}  // namespace win

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  if (!text || count < 0) return FALSE;
  return TextOutUtf8(dc, x, y, std::string(text, static_cast<size_t>(count)), nullptr, nullptr);
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (!text || count < 0) return FALSE;
  return TextOutUtf8(dc, x, y, Utf8OfW(text, count), nullptr, nullptr);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT*) {
  std::string utf8 = text ? std::string(text, count) : std::string();
  return TextOutUtf8(dc, x, y, utf8, (options & ETO_OPAQUE) ? rect : nullptr, (options & ETO_CLIPPED) ? rect : nullptr);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT*) {
  std::string utf8 = text ? Utf8OfW(text, static_cast<int>(count)) : std::string();
  return TextOutUtf8(dc, x, y, utf8, (options & ETO_OPAQUE) ? rect : nullptr, (options & ETO_CLIPPED) ? rect : nullptr);
}

int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
  if (!text) return 0;
  return DrawTextUtf8(dc, Utf8Of(text, count), rect, format);
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (!text) return 0;
  return DrawTextUtf8(dc, Utf8OfW(text, count), rect, format);
}

static BOOL ExtentUtf8(HDC dc, const std::string& text, SIZE* size) {
  if (!dc || !size) return FALSE;
  Layout layout(dc);
  layout.SetText(text);
  PangoRectangle logical = layout.Logical();
  size->cx = text.empty() ? 0 : logical.width;
  size->cy = logical.height;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
  if (!text || count < 0) return FALSE;
  return ExtentUtf8(dc, std::string(text, static_cast<size_t>(count)), size);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  if (!text || count < 0) return FALSE;
  return ExtentUtf8(dc, Utf8OfW(text, count), size);
}

namespace gdi {

FontMetrics MetricsOf(HDC dc, HFONT font) {
  const LOGFONTW& log = font ? font->log : FontLog(dc);
  PangoFontDescription* desc = Describe(log);
  PangoFontMetrics* metrics = win::Drawing().pango_context_get_metrics(MeasureContext(), desc, nullptr);
  FontMetrics m;
  m.ascent = static_cast<int>(std::ceil(win::Drawing().pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
  m.descent = static_cast<int>(std::ceil(win::Drawing().pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
  m.em = EmPixels(log);
  m.aveCharWidth =
      std::max(1, static_cast<int>(std::lround(win::Drawing().pango_font_metrics_get_approximate_char_width(metrics) /
                                               double(PANGO_SCALE))));
  int digit = static_cast<int>(
      std::lround(win::Drawing().pango_font_metrics_get_approximate_digit_width(metrics) / double(PANGO_SCALE)));
  win::Drawing().pango_font_metrics_unref(metrics);
  PangoLayout* layout = win::Drawing().pango_layout_new(MeasureContext());
  win::Drawing().pango_layout_set_font_description(layout, desc);
  win::Drawing().pango_layout_set_text(layout, "W", 1);
  int w = 0, h = 0;
  win::Drawing().pango_layout_get_pixel_size(layout, &w, &h);
  win::Drawing().pango_layout_set_text(layout, "i", 1);
  int iw = 0;
  win::Drawing().pango_layout_get_pixel_size(layout, &iw, &h);
  win::Drawing().g_object_unref(layout);
  win::Drawing().pango_font_description_free(desc);
  m.maxCharWidth = std::max(w, m.aveCharWidth);
  m.fixedPitch = iw == w;
  (void)digit;
  return m;
}

}  // namespace gdi

template <typename TM>
static BOOL FillMetrics(HDC dc, TM* tm) {
  if (!dc || !tm) return FALSE;
  const LOGFONTW& log = FontLog(dc);
  gdi::FontMetrics m = gdi::MetricsOf(dc, nullptr);
  *tm = TM{};
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmHeight = m.ascent + m.descent;
  tm->tmInternalLeading = std::max(0, tm->tmHeight - m.em);
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = log.lfWeight ? log.lfWeight : FW_NORMAL;
  tm->tmItalic = log.lfItalic;
  tm->tmUnderlined = log.lfUnderline;
  tm->tmStruckOut = log.lfStrikeOut;
  tm->tmCharSet = log.lfCharSet;
  // The low bit set means a variable pitch font (the platform's inverted
  // meaning); 4 marks an outline font.
  tm->tmPitchAndFamily = static_cast<BYTE>((m.fixedPitch ? 0 : 1) | 4 | (log.lfPitchAndFamily & 0xF0));
  return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) { return FillMetrics(dc, tm); }
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm) { return FillMetrics(dc, tm); }

int GetTextFaceA(HDC dc, int count, LPSTR face) {
  if (!dc) return 0;
  std::string name = ToUtf8(std::u16string_view(FontLog(dc).lfFaceName));
  if (!face) return static_cast<int>(name.size()) + 1;
  if (count <= 0) return 0;
  size_t n = std::min<size_t>(name.size(), static_cast<size_t>(count - 1));
  std::memcpy(face, name.data(), n);
  face[n] = 0;
  return static_cast<int>(n);
}

BOOL DrawStateText(HDC dc, HBRUSH, LPCSTR text, int x, int y, int cx, int cy, UINT flags) {
  if (!dc || !text) return FALSE;
  RECT r{x, y, x + (cx ? cx : 10000), y + (cy ? cy : 10000)};
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF old = GetTextColor(dc);
  if (flags & DSS_DISABLED) {
    // Embossed: a highlight copy one pixel down and right, then grey text.
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted = r;
    OffsetRect(&shifted, 1, 1);
    DrawTextA(dc, text, -1, &shifted, DT_LEFT | DT_TOP | DT_NOCLIP);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  }
  DrawTextA(dc, text, -1, &r, DT_LEFT | DT_TOP | DT_NOCLIP);
  SetTextColor(dc, old);
  SetBkMode(dc, mode);
  return TRUE;
}
