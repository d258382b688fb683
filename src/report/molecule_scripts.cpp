/*
 * Builds the PyMOL and ChimeraX scripts as strings and hands them to the output writer. Both
 * builders take the same path: residue misfits and the top of their colour scale, a comment
 * preamble, the structure, a grey base colour with the measured residues painted over it, the
 * arrows with their labels, and the view. Frames, arrow points, colours and wording come from the
 * molecule view functions, so both programs show the same picture and the code here deals with
 * syntax. The atoms stay unrotated, so arrows and camera are given in the molecule's own
 * coordinates.
 */
#include "report/molecule_scripts.h"

#include <algorithm>
#include <cmath>

#include "analysis/tensor_analysis.h"
#include "core/error.h"
#include "core/version.h"
#include "report/molecule_view.h"
#include "report/output_file.h"

namespace kavo {

namespace {

std::string point(const double p[3], const char* sep) {
    return format("%.3f%s%.3f%s%.3f", p[0], sep, p[1], sep, p[2]);
}

// A file name inside a comment line: PyMOL ends a command, comments too, at
// a semicolon, and a line break would end the comment.
std::string comment_text(std::string s) {
    // The cast keeps UTF-8 bytes: where char is signed they are negative and would count as
    // control characters.
    for (char& c : s)
        if (c == ';' || static_cast<unsigned char>(c) < 0x20) c = '?';
    return s;
}

// A paragraph as comment lines of at most 78 columns.
std::string wrapped_comment(const std::string& text) {
    std::string out;
    size_t width = 0, i = 0;  // width: the current line's, 0 before its first word
    while (i < text.size()) {
        // After the last space find gives npos, which min turns into the end of the text.
        const size_t end = std::min(text.find(' ', i), text.size());
        // The 1 is the space before the word. At width 70 a word of 7 still fits (78), one of 8
        // starts a new line. A word is not split, so one longer than 76 overruns its line.
        if (width > 0 && width + 1 + (end - i) > 78) {
            out.push_back('\n');
            width = 0;
        }
        if (width == 0) {
            out.push_back('#');
            width = 1;
        }
        out.push_back(' ');
        out.append(text, i, end - i);
        width += 1 + (end - i);
        i = end + 1;
    }
    out.push_back('\n');
    return out;
}

// The comment lines both scripts begin with (no semicolons, see above).
std::string preamble(const Molecule& m, const RunResult& r, double top) {
    std::string s = "# KAVO " + std::string(kavo_version) + ": the alignment tensor on " +
                    comment_text(m.name) + "\n#\n";
    auto tensor_line = [&s](const char* title, const TensorAnalysis& t) {
        const PrincipalFrame f = principal_frame(t);
        // R is printed as 0 when Da is 0, which avoids the division by zero.
        s += format("# %s: Da(NH) = %.1f Hz, R = %.3f, Axx Ayy Azz = %.4e %.4e %.4e\n", title,
                    t.da * da_to_nh_hz, t.da == 0.0 ? 0.0 : t.dr / t.da, f.value[0], f.value[1],
                    f.value[2]);
    };
    tensor_line("steric prediction", r.tensor);
    if (r.svd) tensor_line("SVD fit", r.svd->tensor);
    s.append("#\n")
        .append(wrapped_comment("Axes: " + axes_description(r)))
        .append(wrapped_comment("Residues: " + misfit_description(r, top)));
    return s + "\n";
}

std::string pymol_colour(const Colour& c) { return format("[%.3f, %.3f, %.3f]", c.r, c.g, c.b); }

// PyMOL's residue selector; a negative number takes a backslash.
std::string pymol_resi(int residue) {
    // A bare minus would be read as the sign of a range, so -5 is written \-5.
    std::string s = residue < 0 ? "\\" : "";
    s += std::to_string(residue);
    return s;
}

// The atoms as PDB text inside a Python string.
std::string python_string(const std::string& text) {
    std::string out;
    for (char c : text) {
        // With each quote escaped, no run of three can end the triple-quoted string around the
        // text. Line breaks may stay as they are there.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string chimerax_colour(const Colour& c) {
    auto byte = [](double v) {
        // Rounds to the nearest step after clamping: the grey 0.62 gives 158.1, so 158.
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return format("rgb(%d,%d,%d)", byte(c.r), byte(c.g), byte(c.b));
}

std::string chimerax_residue(int residue) {
    // The minus is a range sign after a colon here too, so a negative residue is picked by its
    // number attribute: -5 becomes ::number=-5.
    std::string s = residue < 0 ? "::number=" : ":";
    s += std::to_string(residue);
    return s;
}

// "1-3,5-20": the positions 1..count without `keep`.
std::string other_positions(int keep, int count) {
    std::string s;
    auto add = [&s](int a, int b) {
        if (a > b) return;
        if (!s.empty()) s += ",";
        s += a == b ? std::to_string(a) : std::to_string(a) + "-" + std::to_string(b);
    };
    // A range that is empty drops out in add: keep 1 of 2 gives just "2". With a count of 1
    // nothing would be left, so the caller asks for more than one model first.
    add(1, keep - 1);
    add(keep + 1, count);
    return s;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string pymol_script(const Molecule& m, const RunResult& r) {
    const auto misfits =
        r.comparison ? residue_misfits(*r.comparison) : std::vector<ResidueMisfit>{};
    // Without a comparison the list is empty and the top is 1, which colours nothing, and the
    // preamble says grey instead of giving a scale.
    const double top = misfit_scale_top(misfits);
    std::string s = preamble(m, r, top);
    s += "# Open with: pymol FILE.pml\n";
    s += "python\n";
    // The backslash after the opening quotes swallows the line break, so the text starts with its
    // first record and not with an empty line.
    s += "kavo_atoms = \"\"\"\\\n" + python_string(structure_text(m, StructureFileFormat::pdb)) +
         "\"\"\"\n";
    s += "cmd.read_pdbstr(kavo_atoms, \"kavo_molecule\")\ndel kavo_atoms\npython end\n";
    s += "hide everything, kavo_molecule\n";
    s += "dss kavo_molecule\n";
    s += "show cartoon, kavo_molecule\n";
    // The grey goes on the whole molecule first. After the loop below it would wipe out the
    // residue colours.
    s += "set_color kavo_none, " + pymol_colour(unmeasured_colour) + "\n";
    s += "color kavo_none, kavo_molecule\n";
    int n = 0;
    for (const ResidueMisfit& f : misfits) {
        // The color command takes a colour by name, so each residue gets a numbered one, defined
        // just before its use.
        const std::string name = "kavo_misfit_" + std::to_string(++n);
        s += "set_color " + name + ", " + pymol_colour(misfit_colour(f.misfit, top)) + "\n";
        s += "color " + name + ", kavo_molecule and resi " + pymol_resi(f.residue) + "\n";
    }

    const std::vector<TensorAxes> axes = tensor_axes(r);
    s += "python\nfrom pymol.cgo import CYLINDER, CONE\n";
    for (const TensorAxes& t : axes) {
        const ArrowShape size = arrow_shape(t.tensor);
        // One object per tensor, so that the prediction's and the fit's arrows can be switched on
        // and off separately.
        s += "cmd.load_cgo([\n";
        for (const AxisArrow& a : t.axes) {
            const ArrowPoints p = arrow_points(a, t.tensor);
            if (!p.drawn) continue;
            const Colour c = axis_colour(a.name, t.tensor);
            const std::string rgb = format("%.3f, %.3f, %.3f", c.r, c.g, c.b);
            // A cylinder takes two end points, a radius and a colour for each end, hence the
            // colour twice.
            s += "    CYLINDER, " + point(a.tail, ", ") + ", " + point(p.base, ", ") +
                 format(", %.2f, ", size.shaft) + rgb + ", " + rgb + ",\n";
            // A cone takes two radii, here the head's and 0 for the tip, and after the colours two
            // cap flags: the base is closed, the tip needs no cap.
            s += "    CONE, " + point(p.base, ", ") + ", " + point(a.head, ", ") +
                 format(", %.2f, 0.0, ", size.head) + rgb + ", " + rgb + ", 1.0, 0.0,\n";
        }
        s += std::string("], \"kavo_") + (t.tensor == TensorChoice::fit ? "fit" : "steric") +
             "_axes\")\n";
    }
    s += "python end\n";
    // The labels are PyMOL commands, not Python, so they wait for the end of the block. The same
    // drawn test as above keeps labels and arrows in step.
    for (const TensorAxes& t : axes)
        for (const AxisArrow& a : t.axes) {
            const ArrowPoints p = arrow_points(a, t.tensor);
            if (!p.drawn) continue;
            const std::string name = std::string("kavo_label_") +
                                     (t.tensor == TensorChoice::fit ? "fit_" : "steric_") + a.name;
            // Swaps the prefix: kavo_label_fit_x gives the colour kavo_axis_fit_x.
            const std::string colour =
                "kavo_axis_" + name.substr(std::string("kavo_label_").size());
            s += "pseudoatom " + name + ", pos=[" + point(p.label, ", ") + "], label=\"" +
                 axis_label(a, t.tensor) + "\"\n";
            s += "set_color " + colour + ", " + pymol_colour(axis_colour(a.name, t.tensor)) + "\n";
            s += "set label_color, " + colour + ", " + name + "\n";
        }
    // Hides the pseudoatoms' own markers and leaves their labels.
    s += "hide nonbonded, kavo_label_*\nshow labels, kavo_label_*\n";
    // The view: the rotation, column by column; the camera as far away as
    // PyMOL's 20-degree field needs for the axes and their labels, with a margin.
    const ViewFrame v = view_frame(r);
    std::string view;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) view += format("%.6f, ", v.rows[i][j]);
    // The longest arrow ends 4 A beyond the outermost atom and its label sits 1.6 A further, so 8
    // leaves 2.4 A for the text.
    const double reach = r.frame.max_radius + 8.0;
    // Half the field is 10 degrees. With a radius of 20 the reach is 28 and the distance 1.15 * 28
    // / 0.1763, about 182.6 A.
    const double distance = 1.15 * reach / std::tan(10.0 * 3.14159265358979323846 / 180.0);
    // The camera's offset, the point it turns about, then the near and far clipping planes. These
    // lie 10 A outside the reach on both sides, 144.6 and 220.6 in the example, so they cut off no
    // arrow.
    view += format("0, 0, %.1f, ", -distance) + point(r.frame.centre, ", ") +
            format(", %.1f, %.1f, 0", distance - reach - 10.0, distance + reach + 10.0);
    s += "set label_size, 20\nbg_color white\nset_view (" + view + ")\n";
    return s;
}

std::string chimerax_script(const Molecule& m, const RunResult& r) {
    const auto misfits =
        r.comparison ? residue_misfits(*r.comparison) : std::vector<ResidueMisfit>{};
    const double top = misfit_scale_top(misfits);
    std::string s = preamble(m, r, top);
    s += "# Open with: chimerax FILE.cxc (the structure file stays where it was read)\n";
    // The format is stated, so it does not depend on the file's name.
    s += "open " + quoted(m.path) + " format " +
         (m.format == StructureFormat::mmcif ? "mmcif" : "pdb") + "\n";
    // The models of a file with several open as #1.1, #1.2 and so on. Reading the fourth of 20
    // gives "close #1.1-3,5-20".
    if (m.model_position > 0 && m.model_count > 1)
        s += "close #1." + other_positions(m.model_position, m.model_count) + "\n";
    if (!m.chains.empty()) {
        std::string list;
        // Deletes whatever is not in the listed chains. An empty list means that all were read,
        // and nothing is deleted.
        for (const std::string& c : m.chains) list += (list.empty() ? "" : ",") + c;
        s += "delete #1 & ~/" + list + "\n";
    }
    s += "hide #1 atoms\ncartoon #1\n";
    s += "color #1 " + chimerax_colour(unmeasured_colour) + "\n";
    for (const ResidueMisfit& f : misfits)
        s += "color #1" + chimerax_residue(f.residue) + " " +
             chimerax_colour(misfit_colour(f.misfit, top)) + "\n";

    // Each shape becomes a new model, numbered with the lowest free number
    // (#2 to #13 for the twelve of two tensors); the labels' marker sets take
    // numbers above those.
    int model = 20;
    for (const TensorAxes& t : tensor_axes(r)) {
        const ArrowShape size = arrow_shape(t.tensor);
        const std::string group = t.tensor == TensorChoice::fit ? "fit" : "steric";
        for (const AxisArrow& a : t.axes) {
            const ArrowPoints p = arrow_points(a, t.tensor);
            if (!p.drawn) continue;
            const std::string c = chimerax_colour(axis_colour(a.name, t.tensor));
            const std::string name = "kavo_" + group + "_" + a.name;
            s += format("shape cylinder radius %.2f fromPoint ", size.shaft) + point(a.tail, ",") +
                 " toPoint " + point(p.base, ",") + " color " + c + " name " + name + "_shaft\n";
            s += format("shape cone radius %.2f topRadius 0 fromPoint ", size.head) +
                 point(p.base, ",") + " toPoint " + point(a.head, ",") + " color " + c + " name " +
                 name + "_head\n";
            // A label needs an atom to hang on, so a marker too small to notice is put at its
            // place.
            s += "marker #" + std::to_string(model) + " position " + point(p.label, ",") +
                 " color " + c + " radius 0.05\n";
            s += "label #" + std::to_string(model) + " atoms text " +
                 quoted(axis_label(a, t.tensor)) + " color " + c + " height 2.5\n";
            // Counts drawn arrows, so each marker set has a number of its own and its label finds
            // it.
            ++model;
        }
    }
    // The camera's axes are the columns of its matrix, then its position.
    const ViewFrame v = view_frame(r);
    std::string camera;
    for (int i = 0; i < 3; ++i) {
        // The matrix is written row by row, so row i takes component i of the right, up and viewer
        // directions, which are rows in v.
        for (int j = 0; j < 3; ++j) camera += format("%.6f,", v.rows[j][i]);
        // Starts 200 A from the centre towards the viewer. The closing view command then fits the
        // distance to the models and keeps the direction.
        camera += format("%.3f", r.frame.centre[i] + 200.0 * v.rows[2][i]);
        if (i < 2) camera += ",";
    }
    s += "set bgColor white\nview matrix camera " + camera + "\nview\n";
    return s;
}

// The script is complete before the writer is called, so an exception while building it leaves the
// output file untouched.
void write_pymol_script(const std::string& path, const Molecule& m, const RunResult& r) {
    write_output_file("pymol", path, pymol_script(m, r));
}

void write_chimerax_script(const std::string& path, const Molecule& m, const RunResult& r) {
    write_output_file("chimerax", path, chimerax_script(m, r));
}

}  // namespace kavo
