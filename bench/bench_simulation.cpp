// Steric simulation: the fast stage kernels against the straightforward
// loops, and against merely turning the molecule, for 2000 atoms, 14832
// orientations (DIGIT 18/36/36) and 100 positions. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "input/structure_reader.h"
#include "selection/select_atoms.h"
#include "simulation/frame.h"
#include "simulation/pipeline.h"
#include "simulation/turn.h"

namespace {

using namespace kavo;

// Times whole simulations and bare rotations on prepared molecules, then relates the times to each
// other. The prepared cases live in function-local statics that main builds before the first
// benchmark, and the benchmarks share them read-only. For the random molecule, the reference and
// fast runs store their last results in file-level variables. RatioReporter collects the times by
// benchmark name while the library runs, and main reads both to print the ratios and the
// comparison.
test::Prepared make_case(int liquid_type) {
    test::Molecule mol = test::random_molecule(2024, 2000, 32.0, 20.0, 17.0);
    // Spacing for exactly 100 positions between the extreme atom distances.
    test::Molecule c = mol;
    double centre[4] = {}, max_r = 0.0, min_r = 0.0;
    // Centring and measuring work on the copy c, so mol reaches prepare unshifted. The shift comes
    // first because the extremes are to be taken from centred coordinates.
    calculate_center_mass(c.n(), c.x, c.y, c.z, centre);
    shift_coordinate_system(centre, c.n(), c.x, c.y, c.z);
    calculate_extreme_length(c.n(), c.x, c.y, c.z, max_r, min_r);
    Settings s = test::medium(liquid_type);
    s.dig_theta = 18;
    s.dig_phi = 36;
    s.dig_psi = 36;
    // The range spans 99.5 spacings, so 99 whole steps fit, and the starting position makes 100.
    // The half step to spare keeps rounding from tipping the count to 98 or 100 steps.
    s.grid_spacing = (max_r - min_r) / 99.5;
    test::Prepared p = test::prepare(s, mol);
    const int positions =
        (liquid_type == 1 ? p.model.no_of_grid_points : p.model.no_of_grid_ph_pts) + 1;
    // A mismatch is only reported on standard error and the run goes on, so the ratios would then
    // belong to another problem size.
    if (positions != 100 || p.orient.n() != 14832) std::fprintf(stderr, "unexpected case size\n");
    return p;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for every benchmark that uses it.
const test::Prepared& bilayer_case() {
    static const test::Prepared p = make_case(1);
    return p;
}
const test::Prepared& rod_case() {
    static const test::Prepared p = make_case(2);
    return p;
}

// The 1ZLL pentamer at fine sampling (DIGIT 40/80/80, 163 040 orientations)
// as a run with the default settings selects it: its 709 surface atoms.
test::Prepared pentamer_case(int liquid_type) {
    Settings s = test::medium(liquid_type);
    s.dig_theta = 40;
    s.dig_phi = 80;
    s.dig_psi = 80;
    // Derived after the three sampling values are set, since both the atom selection and the
    // preparation work from e and not from s.
    const EffectiveSettings e = effective_settings(s);
    Atoms atoms;
    StructureSummary summary;
    Diagnostics diagnostics;
    read_structure(std::string(KAVO_SOURCE_DIR) + "/bench/data/1ZLL.pentamer.kavo-pdb", {}, atoms,
                   summary, diagnostics);
    // Narrows atoms in place, so it must run between reading and prepare_simulation; the count of
    // 709 below confirms the selection.
    select_atoms(atoms, e, {}, diagnostics);
    test::Prepared p = prepare_simulation(e, atoms);
    if (p.atoms.n() != 709 || p.orient.n() != 163040)
        std::fprintf(stderr, "unexpected pentamer case size\n");
    return p;
}
const test::Prepared& pentamer_bilayer() {
    static const test::Prepared p = pentamer_case(1);
    return p;
}
const test::Prepared& pentamer_rod() {
    static const test::Prepared p = pentamer_case(2);
    return p;
}

// Last result of each run, to confirm that both kernels agree bit for bit.
Saupe bilayer_ref{}, bilayer_fast{}, rod_ref{}, rod_fast{};

// The argument true selects the reference loops. The assignment inside the call keeps the last
// result for the comparison in main.
void BM_BilayerReference(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bilayer_ref = test::run(bilayer_case(), true));
}
void BM_BilayerFast(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bilayer_fast = test::run(bilayer_case()));
}
// Only the turned x of every atom in every orientation.
void BM_RotationOnly(benchmark::State& state) {
    const test::Prepared& p = bilayer_case();
    // One slot more than there are atoms, as the arrays count from 1; the orientations below do
    // too.
    std::vector<float> x_temp(static_cast<size_t>(p.atoms.n()) + 1);
    for (auto _ : state) {
        for (int i = 1; i <= p.orient.n(); ++i) {
            const DrehMatrix d = dreh_matrix(p.orient.eulerangle[static_cast<size_t>(i)]);
            turn_x(d, p.atoms.n(), p.atoms.x.data(), p.atoms.y.data(), p.atoms.z.data(),
                   x_temp.data());
            // Each orientation overwrites x_temp and nobody reads it. Exposing the pointer and
            // then clobbering memory makes the compiler keep the stores; otherwise it could drop
            // the very work being timed.
            benchmark::DoNotOptimize(x_temp.data());
            benchmark::ClobberMemory();
        }
    }
}
// The rotation bound of the pentamer: every atom turned once per orientation
// (its turned x), nothing else.
void BM_PentamerRotationBound(benchmark::State& state) {
    // The rod case serves as the bound for both pentamer benchmarks: pentamer_case checks the same
    // number of atoms and orientations for both liquid types.
    const test::Prepared& p = pentamer_rod();
    std::vector<float> x_temp(static_cast<size_t>(p.atoms.n()) + 1);
    for (auto _ : state) {
        for (int i = 1; i <= p.orient.n(); ++i) {
            // The matrix is built inside the timed loop, so its cost counts as part of the
            // rotation bound.
            const DrehMatrix d = dreh_matrix(p.orient.eulerangle[static_cast<size_t>(i)]);
            turn_x(d, p.atoms.n(), p.atoms.x.data(), p.atoms.y.data(), p.atoms.z.data(),
                   x_temp.data());
            benchmark::DoNotOptimize(x_temp.data());
            benchmark::ClobberMemory();
        }
    }
}
void BM_PentamerBicelleFine(benchmark::State& state) {
    // The result is not stored, because no reference run of the pentamer exists to compare it
    // with.
    for (auto _ : state) benchmark::DoNotOptimize(test::run(pentamer_bilayer()));
}
void BM_PentamerPhageFine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(test::run(pentamer_rod()));
}
void BM_CylinderReference(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rod_ref = test::run(rod_case(), true));
}
void BM_CylinderFast(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rod_fast = test::run(rod_case()));
}

// Fixed iteration counts replace the library's own search, which keeps the slow reference loops to
// one or two passes. They also add a suffix such as "/iterations:2" to the reported names.
BENCHMARK(BM_BilayerReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BilayerFast)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RotationOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CylinderReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CylinderFast)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PentamerRotationBound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PentamerBicelleFine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PentamerPhageFine)->Unit(benchmark::kMillisecond)->Iterations(5);

// Console output as usual, and the time per iteration of each benchmark kept.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the full reported name, suffix included; a name reported again replaces its earlier
    // value.
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // The adjusted time is in the benchmark's own unit, so dividing by 1e3 relies on the
        // registrations above using kMillisecond: 250 becomes 0.25 s.
        for (const Run& r : runs)
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e3;  // ms -> s
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bilayer_case();  // prepared before any timing
    rod_case();
    pentamer_bilayer();
    pentamer_rod();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const char* name) {
        // Matches by prefix because the keys carry the iteration suffix. A new benchmark whose
        // name begins with an existing one could be picked up here instead.
        for (const auto& [k, v] : reporter.seconds)
            if (k.rfind(name, 0) == 0) return v;
        // Zero marks a benchmark that did not run, for example one left out by a filter.
        return 0.0;
    };
    const double br = t("BM_BilayerReference"), bf = t("BM_BilayerFast"),
                 rot = t("BM_RotationOnly"), cr = t("BM_CylinderReference"),
                 cf = t("BM_CylinderFast"), pr = t("BM_PentamerRotationBound"),
                 pb = t("BM_PentamerBicelleFine"), pp = t("BM_PentamerPhageFine");
    // These three times serve as divisors below, so the summary is left out unless each of them
    // was measured.
    if (bf > 0 && rot > 0 && cf > 0) {
        std::printf("\nbilayer: reference / fast = %.1f (goal >= 20)\n", br / bf);
        std::printf("bilayer: fast / rotation only = %.2f (goal <= 3)\n", bf / rot);
        std::printf("cylinder: reference / fast = %.1f (goal >= 10)\n", cr / cf);
        std::printf("pentamer, fine: bicelle / rotation bound = %.2f\n", pb / pr);
        std::printf("pentamer, fine: phage / rotation bound = %.2f (goal <= 1.0)\n", pp / pr);
        std::printf("saupe_weight identical: bilayer %s, cylinder %s\n",
                    bilayer_ref == bilayer_fast ? "yes" : "NO", rod_ref == rod_fast ? "yes" : "NO");
    }
    benchmark::Shutdown();
    return 0;
}
