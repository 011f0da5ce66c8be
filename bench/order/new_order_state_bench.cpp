// The work on the UI thread while the manager edits the calculation form with nesting on: one edit
// of a size and the pass that follows it (imposition, nest key, layout in force, per-sheet count).
// The nesting runs themselves are on worker threads and are not part of this figure.
//   taskset -c 0 build/bench/bench_order_new_order_state

#include "order/new_order_state.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A box-net like outline with rounded corners, 1000 points.
std::shared_ptr<const NestShape> roundedNet() {
    NestRing ring;
    const double w = 180, h = 120, r = 15;
    const QPointF centres[4] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 250; ++k) {
            const double a = (c - 1) * M_PI / 2 + (k / 249.0) * M_PI / 2;
            ring.append(centres[c] + QPointF(r * std::cos(a), r * std::sin(a)));
        }
    return std::make_shared<const NestShape>(QList<NestRing>{ring});
}

void editWithNesting(benchmark::State& state, bool withNet) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    NewOrderViewState form;
    AttachedModule module;
    module.code = QStringLiteral("M1");
    module.width = 180;
    module.height = 120;
    if (withNet)
        module.net = roundedNet();
    form.start(module);
    form.applyCatalog(QJsonDocument::fromJson(R"({"product_types": [{"id": 1}],
        "materials": [{"id": 1, "width_mm": 720, "height_mm": 1020}]})")
                          .object());
    form.chooseMaterial(1);
    form.setDivision(2);
    int i = 0;
    for (auto _ : state) {
        form.edit(NewOrderViewState::Field::width, QString::number(90 + (i++ % 40)));
        form.edit(NewOrderViewState::Field::gap, QString::number(1 + (i % 3)));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.layoutPerSheet());
    }
}

} // namespace

BENCHMARK_CAPTURE(editWithNesting, net_1000_points, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editWithNesting, plain_rectangle, false)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
