// Every cairo_ call of a drawing unit through cairo_api(): include this
// header instead of Cairo's.
#pragma once

#include "report/cairo_api.h"

// These macros act only where the name is followed by a parenthesis, and a macro's own name is not
// expanded again inside its result, so the member after the dot stays as written. A bare name,
// such as one passed as a callback, is not redirected. The include must stay above the macros, or
// they would rewrite the prototypes in Cairo's own headers.
#define cairo_arc(...) ::kavo::cairo_api().cairo_arc(__VA_ARGS__)
#define cairo_clip(...) ::kavo::cairo_api().cairo_clip(__VA_ARGS__)
#define cairo_close_path(...) ::kavo::cairo_api().cairo_close_path(__VA_ARGS__)
// A nested call such as cairo_create(cairo_image_surface_create(...)) has both names redirected,
// and whichever runs first fills the table.
#define cairo_create(...) ::kavo::cairo_api().cairo_create(__VA_ARGS__)
#define cairo_destroy(...) ::kavo::cairo_api().cairo_destroy(__VA_ARGS__)
#define cairo_fill(...) ::kavo::cairo_api().cairo_fill(__VA_ARGS__)
#define cairo_font_extents(...) ::kavo::cairo_api().cairo_font_extents(__VA_ARGS__)
#define cairo_image_surface_create(...) ::kavo::cairo_api().cairo_image_surface_create(__VA_ARGS__)
#define cairo_line_to(...) ::kavo::cairo_api().cairo_line_to(__VA_ARGS__)
#define cairo_move_to(...) ::kavo::cairo_api().cairo_move_to(__VA_ARGS__)
#define cairo_new_path(...) ::kavo::cairo_api().cairo_new_path(__VA_ARGS__)
#define cairo_new_sub_path(...) ::kavo::cairo_api().cairo_new_sub_path(__VA_ARGS__)
// The name must also stand in KAVO_CAIRO_FUNCTIONS, since otherwise CairoApi has no such member
// and a use of the macro does not compile.
#define cairo_pdf_surface_create_for_stream(...) \
    ::kavo::cairo_api().cairo_pdf_surface_create_for_stream(__VA_ARGS__)
#define cairo_rectangle(...) ::kavo::cairo_api().cairo_rectangle(__VA_ARGS__)
#define cairo_restore(...) ::kavo::cairo_api().cairo_restore(__VA_ARGS__)
#define cairo_rotate(...) ::kavo::cairo_api().cairo_rotate(__VA_ARGS__)
#define cairo_save(...) ::kavo::cairo_api().cairo_save(__VA_ARGS__)
#define cairo_scale(...) ::kavo::cairo_api().cairo_scale(__VA_ARGS__)
#define cairo_select_font_face(...) ::kavo::cairo_api().cairo_select_font_face(__VA_ARGS__)
#define cairo_set_dash(...) ::kavo::cairo_api().cairo_set_dash(__VA_ARGS__)
#define cairo_set_font_size(...) ::kavo::cairo_api().cairo_set_font_size(__VA_ARGS__)
#define cairo_set_line_width(...) ::kavo::cairo_api().cairo_set_line_width(__VA_ARGS__)
#define cairo_set_source_rgb(...) ::kavo::cairo_api().cairo_set_source_rgb(__VA_ARGS__)
#define cairo_set_source_rgba(...) ::kavo::cairo_api().cairo_set_source_rgba(__VA_ARGS__)
#define cairo_show_text(...) ::kavo::cairo_api().cairo_show_text(__VA_ARGS__)
#define cairo_status(...) ::kavo::cairo_api().cairo_status(__VA_ARGS__)
#define cairo_stroke(...) ::kavo::cairo_api().cairo_stroke(__VA_ARGS__)
#define cairo_surface_destroy(...) ::kavo::cairo_api().cairo_surface_destroy(__VA_ARGS__)
#define cairo_surface_finish(...) ::kavo::cairo_api().cairo_surface_finish(__VA_ARGS__)
#define cairo_surface_status(...) ::kavo::cairo_api().cairo_surface_status(__VA_ARGS__)
// __VA_ARGS__ passes on everything between the parentheses, so commas inside a callback argument
// do no harm.
#define cairo_surface_write_to_png_stream(...) \
    ::kavo::cairo_api().cairo_surface_write_to_png_stream(__VA_ARGS__)
#define cairo_svg_surface_create_for_stream(...) \
    ::kavo::cairo_api().cairo_svg_surface_create_for_stream(__VA_ARGS__)
#define cairo_text_extents(...) ::kavo::cairo_api().cairo_text_extents(__VA_ARGS__)
#define cairo_translate(...) ::kavo::cairo_api().cairo_translate(__VA_ARGS__)
