// kavo.write_views: the command line's views of a run (--rotated, --pymol,
// --chimerax, --plot-residuals, --html) from a result and the structure it
// was predicted from. The files are the same, byte for byte, as the command
// line's for the same run.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "bindings.h"
#include "report/views.h"
#include "results.h"
#include "structure.h"

namespace kavo::python {

namespace {

// What the command line's reader would have told of the structure.
kavo::Molecule molecule_of(const StructureObject& s) {
    kavo::Molecule m;
    // A structure made from arrays has no path, so this fixed name stands in the views where a
    // file name would.
    m.name = s.path.empty() ? std::string("structure") : s.path;
    m.atoms = s.atoms;
    m.labels = s.labels;
    m.secondary = s.secondary;
    // With an error code absolute() does not throw; if it fails, the name is used as it was given.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(m.name, ec);
    m.path = ec ? m.name : absolute.lexically_normal().string();
    // Structures from arrays are treated as PDB here, and write_views makes the same choice for
    // inputs.structure_format.
    m.format = s.format == "mmcif" ? kavo::StructureFormat::mmcif : kavo::StructureFormat::pdb;
    m.gzipped = s.gzipped;
    // At least 1, because a structure from arrays lists no model numbers.
    m.model_count = std::max<int>(1, static_cast<int>(s.models.size()));
    // The position counts places in the file from 1 and is not the model's number: with models 3,
    // 5, 9 and model 5 chosen it is 2. It keeps its default when every model was read or the file
    // has a single one.
    if (s.model != 0 && s.models.size() > 1)
        for (size_t i = 0; i < s.models.size(); ++i)
            if (s.models[i] == s.model) m.model_position = static_cast<int>(i) + 1;
    m.chains = s.chains_read;
    m.word_records = s.word_records;
    return m;
}

// `view` as the command line names it; the message names the keyword.
void check(const std::string& view, const std::optional<std::string>& path, std::string& into) {
    // Leaves the target at its default when the view was not asked for; the caller's empty() tests
    // read that as no request.
    if (!path) return;
    // refused_ending gives a value when the path's ending is not accepted, and that value is the
    // list shown in the message.
    if (const auto accepted = kavo::refused_ending(view, *path)) {
        std::string keyword = view;
        // Turns the option's spelling into the Python keyword: plot-residuals becomes
        // plot_residuals.
        std::replace(keyword.begin(), keyword.end(), '-', '_');
        throw py::value_error(keyword + " file '" + *path + "' must end in " + *accepted);
    }
    into = *path;
}

}  // namespace

// The function first checks the whole request, then describes the structure and the run for the
// writer, writes the files, and last turns the writer's records and new messages into Python
// objects. All the checks come before the writing, so a refused call leaves no file behind.
void bind_views(py::module_& m) {
    m.def(
        "write_views",
        [](const ResultObject& result, const StructureObject& structure,
           std::optional<std::string> rotated, const std::string& rotated_frame,
           std::optional<std::string> pymol, std::optional<std::string> chimerax,
           std::optional<std::string> plot_residuals, std::optional<std::string> html) {
            // The views are drawn from the complete run, which a result may lack; the reference
            // taken below depends on this test.
            if (!result.run)
                throw py::value_error("the result holds no run to show (made by predict)");
            const kavo::RunResult& r = *result.run;
            // Checked even when no rotated file is asked for, so a misspelt value does not pass
            // unnoticed.
            if (rotated_frame != "predicted" && rotated_frame != "fit")
                throw py::value_error("rotated_frame is 'predicted' or 'fit'");
            kavo::ViewRequest request;
            check("rotated", rotated, request.rotated);
            request.rotated_fit = rotated_frame == "fit";
            check("pymol", pymol, request.pymol);
            check("chimerax", chimerax, request.chimerax);
            check("plot-residuals", plot_residuals, request.plot_residuals);
            check("html", html, request.html);
            // This and the ChimeraX test below read the request, so they have to follow the
            // check() calls that fill it.
            if (!request.plot_residuals.empty() && !r.comparison)
                throw py::value_error("plot_residuals needs a result with measured couplings");
            // The ChimeraX script opens the structure file; the PyMOL script
            // and the page carry the atoms themselves.
            if (!request.chimerax.empty() && structure.path.empty())
                throw py::value_error(
                    "chimerax: the script opens the structure's file, and this structure has "
                    "none (Structure.from_arrays); pymol= and html= carry the atoms themselves");
            // The result and the structure are separate arguments, so their atom counts are
            // compared before the two are combined in one view.
            if (r.counts.atoms_read != structure.atoms.n())
                throw py::value_error("the structure has " + std::to_string(structure.atoms.n()) +
                                      " atoms, the result was predicted from " +
                                      std::to_string(r.counts.atoms_read));
            const kavo::Molecule molecule = molecule_of(structure);
            kavo::JsonInputs inputs;
            inputs.structure = molecule.name;
            inputs.structure_format = structure.format == "mmcif" ? "mmcif" : "pdb";
            inputs.gzip = structure.gzipped;
            // The number of models used in the run, unlike model_count in molecule_of, which is
            // the number in the file: for model 3 of a file with 10, this is 1 and model_count
            // stays 10.
            inputs.models = structure.model != 0
                                ? 1
                                : std::max<int>(1, static_cast<int>(structure.models.size()));
            // The run's messages are replayed first, so the writer sees them and its own are
            // appended behind them. The loop that collects the notes relies on this order.
            kavo::Diagnostics diagnostics;
            for (const kavo::Diagnostic& d : result.diagnostics)
                diagnostics.emit(d.kind, d.stream, d.text, d.code, d.subject);
            nlohmann::json files = nlohmann::json::array();
            {
                // Other Python threads can run during the writing, so nothing in this block may
                // touch a Python object. The lock is taken back at the closing brace, before the
                // lists below are made.
                py::gil_scoped_release release;
                kavo::write_views(request, molecule, r, inputs, diagnostics, files);
            }
            py::list out;
            for (const auto& f : files) {
                py::dict d;
                d["option"] = f["option"].get<std::string>();
                d["path"] = f["path"].get<std::string>();
                // Only the record of a rotated file carries the frame, the centre and the
                // rotation, so the other dicts have just option and path.
                if (f.contains("frame")) {
                    d["frame"] = f["frame"].get<std::string>();
                    d["centre"] = f["centre"].get<std::vector<double>>();
                    d["rotation"] = f["rotation"].get<std::vector<std::vector<double>>>();
                }
                out.append(d);
            }
            py::list notes;
            // Starts after the replayed messages, so a warning is given for what the writer added
            // and not again for the run's own. With 4 messages in the result and 5 entries now,
            // one note is left.
            for (size_t i = result.diagnostics.size(); i < diagnostics.entries().size(); ++i)
                notes.append(diagnostics.entries()[i].text);
            // The files are already written at this point. If the caller's filters turn warnings
            // into errors, the call raises here and the files stay.
            if (py::len(notes) > 0) {
                const auto warnings = py::module_::import("warnings");
                for (const auto& n : notes) warnings.attr("warn")(n);
            }
            return out;
        },
        py::arg("result"), py::arg("structure"), py::kw_only(), py::arg("rotated") = py::none(),
        py::arg("rotated_frame") = "predicted", py::arg("pymol") = py::none(),
        py::arg("chimerax") = py::none(), py::arg("plot_residuals") = py::none(),
        py::arg("html") = py::none(),
        "write_views(result, structure, *, rotated=None, rotated_frame='predicted', pymol=None,\n"
        "            chimerax=None, plot_residuals=None, html=None) -> list\n\n"
        "Writes the views of a result, as the command line's options of the same names do:\n"
        "rotated (.pdb/.ent/.cif/.mmcif) the structure turned into the principal frame of\n"
        "the predicted tensor (rotated_frame='fit': of the SVD fit), pymol (.pml) and\n"
        "chimerax (.cxc) scripts with the tensors' axes and the residues coloured by misfit,\n"
        "plot_residuals (.svg/.png/.pdf) measured minus predicted along the sequence, html\n"
        "(.html/.htm) one self-contained page of the run. `structure` is the one the result\n"
        "was predicted from (read_structure keeps its file's secondary structure). Returns\n"
        "one dict per file written (option, path; the rotated file's frame, centre and\n"
        "rotation); what cannot be drawn (a fit frame without a fit) is a warning.\n\n"
        ">>> import os, tempfile\n"
        ">>> ubiquitin = kavo.read_structure(\"2MJB.pdb.gz\", model=1)\n"
        ">>> couplings = kavo.read_couplings(\"2MJB.tensor501.Nflip.kavo-dc\")\n"
        ">>> r = kavo.predict(ubiquitin, kavo.Settings.from_file(\"bicelle.params\"), couplings)\n"
        ">>> folder = tempfile.mkdtemp()\n"
        ">>> files = kavo.write_views(r, ubiquitin, html=os.path.join(folder, \"run.html\"),\n"
        "...                          pymol=os.path.join(folder, \"view.pml\"))\n"
        ">>> [f[\"option\"] for f in files]\n"
        "['pymol', 'html']\n"
        ">>> import shutil; shutil.rmtree(folder)");
}

}  // namespace kavo::python
