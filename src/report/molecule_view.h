// What the views of the molecule show, taken from a run's result: the
// principal frames of the tensors, their axes as arrows through the centre of
// the molecule, and how far each residue's couplings are from the prediction.
#pragma once

#include <string>
#include <vector>

#include "comparison/coupling_comparison.h"
#include "core/records.h"
#include "report/molecule.h"
#include "run/run.h"

namespace kavo {

// A tensor's principal frame: the first of the four equivalent right-handed
// frames (the first Euler triple of the report), its x, y and z axes as rows
// in the molecule's coordinates. So the rows are the matrix
// Rz(alpha)·Ry(beta)·Rz(gamma), and r' = rows · r turns the molecule into
// the frame, where the tensor is diagonal.
struct PrincipalFrame {
    double rows[3][3]{};
    double value[3]{};  // Axx, Ayy, Azz
    double alpha = 0.0, beta = 0.0, gamma = 0.0;
};

PrincipalFrame principal_frame(const TensorAnalysis& t);

// The placement that moves the molecule's centre (of the steric model) to the
// origin and turns it into the frame.
Placement frame_placement(const PrincipalFrame& frame, const MoleculeFrame& molecule);

enum class TensorChoice { predicted, fit };

struct AxisArrow {
    char name = 'x';
    double value = 0.0;           // principal value
    double tail[3]{}, head[3]{};  // molecule coordinates; the centre halfway
};

struct TensorAxes {
    TensorChoice tensor = TensorChoice::predicted;
    std::string title;  // "steric prediction", "SVD fit"
    AxisArrow axes[3];  // x, y, z
};

// The axes of the predicted tensor, and of the fitted one when the run has a
// fit, through the centre of the steric model. Each arrow's length is
// proportional to the magnitude of its principal value, on one scale for
// both tensors: the longest reaches 4 Å beyond the outermost model atom on
// either side of the centre.
std::vector<TensorAxes> tensor_axes(const RunResult& r);

// How the arrows are drawn, in Angstrom: the shaft's radius, the head's
// radius and length (the fit's thinner than the prediction's).
struct ArrowShape {
    double shaft, head, head_length;
};

ArrowShape arrow_shape(TensorChoice t);

// Where an arrow's shaft ends and its head begins, and where its label goes
// (beyond the head).
struct ArrowPoints {
    double base[3]{}, label[3]{};
    bool drawn = false;  // a zero principal value draws nothing
};

ArrowPoints arrow_points(const AxisArrow& a, TensorChoice t);

// "x", or "x (fit)".
std::string axis_label(const AxisArrow& a, TensorChoice t);

// What the arrows and the colours of the residues mean, in a sentence or
// two (no semicolons: PyMOL would end a comment there).
std::string axes_description(const RunResult& r);
std::string misfit_description(const RunResult& r, double top);

// Where the scripts and the page look from: the predicted tensor's z axis up,
// its x and y axes turned 35 degrees about it and the whole tilted 20 degrees
// towards the viewer, so that all three axes show. Rows: the screen's right,
// its up and the direction towards the viewer, in molecule coordinates.
struct ViewFrame {
    double rows[3][3]{};
};

ViewFrame view_frame(const RunResult& r);

// The helices and strands of one chain, drawn along the sequence: the first
// chain chosen, else the chain of the first atom read.
std::vector<SecondaryElement> sequence_band(const Molecule& m);

// One coupling record of a comparison, as the plots and the page show it.
struct CouplingPoint {
    int residue = 0, type = 0;
    double measured = 0.0, predicted = 0.0;        // Hz of the coupling's own type
    double measured_nh = 0.0, predicted_nh = 0.0;  // Hz, N-H scale
};

// The measured couplings with a vector, in record order.
std::vector<CouplingPoint> coupling_points(const Comparison& c);

// The largest |measured − predicted| (N-H scale, Hz) of each residue's
// couplings, residues in the order they first appear.
struct ResidueMisfit {
    int residue = 0;
    double misfit = 0.0;
};

std::vector<ResidueMisfit> residue_misfits(const Comparison& c);

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0;
};

// The colour scale of the misfits: blue at 0 Hz, white at half the top, red
// at the top and above; grey for residues without a measured coupling. The
// top is the largest misfit rounded up to 1, 2 or 5 times a power of ten.
double misfit_scale_top(const std::vector<ResidueMisfit>& misfits);
Colour misfit_colour(double misfit, double top);
inline constexpr Colour unmeasured_colour{0.62, 0.62, 0.62};

// Hex "#rrggbb".
std::string hex_colour(const Colour& c);

// The axes' colours: x red, y green, z blue (the fit's a lighter shade).
Colour axis_colour(char axis, TensorChoice tensor);

}  // namespace kavo
