/*
 * Builds the report page by filling tokens in an embedded template, then hands the text to the
 * output writer. Control runs from write_html_report to html_page, which joins the run's JSON
 * document with the data view_json prepares for drawing, and puts both into one script element.
 * The viewer's code goes in with its licences in front. view_json computes a single placement and
 * applies it to the arrows and the atoms alike, so the two must keep using the same one to line up
 * on the page. Each kind of text is escaped for the place it lands in: HTML for the title, JSON
 * without "<" for the data.
 */
#include "report/html_report.h"

#include <string_view>

#include "report/html_assets.h"
#include "report/molecule_view.h"
#include "report/output_file.h"
#include "report/plot.h"

namespace kavo {

namespace {

using nlohmann::json;

// The view borrows the array and copies nothing, which works here because the embedded arrays last
// as long as the program. The length comes from size alone, so a zero byte inside the data does
// not cut it short.
std::string_view bytes(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Each input character is looked at once and the replacement goes to a separate string, so the "&"
// of an inserted entity is not escaped again: "a<b" becomes "a&lt;b". Single quotes pass through,
// so the result suits element text and attributes in double quotes.
std::string html_text(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// JSON inside a script element: no "<" at all, so nothing in it can end
// the element or open a comment ("\u003c" is the same character to JSON).
std::string script_json(const json& j) {
    // The replace handler turns invalid UTF-8, say from a file name, into the replacement
    // character where the default handler would throw. A number that is not finite is written as
    // null by dump, so view_json can store plain doubles.
    const std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

// The viewer's licences as the comment before its code; "*/" would end it.
std::string licence_comment() {
    std::string text = std::string(bytes(embedded::viewer_licence, embedded::viewer_licence_size)) +
                       "\n" +
                       std::string(bytes(embedded::viewer_bundled_licences,
                                         embedded::viewer_bundled_licences_size));
    // The search resumes at i, where "* /" now stands; that no longer matches, so the loop moves
    // on and ends.
    for (size_t i = text.find("*/"); i != std::string::npos; i = text.find("*/", i))
        text.replace(i, 2, "* /");
    return "/*! 3Dmol.js 2.5.5 (https://3dmol.org), inlined by KAVO with its licences:\n\n" + text +
           "\n*/\n";
}

std::string hex(const Colour& c) { return hex_colour(c); }

json point_json(const double p[3]) { return json::array({p[0], p[1], p[2]}); }

json view_json(const Molecule& m, const RunResult& r) {
    // The page shows the molecule turned into the view frame, so that its
    // viewer's own camera looks as the scripts do.
    const ViewFrame frame = view_frame(r);
    // Only the rows come from the view frame; the centre stays that of the run's own frame. This
    // placement is used for each arrow point below and for the PDB text at the end, so changing it
    // for one alone would pull the axes away from the molecule.
    Placement turned;
    for (int i = 0; i < 3; ++i) {
        turned.centre[i] = r.frame.centre[i];
        for (int j = 0; j < 3; ++j) turned.rows[i][j] = frame.rows[i][j];
    }
    json types = json::array();
    for (int t = 0; t < 6; ++t)
        types.push_back({{"label", coupling_type_label(t)}, {"colour", coupling_type_colour(t)}});

    // Without measured couplings the list is empty, and the page then gets an empty residue list
    // while the colour scale is still written.
    const auto misfits =
        r.comparison ? residue_misfits(*r.comparison) : std::vector<ResidueMisfit>{};
    const double top = misfit_scale_top(misfits);
    json residues = json::array();
    for (const ResidueMisfit& f : misfits)
        residues.push_back({{"residue", f.residue},
                            {"misfit", f.misfit},
                            {"colour", hex(misfit_colour(f.misfit, top))}});

    json tensors = json::array();
    for (const TensorAxes& t : tensor_axes(r)) {
        const bool fit = t.tensor == TensorChoice::fit;
        const ArrowShape shape = arrow_shape(t.tensor);
        json arrows = json::array();
        for (const AxisArrow& a : t.axes) {
            const ArrowPoints p = arrow_points(a, t.tensor);
            // An arrow marked as not drawn is left out of the list altogether, so a tensor can
            // have fewer arrows than axes.
            if (!p.drawn) continue;
            double tail[3], head[3], base[3], label[3];
            place(turned, a.tail, tail);
            place(turned, a.head, head);
            place(turned, p.base, base);
            place(turned, p.label, label);
            // Both sums are squared lengths from the tail: len to the tip, shaft to the base of
            // the head. "mid" is the square root of their ratio, the fraction of the arrow at
            // which the head begins. With the tip 10 away and the base 8 away, it is sqrt(64 /
            // 100) = 0.8. An arrow of no length gets 0 and so avoids dividing by zero.
            double len = 0.0, shaft = 0.0;
            for (int k = 0; k < 3; ++k) {
                len += (head[k] - tail[k]) * (head[k] - tail[k]);
                shaft += (base[k] - tail[k]) * (base[k] - tail[k]);
            }
            arrows.push_back({{"axis", std::string(1, a.name)},
                              {"value", a.value},
                              {"label", axis_label(a, t.tensor)},
                              {"colour", hex(axis_colour(a.name, t.tensor))},
                              {"tail", point_json(tail)},
                              {"head", point_json(head)},
                              {"label_at", point_json(label)},
                              {"shaft", shape.shaft},
                              {"head_radius", shape.head},
                              {"mid", len > 0.0 ? std::sqrt(shaft / len) : 0.0}});
        }
        json points = json::array();
        // The fit's points come from the SVD's comparison, so a fit entry from tensor_axes
        // requires r.svd to be set. For the other tensor the run's comparison is used, and without
        // one the points stay an empty array and the statistics null.
        const Comparison* c = fit ? &r.svd->comparison : r.comparison ? &*r.comparison : nullptr;
        const ComparisonStatistics* stats = nullptr;
        if (c) {
            for (const CouplingPoint& q : coupling_points(*c))
                points.push_back({{"residue", q.residue},
                                  {"type", q.type},
                                  {"measured", q.measured},
                                  {"predicted", q.predicted},
                                  {"measured_nh", q.measured_nh},
                                  {"predicted_nh", q.predicted_nh}});
            if (c->statistics) stats = &*c->statistics;
        }
        json statistics = nullptr;
        if (stats) statistics = {{"r", static_cast<double>(stats->r)}, {"q", stats->q_factor}};
        tensors.push_back({{"key", fit ? "fit" : "steric"},
                           {"title", fit ? std::string("SVD fit")
                                         : prediction_panel_title(r.electrostatics.has_value())},
                           {"arrows", arrows},
                           {"points", points},
                           {"statistics", statistics}});
    }

    json secondary = json::array();
    for (const SecondaryElement& e : sequence_band(m))
        secondary.push_back({{"helix", e.kind == SecondaryElement::Kind::helix},
                             {"first", e.first},
                             {"last", e.last}});

    // The three legend colours are taken at the bottom, the midpoint and the top of the same scale
    // that coloured the residues; with a top of 4 these are the colours for misfits 0, 2 and 4.
    return {{"structure", m.name},
            {"types", types},
            {"tensors", tensors},
            {"misfit",
             {{"top", top},
              {"residues", residues},
              {"low", hex(misfit_colour(0.0, top))},
              {"middle", hex(misfit_colour(top / 2.0, top))},
              {"high", hex(misfit_colour(top, top))},
              {"unmeasured", hex(unmeasured_colour)}}},
            {"axes_text", "Axes: " + axes_description(r)},
            {"misfit_text", "Residues: " + misfit_description(r, top)},
            {"secondary", secondary},
            {"pdb", structure_text(m, StructureFileFormat::pdb, {}, turned)}};
}

}  // namespace

std::string html_page(const Molecule& m, const RunResult& r, const json& report) {
    const std::string_view page = bytes(embedded::html_template, embedded::html_template_size);
    const std::string data = script_json({{"report", report}, {"view", view_json(m, r)}});
    const std::string viewer = licence_comment() + std::string(bytes(embedded::viewer_script,
                                                                     embedded::viewer_script_size));
    std::string out;
    out.reserve(page.size() + data.size() + viewer.size());
    size_t at = 0;
    // Only the template is searched, and the inserted text goes straight to the output. A molecule
    // name or viewer script that happens to contain "@KAVO_DATA@" is therefore copied as it stands
    // and not expanded. A token with an unknown name is put back unchanged, which makes a misspelt
    // one visible in the page.
    while (true) {
        const size_t token = page.find("@KAVO_", at);
        if (token == std::string_view::npos) break;
        const size_t end = page.find('@', token + 1);
        out.append(page.substr(at, token - at));
        const std::string_view name = page.substr(token, end + 1 - token);
        if (name == "@KAVO_TITLE@")
            out += html_text(m.name);
        else if (name == "@KAVO_DATA@")
            out += data;
        else if (name == "@KAVO_VIEWER@")
            out += viewer;
        else
            out.append(name);
        at = end + 1;
    }
    out.append(page.substr(at));
    return out;
}

// The page is complete in memory before the writer is called, so an exception while building it
// comes before the output is touched.
void write_html_report(const std::string& path, const Molecule& m, const RunResult& r,
                       const json& report) {
    write_output_file("html", path, html_page(m, r, report));
}

}  // namespace kavo
