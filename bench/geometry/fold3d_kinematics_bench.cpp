// Posing a 25-panel box (walls, four corner gusset pairs, top and tuck flaps, four loose panels
// placed during assembly) at 100 progress values from flat to folded.
//
//   BUILD_DIR=build-fold-rel bash scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DKORVANTA_BENCH=ON
//   ./build-fold-rel/bench/bench_fold_pose

#include "geometry/fold3d_kinematics.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

QJsonArray rect(double x0, double y0, double x1, double y1) {
    return QJsonArray{QJsonArray{x0, y0}, QJsonArray{x1, y0}, QJsonArray{x1, y1}, QJsonArray{x0, y1}};
}

QJsonArray seg(double x0, double y0, double x1, double y1) {
    return QJsonArray{QJsonArray{x0, y0}, QJsonArray{x1, y1}};
}

QJsonObject panel(const QString& id, const QString& role, const QJsonArray& outline) {
    return QJsonObject{{"id", id}, {"role", role}, {"outline", outline}};
}

QJsonObject child(const QString& id, const QString& role, const QString& parent, const QJsonArray& hinge,
                  double angle, double axis, int stage, const QJsonArray& outline) {
    QJsonObject p = panel(id, role, outline);
    p.insert("parent", parent);
    p.insert("hinge", hinge);
    p.insert("angle_deg", angle);
    p.insert("axis_angle_deg", axis);
    p.insert("stage", stage);
    p.insert("layer_offset_mm", 0.3);
    return p;
}

Fold3dSpec boxOf25Panels() {
    // Base 200 x 120, walls 80 high; stage 0 walls (with the gussets rising), stage 1 gussets
    // settle, stage 2 top flaps, stage 3 tucks and assembly of the loose panels.
    const double L = 200, W = 120, H = 80;
    QJsonArray panels;
    panels.append(panel("base", "base", rect(0, 0, L, W)));
    panels.append(child("front", "wall_outer", "base", seg(0, W, L, W), 90, 90, 0, rect(0, W, L, W + H)));
    panels.append(child("back", "wall_outer", "base", seg(L, 0, 0, 0), 90, 90, 0, rect(0, -H, L, 0)));
    panels.append(child("left", "wall_outer", "base", seg(0, 0, 0, W), 90, -90, 0, rect(-H, 0, 0, W)));
    panels.append(child("right", "wall_outer", "base", seg(L, W, L, 0), 90, -90, 0, rect(L, 0, L + H, W)));

    // Corner gussets: one wing of each pair on a side wall (90 degrees), its partner on the
    // front or back wall (180 degrees), joined by a hinge chord.
    QJsonArray chords;
    const QJsonObject motion{{"kind", "right_corner_gusset"}, {"raise_stage", 0}, {"settle_stage", 1}};
    struct Corner {
        const char* name;
        const char* side;
        const char* endWall;
        double cx, cy, sx, sy; // corner of the base and the outward direction
    };
    const Corner corners[] = {{"fl", "left", "front", 0, W, -1, 1},
                              {"fr", "right", "front", L, W, 1, 1},
                              {"bl", "left", "back", 0, 0, -1, -1},
                              {"br", "right", "back", L, 0, 1, -1}};
    for (const Corner& c : corners) {
        const double ox = c.cx + c.sx * H, oy = c.cy + c.sy * H;
        QJsonObject p =
            child(QStringLiteral("%1_p").arg(c.name), "corner_wing", c.side, seg(ox, c.cy, c.cx, c.cy), 90,
                  90, 1, QJsonArray{QJsonArray{ox, c.cy}, QJsonArray{c.cx, c.cy}, QJsonArray{ox, oy}});
        p.insert("motion", motion);
        QJsonObject q =
            child(QStringLiteral("%1_q").arg(c.name), "corner_wing", c.endWall, seg(c.cx, c.cy, c.cx, oy),
                  180, -180, 1, QJsonArray{QJsonArray{c.cx, c.cy}, QJsonArray{c.cx, oy}, QJsonArray{ox, oy}});
        q.insert("motion", motion);
        panels.append(p);
        panels.append(q);
        chords.append(QJsonObject{{"type", "hinge"}, {"a", p.value("id")}, {"b", q.value("id")}});
    }

    // Top flaps on each wall (stage 2) and a tuck on each (stage 3).
    const struct {
        const char* wall;
        QJsonArray hinge, outline, tuckHinge, tuckOutline;
    } flaps[] = {
        {"front", seg(0, W + H, L, W + H), rect(0, W + H, L, W + H + 40), seg(0, W + H + 40, L, W + H + 40),
         rect(0, W + H + 40, L, W + H + 55)},
        {"back", seg(L, -H, 0, -H), rect(0, -H - 40, L, -H), seg(L, -H - 40, 0, -H - 40),
         rect(0, -H - 55, L, -H - 40)},
        {"left", seg(-H, 0, -H, W), rect(-H - 40, 0, -H, W), seg(-H - 40, 0, -H - 40, W),
         rect(-H - 55, 0, -H - 40, W)},
        {"right", seg(L + H, W, L + H, 0), rect(L + H, 0, L + H + 40, W), seg(L + H + 40, W, L + H + 40, 0),
         rect(L + H + 40, 0, L + H + 55, W)},
    };
    for (const auto& f : flaps) {
        const QString top = QStringLiteral("%1_top").arg(f.wall);
        panels.append(child(top, "top_flap", f.wall, f.hinge, 90, 90, 2, f.outline));
        panels.append(
            child(QStringLiteral("%1_tuck").arg(f.wall), "tuck", top, f.tuckHinge, 90, 90, 3, f.tuckOutline));
    }

    // Four loose panels placed in the last stage, two of them pushed in.
    QJsonArray assembly;
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("insert%1").arg(i);
        const double x0 = 400 + 130 * i;
        panels.append(panel(id, "insert", rect(x0, 0, x0 + 110, 70)));
        QJsonObject placement{{"root", id},
                              {"stage", 3},
                              {"quaternion", QJsonArray{0.5, 0.5, 0.5, 0.5}},
                              {"translate_mm", QJsonArray{-x0 + 40, 10 + 5 * i, 20}},
                              {"pivot_mm", QJsonArray{x0 + 55, 0, 35}},
                              {"lift_mm", QJsonArray{0, 120, 0}}};
        if (i % 2)
            placement.insert("insertion_mm", QJsonArray{0, -8, 0});
        assembly.append(placement);
    }

    const QJsonObject doc{{"schema", "velpora.fold3d/1"},
                          {"status", "auto"},
                          {"stage_count", 4},
                          {"orientation", QJsonObject{{"quaternion", QJsonArray{0, 0, 0, 1}}}},
                          {"panels", panels},
                          {"chords", chords},
                          {"assembly", assembly}};
    try {
        Fold3dSpec spec = Fold3dSpec::fromJson(doc);
        if (spec.panels().size() != 25) {
            std::fprintf(stderr, "expected 25 panels, got %lld\n",
                         static_cast<long long>(spec.panels().size()));
            std::abort();
        }
        return spec;
    } catch (const FoldFormatError& e) {
        std::fprintf(stderr, "benchmark box does not validate: %s\n", e.what());
        std::abort();
    }
}

constexpr int kSteps = 100;

// The map of world matrices by panel id, as the preview asks for it.
void BM_Pose25PanelBox(benchmark::State& state) {
    const Fold3dKinematics kin(boxOf25Panels(), 0.25);
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            Fold3dPoses poses = kin.pose(double(i) / (kSteps - 1));
            benchmark::DoNotOptimize(poses);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["us_per_pose"] = benchmark::Counter(
        double(state.iterations()) * kSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Pose25PanelBox)->Unit(benchmark::kMicrosecond);

// The same matrices into a reused vector in node order.
void BM_PoseInto25PanelBox(benchmark::State& state) {
    const Fold3dKinematics kin(boxOf25Panels(), 0.25);
    std::vector<FoldMat34> out;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            kin.poseInto(double(i) / (kSteps - 1), true, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_PoseInto25PanelBox)->Unit(benchmark::kMicrosecond);

// A pose plus the 3-D points of every outline corner, as one preview frame needs them.
void BM_PoseAndOutlines25PanelBox(benchmark::State& state) {
    const Fold3dKinematics kin(boxOf25Panels(), 0.25);
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            const double t = double(i) / (kSteps - 1);
            const Fold3dPoses poses = kin.pose(t);
            for (const Fold3dPanel& p : kin.spec().panels())
                for (const FoldPoint& pt : p.outline)
                    benchmark::DoNotOptimize(kin.worldPoint(poses, p.id, pt, t));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_PoseAndOutlines25PanelBox)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
