// Dot-surface calculation at the surface filter's density (752 dots) on the
// largest real structure of the shared data and on a synthetic 5000-atom
// cluster; every sphere has radius 1.4 + 1.4 Angstrom.
//
//   bench_selection [benchmark options]
//   bench_selection --write-pdb=real|cluster|ubiquitin FILE   (input for the yardstick)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "selection/dot_surface.h"
#include "selection/surface_filter.h"

namespace {

// Times two dot-surface kernels on atom sets held as parallel arrays, where atom i has its
// coordinates at co[3i] to co[3i+2]. The sets come from a text reader or a repeatable generator;
// run_dclm measures the area calculation and run_stage the exposed-or-not verdicts. The benchmark
// functions keep their set in a local static filled before the timed loop, so loading is not
// measured. With --write-pdb, main writes a set to a file and no benchmark runs.
struct Structure {
    std::vector<std::string> names;
    std::vector<double> co, radius;
    int n() const { return static_cast<int>(radius.size()); }
};

constexpr double kSphereRadius = 1.4 + kavo::PROBE_RADIUS;

const char* real_path() { return KAVO_SOURCE_DIR "/bench/data/1ZLL.pentamer.kavo-pdb"; }
const char* ubiquitin_path() { return KAVO_SOURCE_DIR "/examples/2MJB.model1.kavo-pdb"; }

// "ATOM serial name res resnum x y z occ b" lines.
Structure read_real(const char* path = real_path()) {
    Structure s;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string tag, name, res;
        int serial = 0, resnum = 0;
        double x = 0, y = 0, z = 0;
        // A line that fails to parse up to z, or has another tag such as HETATM, is skipped
        // without a message. The occupancy and b columns are not read. A file that cannot be
        // opened yields no atoms, which the run functions test for.
        if (!(w >> tag >> serial >> name >> res >> resnum >> x >> y >> z) || tag != "ATOM")
            continue;
        s.names.push_back(name);
        s.co.insert(s.co.end(), {x, y, z});
        s.radius.push_back(kSphereRadius);
    }
    return s;
}

// 5000 atoms on a jittered cubic lattice of 2.2 Angstrom inside a ball: the
// atom density of a protein with its hydrogens.
Structure make_cluster() {
    // The cube holds 25^3 = 15625 points. A ball of 5000 points has a radius of about 10.6 lattice
    // steps, below the 12 available, so the cube's faces do not cut into it.
    std::vector<std::array<int, 3>> points;
    for (int i = -12; i <= 12; ++i)
        for (int j = -12; j <= 12; ++j)
            for (int k = -12; k <= 12; ++k) points.push_back({i, j, k});
    // Many points share the same squared distance. The stable sort keeps them in generation order,
    // so the cut at 5000 picks the same points with any standard library.
    std::stable_sort(points.begin(), points.end(), [](const auto& p, const auto& q) {
        return p[0] * p[0] + p[1] * p[1] + p[2] * p[2] < q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    });
    points.resize(5000);
    // A fixed seed and wrapping unsigned 64-bit arithmetic give the same cluster on every run,
    // which keeps timings comparable.
    std::uint64_t state = 12345;
    auto jitter = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits divided by 2^53 give a value in [0, 1), which becomes a shift in [-0.4,
        // 0.4). Lattice neighbours 2.2 apart therefore stay at least about 1.4 apart along their
        // axis.
        return (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 0.8;
    };
    const double spacing = 2.2;
    Structure s;
    for (const auto& p : points) {
        s.names.push_back("C");
        // The draws are separate statements, so x, y and z take them in a fixed order; swapping
        // them changes the cluster.
        const double x = p[0] * spacing + jitter();
        const double y = p[1] * spacing + jitter();
        const double z = p[2] * spacing + jitter();
        s.co.insert(s.co.end(), {x, y, z});
        s.radius.push_back(kSphereRadius);
    }
    return s;
}

void run_dclm(benchmark::State& state, const Structure& s) {
    // An empty set is reported as an error and left before the loop, so it cannot pass as a very
    // fast run.
    if (s.n() == 0) {
        state.SkipWithError("no atoms read");
        return;
    }
    double total = 0;
    std::vector<double> area;
    for (auto _ : state) {
        // A new object per iteration keeps messages from piling up over the run; its construction
        // is part of the measured time.
        kavo::Diagnostics diagnostics;
        kavo::nsc_dclm(s.co, s.radius, s.n(), kavo::NSC_DENSITY, kavo::FLAG_ATOM_AREA, total, area,
                       diagnostics);
        benchmark::DoNotOptimize(total);
    }
    // The counters are set after the loop and show the area of the last iteration, a quick check
    // that a faster kernel still computes the same surface.
    state.counters["atoms"] = s.n();
    state.counters["area_A2"] = total;
}

void BM_nsc_dclm_1ZLL(benchmark::State& state) {
    // The library may call this function several times while it searches for an iteration count;
    // the static reads the file only once.
    static const Structure s = read_real();
    run_dclm(state, s);
}
BENCHMARK(BM_nsc_dclm_1ZLL)->Unit(benchmark::kMillisecond);

void BM_nsc_dclm_cluster5000(benchmark::State& state) {
    static const Structure s = make_cluster();
    run_dclm(state, s);
}
BENCHMARK(BM_nsc_dclm_cluster5000)->Unit(benchmark::kMillisecond);

// The surface stage: each sphere's ">50 % exposed" verdict of the surface
// filter, its counting stopped once the verdict is certain.
void run_stage(benchmark::State& state, const Structure& s) {
    if (s.n() == 0) {
        state.SkipWithError("no atoms read");
        return;
    }
    // The index is ignored because the spheres share one radius. The test gets the atom radius
    // without the probe: 2.8 - 1.4 = 1.4.
    const auto verdict = [](std::size_t, double area) {
        return kavo::is_surface_atom(area, static_cast<float>(kSphereRadius - kavo::PROBE_RADIUS));
    };
    std::vector<char> exposed;
    for (auto _ : state) {
        kavo::Diagnostics diagnostics;
        kavo::nsc_exposed(s.co, s.radius, s.n(), kavo::NSC_DENSITY, verdict, exposed, diagnostics);
        benchmark::DoNotOptimize(exposed.data());
    }
    state.counters["atoms"] = s.n();
    state.counters["exposed"] = static_cast<double>(std::count(exposed.begin(), exposed.end(), 1));
}

void BM_surface_stage_1ZLL(benchmark::State& state) {
    static const Structure s = read_real();
    run_stage(state, s);
}
BENCHMARK(BM_surface_stage_1ZLL)->Unit(benchmark::kMillisecond);

void BM_nsc_dclm_ubiquitin(benchmark::State& state) {
    static const Structure s = read_real(ubiquitin_path());
    run_dclm(state, s);
}
BENCHMARK(BM_nsc_dclm_ubiquitin)->Unit(benchmark::kMillisecond);

void BM_surface_stage_ubiquitin(benchmark::State& state) {
    static const Structure s = read_real(ubiquitin_path());
    run_stage(state, s);
}
BENCHMARK(BM_surface_stage_ubiquitin)->Unit(benchmark::kMillisecond);

// PDB file of fixed columns with the sphere radius minus the probe as occupancy.
int write_pdb(const Structure& s, const char* file) {
    std::FILE* f = std::fopen(file, "w");
    if (!f) return 1;
    for (int i = 0; i < s.n(); ++i) {
        const std::string& nm = s.names[static_cast<size_t>(i)];
        // Short names get a leading blank, so "CA" is printed as " CA " in the four-column field;
        // names of four or more characters fill it from the first column and are cut there.
        const std::string name = nm.size() < 4 ? " " + nm : nm.substr(0, 4);
        // Ten atoms share a residue number, so atom 5000 falls in residue 500 and the four-digit
        // column is not exceeded by the cluster.
        std::fprintf(f, "ATOM  %5d %-4s ALA A%4d    %8.3f%8.3f%8.3f%6.2f%6.2f           %c\n",
                     i + 1, name.c_str(), 1 + i / 10, s.co[3 * static_cast<size_t>(i)],
                     s.co[3 * static_cast<size_t>(i) + 1], s.co[3 * static_cast<size_t>(i) + 2],
                     kSphereRadius - kavo::PROBE_RADIUS, 0.0, nm[0]);
    }
    std::fprintf(f, "END\n");
    // Buffered output may reach the disk only on closing, so a full disk can first show up here.
    // The result becomes the exit code of the program.
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before Initialize, since the benchmark library does not know this option. The prefix
    // is 12 characters long, so argv[1] + 12 is the structure's name.
    if (argc == 3 && std::strncmp(argv[1], "--write-pdb=", 12) == 0) {
        const std::string which = argv[1] + 12;
        if (which == "real") return write_pdb(read_real(), argv[2]);
        if (which == "cluster") return write_pdb(make_cluster(), argv[2]);
        if (which == "ubiquitin") return write_pdb(read_real(ubiquitin_path()), argv[2]);
        std::fprintf(stderr, "unknown structure %s\n", which.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Initialize removes the options it knows from argv; anything left over ends the program
    // before a long run starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
