// The part of Cairo the plots use, opened with the library on the first plot
// (no run that writes no plot loads Cairo and its dependencies). A unit that
// draws includes report/cairo_calls.h, which sends every cairo_ call here; a
// function not listed below fails to link.
#pragma once

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

namespace kavo {

#define KAVO_CAIRO_FUNCTIONS(X)            \
    X(cairo_arc)                           \
    X(cairo_clip)                          \
    X(cairo_close_path)                    \
    X(cairo_create)                        \
    X(cairo_destroy)                       \
    X(cairo_fill)                          \
    X(cairo_font_extents)                  \
    X(cairo_image_surface_create)          \
    X(cairo_line_to)                       \
    X(cairo_move_to)                       \
    X(cairo_new_path)                      \
    X(cairo_new_sub_path)                  \
    X(cairo_pdf_surface_create_for_stream) \
    X(cairo_rectangle)                     \
    X(cairo_restore)                       \
    X(cairo_rotate)                        \
    X(cairo_save)                          \
    X(cairo_scale)                         \
    X(cairo_select_font_face)              \
    X(cairo_set_dash)                      \
    X(cairo_set_font_size)                 \
    X(cairo_set_line_width)                \
    X(cairo_set_source_rgb)                \
    X(cairo_set_source_rgba)               \
    X(cairo_show_text)                     \
    X(cairo_status)                        \
    X(cairo_stroke)                        \
    X(cairo_surface_destroy)               \
    X(cairo_surface_finish)                \
    X(cairo_surface_status)                \
    X(cairo_surface_write_to_png_stream)   \
    X(cairo_svg_surface_create_for_stream) \
    X(cairo_text_extents)                  \
    X(cairo_translate)

struct CairoApi {
#define KAVO_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
    KAVO_CAIRO_FUNCTIONS(KAVO_CAIRO_POINTER)
#undef KAVO_CAIRO_POINTER
};

// Cairo's functions; opened on the first call (a library that does not open
// ends the run with a message).
const CairoApi& cairo_api();

}  // namespace kavo
