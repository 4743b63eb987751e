// Fonts and text on pango: face-name mapping, metrics, TextOut, ExtTextOut,
// DrawText and text extents.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/CString.h"
#include "win/GdiInternal.h"

namespace {

// Lays out, measures and draws text for device contexts. The A and W entry points bring their text
// into UTF-8 strings and meet in shared helpers. Drawing goes through Pango: a Layout is built
// from the context's font and shown by ShowLayout. Measuring goes through gdi::TextMeasure and
// MeasureLayout, without a Pango layout. Both paths must agree on line breaks, wrapping and tab
// stops, or a rectangle sized with DT_CALCRECT would not fit the text drawn into it later. Font,
// colours, alignment and current position come from dc->state at the time of the call.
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

// Falls back to the default GUI font when none is selected. The result is a reference into the
// font object, so it must not outlive that font.
const LOGFONTW& FontLog(HDC dc) {
  HFONT font = dc->state.font ? dc->state.font : win::DefaultGuiFont();
  return font->log;
}

// The caller owns the returned description and must free it, as Layout does once it has set it.
PangoFontDescription* Describe(const LOGFONTW& log) {
  std::string face = ToUtf8(std::u16string_view(log.lfFaceName));
  PangoFontDescription* desc = win::TextDrawing().pango_font_description_new();
  const char* family = win::MapFaceName(face.c_str());
  // The family bits count only when the font has no face name. A name that kFaces does not hold
  // gets the fallback of MapFaceName, even with FF_MODERN set.
  if (face.empty() && (log.lfPitchAndFamily & 0xF0) == FF_MODERN) family = "Liberation Mono";
  if (face.empty() && (log.lfPitchAndFamily & 0xF0) == FF_ROMAN) family = "Liberation Serif";
  win::TextDrawing().pango_font_description_set_family(desc, family);
  // A weight of zero or less means normal, 400. Others are held to 100 to 1000, so 50 becomes 100
  // and 1200 becomes 1000.
  win::TextDrawing().pango_font_description_set_weight(
      desc, static_cast<PangoWeight>(log.lfWeight <= 0 ? 400 : std::clamp<int>(log.lfWeight, 100, 1000)));
  win::TextDrawing().pango_font_description_set_style(desc, log.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units and is not scaled by the resolution. Pango counts in
  // 1/PANGO_SCALE units, so an em of 12 pixels is passed as 12 * 1024 = 12288.
  win::TextDrawing().pango_font_description_set_absolute_size(desc, gdi::EmPixels(log) * PANGO_SCALE);
  return desc;
}

PangoContext* NewMeasureContext() {
  PangoFontMap* map = win::TextDrawing().pango_cairo_font_map_new();
  PangoContext* ctx = win::TextDrawing().pango_font_map_create_context(map);
  win::TextDrawing().g_object_unref(map);  // the context keeps it
  cairo_font_options_t* options = win::Drawing().cairo_font_options_create();
  win::Drawing().cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  win::Drawing().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Hinted metrics round the glyph advances to whole pixels. A change here shifts the widths of
  // drawn text against those MeasureLayout works out.
  win::Drawing().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  win::TextDrawing().pango_cairo_context_set_font_options(ctx, options);
  // The context took its own copy of the options, so they can be destroyed here.
  win::Drawing().cairo_font_options_destroy(options);
  return ctx;
}

// Built on first use, then shared by the layouts and kept until the process ends, so the font map
// is set up just once.
PangoContext* MeasureContext() {
  static PangoContext* const context = NewMeasureContext();
  return context;
}

// Owns one reference to a PangoLayout made with the context's font. Copying is deleted because two
// owners would drop the same reference twice.
struct Layout {
  PangoLayout* layout = nullptr;
  explicit Layout(HDC dc) {
    layout = win::TextDrawing().pango_layout_new(MeasureContext());
    const LOGFONTW& log = FontLog(dc);
    PangoFontDescription* desc = Describe(log);
    win::TextDrawing().pango_layout_set_font_description(layout, desc);
    win::TextDrawing().pango_font_description_free(desc);
    // A font description cannot carry underline or strikeout, so they become attributes over the
    // whole text. A font with neither leaves the layout without a list, which DrawTextUtf8 has to
    // allow for.
    if (log.lfUnderline || log.lfStrikeOut) {
      PangoAttrList* attrs = win::TextDrawing().pango_attr_list_new();
      if (log.lfUnderline)
        win::TextDrawing().pango_attr_list_insert(attrs,
                                                  win::TextDrawing().pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      if (log.lfStrikeOut)
        win::TextDrawing().pango_attr_list_insert(attrs, win::TextDrawing().pango_attr_strikethrough_new(TRUE));
      win::TextDrawing().pango_layout_set_attributes(layout, attrs);
      // The layout holds its own reference to the list, and the list owns the attributes inserted
      // into it.
      win::TextDrawing().pango_attr_list_unref(attrs);
    }
  }
  ~Layout() { win::TextDrawing().g_object_unref(layout); }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  void SetText(const std::string& text) {
    win::TextDrawing().pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  }
  // Uses the logical box, not the ink box, so spaces and full line height count. Its x is not zero
  // when Pango aligns the text inside a set width.
  PangoRectangle Logical() const {
    PangoRectangle ink, logical;
    win::TextDrawing().pango_layout_get_pixel_extents(layout, &ink, &logical);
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
  // The move has to come before the turn, so that the text rotates about (x, y) and not about the
  // origin of the surface.
  win::Drawing().cairo_translate(cr, x, y);
  // Escapement is in tenths of a degree counter-clockwise, while cairo turns clockwise for
  // positive angles with y pointing down, hence the minus. 900 gives -pi/2, text running upwards.
  if (log.lfEscapement) win::Drawing().cairo_rotate(cr, -log.lfEscapement * M_PI / 1800.0);
  // The background is filled after the rotation, so it turns with the text, and before the glyphs,
  // which it would otherwise cover.
  if (opaque) {
    gdi::SetSourceColor(cr, dc->state.bkColor);
    win::Drawing().cairo_rectangle(cr, logical.x, logical.y, logical.width, logical.height);
    win::Drawing().cairo_fill(cr);
  }
  gdi::SetSourceColor(cr, dc->state.textColor);
  win::TextDrawing().pango_cairo_show_layout(cr, layout.layout);
}

// A negative count means the text ends at its terminator; otherwise exactly count bytes are taken.
// The bytes are used as UTF-8 unchanged.
std::string Utf8Of(LPCSTR text, int count) {
  if (!text) return {};
  if (count < 0) return std::string(text);
  return std::string(text, static_cast<size_t>(count));
}

// Here count is in UTF-16 units, so the result can hold more bytes than count.
std::string Utf8OfW(LPCWSTR text, int count) {
  if (!text) return {};
  if (count < 0) return ToUtf8(std::u16string_view(text));
  return ToUtf8(std::u16string_view(text, static_cast<size_t>(count)));
}

void FillOpaque(HDC dc, const RECT& r) {
  if (gdi::DrawsNothing(dc)) return;
  gdi::Step step(dc);
  gdi::SetSourceColor(step.cr(), dc->state.bkColor);
  win::Drawing().cairo_rectangle(step.cr(), r.left, r.top, r.right - r.left, r.bottom - r.top);
  win::Drawing().cairo_fill(step.cr());
}

// Paragraphs of a text as the drawing stack breaks it into them: at "\r\n",
// "\r" and "\n". No text is one empty paragraph.
std::vector<std::string_view> Paragraphs(std::string_view text) {
  // The views point into the caller's text and are valid only as long as it is. A break at the end
  // yields a last empty paragraph: "a\r\nb\n" gives "a", "b" and "".
  std::vector<std::string_view> paragraphs;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    paragraphs.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  paragraphs.push_back(text.substr(start));
  return paragraphs;
}

struct TextBox {
  int width = 0;
  int height = 0;
  int lines = 0;
};

// The size of a text laid out as the drawing stack lays it out, measured
// from the font files: lines wrapped at `wrapWidth` (none when negative)
// after spaces, hyphens and slashes; a word wider than a line alone is cut where it
// reaches the end with `charWrap`, else it overflows the line. The spaces
// where a line wraps hang outside it. Tab stops every `tabStop`
// pixels. Each paragraph is shaped once, so the cost follows the text's
// length.
TextBox MeasureLayout(const gdi::TextMeasure& measure, std::string_view text, int wrapWidth, int tabStop,
                      bool charWrap = false) {
  TextBox box;
  // Keeps the division in the tab step below away from zero.
  tabStop = std::max(tabStop, 1);
  for (std::string_view paragraph : Paragraphs(text)) {
    // Indexed by byte, in step with the paragraph, so the result must have an entry for each byte
    // and not one for each character.
    std::vector<int> advances = measure.Advances(paragraph);
    const size_t n = paragraph.size();
    size_t start = 0;
    // The body runs at least once, so an empty paragraph still counts as a line. Each pass
    // measures one line and sets where the next begins.
    do {
      int x = 0;
      int inked = 0;  // up to the end of the last character that is not a space
      size_t breakAt = std::string_view::npos;
      int breakWidth = 0;
      size_t next = n;
      int width = -1;
      for (size_t j = start; j < n; ++j) {
        const unsigned char c = static_cast<unsigned char>(paragraph[j]);
        const bool space = c == ' ' || c == '\t';
        // A tab reaches the next stop beyond x. With stops every 16 pixels, x = 20 advances by 12
        // to 32, and x = 32 advances by a full 16 to 48.
        const int advance = c == '\t' ? (x / tabStop + 1) * tabStop - x : advances[j];
        // Spaces move x but leave inked alone and never start a wrap, which is what lets them hang
        // past the end of a line.
        if (space) {
          x += advance;
          continue;
        }
        // Continuation bytes of UTF-8 are passed over, so a character is not split. Asking for j >
        // start gives each line at least one character, without which the outer loop could stay in
        // place forever.
        if (j > start && (c & 0xC0) != 0x80) {
          const unsigned char before = static_cast<unsigned char>(paragraph[j - 1]);
          // The line-breaking rules' common cases: after spaces, after a
          // hyphen or a slash not before a digit, after ! and ?.
          const bool digit = c >= '0' && c <= '9';
          if (before == ' ' || before == '\t' || ((before == '-' || before == '/') && !digit) || before == '!' ||
              before == '?') {
            breakAt = j;
            // Remembers the width without the spaces before the break, since those hang outside
            // the line.
            breakWidth = inked;
          }
          // With 10 pixels a character and a wrapWidth of 50, "aaa bbb" records a break before the
          // first b with width 30. That b ends at 50 and fits, the second would end at 60, so the
          // line ends at the break with width 30 and "bbb" starts the next one.
          if (wrapWidth >= 0 && x + advance > wrapWidth && (breakAt != std::string_view::npos || charWrap)) {
            if (breakAt != std::string_view::npos) {
              next = breakAt;
              width = breakWidth;
            } else {
              // No break was seen on this line, so it is cut just before the character that does
              // not fit.
              next = j;
              width = inked;
            }
            break;
          }
        }
        x += advance;
        inked = x;
      }
      // A width still at -1 means the line ran to the end of the paragraph. Its trailing spaces
      // then count, unlike those at a wrap.
      box.width = std::max(box.width, width < 0 ? x : width);
      ++box.lines;
      start = next;
    } while (start < n);
  }
  box.height = box.lines * measure.LineHeight();
  return box;
}

// The distance of tab stops: DrawText's own when it expands tabs, else
// eight spaces, the drawing stack's default.
int TabStop(HDC dc, const gdi::TextMeasure& measure, UINT format) {
  if (format & DT_EXPANDTABS) {
    int tab = 8;
    // The count of characters per stop sits in bits 8 to 15 of the format, and zero is raised to
    // one. DrawTextUtf8 does the same sum for its Pango tabs, so change both together.
    if (format & DT_TABSTOP) tab = std::max<int>(1, (format >> 8) & 0xFF);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    return tab * tm.tmAveCharWidth;
  }
  return 8 * measure.Width(" ");
}

BOOL TextOutUtf8(HDC dc, int x, int y, const std::string& text, const RECT* opaqueRect, const RECT* clipRect) {
  if (!dc) return FALSE;
  // No text (an opaque rectangle alone, the usual way to fill one): nothing
  // to lay out or show, and an updated current position moves by nothing.
  if (text.empty()) {
    // The rectangle is filled whatever the background mode is, and with no text this still
    // succeeds.
    if (opaqueRect) FillOpaque(dc, *opaqueRect);
    return TRUE;
  }
  UINT align = dc->state.textAlign;
  // Where nothing drawn can be seen (a paint nobody sees), only what the
  // text changes is kept: the current position.
  if (gdi::DrawsNothing(dc)) {
    // TA_CENTER contains the TA_RIGHT bit, so it is compared as a whole mask. Centred text leaves
    // the current position where it is.
    if ((align & TA_UPDATECP) && (align & TA_CENTER) != TA_CENTER) {
      gdi::TextMeasure measure(FontLog(dc));
      int width = MeasureLayout(measure, text, -1, 8 * measure.Width(" ")).width;
      dc->state.current.x += (align & TA_RIGHT) ? -width : width;
    }
    return TRUE;
  }
  Layout layout(dc);
  layout.SetText(text);
  PangoRectangle logical = layout.Logical();
  int baseline = win::TextDrawing().pango_layout_get_baseline(layout.layout) / PANGO_SCALE;
  // With TA_UPDATECP the text starts at the current position and the x and y passed in are
  // ignored.
  if (align & TA_UPDATECP) {
    x = dc->state.current.x;
    y = dc->state.current.y;
  }
  double left = x, top = y;
  // Centre is tested before right, and below it baseline before bottom, because each wider mask
  // contains the bit of the narrower one. For x = 100 and a width of 30, left becomes 85 when
  // centred and 70 when right-aligned.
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
  // The text's own box is filled only in OPAQUE mode and without an opaque rectangle, which has
  // already painted the background.
  ShowLayout(dc, layout, left, top, logical, dc->state.bkMode == OPAQUE && !opaqueRect);
  if (clipRect) RestoreDC(dc, saved);
  // Done after RestoreDC, since on the platform a restore also brings back the saved current
  // position.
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
  // Copies the text in one pass, dropping markers. Callers that only measure pass null attrs,
  // because an underline does not alter the size.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && !hide && attrs) {
        PangoAttribute* a = win::TextDrawing().pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        // Attribute ranges are byte offsets into the stripped text, so they come from out and not
        // from i. "E&xit" becomes "Exit" with the underline from 1 to 2.
        a->start_index = static_cast<guint>(out.size());
        // Takes in the continuation bytes, so the underline covers a whole character of several
        // bytes.
        size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
        a->end_index = static_cast<guint>(out.size() + len);
        win::TextDrawing().pango_attr_list_insert(attrs, a);
      }
    } else if (text[i] == '&') {
      continue;  // a lone marker at the end shows nothing
    }
    out += text[i];
  }
  return out;
}

// Returns the distance from the top of the rectangle to the bottom of the text, or 0 for no
// context, no rectangle or empty text. The text is taken by value because line breaks and prefixes
// are rewritten in it.
int DrawTextUtf8(HDC dc, std::string text, RECT* rect, UINT format) {
  if (!dc || !rect) return 0;
  // On a single line each break byte becomes a space, so "\r\n" gives two. Otherwise every kind of
  // break becomes one "\n".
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
  int width = rect->right - rect->left;
  int height = rect->bottom - rect->top;
  bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  bool ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  // Measured, or drawn where nothing can be seen (a paint nobody sees): the
  // text's size from the font files, without the drawing stack.
  if ((format & DT_CALCRECT) || gdi::DrawsNothing(dc)) {
    if (!(format & DT_NOPREFIX)) text = StripPrefixes(text, format & DT_HIDEPREFIX, nullptr);
    gdi::TextMeasure measure(FontLog(dc));
    TextBox box = MeasureLayout(measure, text, wrap ? std::max(width, 0) : -1, TabStop(dc, measure, format),
                                format & DT_EDITCONTROL);
    if (format & DT_CALCRECT) {
      // Empty text collapses the rectangle to its top-left corner, though MeasureLayout would
      // count one line for it.
      if (text.empty()) {
        rect->right = rect->left;
        rect->bottom = rect->top;
        return 0;
      }
      // Only the right and bottom edges move, whatever the alignment flags say.
      rect->right = rect->left + box.width;
      rect->bottom = rect->top + box.height;
      return box.height;
    }
    if (text.empty()) return 0;
    // An ellipsis ends the text at the last line that fits the rectangle.
    int lines = box.lines;
    // With a height of 50 and lines of 16, three lines are kept. At least one is kept even in a
    // rectangle lower than a line.
    if (ellipsis && wrap) lines = std::min(lines, std::max(1, height / std::max(1, measure.LineHeight())));
    int textHeight = lines * measure.LineHeight();
    // Same sum as the drawing path below: a height of 40 and text of 16 give 12 + 16 = 28. Both
    // must return the same for a given text.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) return (height - textHeight) / 2 + textHeight;
    if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) return height;
    return textHeight;
  }
  Layout layout(dc);
  PangoAttrList* attrs = win::TextDrawing().pango_layout_get_attributes(layout.layout);
  // Setting a list replaces the old one, so the font's underline and strikeout are copied first
  // and the mnemonic underlines added to them.
  attrs = attrs ? win::TextDrawing().pango_attr_list_copy(attrs) : win::TextDrawing().pango_attr_list_new();
  if (!(format & DT_NOPREFIX)) text = StripPrefixes(text, format & DT_HIDEPREFIX, attrs);
  layout.SetText(text);
  win::TextDrawing().pango_layout_set_attributes(layout.layout, attrs);
  win::TextDrawing().pango_attr_list_unref(attrs);

  if (format & DT_EXPANDTABS) {
    int tab = 8;
    if (format & DT_TABSTOP) tab = std::max<int>(1, (format >> 8) & 0xFF);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // One position in pixels is enough, as Pango repeats the last distance for further tabs.
    PangoTabArray* tabs =
        win::TextDrawing().pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, tab * tm.tmAveCharWidth);
    win::TextDrawing().pango_layout_set_tabs(layout.layout, tabs);
    win::TextDrawing().pango_tab_array_free(tabs);
  }
  // Ellipsizing needs a width as much as wrapping does. It is held at zero or more because a
  // negative width tells Pango there is none.
  if (wrap || ellipsis) {
    win::TextDrawing().pango_layout_set_width(layout.layout, std::max(width, 0) * PANGO_SCALE);
    win::TextDrawing().pango_layout_set_wrap(layout.layout,
                                             (format & DT_EDITCONTROL) ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
  }
  if (ellipsis) {
    win::TextDrawing().pango_layout_set_ellipsize(
        layout.layout, (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    // A positive height limits the layout in Pango units, while a negative one counts lines per
    // paragraph.
    if (wrap) win::TextDrawing().pango_layout_set_height(layout.layout, std::max(height, 1) * PANGO_SCALE);
    else win::TextDrawing().pango_layout_set_height(layout.layout, -1);  // one line per paragraph
  }
  PangoAlignment alignment = (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                             : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                   : PANGO_ALIGN_LEFT;
  win::TextDrawing().pango_layout_set_alignment(layout.layout, alignment);
  PangoRectangle logical = layout.Logical();
  int textWidth = logical.width;
  int textHeight = logical.height;

  double x = rect->left;
  // Pango aligns a block only within a width. Without one, the block is placed here by its
  // measured width.
  if (win::TextDrawing().pango_layout_get_width(layout.layout) < 0) {
    if (format & DT_CENTER) x = rect->left + (width - textWidth) / 2.0;
    else if (format & DT_RIGHT) x = rect->right - textWidth;
  }
  double y = rect->top;
  int result = textHeight;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      // Text of 20 in a height of 50 starts 15 below the top, and the result is 35.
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
  // Without a width, logical.x is taken off so that the box starts at x. With one, it holds
  // Pango's alignment offset and has to stay: text of 40 right-aligned in 100 has logical.x = 60.
  ShowLayout(dc, layout, x - (win::TextDrawing().pango_layout_get_width(layout.layout) < 0 ? logical.x : 0), y, logical,
             dc->state.bkMode == OPAQUE && !text.empty());
  if (!(format & DT_NOCLIP)) RestoreDC(dc, saved);
  return text.empty() ? 0 : result;
}

}  // namespace

namespace win {

// Returns a string constant that the caller must not free. A null, empty or unknown name gives the
// last-resort family.
const char* MapFaceName(const char* face) {
  if (face && *face) {
    for (const FaceAlias& alias : kFaces)
      if (strcasecmp(alias.face, face) == 0) return alias.family;
  }
  return "DejaVu Sans";
}

}  // namespace win

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  // A negative count is refused here, whereas DrawTextA takes it to mean text up to the
  // terminator.
  if (!text || count < 0) return FALSE;
  return TextOutUtf8(dc, x, y, std::string(text, static_cast<size_t>(count)), nullptr, nullptr);
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (!text || count < 0) return FALSE;
  return TextOutUtf8(dc, x, y, Utf8OfW(text, count), nullptr, nullptr);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT*) {
  // Null text is allowed and becomes empty, so that a call with just an opaque rectangle still
  // fills it.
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

// Measures without wrapping, with tab stops every eight spaces as when drawing. Empty text has no
// width but still the height of one line.
static BOOL ExtentUtf8(HDC dc, const std::string& text, SIZE* size) {
  if (!dc || !size) return FALSE;
  gdi::TextMeasure measure(FontLog(dc));
  TextBox box = MeasureLayout(measure, text, -1, 8 * measure.Width(" "));
  size->cx = text.empty() ? 0 : box.width;
  size->cy = box.height;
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
  // A null font means the one selected in dc; when a font is given, dc is not touched.
  const LOGFONTW& log = font ? font->log : FontLog(dc);
  TextMeasure measure(log);
  FontMetrics m;
  m.ascent = measure.Ascent();
  m.descent = measure.Descent();
  m.em = EmPixels(log);
  m.aveCharWidth = measure.AverageCharWidth();
  int w = measure.Width("W");
  m.maxCharWidth = std::max(w, m.aveCharWidth);
  // Pitch is found by measuring: the font counts as fixed when its narrow "i" is as wide as its
  // "W".
  m.fixedPitch = measure.Width("i") == w;
  return m;
}

}  // namespace gdi

// One body serves both TEXTMETRICA and TEXTMETRICW, whose fields used here have the same names.
template <typename TM>
static BOOL FillMetrics(HDC dc, TM* tm) {
  if (!dc || !tm) return FALSE;
  const LOGFONTW& log = FontLog(dc);
  gdi::FontMetrics m = gdi::MetricsOf(dc, nullptr);
  *tm = TM{};
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmHeight = m.ascent + m.descent;
  // The part of the line height beyond the em: ascent 15, descent 4 and em 16 give 3. It is kept
  // from going negative for fonts lower than their em.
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
  // Reports the name the font was asked for, not the family it is mapped to.
  std::string name = ToUtf8(std::u16string_view(FontLog(dc).lfFaceName));
  if (!face) return static_cast<int>(name.size()) + 1;
  if (count <= 0) return 0;
  // One byte is kept for the terminator. With a count of 5, "Arial" is stored as "Aria" and 4 is
  // returned, while a null buffer gets the full size with terminator, 6.
  size_t n = std::min<size_t>(name.size(), static_cast<size_t>(count - 1));
  std::memcpy(face, name.data(), n);
  face[n] = 0;
  return static_cast<int>(n);
}

BOOL DrawStateText(HDC dc, HBRUSH, LPCSTR text, int x, int y, int cx, int cy, UINT flags) {
  if (!dc || !text) return FALSE;
  // A size of zero is replaced by ample room. The text is drawn left, top and unclipped, so only
  // the corner decides where it lands.
  RECT r{x, y, x + (cx ? cx : 10000), y + (cy ? cy : 10000)};
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF old = GetTextColor(dc);
  if (flags & DSS_DISABLED) {
    // Embossed: a highlight copy one pixel down and right, then grey text.
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted = r;
    OffsetRect(&shifted, 1, 1);
    // The highlight goes first, so that the grey text lies over it.
    DrawTextA(dc, text, -1, &shifted, DT_LEFT | DT_TOP | DT_NOCLIP);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  }
  DrawTextA(dc, text, -1, &r, DT_LEFT | DT_TOP | DT_NOCLIP);
  // Puts back the colour and background mode, so the caller's context state is as before.
  SetTextColor(dc, old);
  SetBkMode(dc, mode);
  return TRUE;
}
