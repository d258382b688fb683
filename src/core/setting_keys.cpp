/*
 * Keeps one table row for each settings key and answers questions about keys from it. A row ties
 * the key's name to a pointer to a KeyedSettings member, with its unit, description, range and
 * refusal text, so that value() and set() can reach the field without knowing which key they
 * serve. setting_keys() builds the table on first use and find_setting_key() searches it. The
 * ValueRange methods test a number against a range and put the range into words.
 */
#include "core/setting_keys.h"
#include "core/fatal_texts.h"

#include <cctype>
#include <cmath>

#include "core/error.h"

namespace kavo {
namespace {

// The limits keep their defaults, as contains() and text() ignore them while the list has entries.
// An empty list would make this an interval.
ValueRange choices(std::vector<int> values) {
    ValueRange r;
    r.choices = std::move(values);
    return r;
}

// Both ends belong to the range; an infinite end leaves that side open.
ValueRange interval(double low, double high) {
    ValueRange r;
    r.low = low;
    r.high = high;
    return r;
}

ValueRange at_least(double low) { return interval(low, std::numeric_limits<double>::infinity()); }

ValueRange above(double low) {
    ValueRange r = at_least(low);
    r.low_excluded = true;
    return r;
}

// %g keeps six significant digits and drops trailing zeros: 273.15 stays as it is, 1.0 becomes 1.
std::string number(double v) { return format("%g", v); }

std::vector<SettingKey> make_keys() {
    // Shared by the three DIGIT_ keys, so the refusal reads the same whichever of them is too
    // small.
    const char* digits_refusal = fatal_text::no_orientations;
    // The initializers are positional and several neighbours are plain strings, so two swapped
    // texts would still compile. A row's own range and the ranges nested further down differ: 150
    // for IONIC_STRENGTH is within the first, at least 0.0001, but outside the nested 0.0001 to 6,
    // whose text asks about the unit. In the MEDIUM_CHARGE row the nested ranges marked 2 and 1
    // are in phage and bicelle units, the same numbers ANISOTROPIC_MEDIUM uses.
    std::vector<SettingKey> keys = {
        {"ANISOTROPIC_MEDIUM:",
         &KeyedSettings::liquid_type,
         "",
         "The medium: 1 bicelles, 2 phage.",
         KeyUse::every_run,
         true,
         choices({1, 2}),
         "Either 1 (bicelle) or 2 (phage) must be selected...",
         {},
         ""},
        {"BICELLE_PHAGE:",
         &KeyedSettings::bic_phage,
         "",
         "With bicelles, exactly 1.0 adds the bicelle rim (a cylinder) to the bilayer obstacle.",
         KeyUse::bicelle,
         true,
         {},
         "",
         {},
         ""},
        {"MOLAR_RATIO:",
         &KeyedSettings::molar_ratio,
         "",
         "Long-chain to short-chain lipid ratio of the bicelle; it shapes the bicelle rim and "
         "enters the check that bicelles can form.",
         KeyUse::bicelle,
         true,
         {},
         "",
         {},
         ""},
        {"GRID_TYPE:",
         &KeyedSettings::grid_type,
         "",
         "Layout of the obstacle positions; the simulation evaluates layout 2.",
         KeyUse::every_run,
         true,
         choices({2}),
         "GRID_TYPE must be 2 ...",
         {},
         ""},
        {"GRID_SPACING:",
         &KeyedSettings::grid_spacing,
         "Angstrom",
         "Step between neighbouring obstacle positions.",
         KeyUse::every_run,
         true,
         above(0.0),
         "GRID_SPACING must be greater than 0 ...",
         {},
         ""},
        {"DIGIT_BETA:",
         &KeyedSettings::dig_theta,
         "",
         "Sampling steps of the Euler angle beta.",
         KeyUse::every_run,
         true,
         at_least(1.0),
         digits_refusal,
         {},
         ""},
        {"DIGIT_ALPHA:",
         &KeyedSettings::dig_phi,
         "",
         "Sampling steps of the Euler angle alpha.",
         KeyUse::every_run,
         true,
         at_least(1.0),
         digits_refusal,
         {},
         ""},
        {"DIGIT_GAMMA:",
         &KeyedSettings::dig_psi,
         "",
         "Sampling steps of the Euler angle gamma.",
         KeyUse::every_run,
         true,
         at_least(1.0),
         digits_refusal,
         {},
         ""},
        // Refused by the medium, whose texts say why (no bicelles can form).
        {"LIPID_CONCENTRATION:",
         &KeyedSettings::concentration,
         "g/ml",
         "Total lipid concentration of the bicelles, or the phage concentration.",
         KeyUse::every_run,
         true,
         above(0.0),
         "",
         {},
         ""},
        {"ATOM_RADIUS:",
         &KeyedSettings::atom_radius,
         "Angstrom",
         "Radius of every atom of the steric model; the surface modes (SELECT_FLAG: 0 and 1) "
         "take 1.4 whatever is given.",
         KeyUse::atom_types,
         true,
         at_least(0.0),
         "ATOM_RADIUS must not be negative ...",
         {},
         ""},
        {"SELECT_FLAG:",
         &KeyedSettings::select_flag,
         "",
         "Atoms of the steric model: 0 surface atoms, 1 surface atoms after excluding residues, "
         "2 chosen atom types, 12 both lists; 1, 2 and 12 ask for their lists on standard "
         "input.",
         KeyUse::every_run,
         true,
         {},
         "",
         {{choices({0, 1, 2, 12}), 0, "", "",
           "there is no surface selection and no list, and every atom read (PROTON_FLAG decides "
           "the hydrogens) enters the steric model with ATOM_RADIUS as given"}},
         ""},
        {"PROTON_FLAG:",
         &KeyedSettings::H_flag,
         "",
         "0 removes the hydrogen atoms from the steric model; any other value keeps them.",
         KeyUse::every_run,
         true,
         {},
         "",
         {},
         ""},
        {"ROTATE_FLAG:",
         &KeyedSettings::rotate_ok,
         "",
         "Accepted and not used.",
         KeyUse::no_run,
         true,
         {},
         "",
         {},
         ""},
        {"NHerror:",
         &KeyedSettings::nherror,
         "Hz",
         "Experimental error of an N-H coupling, scaled to the other coupling types; the fit "
         "counts a back-calculated coupling farther than it from the measured one as out of "
         "range.",
         KeyUse::fit,
         true,
         {},
         "",
         {{above(0.0), 0, "", "", "the fit takes its magnitude as the error"}},
         ""},
        {"PRINT_EIGEN:",
         &KeyedSettings::pr_eigen,
         "",
         "1 prints the eigen-system of the tensor, 2 also the order matrix.",
         KeyUse::text_report,
         true,
         {},
         "",
         {},
         ""},
        {"ELECTROSTATIC:",
         &KeyedSettings::electrostatic,
         "",
         "1 weights every sterically allowed orientation and position by the Boltzmann factor "
         "of the protein's charges in the potential of the charged medium; 0 is the steric "
         "model alone.",
         KeyUse::every_run,
         false,
         choices({0, 1}),
         "ELECTROSTATIC must be 0 or 1 ...",
         {},
         ""},
        // Below 0.1 mM the Debye length exceeds 300 A and the weights reach 1
        // only thousands of positions out: no sample is that salt-free.
        {"IONIC_STRENGTH:",
         &KeyedSettings::ionic_strength,
         "mol/L",
         "Ionic strength of the 1:1 salt, which sets the Debye screening length.",
         KeyUse::charged_medium,
         false,
         at_least(1e-4),
         "IONIC_STRENGTH must be at least 0.0001 mol/L ...",
         {{interval(1e-4, 6.0), 0, "",
           "more than any 1:1 salt dissolves in water (sodium chloride: about 6 mol/L)",
           "is it given in mol/L (150 mM is 0.15)?"}},
         ""},
        {"PH:",
         &KeyedSettings::ph,
         "",
         "pH at which the titrating groups are charged.",
         KeyUse::charged_medium,
         false,
         interval(0.0, 14.0),
         "PH must lie between 0 and 14 ...",
         {},
         ""},
        // The permittivity of water is known for liquid water only.
        {"TEMPERATURE:",
         &KeyedSettings::temperature,
         "K",
         "Temperature, for kT and the permittivity of water.",
         KeyUse::charged_medium,
         false,
         interval(273.15, 373.15),
         "TEMPERATURE must lie between 273.15 and 373.15 K ...",
         {},
         ""},
        // Far beyond any medium; not given (NaN) passes.
        {"MEDIUM_CHARGE:",
         &KeyedSettings::medium_charge,
         "e/nm for phage, e/nm^2 for bicelles",
         "Charge of the medium: for phage the line charge of the rod, for bicelles the surface "
         "charge of the bilayer.",
         KeyUse::charged_medium,
         false,
         interval(-1000.0, 1000.0),
         "MEDIUM_CHARGE must lie between -1000 and 1000 ...",
         {{interval(-10.0, 10.0), 2, "e/nm",
           "beyond the bare charge of the Pf1 rod (about 10 e/nm)", ""},
          {interval(-2.5, 2.5), 1, "e/nm^2",
           "beyond a bilayer of charged lipids only (about 2.5 e/nm^2)", ""}},
         format("the medium's: %g e/nm for phage, 0 for bicelles", calibrated_phage_charge)},
    };
    return keys;
}

}  // namespace

std::string key_use_text(KeyUse use) {
    // There is no default label, so a compiler that checks switches over enums can point out an
    // enumerator added without a text.
    switch (use) {
    case KeyUse::every_run:
        return "every run";
    case KeyUse::bicelle:
        return "bicelles (ANISOTROPIC_MEDIUM: 1)";
    case KeyUse::atom_types:
        return "the atom-type modes (SELECT_FLAG: 2 and 12)";
    case KeyUse::fit:
        return "the fit of measured couplings";
    case KeyUse::text_report:
        return "the text report";
    case KeyUse::charged_medium:
        return "charged media (ELECTROSTATIC: 1)";
    case KeyUse::no_run:
        return "no run";
    }
    // Reached when the value matches none of the cases above.
    return "";
}

// A list of choices takes precedence over the limits and is compared as double, so 2.0 matches 2
// and 1.5 matches nothing. NaN fails every comparison and is never contained, so a caller that
// lets a value not given pass has to test for NaN itself.
bool ValueRange::contains(double v) const {
    if (!choices.empty()) {
        for (const int c : choices)
            if (v == c) return true;
        return false;
    }
    return (low_excluded ? v > low : v >= low) && v <= high;
}

// Choices read as "1 or 2" or "0, 1, 2 or 12", and a single one as the bare number. A range open
// on both sides gives an empty string.
std::string ValueRange::text() const {
    if (!choices.empty()) {
        std::string s;
        for (size_t i = 0; i < choices.size(); ++i) {
            if (i > 0) s += i + 1 == choices.size() ? " or " : ", ";
            s += std::to_string(choices[i]);
        }
        return s;
    }
    const bool has_low = std::isfinite(low), has_high = std::isfinite(high);
    // This wording does not mention low_excluded. Here above() sets that flag and leaves the upper
    // end infinite, so its ranges take the next branch.
    if (has_low && has_high) return number(low) + " to " + number(high);
    if (has_low) return (low_excluded ? "greater than " : "at least ") + number(low);
    if (has_high) return "at most " + number(high);
    return "";
}

// A phrase to follow the name of a value: "lies outside 0 to 14", "is not 1 or 2", "is not at
// least 1". The range must limit something, since text() is empty otherwise.
std::string ValueRange::outside_text() const {
    const bool two_sided = choices.empty() && std::isfinite(low) && std::isfinite(high);
    return (two_sided ? "lies outside " : "is not ") + text();
}

// whole_number() has to agree with the kind of pointer held in field, because std::get throws on
// the wrong alternative.
double SettingKey::value(const KeyedSettings& s) const {
    if (whole_number()) return static_cast<double>(s.*std::get<int KeyedSettings::*>(field));
    return s.*std::get<double KeyedSettings::*>(field);
}

// For an integer field the cast drops the fraction, so 1.9 is stored as 1, and it is undefined for
// NaN or a value beyond int. The caller has to rule these out first; contains() on an interval
// does not look for fractions.
void SettingKey::set(KeyedSettings& s, double v) const {
    if (whole_number())
        s.*std::get<int KeyedSettings::*>(field) = static_cast<int>(v);
    else
        s.*std::get<double KeyedSettings::*>(field) = v;
}

// Names in the table end with a colon, which is cut off here: "GRID_TYPE:" becomes "GRID_TYPE".
std::string SettingKey::bare_name() const { return name.substr(0, name.size() - 1); }

std::string SettingKey::keyword() const {
    std::string k = bare_name();
    // std::tolower is undefined for negative values other than EOF, hence the step through
    // unsigned char. "NHerror:" ends up as "nherror".
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

// A row's own text wins, as for MEDIUM_CHARGE, whose default depends on the medium and is no
// single number. Otherwise the value is read from a freshly made Settings, so the text follows the
// defaults set there.
std::string SettingKey::default_value_text() const {
    return default_text.empty() ? number(value(Settings{})) : default_text;
}

const std::vector<SettingKey>& setting_keys() {
    // Initialised once, even when several threads call first, and const afterwards, so pointers
    // into it stay valid until static objects are destroyed at exit.
    static const std::vector<SettingKey> keys = make_keys();
    return keys;
}

// The match is exact, with the colon and the case: "PH:" is found, "PH" and "ph:" give nullptr.
// The result points into the shared table and must not be deleted.
const SettingKey* find_setting_key(std::string_view name) {
    for (const SettingKey& k : setting_keys())
        if (k.name == name) return &k;
    return nullptr;
}

}  // namespace kavo
