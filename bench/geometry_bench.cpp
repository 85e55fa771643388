// Geometry hot paths against the same operations written with Eigen, in
// nanoseconds per operation and as a ratio to Eigen.
#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/geometry/bbox.h"
#include "foundation/geometry/matrix.h"
#include "foundation/geometry/persp_info.h"
#include "foundation/geometry/xform.h"

namespace {

using namespace qmdl;
using Eigen::Affine3d;
using Eigen::Matrix3d;
using Eigen::Vector3d;

// Lets the loops wrap the running index with a mask instead of a division: i & 1023 takes 1024
// back to 0 and 1025 to 1. Another value that is not a power of two would skip some points.
constexpr std::size_t kCount = 1024;  // a power of two

// Each input is held twice, once in our type and once in Eigen's, at the same index, so both sides
// of a ratio work on equal numbers.
struct Data {
    std::vector<mgPoint_c> points;
    std::vector<Vector3d> epoints;
    std::vector<mgMatrix_c> matrices;
    std::vector<Matrix3d> ematrices;
    mgXform_c general, perspective;
    Affine3d egeneral;
    Vector3d eye;
    double isoDistance = 0;

    // The fixed seed repeats the inputs from run to run. Both point lists are filled from the one
    // p, because drawing separately for each library would give them different points.
    Data() {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> u(-100, 100);
        for (std::size_t i = 0; i < kCount; ++i) {
            const Vector3d p(u(rng), u(rng), u(rng));
            points.emplace_back(p.x(), p.y(), p.z());
            epoints.push_back(p);
        }
        // The matrix product benchmarks index with & 63, so this count and that mask must change
        // together.
        for (std::size_t i = 0; i < 64; ++i) {
            const mgMatrix_c M = mg_RotationMatrix(u(rng), mgVector_c(u(rng), u(rng), u(rng)));
            matrices.push_back(M);
            Matrix3d e;
            // Elements are copied without transposing, so A * B is the same product on both sides.
            // Only the point transform below needs the transpose.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) e(r, c) = M.element(r, c);
            ematrices.push_back(e);
        }
        const mgMatrix_c R = matrices[0];
        general = mg_RestoreXform(R, mgVector_c(1, -2, 3), 1.5);
        egeneral = Affine3d::Identity();
        // Column vectors: the transpose of our row-vector matrix.
        egeneral.linear() = 1.5 * ematrices[0].transpose();
        egeneral.translation() = Vector3d(1, -2, 3);
        perspective = general;
        mgPerspInfo_c info(0, 0, -500, 1);
        info.setCameraFOVPlaneDistance(10);
        perspective.addPerspectiveInfo(info);
        // The eye and distance repeat the numbers given to info above, for the projection written
        // out by hand on Eigen's side. Change them together.
        eye = Vector3d(0, 0, -500);
        isoDistance = 10;
    }
};

// Built on the first call and shared from then on. The benchmarks call it before their timed loop,
// so the construction is not measured.
const Data& data() {
    static const Data d;
    return d;
}

void BM_ours_point_identity(benchmark::State& state) {
    const Data& d = data();
    const mgXform_c I;
    std::size_t i = 0;
    for (auto _ : state) {
        mgPoint_c p = d.points[i++ & (kCount - 1)] * I;
        benchmark::DoNotOptimize(p);
    }
}
void BM_eigen_point_identity(benchmark::State& state) {
    const Data& d = data();
    const Affine3d I = Affine3d::Identity();
    std::size_t i = 0;
    for (auto _ : state) {
        Vector3d p = I * d.epoints[i++ & (kCount - 1)];
        benchmark::DoNotOptimize(p);
    }
}

void BM_ours_point_general(benchmark::State& state) {
    const Data& d = data();
    std::size_t i = 0;
    for (auto _ : state) {
        mgPoint_c p = d.points[i++ & (kCount - 1)] * d.general;
        benchmark::DoNotOptimize(p);
    }
}
void BM_eigen_point_general(benchmark::State& state) {
    const Data& d = data();
    std::size_t i = 0;
    for (auto _ : state) {
        Vector3d p = d.egeneral * d.epoints[i++ & (kCount - 1)];
        benchmark::DoNotOptimize(p);
    }
}

void BM_ours_point_perspective(benchmark::State& state) {
    const Data& d = data();
    std::size_t i = 0;
    for (auto _ : state) {
        mgPoint_c p = d.points[i++ & (kCount - 1)] * d.perspective;
        benchmark::DoNotOptimize(p);
    }
}
void BM_eigen_point_perspective(benchmark::State& state) {
    const Data& d = data();
    std::size_t i = 0;
    for (auto _ : state) {
        Vector3d p = d.egeneral * d.epoints[i++ & (kCount - 1)];
        const double dz = p.z() - d.eye.z();
        // Scales x and y about the eye and leaves z alone. With the eye at z = -500, a point at z
        // = 0 has dz = 500 and a factor of 10 / 500 = 0.02, so x = 100 becomes 2. A point level
        // with the eye stays unprojected, which avoids dividing by almost zero.
        if (std::fabs(dz) > 1e-8) p.head<2>() = (p.head<2>() - d.eye.head<2>()) * (d.isoDistance / dz) + d.eye.head<2>();
        benchmark::DoNotOptimize(p);
    }
}

// The same box with bounding sphere, on Eigen's aligned box.
struct EigenBox {
    // The inverted corners and the negative radius both mark the box as unset, so the first extend
    // replaces everything.
    Eigen::AlignedBox3d box{Vector3d(1, 1, 1), Vector3d(-1, -1, -1)};
    Vector3d c = Vector3d::Zero();
    double r = -2.0;

    bool isSet() const { return r >= 0.0 && (box.min().array() <= box.max().array()).all(); }
    // Offset from the sphere's centre to the box corner farthest from it, picked axis by axis with
    // its sign: lo = -3 and hi = 2 give -3.
    Eigen::Array3d farthest() const {
        const Eigen::Array3d lo = box.min().array() - c.array(), hi = box.max().array() - c.array();
        return (lo.abs() > hi.abs()).select(lo, hi);
    }
    bool isValid() const {
        if (!isSet() || !std::isfinite(r)) return false;
        // The tolerance grows tenfold for each decimal digit of r / 1e6. For r = 2.5e7, k goes 25,
        // 2, 0, so n = 100 and tol = 1e-6; below 1e6 it stays 1e-8.
        double k = std::floor(r / 1e6), n = 1.0;
        while (k > 0.0) {
            n *= 10.0;
            k = std::floor(k / 10.0);
        }
        const double tol = n * 1e-8, rtol = r + tol;
        const Eigen::Array3d lo = box.min().array() - c.array(), hi = box.max().array() - c.array();
        // An axis whose centre is huge against the tolerance is left out of the face test: with
        // tol = 1e-8 that starts at |c| = 1e5.
        const auto checked = (c.array() / tol).abs() < 1e13;
        if ((checked && ((lo.abs() > rtol) || (hi.abs() > rtol))).any()) return false;
        // Offset from the centre to the nearest point of the box, zero on an axis where the centre
        // lies between the faces: lo = 2, hi = 5 give 2, while lo = -1, hi = 4 give 0. If even
        // that point is outside the sphere, the two do not touch.
        const Eigen::Array3d q = lo.max(0.0) + hi.min(0.0);
        if (q.matrix().squaredNorm() > r * r * 1.00000001 + 1e-8) return false;
        return r * r * 0.99999999 - 1e-8 <= farthest().matrix().squaredNorm();
    }
    // When the farthest corner lies clearly inside the sphere, the sphere is replaced by the one
    // around the box's diagonal, which is never larger. The margins are half those of the last
    // test in isValid, so a sphere left alone here still passes it at the next extend.
    void refit() {
        const double q = farthest().matrix().squaredNorm();
        if (q + 5e-9 < r * r || (r > 1e-10 && q * 1.000000005 < r * r)) {
            c = box.center();
            r = box.diagonal().norm() / 2.0;
        }
    }
    void extend(const Vector3d& p) {
        if (!isValid()) {
            box = Eigen::AlignedBox3d(p, p);
            c = p;
            r = 0.0;
            return;
        }
        box.extend(p);
        const Vector3d dv = p - c;
        // The smallest sphere holding the old one and p. With c = 0, r = 1 and p at x = 3, L = 3
        // and R = 2, so the centre moves to x = 1 and the sphere spans -1 to 3. R > r implies L >
        // r, so the division by L is never by zero.
        const double L = dv.norm(), R = (r + L) / 2.0;
        if (R > r) {
            c += ((R - r) / L) * dv;
            r = R;
            refit();
        }
    }
};

void BM_ours_box_union_point(benchmark::State& state) {
    const Data& d = data();
    mgBBox_c box;
    std::size_t i = 0;
    for (auto _ : state) {
        box |= d.points[i++ & (kCount - 1)];
        benchmark::DoNotOptimize(box);
    }
}
// The box lives across iterations, so its corners stop moving after the first 1024 points and
// later iterations mostly measure the checks.
void BM_eigen_box_union_point(benchmark::State& state) {
    const Data& d = data();
    EigenBox box;
    std::size_t i = 0;
    for (auto _ : state) {
        box.extend(d.epoints[i++ & (kCount - 1)]);
        benchmark::DoNotOptimize(box);
    }
}

void BM_ours_matrix_product(benchmark::State& state) {
    const Data& d = data();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++;
        mgMatrix_c C = d.matrices[k & 63] * d.matrices[(k + 1) & 63];
        benchmark::DoNotOptimize(C);
    }
}
void BM_eigen_matrix_product(benchmark::State& state) {
    const Data& d = data();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++;
        Matrix3d C = d.ematrices[k & 63] * d.ematrices[(k + 1) & 63];
        Vector3d r0 = C.row(0), r1 = C.row(1);
        const Vector3d r2 = C.row(2);
        // The e values measure how far each row's squared length is from 1, the d values how far
        // the rows are from perpendicular.
        const double e0 = 1 - r0.squaredNorm(), e1 = 1 - r1.squaredNorm(), e2 = 1 - r2.squaredNorm();
        const double d01 = r0.dot(r1), d02 = r0.dot(r2), d12 = r1.dot(r2);
        if (std::fabs(e0) + std::fabs(e1) + std::fabs(e2) + std::fabs(d01) + std::fabs(d02) + std::fabs(d12) >= 1e-15) {
            // One approximate step to unit length without a square root: a squared length of
            // 1.0002 gives e0 = -0.0002 and a factor of 0.9999.
            r0 *= e0 / 2 + 1;
            r1 *= e1 / 2 + 1;
            r1 -= d01 * r0;
            // The third row is rebuilt perpendicular to the other two, then flipped if it opposes
            // the old one, so a mirroring matrix keeps its handedness.
            Vector3d n = r0.cross(r1);
            if (n.dot(r2) < 0) n = -n;
            C.row(0) = r0;
            C.row(1) = r1;
            C.row(2) = n;
        }
        const bool identity = ((C - Matrix3d::Identity()).array().abs() < 1e-12).all();
        benchmark::DoNotOptimize(C);
        benchmark::DoNotOptimize(identity);
    }
}

BENCHMARK(BM_ours_point_identity);
BENCHMARK(BM_eigen_point_identity);
BENCHMARK(BM_ours_point_general);
BENCHMARK(BM_eigen_point_general);
BENCHMARK(BM_ours_point_perspective);
BENCHMARK(BM_eigen_point_perspective);
BENCHMARK(BM_ours_box_union_point);
BENCHMARK(BM_eigen_box_union_point);
BENCHMARK(BM_ours_matrix_product);
BENCHMARK(BM_eigen_matrix_product);

// Keeps the time per iteration of every run, then prints ours / Eigen from
// the median of the repetitions, and the largest ratio of one repetition of
// ours to the same repetition of Eigen's (with repetitions interleaved, as
// main asks by default, the two of a pair ran side by side).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips the mean, median and other aggregate rows, which would otherwise be counted as
            // extra samples.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_ns[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-18s %10s %10s %8s %8s\n", "operation", "ours ns", "eigen ns", "ratio", "worst");
        for (const auto& [name, times] : m_ns) {
            // Pairs are found by name: BM_ours_point_general looks up BM_eigen_point_general. An
            // operation whose partner was filtered out gets no row.
            if (name.rfind("BM_ours_", 0) != 0) continue;
            const std::string op = name.substr(8);
            const auto eigen = m_ns.find("BM_eigen_" + op);
            if (eigen == m_ns.end()) continue;
            const double ours = median(times), theirs = median(eigen->second);
            double worst = 0.0;
            // Pairs repetitions by position. Ours 10, 12 against 10, 8 gives a ratio of 11 / 9 =
            // 1.22 and a worst of 12 / 8 = 1.5.
            for (std::size_t k = 0; k < std::min(times.size(), eigen->second.size()); ++k)
                worst = std::max(worst, times[k] / eigen->second[k]);
            std::printf("%-18s %10.2f %10.2f %8.2f %8.2f\n", op.c_str(), ours, theirs, ours / theirs, worst);
        }
    }

private:
    // Sorts its own copy, since the pairing by repetition needs the stored order intact. The list
    // must not be empty.
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }

    std::map<std::string, std::vector<double>> m_ns;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of ours and Eigen's run in turn unless asked otherwise, so
    // that a burst of load on the machine falls on both sides of a ratio.
    std::vector<char*> args(argv, argv + argc);
    const std::string interleave = "--benchmark_enable_random_interleaving";
    // Matching the prefix also catches the flag given with =false, so the caller's choice stands.
    if (std::none_of(args.begin(), args.end(), [&](const char* a) { return std::string(a).rfind(interleave, 0) == 0; }))
        args.push_back(const_cast<char*>("--benchmark_enable_random_interleaving=true"));
    // argv conventionally ends in a null pointer that argc does not count, hence the - 1 below.
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
