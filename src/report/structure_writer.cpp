// gemmi's writers: the one unit that compiles their implementation.
#define USE_STD_SNPRINTF
#define GEMMI_WRITE_IMPLEMENTATION
#include <gemmi/elem.hpp>
#include <gemmi/model.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <gemmi/to_pdb.hpp>

#include <cctype>
#include <sstream>

#include "report/molecule.h"

namespace kavo {

namespace {

// The element of an atom name as protein files write it: the first letter
// after any digits ("1HB" is hydrogen, "CA" carbon), except an ion whose
// atom and residue share their name ("ZN" in ZN).
gemmi::Element element_of(const AtomLabel& label) {
    std::string name;
    for (char c : label.atom)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The residue name is compared as stored with the upper-cased atom name. "CA" in residue "CA"
    // is thus calcium, while "CA" in "ALA" goes on to its first letter and is carbon.
    if (name.size() == 2 && name == label.residue) {
        const gemmi::Element ion(name);
        if (ion != gemmi::El::X) return ion;
    }
    for (char c : name)
        if (std::isalpha(static_cast<unsigned char>(c))) return gemmi::Element(std::string(1, c));
    return gemmi::Element(gemmi::El::X);
}

// Rebuilds the flat atom arrays as gemmi's tree of model, chains, residues and atoms in one pass,
// keeping the atoms' order. Each atom is compared only with the chain and residue last opened, so
// the same residue number under another name starts a new residue.
gemmi::Structure structure_of(const Molecule& m, const Placement& p, StructureFileFormat format) {
    gemmi::Structure st;
    st.name = "kavo";
    gemmi::Model model("1");
    gemmi::Chain* chain = nullptr;
    gemmi::Residue* residue = nullptr;
    const Atoms& a = m.atoms;
    // Atom records run from 1 to n. An atom beyond the end of the labels gets a default label
    // instead of a read past the vector.
    for (int i = 1; i <= a.n(); ++i) {
        const AtomLabel& label =
            static_cast<size_t>(i) < m.labels.size() ? m.labels[i] : AtomLabel{};
        // mmCIF needs a chain name; PDB format keeps a blank one blank.
        std::string chain_name = label.chain;
        if (chain_name.empty() && format == StructureFileFormat::mmcif) chain_name = "A";
        if (!chain || chain->name != chain_name) {
            // Growing the vector may move its elements, so `chain` is taken again after each
            // insertion. `residue` pointed into the previous chain and is cleared, which makes the
            // next test open a new one.
            model.chains.emplace_back(chain_name);
            chain = &model.chains.back();
            residue = nullptr;
        }
        if (!residue || residue->seqid.num.value != a.res_nr[i] || residue->name != label.residue) {
            gemmi::Residue r;
            r.name = label.residue;
            r.seqid = gemmi::SeqId(a.res_nr[i], ' ');
            // 'A' makes gemmi write ATOM rather than HETATM records.
            r.het_flag = 'A';
            chain->residues.push_back(r);
            residue = &chain->residues.back();
        }
        const double at[3] = {a.x[i], a.y[i], a.z[i]};
        double q[3];
        place(p, at, q);
        gemmi::Atom atom;
        atom.name = label.atom;
        atom.element = element_of(label);
        atom.serial = a.atomno[i];
        atom.pos = gemmi::Position(q[0], q[1], q[2]);
        atom.occ = 1.0f;
        atom.b_iso = 0.0f;
        residue->atoms.push_back(atom);
    }
    st.models.push_back(std::move(model));
    // Entities are derived from the finished chains and residues, so this comes after the model is
    // in place.
    gemmi::setup_entities(st);
    return st;
}

}  // namespace

std::string structure_text(const Molecule& m, StructureFileFormat format,
                           const std::vector<std::string>& remarks, const Placement& placement) {
    const gemmi::Structure st = structure_of(m, placement, format);
    std::ostringstream out;
    if (format == StructureFileFormat::pdb) {
        gemmi::Structure with_remarks = st;
        for (const std::string& r : remarks) with_remarks.raw_remarks.push_back("REMARK 999 " + r);
        gemmi::PdbWriteOptions options;
        options.seqres_records = false;
        gemmi::write_pdb(with_remarks, out, options);
    } else {
        // A line starting with # is a comment in CIF, so parsers skip the remarks.
        for (const std::string& r : remarks) out << "# " << r << "\n";
        gemmi::cif::write_cif_to_stream(out, gemmi::make_mmcif_document(st));
    }
    return out.str();
}

}  // namespace kavo
