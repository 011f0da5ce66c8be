// Timing of the nesting engine and the rectangular imposition on the documented examples and a
// stress case. Run a Release build on one core:
//   taskset -c 0 build-rel/bench/geometry_nesting_bench

#include "geometry/imposition.h"
#include "geometry/nesting.h"
#include "geometry/nesting_engine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// An upright 20 wide and 60 tall with a 40-long arm, 20 tall, across its top: area 1200 + 800 =
// 2000 in a 60 by 60 bounding box.
NestShape lShape() {
    return NestShape(QList<NestRing>{{{0, 0}, {20, 0}, {20, 40}, {60, 40}, {60, 60}, {0, 60}}});
}

// A right triangle with legs 80 and 40, filling half its bounding box.
NestShape triangle() {
    return NestShape(QList<NestRing>{{{0, 0}, {80, 0}, {0, 40}}});
}

// A box-net like outline with rounded corners, 1000 points: the size of a real dieline contour.
NestShape roundedNet() {
    // Four quarter arcs of radius 15 with 250 points each, taken by increasing angle from the
    // bottom-right corner. k / 249 puts each arc's last point on the next straight side, so each
    // side is the segment between two arcs.
    NestRing ring;
    const double w = 180, h = 120, r = 15;
    const QPointF centres[4] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 250; ++k) {
            const double a = (c - 1) * M_PI / 2 + (k / 249.0) * M_PI / 2;
            ring.append(centres[c] + QPointF(r * std::cos(a), r * std::sin(a)));
        }
    }
    return NestShape(QList<NestRing>{ring});
}

// Reports the last copy count as a counter. A negative expected count turns the check off; any
// other mismatch marks the run as failed after timing.
void nest(benchmark::State& state, const NestShape& shape, double sheetW, double sheetH, double gap,
          int expected) {
    int count = 0;
    for (auto _ : state) {
        const NestResult r = nestShapes(shape, sheetW, sheetH, gap);
        count = r.count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["copies"] = count;
    if (expected >= 0 && count != expected) {
        state.SkipWithError("unexpected number of copies");
    }
}

void BM_NestRectangle(benchmark::State& state) {
    nest(state, NestShape::rect(100, 50), 700, 500, 2, 58);
}
void BM_NestLShape(benchmark::State& state) {
    nest(state, lShape(), 300, 200, 2, 18);
}
void BM_NestTriangle(benchmark::State& state) {
    nest(state, triangle(), 300, 200, 3, 28);
}
// Stress: many small copies on a large sheet.
void BM_NestStress10mmOn1000x700(benchmark::State& state) {
    nest(state, NestShape::rect(10, 10), 1000, 700, 1, 5642);
}
// A gap just below the sheet's size: the search runs over very wide grown rasters.
void BM_NestGapNearSheetSize(benchmark::State& state) {
    // A second 100 by 50 copy would need 890 across or 790 down, beyond the 700 by 500 sheet, so
    // exactly one copy is expected.
    nest(state, NestShape::rect(100, 50), 700, 500, 690, 1);
}

void BM_NestRoundedNet1000Points(benchmark::State& state) {
    nest(state, roundedNet(), 700, 500, 3, -1);
}

// The small lattice and fill examples of the engine.
void BM_LatticeAndFill10x5(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the loop, so the context's construction is timed along with the lattice,
        // fill and pair-candidate calls.
        nesting::Context ctx(NestShape::rect(10, 5), 2, 1.0);
        const nesting::Unit single{nesting::Member{0, 0, 0}};
        const auto lattice = ctx.lattice(single, false);
        benchmark::DoNotOptimize(ctx.fill(single, *lattice, 40, 20));
        benchmark::DoNotOptimize(ctx.pairCandidates(0));
    }
}

void impose(benchmark::State& state, double sheetW, double sheetH, double itemW, double itemH, double gap,
            int expected) {
    int count = 0;
    for (auto _ : state) {
        const SheetLayout layout = computeBestLayout(sheetW, sheetH, std::nullopt, itemW, itemH, gap);
        count = layout.count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["pieces"] = count;
    if (count != expected) {
        state.SkipWithError("unexpected number of pieces");
    }
}

void BM_Impose100x70_40x30(benchmark::State& state) {
    // Neither orientation alone reaches 5 (2 × 2 = 4 upright, 3 × 1 = 3 turned), so the expected
    // count needs both orientations on one sheet.
    impose(state, 100, 70, 40, 30, 0, 5);
}
void BM_Impose100x70_30x20(benchmark::State& state) {
    impose(state, 100, 70, 30, 20, 0, 10);
}
void BM_Impose100x100_30x30_gap5(benchmark::State& state) {
    // Three across take 3 × 30 + 2 × 5 = 100, exactly the sheet, so 3 × 3 = 9.
    impose(state, 100, 100, 30, 30, 5, 9);
}
void BM_Impose700x500_90x55_gap2(benchmark::State& state) {
    impose(state, 700, 500, 90, 55, 2, 61);
}
// 5733 is the plain grid with the gap only between pieces: 11n - 1 ≤ 1000 gives 91 across, 11n - 1
// ≤ 700 gives 63 down, and 91 × 63 = 5733.
void BM_Impose1000x700_10x10_gap1(benchmark::State& state) {
    impose(state, 1000, 700, 10, 10, 1, 5733);
}

} // namespace

BENCHMARK(BM_NestRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestLShape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestStress10mmOn1000x700)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestGapNearSheetSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestRoundedNet1000Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatticeAndFill10x5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Impose100x70_40x30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Impose100x70_30x20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Impose100x100_30x30_gap5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Impose700x500_90x55_gap2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Impose1000x700_10x10_gap1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
