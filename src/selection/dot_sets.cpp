/*
 * Spreads dots over the unit sphere by subdividing an icosahedron. make_unsp picks the
 * construction by mode: ico_dot_arc divides the 20 faces, ico_dot_dod first adds the face centres
 * and divides the 60 smaller triangles. Both reserve storage from a closed formula, put the 12
 * vertices first, then append dots at a running index tn, finding edges and faces by comparing
 * squared distances. Broken geometry or counts throw Fatal through nsc::error, while a mode that
 * is not allowed only warns and returns 1.
 */
#include "selection/dot_sets.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

#include "core/diagnostics.h"
#include "core/error.h"

namespace kavo {

namespace nsc {

// Does not return: the checks below rely on the throw to keep bad values out of the code after
// them. The line is a number passed in, not the place of the call.
void error(int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string message = vformat(fmt, ap);
    va_end(ap);
    throw Fatal(format("\n---> ERROR when executing line %i in file %s !\n", line, report_file) +
                message + "\n---> Execution stopped !\n\n");
}

// Unlike error, this returns, so the caller has to end its own work.
void warning(Diagnostics& diagnostics, int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string message = vformat(fmt, ap);
    va_end(ap);
    diagnostics.warning(
        format("\n---> WARNING : line %i in file %s\n", line, report_file) + message + " ...!\n\n",
        DiagnosticCode::surface_dots);
}

}  // namespace nsc

namespace {

// Degrees to radians with the dot sets' rounded constant (not pi/180).
constexpr double DEG = 0.017453293;
// Two squared chord lengths count as equal within this tolerance.
constexpr double EPS_DIST = 0.001;

// The line each report names.
namespace line {
// Fixed numbers that become part of the message text, so moving code does not change what a report
// says.
constexpr int tn_exceeds = 97;
constexpr int too_many_dots = 134;
constexpr int dot_set_storage = 136;
constexpr int divarc_axis = 180;
constexpr int divarc_vector1 = 183;
constexpr int divarc_vector2 = 185;
constexpr int arc_formula = 206;
constexpr int arc_count = 220;
constexpr int dod_formula = 231;
constexpr int dod_count = 262;
constexpr int cell_storage = 291;
constexpr int bad_mode = 326;
}  // namespace line

struct Vec {
    double x, y, z;
};

Vec dot_at(const DotSet& d, int t) {
    // The int product 3 * t cannot overflow because start_dot_set refuses more than INT_MAX / 3
    // dots.
    const auto i = static_cast<std::size_t>(3 * t);
    return {d.xpunsp[i], d.xpunsp[i + 1], d.xpunsp[i + 2]};
}

void set_dot(DotSet& d, int t, Vec v) {
    const auto i = static_cast<std::size_t>(3 * t);
    d.xpunsp[i] = v.x;
    d.xpunsp[i + 1] = v.y;
    d.xpunsp[i + 2] = v.z;
}

// Left squared, as are the reference values it is compared with (edge_sq, ai_d, adod).
double dist2(Vec a, Vec b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

double dist2(const DotSet& d, int i, int j) { return dist2(dot_at(d, i), dot_at(d, j)); }

bool same_dist(double d2, double ref) { return std::fabs(d2 - ref) <= EPS_DIST; }

// The point div1/div2 of the way along the great circle from p to q. Parallel vectors have no such
// arc and end in divarc's error.
Vec point(Vec p, Vec q, int div1, int div2) {
    Vec r{};
    divarc(p.x, p.y, p.z, q.x, q.y, q.z, div1, div2, r.x, r.y, r.z);
    return r;
}

Vec normalised_sum(Vec a, Vec b, Vec c) {
    const double x = a.x + b.x + c.x, y = a.y + b.y + c.y, z = a.z + b.z + c.z;
    // The sum must not vanish; the corners passed here lie on one side of the sphere, so it does
    // not.
    const double d = std::sqrt(x * x + y * y + z * z);
    return {x / d, y / d, z / d};
}

// Squared edge length of the icosahedron on the unit sphere.
double edge_sq(const DotSet& d) { return 2.0 * d.rh * d.rh * (1.0 - std::cos(72.0 * DEG)); }

// On an icosahedron three vertices that are mutually one edge apart always bound a face, so no
// list of faces is needed.
bool is_face(const DotSet& d, int i, int j, int k, double a) {
    return same_dist(dist2(d, i, j), a) && same_dist(dist2(d, i, k), a) &&
           same_dist(dist2(d, j, k), a);
}

void check_room(const DotSet& d, int tn) {
    // Called before each appended dot; tn is the index about to be written, so tn == n_dot is
    // already outside.
    if (tn >= d.n_dot) nsc::error(line::tn_exceeds, "ico_dot: tn exceeds dimension of xus");
}

// Interior points of the spherical triangle (i, j, k) at level tess.
void divide_triangle(DotSet& d, int i, int j, int k, int tess, int& tn) {
    const Vec vi = dot_at(d, i), vj = dot_at(d, j), vk = dot_at(d, k);
    // Each dot has the weights tl, tl2 and tess - tl - tl2 towards i, j and k, all at least 1, so
    // dots on the sides are left to divide_arc. That makes (tess - 1)(tess - 2) / 2 dots: none at
    // level 2, three at level 4.
    for (int tl = 1; tl <= tess - 2; ++tl) {
        const Vec ji = point(vj, vi, tl, tess);
        const Vec ki = point(vk, vi, tl, tess);
        for (int tl2 = 1; tl2 <= tess - tl - 1; ++tl2) {
            const Vec ij = point(vi, vj, tl2, tess);
            const Vec kj = point(vk, vj, tl2, tess);
            const Vec ik = point(vi, vk, tess - tl - tl2, tess);
            const Vec jk = point(vj, vk, tess - tl - tl2, tess);
            check_room(d, tn);
            // The same grid point reached along arcs in three directions. On a sphere the three
            // results differ slightly, and their normalised mean favours no side.
            const Vec p1 = point(ki, ji, tl2, tess - tl);
            const Vec p2 = point(kj, ij, tl, tess - tl2);
            const Vec p3 = point(jk, ik, tl, tl + tl2);
            set_dot(d, tn, normalised_sum(p1, p2, p3));
            ++tn;
        }
    }
}

// Points tl/tess (tl = 1..tess-1) along the arc from dot i to dot j.
void divide_arc(DotSet& d, int i, int j, int tess, int& tn) {
    const Vec vi = dot_at(d, i), vj = dot_at(d, j);
    // Both ends are already in the set; including them would duplicate dots and upset the final
    // count.
    for (int tl = 1; tl < tess; ++tl) {
        check_room(d, tn);
        set_dot(d, tn, point(vi, vj, tl, tess));
        ++tn;
    }
}

// A new dot set of `count` dots that starts with the icosahedron.
DotSet start_dot_set(long long count) {
    // Dots are addressed with int indices (3 per dot).
    if (count > INT_MAX / 3)
        nsc::error(line::too_many_dots, "CALLOC : failed in file %s at line %d", "nsc",
                   line::too_many_dots);
    DotSet d;
    // Narrowing is harmless only after the range check above.
    d.n_dot = static_cast<int>(count);
    d.xpunsp = mycalloc<double>("nsc", line::dot_set_storage, 3 * static_cast<std::size_t>(count));
    // Fills dots 0 to 11, so count must be at least 12; the callers' formulas give 12 or 32 at
    // level 1.
    const IcosahedronRadii r = icosaeder_vertices(d.xpunsp);
    d.rh = r.rh;
    d.rg = r.rg;
    return d;
}

// Level from a density: ceil(sqrt((densit - 2) / per_level)).
long long tessellation_level(int densit, double per_level) {
    // Callers raise densit to at least 3, which keeps the root positive and the level at 1 or
    // more. For example, densit 100 with per_level 10 gives sqrt(9.8) = 3.13, so level 4.
    return static_cast<long long>(std::ceil(std::sqrt((densit - 2.0) / per_level)));
}

}  // namespace

// Rounding can push a sine slightly past 1, where asin would give NaN; such values yield pi/2. The
// caller, divarc, passes a ratio that is never negative.
double safe_asin(double f) {
    if (std::fabs(f) < 1.0) return std::asin(f);
    return 1.5707963267948966;
}

// Vertex order is the north pole, five vertices at height rg, five at -rg turned by 36 degrees,
// then the south pole. The rings have radius rh, about 0.894, and rg is about 0.447, so rh^2 +
// rg^2 = 1.
IcosahedronRadii icosaeder_vertices(std::span<double> xus) {
    const double c = std::cos(72.0 * DEG);
    const double rh = std::sqrt(1.0 - 2.0 * c) / (1.0 - c);
    const double rg = c / (1.0 - c);
    const double v[36] = {
        0.0,
        0.0,
        1.0,
        rh * std::cos(72.0 * DEG),
        rh * std::sin(72.0 * DEG),
        rg,
        rh * std::cos(144.0 * DEG),
        rh * std::sin(144.0 * DEG),
        rg,
        rh * std::cos(216.0 * DEG),
        rh * std::sin(216.0 * DEG),
        rg,
        rh * std::cos(288.0 * DEG),
        rh * std::sin(288.0 * DEG),
        rg,
        rh,
        0.0,
        rg,
        rh * std::cos(36.0 * DEG),
        rh * std::sin(36.0 * DEG),
        -rg,
        rh * std::cos(108.0 * DEG),
        rh * std::sin(108.0 * DEG),
        -rg,
        -rh,
        0.0,
        -rg,
        rh * std::cos(252.0 * DEG),
        rh * std::sin(252.0 * DEG),
        -rg,
        rh * std::cos(324.0 * DEG),
        rh * std::sin(324.0 * DEG),
        -rg,
        0.0,
        0.0,
        -1.0,
    };
    // The span must hold at least 36 values; the copy does not check it.
    std::copy(v, v + 36, xus.begin());
    return {rh, rg};
}

// Rotates vector 1 about the cross product of both vectors by div1/div2 of the angle between them.
// The angle comes from its sine, so the arc must not exceed 90 degrees; an icosahedron edge spans
// about 63.4.
void divarc(double x1, double y1, double z1, double x2, double y2, double z2, int div1, int div2,
            double& xr, double& yr, double& zr) {
    const double xd = y1 * z2 - y2 * z1;
    const double yd = z1 * x2 - z2 * x1;
    const double zd = x1 * y2 - x2 * y1;
    const double dd = std::sqrt(xd * xd + yd * yd + zd * zd);
    // Equal or opposite vectors define no axis, and dd is a divisor below.
    if (dd < 0.001) nsc::error(line::divarc_axis, "divarc: rotation axis of length %f", dd);

    const double d1 = x1 * x1 + y1 * y1 + z1 * z1;
    if (d1 < 0.5) nsc::error(line::divarc_vector1, "divarc: vector 1 of sq.length %f", d1);
    const double d2 = x2 * x2 + y2 * y2 + z2 * z2;
    if (d2 < 0.5) nsc::error(line::divarc_vector2, "divarc: vector 2 of sq.length %f", d2);

    // Dividing by both lengths makes the sine independent of small deviations from unit length.
    const double phi = safe_asin(dd / std::sqrt(d1 * d2)) * div1 / div2;
    const double sphi = std::sin(phi);
    const double cphi = std::cos(phi);
    const double s = (x1 * xd + y1 * yd + z1 * zd) / dd;

    // Rodrigues' rotation formula, with the axis divided by dd to unit length. Its first term is
    // zero up to rounding, as the axis is perpendicular to vector 1.
    const double x = xd * s * (1.0 - cphi) / dd + x1 * cphi + (yd * z1 - y1 * zd) * sphi / dd;
    const double y = yd * s * (1.0 - cphi) / dd + y1 * cphi + (zd * x1 - z1 * xd) * sphi / dd;
    const double z = zd * s * (1.0 - cphi) / dd + z1 * cphi + (xd * y1 - x1 * yd) * sphi / dd;
    // Brings the result to unit length, so rounding does not build up when divided points are
    // divided again.
    const double len = std::sqrt(x * x + y * y + z * z);
    xr = x / len;
    yr = y / len;
    zr = z / len;
}

// The count is 12 vertices, 30 (t - 1) dots on edges and 10 (t - 1)(t - 2) inside faces, together
// 10 t^2 + 2. For densit 100, t is 4 and 12 + 90 + 60 = 162 dots.
DotSet ico_dot_arc(int densit) {
    densit = std::max(densit, 3);
    const long long tess = tessellation_level(densit, 10.0);
    const long long count = 10 * tess * tess + 2;
    if (count < densit) {
        nsc::error(line::arc_formula,
                   "ico_dot_arc: error in formula for tessalation level (%d->%d, %d)",
                   static_cast<int>(tess), static_cast<int>(count), densit);
    }
    DotSet d = start_dot_set(count);
    const int t = static_cast<int>(tess);
    // At level 1 the 12 vertices are the whole set.
    if (t > 1) {
        int tn = 12;
        const double a = edge_sq(d);
        for (int i = 0; i < 11; ++i)
            for (int j = i + 1; j < 12; ++j)
                if (same_dist(dist2(d, i, j), a)) divide_arc(d, i, j, t, tn);
        // i < j < k visits each face once.
        for (int i = 0; i < 10; ++i)
            for (int j = i + 1; j < 11; ++j)
                for (int k = j + 1; k < 12; ++k)
                    if (is_face(d, i, j, k, a)) divide_triangle(d, i, j, k, t, tn);
        // Fewer dots than the formula promised would leave unfilled slots at the end; check_room
        // catches the opposite case.
        if (tn != d.n_dot)
            nsc::error(line::arc_count, "ico_dot: n_dot(%d) and tn(%d) differ", d.n_dot, tn);
    }
    return d;
}

// The count is 32 vertices and centres, 90 (t - 1) dots on arcs and 30 (t - 1)(t - 2) inside
// triangles, together 30 t^2 + 2. For densit 100, t is 2 and 32 + 90 = 122 dots.
DotSet ico_dot_dod(int densit) {
    densit = std::max(densit, 3);
    long long tess = tessellation_level(densit, 30.0);
    if (tess < 2) tess = 1;
    const long long count = 30 * tess * tess + 2;
    if (count < densit) {
        nsc::error(line::dod_formula,
                   "ico_dot_dod: error in formula for tessalation level (%d->%d, %d)",
                   static_cast<int>(tess), static_cast<int>(count), densit);
    }
    DotSet d = start_dot_set(count);
    const double a = edge_sq(d);
    int tn = 12;
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 11; ++j)
            for (int k = j + 1; k < 12; ++k)
                if (is_face(d, i, j, k, a)) {
                    // The centre is pushed out to the sphere. These 20 dots take indices 12 to 31,
                    // which the loops below rely on to tell centres from vertices.
                    set_dot(d, tn, normalised_sum(dot_at(d, i), dot_at(d, j), dot_at(d, k)));
                    ++tn;
                }
    const int t = static_cast<int>(tess);
    if (t > 1) {
        tn = 32;
        // vertex to adjacent face centre, and between adjacent face centres
        const double ai_d = 2.0 * (1.0 - std::sqrt(1.0 - a / 3.0));
        // The squared edge of a dodecahedron on the unit sphere, about 0.509; ai_d is about 0.411,
        // so the tolerance keeps the two apart.
        const double adod =
            4.0 * (std::cos(108.0 * DEG) - std::cos(120.0 * DEG)) / (1.0 - std::cos(120.0 * DEG));
        for (int i = 0; i < 31; ++i) {
            // Vertices are paired with centres only, since an icosahedron edge is no side of the
            // smaller triangles; centres are paired with later centres.
            const int j0 = i <= 11 ? 12 : i + 1;
            const double ref = i <= 11 ? ai_d : adod;
            for (int j = j0; j < 32; ++j)
                if (same_dist(dist2(d, i, j), ref)) divide_arc(d, i, j, t, tn);
        }
        // Each triangle is one vertex and two neighbouring face centres next to it, five around
        // each vertex, 60 in all.
        for (int i = 0; i < 12; ++i)
            for (int j = 12; j < 31; ++j)
                for (int k = j + 1; k < 32; ++k)
                    if (same_dist(dist2(d, i, j), ai_d) && same_dist(dist2(d, i, k), ai_d) &&
                        same_dist(dist2(d, j, k), adod))
                        divide_triangle(d, i, j, k, t, tn);
        if (tn != d.n_dot)
            nsc::error(line::dod_count, "ico_dot: n_dot(%d) and tn(%d) differ", d.n_dot, tn);
    }
    return d;
}

// Returns the mode for make_unsp whose set reaches densit with fewer dots. For densit 100 the
// counts are 162 and 122, giving 9; for 40 they are 42 and 122, giving 10.
int unsp_type(int densit) {
    const long long d = std::max(densit, 3);
    long long i1 = 1;
    while (10 * i1 * i1 + 2 < d) ++i1;
    long long i2 = 1;
    while (30 * i2 * i2 + 2 < d) ++i2;
    return 10 * i1 * i1 - 2 < 30 * i2 * i2 - 2 ? 10 : 9;
}

namespace {

// Cell of a coordinate in [-1, 1] on a lattice of cubus cells per axis.
long long cell_coord(double v, double edge, int cubus) {
    const double f = std::floor((v + 1.0) / edge);
    // Written so that NaN also lands in cell 0. At the upper end v = 1 would fall one cell too far
    // and is held in the last: with 4 cells, 2 / 0.5 = 4 becomes 3.
    if (!(f > 0.0)) return 0;
    if (f >= static_cast<double>(cubus - 1)) return std::max(cubus - 1, 0);
    return static_cast<long long>(f);
}

// Stores the dots cell by cell, cells in (ix, iy, iz) loop order.
void reorder_by_cells(DotSet& d, int cubus) {
    const int n = d.n_dot;
    // long long, because the cell number grows with the cube of cubus.
    const long long c1 = cubus, c2 = c1 * c1;
    const double edge = 2.0 / cubus;
    auto cell = mycalloc<long long>("nsc", line::cell_storage, static_cast<std::size_t>(n));
    for (int l = 0; l < n; ++l) {
        const Vec u = dot_at(d, l);
        cell[static_cast<std::size_t>(l)] = cell_coord(u.x, edge, cubus) +
                                            c1 * cell_coord(u.y, edge, cubus) +
                                            c2 * cell_coord(u.z, edge, cubus);
    }
    int tn = 0;
    for (long long ix = 0; ix < c1; ++ix)
        for (long long iy = 0; iy < c1; ++iy)
            for (long long iz = 0; iz < c1; ++iz) {
                // Must match the numbering used to fill `cell`. The loops vary iz fastest while
                // the number varies ix fastest, so cells are not stored by ascending number.
                const long long c = ix + c1 * iy + c2 * iz;
                // Dots before tn are in their final place. A match is swapped to tn together with
                // its cell number; without that second swap, later cells would pick the wrong
                // dots.
                for (int l = tn; l < n; ++l) {
                    if (cell[static_cast<std::size_t>(l)] != c) continue;
                    const Vec a = dot_at(d, l);
                    set_dot(d, l, dot_at(d, tn));
                    set_dot(d, tn, a);
                    std::swap(cell[static_cast<std::size_t>(l)],
                              cell[static_cast<std::size_t>(tn)]);
                    ++tn;
                }
            }
}

}  // namespace

// The magnitude of mode selects the set and a negative sign asks for the order by cells, the one
// case that uses cubus. Returns 0 on success; on 1, dots is empty and num_dot keeps its old value.
int make_unsp(int densit, int mode, int& num_dot, int cubus, DotSet& dots,
              Diagnostics& diagnostics) {
    dots = DotSet{};
    // Widened before the sign change, as negating INT_MIN would overflow an int.
    const long long k = mode < 0 ? -static_cast<long long>(mode) : mode;
    if (k == 10) {
        dots = ico_dot_arc(densit);
    } else if (k == 9) {
        dots = ico_dot_dod(densit);
    } else {
        nsc::warning(diagnostics, line::bad_mode, "make_unsp: mode %c%lld not allowed",
                     mode < 0 ? '-' : '+', k);
        return 1;
    }
    num_dot = dots.n_dot;
    if (mode >= 0) return 0;
    reorder_by_cells(dots, cubus);
    return 0;
}
}  // namespace kavo
