// The drawing stack, opened the first time it is needed: cairo (and pixman,
// X11... behind it) when the first surface, region or context is made;
// pango and the GLib object system, fontconfig's configuration and the
// libraries behind them (fribidi, thai, gio...) only when text is drawn
// where it can be seen (text is measured from the font files: GdiFonts.cpp).
// Mapped at start-up they would be relocated by every run, though most runs
// draw nothing. Each drawing call goes through these tables.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "win/LateLibrary.h"

namespace win {

// The list stays as written: the formatter cannot settle on one layout of it.
// clang-format off
#define FOLINAR_DRAWING_FUNCTIONS(X)                                                                              \
  X(cairo_arc) X(cairo_arc_negative) X(cairo_clip) X(cairo_close_path) X(cairo_create) X(cairo_destroy)           \
  X(cairo_fill) X(cairo_fill_preserve) X(cairo_font_options_create) X(cairo_font_options_destroy)                 \
  X(cairo_font_options_set_antialias) X(cairo_font_options_set_hint_metrics) X(cairo_font_options_set_hint_style) \
  X(cairo_get_matrix) X(cairo_get_source) X(cairo_identity_matrix) X(cairo_image_surface_create)                  \
  X(cairo_image_surface_create_from_png) X(cairo_image_surface_get_data) X(cairo_image_surface_get_height)        \
  X(cairo_image_surface_get_stride) X(cairo_image_surface_get_width) X(cairo_line_to) X(cairo_mask_surface)       \
  X(cairo_matrix_init) X(cairo_matrix_invert) X(cairo_matrix_transform_point) X(cairo_matrix_translate)           \
  X(cairo_move_to) X(cairo_new_path) X(cairo_new_sub_path) X(cairo_paint) X(cairo_pattern_create_for_surface)     \
  X(cairo_pattern_destroy) X(cairo_pattern_set_extend) X(cairo_pattern_set_filter) X(cairo_pattern_set_matrix)    \
  X(cairo_pdf_surface_create_for_stream) X(cairo_rectangle) X(cairo_region_contains_point) X(cairo_region_copy)   \
  X(cairo_region_create_rectangle) X(cairo_region_destroy) X(cairo_region_equal) X(cairo_region_get_extents)      \
  X(cairo_region_get_rectangle) X(cairo_region_intersect) X(cairo_region_intersect_rectangle)                     \
  X(cairo_region_num_rectangles) X(cairo_region_subtract) X(cairo_region_subtract_rectangle)                      \
  X(cairo_region_translate) X(cairo_region_union) X(cairo_region_xor) X(cairo_reset_clip) X(cairo_restore)        \
  X(cairo_rotate) X(cairo_save) X(cairo_scale) X(cairo_set_antialias) X(cairo_set_dash) X(cairo_set_fill_rule)    \
  X(cairo_set_line_cap) X(cairo_set_line_join) X(cairo_set_line_width) X(cairo_set_matrix) X(cairo_set_operator)  \
  X(cairo_set_source) X(cairo_set_source_rgb) X(cairo_set_source_surface) X(cairo_stroke)                         \
  X(cairo_surface_destroy) X(cairo_surface_finish) X(cairo_surface_flush) X(cairo_surface_mark_dirty)             \
  X(cairo_surface_set_device_scale) X(cairo_surface_show_page) X(cairo_surface_status)                            \
  X(cairo_surface_write_to_png) X(cairo_transform) X(cairo_translate)

#define FOLINAR_TEXT_DRAWING_FUNCTIONS(X)                                                                       \
  X(g_object_unref) X(pango_attr_list_copy) X(pango_attr_list_insert) X(pango_attr_list_new)                    \
  X(pango_attr_list_unref) X(pango_attr_strikethrough_new) X(pango_attr_underline_new)                          \
  X(pango_cairo_context_set_font_options) X(pango_cairo_font_map_new) X(pango_cairo_show_layout)                \
  X(pango_font_description_free) X(pango_font_description_new) X(pango_font_description_set_absolute_size)      \
  X(pango_font_description_set_family) X(pango_font_description_set_style) X(pango_font_description_set_weight) \
  X(pango_font_map_create_context) X(pango_layout_get_attributes) X(pango_layout_get_baseline)                  \
  X(pango_layout_get_pixel_extents) X(pango_layout_get_width) X(pango_layout_new) X(pango_layout_set_alignment) \
  X(pango_layout_set_attributes) X(pango_layout_set_ellipsize) X(pango_layout_set_font_description)             \
  X(pango_layout_set_height) X(pango_layout_set_tabs) X(pango_layout_set_text) X(pango_layout_set_width)        \
  X(pango_layout_set_wrap) X(pango_tab_array_free) X(pango_tab_array_new_with_positions)
// clang-format on

struct DrawingLibrary {
  FOLINAR_DRAWING_FUNCTIONS(FOLINAR_LATE_POINTER)
};

struct TextDrawingLibrary {
  FOLINAR_TEXT_DRAWING_FUNCTIONS(FOLINAR_LATE_POINTER)
};

// Each loaded once per process (cairo; pango's cairo binding, which brings
// pango, GObject and GLib with it); a run that cannot load one ends (see
// RequireLateTable).
const DrawingLibrary& Drawing();
const TextDrawingLibrary& TextDrawing();

}  // namespace win
