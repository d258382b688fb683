/*
 * Turns a molecule into a tensor's principal frame and writes it with remarks that say how the
 * coordinates were made. The writer picks the tensor, then derives both the remark lines and the
 * placement from principal_frame of that same tensor and the same molecule frame, so the numbers
 * in the remarks describe the coordinates below them. The whole text is built in memory before
 * write_output_file is called.
 */
#include "report/rotated_structure.h"

#include <cctype>
#include <cstdio>

#include "analysis/tensor_analysis.h"
#include "core/error.h"
#include "core/version.h"
#include "report/output_file.h"

namespace kavo {

std::optional<StructureFileFormat> structure_format_of(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A dot followed by a slash belongs to a directory: "run.1/out" has its last dot at index 3
    // and a slash at 5, so it has no ending and gives nullopt.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "pdb" || ext == "ent") return StructureFileFormat::pdb;
    if (ext == "cif" || ext == "mmcif") return StructureFileFormat::mmcif;
    return std::nullopt;
}

// `choice` only words the first line; the numbers come from `t`, so the caller must pass a
// matching pair.
std::vector<std::string> rotated_remarks(const TensorAnalysis& t, TensorChoice choice,
                                         const MoleculeFrame& molecule) {
    const PrincipalFrame f = principal_frame(t);
    const double da_hz = t.da * da_to_nh_hz;
    // Guards the division: with Da zero the remark shows R as 0.000.
    const double r = t.da == 0.0 ? 0.0 : t.dr / t.da;
    std::vector<std::string> out = {
        std::string("KAVO ") + kavo_version + ": principal frame of the " +
            (choice == TensorChoice::fit ? "SVD fit's" : "steric prediction's") + " tensor",
        format("Da(NH) = %.1f Hz, R = %.3f", da_hz, r),
        format("Axx, Ayy, Azz = %.6e, %.6e, %.6e", f.value[0], f.value[1], f.value[2]),
        "Order vector here: Szz = Azz, Sxx - Syy = Axx - Ayy, Sxy = Sxz = Syz = 0",
        "Coordinates: x' = R (x - c); rows of R are the tensor's x, y, z axes",
        format("c = %.4f %.4f %.4f (centre of the steric model, A)", molecule.centre[0],
               molecule.centre[1], molecule.centre[2]),
    };
    for (int i = 0; i < 3; ++i)
        out.push_back(std::string("R row ") + static_cast<char>('x' + i) + " = " +
                      format("%.6f %.6f %.6f", f.rows[i][0], f.rows[i][1], f.rows[i][2]));
    out.push_back("R = Rz(alpha) Ry(beta) Rz(gamma), where");
    out.push_back("Rz(t) = [cos t, -sin t, 0; sin t, cos t, 0; 0, 0, 1]");
    out.push_back("Ry(t) = [cos t, 0, sin t; 0, 1, 0; -sin t, 0, cos t]");
    out.push_back(format("alpha, beta, gamma = %.2f, %.2f, %.2f deg (first of the four)", f.alpha,
                         f.beta, f.gamma));
    return out;
}

void write_rotated_structure(const std::string& path, const Molecule& m, const RunResult& r,
                             TensorChoice choice) {
    const TensorAnalysis& t = choice == TensorChoice::fit ? r.svd->tensor : r.tensor;
    // A path with any other ending is written as PDB.
    const auto format = structure_format_of(path).value_or(StructureFileFormat::pdb);
    const std::string text = structure_text(m, format, rotated_remarks(t, choice, r.frame),
                                            frame_placement(principal_frame(t), r.frame));
    write_output_file("rotated", path, text);
}

}  // namespace kavo
