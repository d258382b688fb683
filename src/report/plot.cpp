/*
 * Draws two kinds of figure with Cairo: panels of measured against predicted couplings side by
 * side, and stacked panels of residuals along the residue numbers. The two write functions work
 * out the page size and pass a drawing callback to render, which picks the surface for the format
 * and gathers the file in memory; write_output_file gets the bytes only when drawing succeeded.
 * Coordinates are in points with y growing downwards, whatever the format. Font, colour and clip
 * are state of the Cairo context, so a helper that measures or shows text depends on the font set
 * before it.
 */
#include "report/plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/error.h"
#include "report/cairo_calls.h"
#include "report/output_file.h"

// Fontconfig, under Cairo's text, keeps its configuration and font cache for
// the life of the process by design; the leak checker is told so.
#if defined(__SANITIZE_ADDRESS__)
#define KAVO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC defines a macro for the address sanitizer, while Clang answers through __has_feature. That
// test stands on a line of its own because a preprocessor without __has_feature could not parse
// it.
#define KAVO_LEAK_CHECKED 1
#endif
#endif
#ifdef KAVO_LEAK_CHECKED
// The leak checker looks these two functions up by name at run time, so their names and C linkage
// must stay.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace kavo {

namespace {

// Sizes in points (1/72 inch). Fonts are large enough to read on a slide.
constexpr double panel_width = 500.0;
constexpr double plot_left = 86.0, plot_right = 24.0, plot_top = 78.0, plot_bottom = 70.0;
// 500 - 86 - 24 = 390 points, used for both width and height, which makes a panel 78 + 390 + 70 =
// 538 points high.
constexpr double plot_side = panel_width - plot_left - plot_right;  // square plot area
constexpr double panel_height = plot_top + plot_side + plot_bottom;
constexpr double legend_height = 46.0;
constexpr double figure_title_height = 40.0;  // band above the panels for the figure's title
// One panel without a figure title is 500 by 584 points and so gives a PNG of 1000 by 1168 pixels.
constexpr double png_scale = 2.0;             // pixels per point

constexpr double title_size = 19.0, stats_size = 16.0, label_size = 15.0, tick_size = 13.0,
                 legend_size = 15.0;
constexpr double marker_radius = 4.6;
constexpr double marker_alpha = 0.75;  // overlapping markers stay visible
constexpr const char* font = "DejaVu Sans";

// Components run from 0 to 1, as Cairo takes them.
struct Rgb {
    double r, g, b;
};

// Colour-blind-safe palette (Okabe and Ito), one colour per coupling type.
constexpr Rgb type_colour[6] = {{0.000, 0.447, 0.698}, {0.902, 0.624, 0.000},
                                {0.000, 0.620, 0.451}, {0.835, 0.369, 0.000},
                                {0.800, 0.475, 0.655}, {0.337, 0.706, 0.914}};
// Indexed by type like type_colour and the cases of marker_path; a change of order has to be made
// in all three.
constexpr const char* type_label[6] = {"N–H", "Cα–Hα", "Cα–C′", "C′–N", "C′–HN", "H–H"};

// Lets unique_ptr release a Cairo object with Cairo's own call, also on an early return from
// render.
struct DestroyContext {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct DestroySurface {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Context = std::unique_ptr<cairo_t, DestroyContext>;
using Surface = std::unique_ptr<cairo_surface_t, DestroySurface>;

enum class Align { left, centre, right };

void set_font(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, font, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // The size is in user units, so it stays in points when render scales the page for a PNG.
    cairo_set_font_size(cr, size);
}

// Measures in the font now set. The advance, unlike the inked width, includes the space around the
// letters, so text placed after it is spaced correctly.
double text_width(cairo_t* cr, const std::string& s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

// A title's font: `size`, or smaller so that `s` fits into `width`.
void set_title_font(cairo_t* cr, const std::string& s, double size, double width) {
    set_font(cr, size, true);
    // Width grows nearly in step with size: a title 600 points wide at size 19 gets size 9.5 to
    // fit into 300. There is no lower limit.
    const double w = text_width(cr, s);
    if (w > width) set_font(cr, size * width / w, true);
}

// Writes `s` with its baseline at y; `middle` puts the text's centre at y.
void text(cairo_t* cr, const std::string& s, double x, double y, Align align, bool middle = false) {
    const double w = text_width(cr, s);
    if (align == Align::centre) x -= w / 2.0;
    if (align == Align::right) x -= w;
    if (middle) {
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        // With an ascent of 12 and a descent of 4 the baseline moves 4 below y, and the line of
        // text then reaches from y - 8 to y + 8.
        y += (fe.ascent - fe.descent) / 2.0;
    }
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// Only lays the outline; draw_marker clears the path before and fills it after.
void marker_path(cairo_t* cr, int type, double x, double y) {
    const double r = marker_radius;
    switch (type) {
    case 0:
        // Without a new sub-path Cairo would join a current point to the start of the arc with a
        // line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0.0, 2.0 * M_PI);
        break;
    case 1:
        // A side of 1.76 r gives an area of 3.10 r², close to the circle's 3.14 r².
        cairo_rectangle(cr, x - 0.88 * r, y - 0.88 * r, 1.76 * r, 1.76 * r);
        break;
    case 2:
    case 4: {
        // As y grows downwards, -1 puts the tip at y - 1.15 r, above the base at y + 0.6 r.
        const double s = type == 2 ? -1.0 : 1.0;  // up or down
        cairo_move_to(cr, x, y + s * 1.15 * r);
        cairo_line_to(cr, x + r, y - s * 0.6 * r);
        cairo_line_to(cr, x - r, y - s * 0.6 * r);
        cairo_close_path(cr);
        break;
    }
    case 3:
        cairo_move_to(cr, x, y - 1.2 * r);
        cairo_line_to(cr, x + 1.2 * r, y);
        cairo_line_to(cr, x, y + 1.2 * r);
        cairo_line_to(cr, x - 1.2 * r, y);
        cairo_close_path(cr);
        break;
    default: {  // a plus sign as one outline
        // The arms are 2a wide and reach b from the centre. The twelve corners run clockwise on
        // the page from the top left of the upper arm.
        const double a = 0.35 * r, b = 1.1 * r;
        const double px[12] = {-a, a, a, b, b, a, a, -a, -a, -b, -b, -a};
        const double py[12] = {-b, -b, -a, -a, a, a, b, b, a, a, -a, -a};
        cairo_move_to(cr, x + px[0], y + py[0]);
        for (int i = 1; i < 12; ++i) cairo_line_to(cr, x + px[i], y + py[i]);
        cairo_close_path(cr);
    }
    }
}

void draw_marker(cairo_t* cr, int type, double x, double y, double alpha) {
    // A type outside 0 to 5 is drawn as type 5, which keeps the table lookups in range;
    // draw_legend counts such points the same way.
    const int t = type >= 0 && type < 6 ? type : 5;
    const Rgb c = type_colour[t];
    // Drops any path or current point left by earlier drawing or text, so the fill covers this
    // marker alone.
    cairo_new_path(cr);
    marker_path(cr, t, x, y);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
    cairo_fill(cr);
}

double nice_step(double raw) {
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    // Reached only if rounding leaves even 10 p just below `raw`.
    return 10.0 * p;
}

std::string tick_label(double v, double step) {
    // A step of 0.5 gives one decimal and 0.05 gives two. The 1e-9 absorbs rounding, so that 0.01
    // does not come out with three.
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // Ticks come from repeated addition, so the one at zero may be a tiny number of either sign.
    if (std::fabs(v) < step * 1e-6) v = 0.0;  // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
    return (v < 0.0 ? "−" : "") + std::string(buf);  // a true minus sign
}

// "r = 0.90", or "r = --" for a figure that is not finite.
std::string statistic(const char* name, double v) {
    char buf[48];
    if (std::isfinite(v))
        std::snprintf(buf, sizeof buf, "%s = %.2f", name, v);
    else
        std::snprintf(buf, sizeof buf, "%s = --", name);
    return buf;
}

struct Axis {
    double lo = -1.0, hi = 1.0, step = 0.5;
    // Distance from the low end of the axis: lo gives 0 and hi gives plot_side. hi must exceed lo,
    // which axis_of sees to.
    double to_x(double v) const { return (v - lo) / (hi - lo) * plot_side; }
};

// One range for both axes, so the identity line is the diagonal.
Axis axis_of(cairo_t* cr, const PlotPanel& panel) {
    // Starting from the infinities, the first finite value sets both ends; if there is none, lo
    // stays above hi and the test below catches it.
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& p : panel.points)
        for (double v : {p.measured, p.predicted})
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    if (!(lo <= hi)) lo = -1.0, hi = 1.0;
    // Equal values would leave a range of zero and a division by zero in to_x, so 1 is added on
    // each side.
    if (hi - lo < 1e-9) lo -= 1.0, hi += 1.0;
    // Values from -10 to 20 get 1.8 on each side, so the axis runs from -11.8 to 21.8. A sixth of
    // that is 5.6, which nice_step raises to 10.
    const double pad = 0.06 * (hi - lo);
    Axis a;
    a.lo = lo - pad;
    a.hi = hi + pad;
    a.step = nice_step((a.hi - a.lo) / 6.0);
    // Widen the step until neighbouring tick labels keep a clear gap.
    set_font(cr, tick_size);
    // The factor 1.5 moves nice_step on to its next value: 1 to 2, 2 to 5, 5 to 10. The count ends
    // the search even if the labels never fit.
    for (int guard = 0; guard < 8; ++guard) {
        double widest = 0.0;
        for (double v = std::ceil(a.lo / a.step) * a.step; v <= a.hi; v += a.step)
            widest = std::max(widest, text_width(cr, tick_label(v, a.step)));
        // The right side is the distance between two ticks in points: a step of 10 on a range of
        // 33.6 is about 116. Labels need 12 points between them.
        if (widest + 12.0 <= a.step / (a.hi - a.lo) * plot_side) break;
        a.step = nice_step(a.step * 1.5);
    }
    return a;
}

// Where a panel's plot area lies, and the ticks of its axes.
struct PanelFrame {
    Axis axis;
    double x0 = 0.0, y0 = 0.0;  // top left of the plot area
    std::vector<double> ticks;
    double px(double v) const { return x0 + axis.to_x(v); }
    // Subtracted from the bottom edge, so that larger values lie higher on the page.
    double py(double v) const { return y0 + plot_side - axis.to_x(v); }
};

PanelFrame panel_frame(cairo_t* cr, const PlotPanel& panel, double ox, double oy) {
    PanelFrame f;
    f.axis = axis_of(cr, panel);
    f.x0 = ox + plot_left;
    f.y0 = oy + plot_top;
    const Axis& ax = f.axis;
    // Starts at the first multiple of the step not below lo: from -11.8 with step 10 the ticks are
    // -10, 0, 10 and 20. The small margin keeps a last tick that rounding puts just above hi.
    for (double v = std::ceil(ax.lo / ax.step) * ax.step; v <= ax.hi + 1e-12; v += ax.step)
        f.ticks.push_back(v);
    return f;
}

// Grid, identity line and markers, clipped to the plot area.
void draw_plot_area(cairo_t* cr, const PlotPanel& panel, const PanelFrame& f) {
    // Paired with the restore at the end, which lifts the clip; otherwise the tick labels and
    // titles outside the square would be cut away.
    cairo_save(cr);
    cairo_rectangle(cr, f.x0, f.y0, plot_side, plot_side);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_set_line_width(cr, 0.8);
    for (double v : f.ticks) {
        cairo_move_to(cr, f.px(v), f.y0);
        cairo_line_to(cr, f.px(v), f.y0 + plot_side);
        cairo_move_to(cr, f.x0, f.py(v));
        cairo_line_to(cr, f.x0 + plot_side, f.py(v));
    }
    cairo_stroke(cr);
    const double dash[] = {6.0, 4.0};
    cairo_set_dash(cr, dash, 2, 0.0);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_set_line_width(cr, 1.3);
    // Both directions use one axis, so this runs from the bottom left corner to the top right.
    cairo_move_to(cr, f.px(f.axis.lo), f.py(f.axis.lo));
    cairo_line_to(cr, f.px(f.axis.hi), f.py(f.axis.hi));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    // A marker needs both values finite. axis_of takes each value by itself, so a point with one
    // of them missing is not drawn but can still widen the range.
    for (const auto& p : panel.points)
        if (std::isfinite(p.measured) && std::isfinite(p.predicted))
            draw_marker(cr, p.type, f.px(p.measured), f.py(p.predicted), marker_alpha);
    cairo_restore(cr);
}

// The frame, its ticks and their labels, and the titles of the two axes.
void draw_axes(cairo_t* cr, const PanelFrame& f, double ox) {
    const double x0 = f.x0, y0 = f.y0;
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, x0, y0, plot_side, plot_side);
    for (double v : f.ticks) {
        cairo_move_to(cr, f.px(v), y0 + plot_side);
        cairo_line_to(cr, f.px(v), y0 + plot_side + 5.0);
        cairo_move_to(cr, x0, f.py(v));
        cairo_line_to(cr, x0 - 5.0, f.py(v));
    }
    cairo_stroke(cr);
    set_font(cr, tick_size);
    for (double v : f.ticks) {
        const std::string l = tick_label(v, f.axis.step);
        text(cr, l, f.px(v), y0 + plot_side + 21.0, Align::centre);
        text(cr, l, x0 - 9.0, f.py(v), Align::right, true);
    }

    set_font(cr, label_size);
    text(cr, "measured coupling, N–H scale [Hz]", x0 + plot_side / 2.0, y0 + plot_side + 50.0,
         Align::centre);
    cairo_save(cr);
    // The origin moves to the middle of the label and the page turns a quarter, so text centred at
    // 0, 0 reads upwards. The restore undoes both.
    cairo_translate(cr, ox + 24.0, y0 + plot_side / 2.0);
    cairo_rotate(cr, -M_PI / 2.0);
    text(cr, "predicted coupling, N–H scale [Hz]", 0.0, 0.0, Align::centre);
    cairo_restore(cr);
}

// The panel's title and statistics, centred over the plot area within the
// panel.
void draw_panel_heading(cairo_t* cr, const PlotPanel& panel, const PanelFrame& f, double oy) {
    // The title is centred on the plot, not on the panel, so the nearer panel edge sets the limit:
    // 2 * min(281, 219) - 16 = 422 points.
    set_title_font(
        cr, panel.title, title_size,
        2.0 * std::min(plot_left + plot_side / 2.0, plot_right + plot_side / 2.0) - 16.0);
    text(cr, panel.title, f.x0 + plot_side / 2.0, oy + 30.0, Align::centre);
    set_font(cr, stats_size);
    // The count shown is the one that comes with the panel; it is not taken from the points drawn.
    const std::string stats = statistic("r", panel.r) + "    " + statistic("Q", panel.q) +
                              "    n = " + std::to_string(panel.n);
    text(cr, stats, f.x0 + plot_side / 2.0, oy + 58.0, Align::centre);
}

void draw_panel(cairo_t* cr, const PlotPanel& panel, double ox, double oy) {
    // The frame comes first because both the grid and the labels use its ticks. Later calls paint
    // over earlier ones, so the black frame lies on top of the grid and markers.
    const PanelFrame f = panel_frame(cr, panel, ox, oy);
    draw_plot_area(cr, panel, f);
    draw_axes(cr, f, ox);
    draw_panel_heading(cr, panel, f, oy);
}

void draw_legend(cairo_t* cr, const PlotData& data, double width, double y) {
    // Only types that occur in some panel get an entry, including those of points that are not
    // drawn for want of a finite value.
    bool present[6] = {};
    for (const auto& panel : data.panels)
        for (const auto& p : panel.points) present[p.type >= 0 && p.type < 6 ? p.type : 5] = true;
    set_font(cr, legend_size);
    constexpr double gap = 28.0, swatch = 16.0;
    double total = 0.0;
    for (int t = 0; t < 6; ++t)
        if (present[t]) total += swatch + text_width(cr, type_label[t]) + gap;
    // Every entry added a gap after itself, and the last one does not count. Texts of 30 and 50
    // points give 74 + 94 - 28 = 140, so on a width of 500 the row starts at 180.
    double x = (width - (total - gap)) / 2.0;
    for (int t = 0; t < 6; ++t) {
        if (!present[t]) continue;
        // Drawn without transparency, unlike the markers in the panels.
        draw_marker(cr, t, x + marker_radius, y, 1.0);
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
        text(cr, type_label[t], x + swatch, y, Align::left, true);
        x += swatch + text_width(cr, type_label[t]) + gap;
    }
}

void draw(cairo_t* cr, const PlotData& data, double width, double height) {
    // A new Cairo image is black and a new vector page has no background, so white is painted
    // first in every format.
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_rectangle(cr, 0.0, 0.0, width, height);
    cairo_fill(cr);
    // write_plot adds the same band to the page height under the same condition; the two must
    // agree or the legend leaves the page.
    const double top = data.title.empty() ? 0.0 : figure_title_height;
    if (!data.title.empty()) {
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
        set_title_font(cr, data.title, title_size, width - 24.0);
        text(cr, data.title, width / 2.0, 28.0, Align::centre);
    }
    for (size_t i = 0; i < data.panels.size(); ++i)
        draw_panel(cr, data.panels[i], static_cast<double>(i) * panel_width, top);
    draw_legend(cr, data, width, top + panel_height + legend_height / 2.0 - 6.0);
}

// The residual plot: panels one above the other, the secondary-structure band
// above the first.
constexpr double residual_width = 900.0, band_height = 52.0, residual_title = 44.0,
                 residual_side = 190.0, residual_ticks = 44.0;
constexpr double residual_panel = residual_title + residual_side + residual_ticks;
constexpr Rgb helix_colour{0.80, 0.30, 0.28}, strand_colour{0.93, 0.72, 0.16};

// Like Axis, but the length is passed in, since the residue and residual axes differ in length. hi
// must exceed lo.
struct Span {
    double lo = 0.0, hi = 1.0, step = 1.0;
    double at(double v, double length) const { return (v - lo) / (hi - lo) * length; }
};

std::vector<double> ticks_of(const Span& s) {
    std::vector<double> t;
    for (double v = std::ceil(s.lo / s.step) * s.step; v <= s.hi + 1e-9; v += s.step)
        t.push_back(v);
    return t;
}

// Adds up the same bands that draw_residuals steps through, so a change there belongs here too.
// With a title, a secondary-structure band and two panels it is 40 + 52 + 2 * 278 + 46 = 694
// points. Without panels, room for one is kept.
double residual_height(const ResidualPlotData& d) {
    return (d.title.empty() ? 0.0 : figure_title_height) +
           (d.secondary.empty() ? 0.0 : band_height) +
           residual_panel * static_cast<double>(std::max<size_t>(1, d.panels.size())) +
           legend_height;
}

void draw_band(cairo_t* cr, const ResidualPlotData& d, const Span& xs, double x0, double width,
               double y) {
    cairo_save(cr);
    // Elements that reach beyond the residues plotted are cut at the edges of the plot. The height
    // of 24 leaves room for arrowheads 9 points to each side of the line.
    cairo_rectangle(cr, x0, y - 12.0, width, 24.0);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x0 + width, y);
    cairo_stroke(cr);
    for (const SequenceElement& e : d.secondary) {
        // Half a residue is added at each end, so residues 5 to 8 cover 4.5 to 8.5 and an element
        // of one residue still has a width.
        const double a = x0 + xs.at(e.first - 0.5, width), b = x0 + xs.at(e.last + 0.5, width);
        const Rgb c = e.helix ? helix_colour : strand_colour;
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_new_path(cr);
        if (e.helix) {
            cairo_rectangle(cr, a, y - 7.0, b - a, 14.0);
        } else {  // an arrow along the strand
            // On a short strand the head takes half the length, so its base never lies before the
            // start of the arrow.
            const double head = std::min(8.0, 0.5 * (b - a));
            cairo_move_to(cr, a, y - 4.5);
            cairo_line_to(cr, b - head, y - 4.5);
            cairo_line_to(cr, b - head, y - 9.0);
            cairo_line_to(cr, b, y);
            cairo_line_to(cr, b - head, y + 9.0);
            cairo_line_to(cr, b - head, y + 4.5);
            cairo_line_to(cr, a, y + 4.5);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
    }
    // The clip has to go before the key is drawn, since the key lies above the clipped strip.
    cairo_restore(cr);
    set_font(cr, tick_size);
    // The key is laid out from the right edge to the left, each label before its colour box, so
    // "strand" ends up rightmost.
    double x = x0 + width;
    for (const auto& [label, c] :
         {std::pair{"strand", strand_colour}, std::pair{"helix", helix_colour}}) {
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
        text(cr, label, x, y - 20.0, Align::right);
        x -= text_width(cr, label) + 4.0;
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_rectangle(cr, x - 12.0, y - 29.0, 12.0, 10.0);
        cairo_fill(cr);
        x -= 26.0;
    }
}

void draw_residual_panel(cairo_t* cr, const ResidualPanel& p, const Span& xs, const Span& ys,
                         double oy, bool last) {
    // 900 - 86 - 24 = 790 points, the same left edge and width that the band gets, so a residue
    // lies at one x in both.
    const double x0 = plot_left, width = residual_width - plot_left - plot_right;
    const double y0 = oy + residual_title;
    auto px = [&](double v) { return x0 + xs.at(v, width); };
    auto py = [&](double v) { return y0 + residual_side - ys.at(v, residual_side); };
    const std::vector<double> xt = ticks_of(xs), yt = ticks_of(ys);

    cairo_save(cr);
    cairo_rectangle(cr, x0, y0, width, residual_side);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_set_line_width(cr, 0.8);
    for (double v : yt) {
        cairo_move_to(cr, x0, py(v));
        cairo_line_to(cr, x0 + width, py(v));
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_set_line_width(cr, 1.2);
    // draw_residuals makes the residual range symmetric, so the zero line runs through the middle
    // of the panel.
    cairo_move_to(cr, x0, py(0.0));
    cairo_line_to(cr, x0 + width, py(0.0));
    cairo_stroke(cr);
    // A thin stem from zero to each marker ties it to its residue.
    cairo_set_source_rgb(cr, 0.72, 0.72, 0.72);
    cairo_set_line_width(cr, 0.8);
    for (const auto& q : p.points)
        if (std::isfinite(q.residual)) {
            cairo_move_to(cr, px(q.residue), py(0.0));
            cairo_line_to(cr, px(q.residue), py(q.residual));
        }
    cairo_stroke(cr);
    // A second pass after all stems are stroked, so that no stem crosses a marker.
    for (const auto& q : p.points)
        if (std::isfinite(q.residual))
            draw_marker(cr, q.type, px(q.residue), py(q.residual), marker_alpha);
    cairo_restore(cr);

    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, x0, y0, width, residual_side);
    for (double v : xt) {
        cairo_move_to(cr, px(v), y0 + residual_side);
        cairo_line_to(cr, px(v), y0 + residual_side + 5.0);
    }
    for (double v : yt) {
        cairo_move_to(cr, x0, py(v));
        cairo_line_to(cr, x0 - 5.0, py(v));
    }
    cairo_stroke(cr);
    set_font(cr, tick_size);
    for (double v : xt)
        text(cr, tick_label(v, xs.step), px(v), y0 + residual_side + 20.0, Align::centre);
    for (double v : yt) text(cr, tick_label(v, ys.step), x0 - 9.0, py(v), Align::right, true);
    set_font(cr, label_size);
    // The panels share one residue axis, so only the lowest names it.
    if (last) text(cr, "residue", x0 + width / 2.0, y0 + residual_side + 40.0, Align::centre);
    cairo_save(cr);
    cairo_translate(cr, 24.0, y0 + residual_side / 2.0);
    cairo_rotate(cr, -M_PI / 2.0);
    text(cr, "measured − predicted [Hz]", 0.0, 0.0, Align::centre);
    cairo_restore(cr);
    set_font(cr, title_size, true);
    text(cr, p.title, x0, oy + 30.0, Align::left);
    set_font(cr, stats_size);
    // Counts all points of the panel, including those without a finite residual, which are not
    // drawn.
    text(cr, "N–H scale    n = " + std::to_string(p.points.size()), x0 + width, oy + 30.0,
         Align::right);
}

void draw_residuals(cairo_t* cr, const ResidualPlotData& d, double width, double height) {
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_rectangle(cr, 0.0, 0.0, width, height);
    cairo_fill(cr);
    // One residue scale for the panels and the band, one residual scale for the panels.
    double rlo = INFINITY, rhi = -INFINITY, largest = 0.0;
    for (const auto& p : d.panels)
        for (const auto& q : p.points) {
            // A point that will not be drawn affects neither scale.
            if (!std::isfinite(q.residual)) continue;
            rlo = std::min(rlo, static_cast<double>(q.residue));
            rhi = std::max(rhi, static_cast<double>(q.residue));
            largest = std::max(largest, std::fabs(q.residual));
        }
    // With no finite residual the ends are still infinite, and a plain range is used instead.
    if (!(rlo <= rhi)) rlo = 0.0, rhi = 1.0;
    Span xs{rlo - 1.5, rhi + 1.5, 1.0};
    // Residues 1 to 76 give a range of -0.5 to 77.5, a twelfth of which is 6.5, so the step is 10.
    // The lower limit of 1 keeps the ticks of a short range on whole residues.
    xs.step = std::max(1.0, nice_step((xs.hi - xs.lo) / 12.0));
    // Residuals that are all zero, or absent, would leave a range of no height to divide by.
    if (!(largest > 0.0)) largest = 1.0;
    // A largest residual of 10 gives -11 to 11; a sixth of that is 3.67, so the step is 5.
    Span ys{-1.1 * largest, 1.1 * largest, 1.0};
    ys.step = nice_step((ys.hi - ys.lo) / 6.0);
    double oy = 0.0;
    if (!d.title.empty()) {
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
        set_title_font(cr, d.title, title_size, width - 24.0);
        text(cr, d.title, width / 2.0, 28.0, Align::centre);
        oy = figure_title_height;
    }
    if (!d.secondary.empty()) {
        // The line of the band lies 38 points below the band's top, which leaves room above it for
        // the key.
        draw_band(cr, d, xs, plot_left, width - plot_left - plot_right, oy + band_height - 14.0);
        oy += band_height;
    }
    for (size_t i = 0; i < d.panels.size(); ++i, oy += residual_panel)
        draw_residual_panel(cr, d.panels[i], xs, ys, oy, i + 1 == d.panels.size());
    // draw_legend looks only at the types of the points, so the coordinates can be zeros.
    PlotData legend;
    for (const auto& p : d.panels) {
        PlotPanel l;
        for (const auto& q : p.points) l.points.push_back({0.0, 0.0, q.type});
        legend.panels.push_back(l);
    }
    draw_legend(cr, legend, width, height - legend_height / 2.0 - 6.0);
}

// Cairo hands the file over in pieces, in order; `closure` is the string that render was given.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A drawing's file in memory; false when Cairo fails.
template <typename Draw>
bool render(std::string& bytes, PlotFormat format, double width, double height, Draw draw) {
    Surface surface;
    if (format == PlotFormat::svg)
        surface.reset(cairo_svg_surface_create_for_stream(append_bytes, &bytes, width, height));
    else if (format == PlotFormat::pdf)
        surface.reset(cairo_pdf_surface_create_for_stream(append_bytes, &bytes, width, height));
    else
        surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                                 static_cast<int>(width * png_scale),
                                                 static_cast<int>(height * png_scale)));
    // Cairo returns an object in an error state instead of a null pointer, so the status is what
    // tells of a failure.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    {
        // The inner block releases the context before the surface is written out and finished.
        Context cr(cairo_create(surface.get()));
        if (format == PlotFormat::png) cairo_scale(cr.get(), png_scale, png_scale);
        draw(cr.get());
        // A Cairo context keeps its first error and ignores later drawing, so one test after the
        // whole drawing is enough.
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
    }
    if (format == PlotFormat::png &&
        cairo_surface_write_to_png_stream(surface.get(), append_bytes, &bytes) !=
            CAIRO_STATUS_SUCCESS)
        return false;
    // The SVG and PDF surfaces write out what is left of the file only now, so the bytes are
    // incomplete before this call, and the status must be read after it.
    cairo_surface_finish(surface.get());
    return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string coupling_type_label(int t) { return type_label[t >= 0 && t < 6 ? t : 5]; }

std::string coupling_type_colour(int t) {
    const Rgb c = type_colour[t >= 0 && t < 6 ? t : 5];
    // Rounds to the nearest byte: 0.447 * 255 = 113.99 gives 114, or 72 in hex, and type 0 as a
    // whole becomes "#0072b2".
    auto byte = [](double v) { return static_cast<int>(std::lround(v * 255.0)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

std::optional<PlotFormat> plot_format_of(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A dot followed by a slash belongs to a folder: "run.1/plot" has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    // "a.PNG" counts as png.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "svg") return PlotFormat::svg;
    if (ext == "png") return PlotFormat::png;
    if (ext == "pdf") return PlotFormat::pdf;
    return std::nullopt;
}

// For "in/x.pdb" with liquid_type 1, bic_phage 0, electrostatic 0 and a concentration of 0.05 the
// title is "x.pdb in bicelles, 0.05 g/ml". The folder is dropped, and bic_phage is ignored when
// liquid_type is 2.
std::string plot_title(const std::string& structure, const EffectiveSettings& s) {
    const size_t slash = structure.find_last_of('/');
    std::string title = (slash == std::string::npos ? structure : structure.substr(slash + 1)) +
                        (s.liquid_type == 2 ? " in phage" : " in bicelles") +
                        (s.liquid_type != 2 && s.bic_phage == 1.0 ? " with rim" : "") +
                        format(", %g g/ml", s.concentration);
    if (s.electrostatic == 1)
        title += format("; charged: %g %s, %g M salt, pH %g", s.medium_charge,
                        s.liquid_type == 2 ? "e/nm" : "e/nm²", s.ionic_strength, s.ph);
    return title;
}

std::string prediction_panel_title(bool charged_medium_weighting) {
    return charged_medium_weighting ? "Steric prediction, charged-medium weighting"
                                    : "Steric prediction";
}

void write_plot(const std::string& path, const PlotData& data) {
    const auto format = plot_format_of(path);
    // Without panels the page keeps the width of one, so the surface never has a width of zero.
    const double width = panel_width * static_cast<double>(std::max<size_t>(1, data.panels.size()));
    const double height =
        (data.title.empty() ? 0.0 : figure_title_height) + panel_height + legend_height;
    std::string bytes;
    // The format is tested first because it must hold a value before it is read. An unknown
    // extension ends with the same message as a failed drawing.
    if (!format ||
        !render(bytes, *format, width, height, [&](cairo_t* cr) { draw(cr, data, width, height); }))
        fatal_exit("kavo: cannot write --plot file '" + path + "': drawing failed\n");
    write_output_file("plot", path, bytes);
}

void write_residual_plot(const std::string& path, const ResidualPlotData& data) {
    const auto format = plot_format_of(path);
    const double height = residual_height(data);
    std::string bytes;
    // The height passed here also places the legend, so the page and the callback must get the
    // same value.
    if (!format || !render(bytes, *format, residual_width, height,
                           [&](cairo_t* cr) { draw_residuals(cr, data, residual_width, height); }))
        fatal_exit("kavo: cannot write --plot-residuals file '" + path + "': drawing failed\n");
    write_output_file("plot-residuals", path, bytes);
}

}  // namespace kavo
