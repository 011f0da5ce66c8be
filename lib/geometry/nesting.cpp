/*
 * Runs the nesting search on a nesting::Context. nestShapes() rejects bad or oversized input and
 * answers a gap as large as the sheet with one copy. Otherwise it collects candidate units with
 * their lattices: single copies at 0 and 90 degrees, and pairs from pairCandidates() of a copy
 * with its half-turned twin, each with and without transposition. Each lattice fills the sheet at
 * kSheetSteps offsets per direction, and each non-empty fill is extended twice with edge strips,
 * which a memoised search over the same candidates fills at kStripSteps. The longest list wins and
 * is sorted into reading order.
 */
#include "geometry/nesting.h"

#include "geometry/nesting_engine.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// This is the same overhang that the engine's fill allows, so the fit checks here agree with it.
constexpr double kFitTolerance = 0.000001;
constexpr int kSheetSteps = 10;
constexpr int kStripSteps = 5;

struct Candidate {
    nesting::Unit unit;
    nesting::Lattice lattice;
    QString label;
};

// The width and height of the shape turned by `rotation`.
double turnedW(const NestShape& s, int rotation) {
    return (rotation % 180 == 0) ? s.w() : s.h();
}
double turnedH(const NestShape& s, int rotation) {
    return (rotation % 180 == 0) ? s.h() : s.w();
}

QList<NestPlacement> shifted(QList<NestPlacement> placements, double dx, double dy) {
    for (NestPlacement& p : placements) {
        p.x += dx;
        p.y += dy;
    }
    return placements;
}

bool fitsUpright(const NestShape& s, double areaW, double areaH) {
    // The lattice fill accepts a copy that overhangs by up to the tolerance on each side.
    return s.w() <= areaW + 2 * kFitTolerance && s.h() <= areaH + 2 * kFitTolerance;
}

} // namespace

NestResult nestShapes(const NestShape& shape, double sheetW, double sheetH, double gap) {
    if (shape.isEmpty() || !(sheetW > 0) || !(sheetH > 0) || !std::isfinite(sheetW) ||
        !std::isfinite(sheetH) || std::isnan(gap)) {
        return NestResult::none();
    }
    // A negative gap would let the edge strips overlap the main nest.
    gap = std::max(0.0, gap);

    const bool fitsStraight = fitsUpright(shape, sheetW, sheetH);
    // The turned check swaps the sheet's sides instead of the shape's.
    const bool fitsTurned = fitsUpright(shape, sheetH, sheetW);
    if (!fitsStraight && !fitsTurned) {
        return NestResult::none();
    }
    // With a gap as large as the sheet no two copies can share it: one copy at the corner, upright
    // when it fits so, which is what the full search ends with.
    if (gap >= std::max(sheetW, sheetH)) {
        const bool straight = shape.w() <= sheetW + kFitTolerance && shape.h() <= sheetH + kFitTolerance;
        const bool turned = shape.h() <= sheetW + kFitTolerance && shape.w() <= sheetH + kFitTolerance;
        if (!straight && !turned) {
            return NestResult::none();
        }
        NestResult one;
        one.placements.append(NestPlacement{0, 0, straight ? 0 : 90});
        one.strategy = QStringLiteral("single");
        return one;
    }

    // The cell size grows with the shape, so these bounds limit raster sizes in cells, not in
    // millimetres.
    const double cell = nesting::cellSizeFor(shape);
    if (std::max(shape.w(), shape.h()) / cell > kMaxNestShapeCells ||
        std::max(sheetW, sheetH) / cell > kMaxNestSheetCells) {
        return NestResult::none();
    }
    const int gapCells = nesting::gapCellsFor(gap, cell);
    nesting::Context ctx(shape, gapCells, cell);

    // The area is at least 1, so the division is defined. copyBound is the sheet's cells, padded
    // by 2 on each side, divided by the cells of one copy: a sheet of 1000 by 700 mm with 1 mm
    // cells and 500 cells per copy gives 1002 * 702 / 500 ≈ 1407.
    const std::int64_t unitArea = std::max<std::int64_t>(1, ctx.raster(0)->area());
    const double copyBound = (sheetW / cell + 2) * (sheetH / cell + 2) / double(unitArea);
    if (copyBound > kMaxNestCopies) {
        return NestResult::none();
    }

    std::vector<Candidate> candidates;
    // These are the single copies: each rotation with and without transposition, so at most four
    // lattices.
    for (const int rotation : {0, 90}) {
        for (const bool transpose : {false, true}) {
            nesting::Unit unit{nesting::Member{rotation, 0, 0}};
            if (auto lattice = ctx.lattice(unit, transpose)) {
                candidates.push_back({unit, *lattice, QStringLiteral("single")});
            }
        }
    }
    for (const int rotation : {0, 90}) {
        for (const nesting::Unit& unit : ctx.pairCandidates(rotation)) {
            for (const bool transpose : {false, true}) {
                if (auto lattice = ctx.lattice(unit, transpose)) {
                    candidates.push_back({unit, *lattice, QStringLiteral("pair")});
                }
            }
        }
    }

    QHash<QString, QList<NestPlacement>> stripMemo;
    // A strip narrower or lower than the shape's smaller side holds no copy in any orientation, so
    // it is skipped without a search.
    const double minSide = std::min(shape.w(), shape.h()) - 0.000001;
    auto strip = [&](double areaW, double areaH) -> QList<NestPlacement> {
        if (areaW < minSide || areaH < minSide) {
            return {};
        }
        // The key rounds to hundredths of a millimetre, so areas closer than that share whichever
        // result was found first.
        const QString key = QString::asprintf("%.2fx%.2f", areaW, areaH);
        if (auto it = stripMemo.constFind(key); it != stripMemo.constEnd()) {
            return *it;
        }
        QList<NestPlacement> best;
        for (const Candidate& c : candidates) {
            QList<NestPlacement> p = ctx.fill(c.unit, c.lattice, areaW, areaH, kStripSteps);
            if (p.size() > best.size()) {
                best = std::move(p);
            }
        }
        stripMemo.insert(key, best);
        return best;
    };

    QList<NestPlacement> best;
    QString bestLabel;
    for (const Candidate& c : candidates) {
        const QList<NestPlacement> p = ctx.fill(c.unit, c.lattice, sheetW, sheetH, kSheetSteps);
        if (p.size() > best.size()) {
            best = p;
            bestLabel = c.label;
        }
        if (p.isEmpty()) {
            continue;
        }
        // This is the bounding box of the main fill, measured from the sheet's top-left corner.
        double maxX = 0;
        double maxY = 0;
        for (const NestPlacement& pl : p) {
            maxX = std::max(maxX, pl.x + turnedW(shape, pl.rotation));
            maxY = std::max(maxY, pl.y + turnedH(shape, pl.rotation));
        }
        const QString stripLabel = c.label + QStringLiteral("+strip");

        // Variant A takes a right strip of full sheet height and a bottom strip only as wide as
        // the main fill.
        QList<NestPlacement> variantA = p;
        variantA += shifted(strip(sheetW - (maxX + gap), sheetH), maxX + gap, 0);
        variantA += shifted(strip(maxX, sheetH - (maxY + gap)), 0, maxY + gap);
        // The comparisons are strict, so on a tie the earlier candidate or variant is kept.
        if (variantA.size() > best.size()) {
            best = variantA;
            bestLabel = stripLabel;
        }

        // Variant B takes a bottom strip of full sheet width and a right strip only as tall as the
        // main fill.
        QList<NestPlacement> variantB = p;
        variantB += shifted(strip(sheetW, sheetH - (maxY + gap)), 0, maxY + gap);
        variantB += shifted(strip(sheetW - (maxX + gap), maxY), maxX + gap, 0);
        if (variantB.size() > best.size()) {
            best = variantB;
            bestLabel = stripLabel;
        }
    }

    if (best.isEmpty()) {
        return NestResult::none();
    }
    NestResult result;
    result.placements = nesting::sortReading(std::move(best));
    result.strategy = bestLabel;
    return result;
}

QFuture<NestResult> NestRunner::run(const NestShape& shape, double sheetW, double sheetH, double gap) {
    return QtConcurrent::run(
        [shape, sheetW, sheetH, gap]() { return nestShapes(shape, sheetW, sheetH, gap); });
}
