// Correlation plots of predicted against measured couplings, drawn with
// Cairo into an SVG, PNG or PDF file chosen by the file name's ending.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace kavo {

enum class PlotFormat { svg, png, pdf };

// The format named by the ending of `path` (.svg, .png, .pdf, any case).
std::optional<PlotFormat> plot_format_of(const std::string& path);

struct PlotPoint {
    double measured = 0.0;   // Hz, N-H scale
    double predicted = 0.0;  // Hz, N-H scale
    int type = 0;            // coupling type 0..5
};

struct PlotPanel {
    std::string title;
    std::vector<PlotPoint> points;
    double r = 0.0, q = 0.0;  // shown as "--" when not finite
    int n = 0;
};

struct PlotData {
    std::string title;              // above the panels; none when empty
    std::vector<PlotPanel> panels;  // side by side, left to right
};

// The figure's title: the structure's file name and the medium, with the
// charges of a charged medium.
std::string plot_title(const std::string& structure, const EffectiveSettings& settings);
// The prediction panel's title: the model that made the prediction.
std::string prediction_panel_title(bool charged_medium_weighting);
// The name and the colour ("#rrggbb") the plots give coupling type t (0..5;
// any other as 5).
std::string coupling_type_label(int t);
std::string coupling_type_colour(int t);

// Draws the panels into `path` (as write_output_file writes). Throws Fatal
// naming the file when it cannot be written.
void write_plot(const std::string& path, const PlotData& data);

// Measured minus predicted along the sequence (--plot-residuals): one panel
// per tensor, one above the other on one scale, and the file's helices and
// strands in a band above them.
struct ResidualPoint {
    int residue = 0;
    double residual = 0.0;  // measured - predicted, Hz, N-H scale
    int type = 0;           // coupling type 0..5
};

struct ResidualPanel {
    std::string title;
    std::vector<ResidualPoint> points;
};

struct SequenceElement {
    bool helix = true;  // else a strand
    int first = 0, last = 0;
};

struct ResidualPlotData {
    std::string title;  // above everything; none when empty
    std::vector<ResidualPanel> panels;
    std::vector<SequenceElement> secondary;  // empty: no band
};

void write_residual_plot(const std::string& path, const ResidualPlotData& data);

}  // namespace kavo
