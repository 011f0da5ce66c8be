// Lattice search, lattice fill, the nesting entry and its background runner.

#include "geometry/nesting_engine.h"

#include "geometry/nesting.h"
#include "ring_geometry.h"

#include <QElapsedTimer>
#include <QFutureSynchronizer>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace nesting;

// These registrations let data columns hold NestShape and an optional Lattice.
Q_DECLARE_METATYPE(NestShape)
Q_DECLARE_METATYPE(std::optional<Lattice>)

namespace {

NestShape lShape() {
    // 60 by 60 mm with 20 mm wide arms.
    return NestShape(QList<NestRing>{{{0, 0}, {20, 0}, {20, 40}, {60, 40}, {60, 60}, {0, 60}}});
}

NestShape triangle() {
    // A right triangle with legs of 80 and 40 mm.
    return NestShape(QList<NestRing>{{{0, 0}, {80, 0}, {0, 40}}});
}

// The outer ring has two notches, and the second ring is a 10 by 10 square hole at 25, 15.
NestShape notchedShape() {
    // A box net like outline with a notch and a hole.
    return NestShape(QList<NestRing>{{{0, 10},
                                      {15, 10},
                                      {15, 0},
                                      {45, 0},
                                      {45, 10},
                                      {70, 10},
                                      {70, 35},
                                      {40, 35},
                                      {40, 52},
                                      {20, 52},
                                      {20, 35},
                                      {0, 35}},
                                     {{25, 15}, {35, 15}, {35, 25}, {25, 25}}});
}

// The outline of a placed copy on the sheet.
QList<NestRing> placedRings(const NestShape& shape, const NestPlacement& p) {
    QList<NestRing> out;
    for (const NestRing& ring : shape.rings()) {
        NestRing r;
        for (const QPointF& v : ring) {
            // rotatePoint turns each vertex within the shape's w by h box; the placement's x and y
            // then move it onto the sheet.
            const QPointF t = rotatePoint(v, p.rotation, shape.w(), shape.h());
            r.append(QPointF(t.x() + p.x, t.y() + p.y));
        }
        out.append(r);
    }
    return out;
}

double segmentPointDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    // t is where p projects onto a to b as a fraction of its length. Clamping it to 0 to 1 keeps
    // the nearest point on the segment, and a segment of zero length uses t 0, its start. For p
    // (5, 3), a (0, 0) and b (10, 0), t is 0.5 and the distance is 3.
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

bool segmentsCross(QPointF a, QPointF b, QPointF c, QPointF d) {
    auto orient = [](QPointF p, QPointF q, QPointF r) {
        return (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x());
    };
    const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    // Only a proper crossing counts: a zero orientation, that is touching or collinear ends, gives
    // false. Touching segments still give distance 0 through the endpoint distances.
    return ((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0)) && o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0;
}

// The smallest distance between two outlines (only their outer rings matter for the clearance);
// 0 when they cross or one lies inside the other.
double outlineDistance(const QList<NestRing>& a, const QList<NestRing>& b) {
    const NestRing& ra = a.front();
    const NestRing& rb = b.front();
    // Nested outlines have no crossing edges, so containment is tested separately, using one
    // vertex of the other ring.
    if (insideRing(ra, rb.front()) || insideRing(rb, ra.front())) {
        return 0;
    }
    // Segments that do not cross are nearest at one of the four endpoints, so these four endpoint
    // distances per edge pair give the exact minimum.
    double best = 1e300;
    for (qsizetype i = 0; i < ra.size(); ++i) {
        const QPointF a0 = ra[i], a1 = ra[(i + 1) % ra.size()];
        for (qsizetype j = 0; j < rb.size(); ++j) {
            const QPointF b0 = rb[j], b1 = rb[(j + 1) % rb.size()];
            if (segmentsCross(a0, a1, b0, b1)) {
                return 0;
            }
            best = std::min({best, segmentPointDistance(a0, b0, b1), segmentPointDistance(a1, b0, b1),
                             segmentPointDistance(b0, a0, a1), segmentPointDistance(b1, a0, a1)});
        }
    }
    return best;
}

// Every copy lies on the sheet and keeps the gap to every other copy.
void verifyPlacementsSound(const NestShape& shape, const NestResult& r, double sheetW, double sheetH,
                           double gap) {
    QList<QRectF> boxes;
    for (const NestPlacement& p : r.placements) {
        QVERIFY(p.rotation == 0 || p.rotation == 90 || p.rotation == 180 || p.rotation == 270);
        const bool turned = p.rotation % 180 != 0;
        // Turned copies swap width and height, so the box of a 90 or 270 placement is h wide and w
        // tall.
        const QRectF box(p.x, p.y, turned ? shape.h() : shape.w(), turned ? shape.w() : shape.h());
        // All bounds allow 1e-6 of rounding error.
        QVERIFY2(box.left() >= -1e-6 && box.top() >= -1e-6 && box.right() <= sheetW + 1e-6 &&
                     box.bottom() <= sheetH + 1e-6,
                 qPrintable(p.toString()));
        boxes.append(box);
    }
    for (qsizetype i = 0; i < r.placements.size(); ++i) {
        for (qsizetype j = i + 1; j < r.placements.size(); ++j) {
            // Growing one box by the gap, less 1e-6, on each side leaves no overlap only when the
            // boxes are at least the gap apart. The outlines lie within their boxes, so the exact
            // outline check runs only for neighbouring pairs.
            const QRectF a = boxes[i].adjusted(-gap + 1e-6, -gap + 1e-6, gap - 1e-6, gap - 1e-6);
            if (!a.intersects(boxes[j])) {
                continue; // boxes already at least the gap apart
            }
            const double d =
                outlineDistance(placedRings(shape, r.placements[i]), placedRings(shape, r.placements[j]));
            QVERIFY2(d >= gap - 1e-6,
                     qPrintable(QStringLiteral("%1 and %2 are %3 mm apart")
                                    .arg(r.placements[i].toString(), r.placements[j].toString())
                                    .arg(d)));
        }
    }
}

bool inReadingOrder(const QList<NestPlacement>& list) {
    for (qsizetype i = 1; i < list.size(); ++i) {
        const NestPlacement& a = list[i - 1];
        const NestPlacement& b = list[i];
        // Placements within 1e-6 in y count as one row, where x must not fall; otherwise y must
        // not fall.
        if (std::abs(a.y - b.y) > 1e-6 ? a.y > b.y : a.x > b.x) {
            return false;
        }
    }
    return true;
}

// The most copies that single units of one rotation place on a sheet (either raster orientation).
int singleCount(Context& ctx, int rotation, double sheetW, double sheetH) {
    int best = 0;
    // A lattice may not exist for a unit, so each orientation is tried and the larger fill wins.
    for (const bool transpose : {false, true}) {
        const Unit unit{Member{rotation, 0, 0}};
        if (auto l = ctx.lattice(unit, transpose)) {
            best = std::max(best, int(ctx.fill(unit, *l, sheetW, sheetH).size()));
        }
    }
    return best;
}

int pairCount(Context& ctx, double sheetW, double sheetH) {
    int best = 0;
    for (const int rotation : {0, 90}) {
        // Pair units are tried from both upright and turned bases, each with both orientations.
        for (const Unit& unit : ctx.pairCandidates(rotation)) {
            for (const bool transpose : {false, true}) {
                if (auto l = ctx.lattice(unit, transpose)) {
                    best = std::max(best, int(ctx.fill(unit, *l, sheetW, sheetH).size()));
                }
            }
        }
    }
    return best;
}

} // namespace

class NestingSearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lattices();
    void fillOfRectangleLattice();
    void fillDegenerate_data();
    void fillDegenerate();
    void fillTolerance();
    void pairCandidatesOfRectangle();

    void cellSizes_data();
    void cellSizes();
    void workedExamples_data();
    void workedExamples();
    void rectangleExampleInDetail();
    void singlesAndPairsOfExamples();
    void soundResults_data();
    void soundResults();
    void badInput_data();
    void badInput();
    void bigGapLeavesOneCopy();
    void sortReadingRows();
    void runnerMatchesSynchronousRun();
};

void NestingSearchTest::lattices() {
    // The two numbers after the shape are the gap in cells and the cell size in mm, as the L shape
    // and triangle contexts below match the cellSizes rows.
    Context ctx(NestShape::rect(10, 5), 2, 1.0);
    const Unit single{Member{0, 0, 0}};
    QCOMPARE(ctx.lattice(single, false), std::optional<Lattice>(Lattice{13, 0, 0, 7}));
    QCOMPARE(ctx.lattice(single, true), std::optional<Lattice>(Lattice{0, 8, 12, 0}));

    // Upright 100 by 50 copies with a 2 mm gap at 0.3125 mm cells: 328 columns by 167 rows.
    Context big(NestShape::rect(100, 50), 7, 0.3125);
    const std::optional<Lattice> l = big.lattice(single, false);
    QVERIFY(l);
    // Cell counts times the cell size give the steps in mm: 328 * 0.3125 = 102.5 and 167 * 0.3125
    // = 52.1875, the steps checked in rectangleExampleInDetail.
    QCOMPARE(l->ax, 328);
    QCOMPARE(l->ay, 0);
    QCOMPARE(l->by, 167);
}

void NestingSearchTest::fillOfRectangleLattice() {
    Context ctx(NestShape::rect(10, 5), 2, 1.0);
    const Unit single{Member{0, 0, 0}};
    const QList<NestPlacement> p = ctx.fill(single, Lattice{13, 0, 0, 7}, 40, 20);
    // Steps of 13 across and 7 down in 1 mm cells fit x 0, 13 and 26 (26 + 10 = 36 is within 40)
    // and y 0, 7 and 14 (14 + 5 = 19 is within 20): 3 by 3.
    QCOMPARE(p.size(), 9);
    QList<NestPlacement> expected;
    for (const double y : {0.0, 7.0, 14.0}) {
        for (const double x : {0.0, 13.0, 26.0}) {
            expected.append(NestPlacement{x, y, 0});
        }
    }
    QCOMPARE(p, expected);
    // With steps of 12 across and 8 down, x 0, 12 and 24 fit and y 0 and 8 fit, for 6.
    QCOMPARE(ctx.fill(single, Lattice{0, 8, 12, 0}, 40, 20).size(), 6);
}

void NestingSearchTest::fillDegenerate_data() {
    QTest::addColumn<int>("ax");
    QTest::addColumn<int>("ay");
    QTest::addColumn<int>("bx");
    QTest::addColumn<int>("by");
    QTest::addColumn<double>("areaW");
    QTest::addColumn<double>("areaH");
    // (13, 0) and (26, 0) are parallel, so they span no area and cannot tile it.
    QTest::newRow("zero determinant") << 13 << 0 << 26 << 0 << 40.0 << 20.0;
    QTest::newRow("zero vectors") << 0 << 0 << 0 << 0 << 40.0 << 20.0;
    QTest::newRow("area of width 0") << 13 << 0 << 0 << 7 << 0.0 << 20.0;
    QTest::newRow("negative height") << 13 << 0 << 0 << 7 << 40.0 << -1.0;
    QTest::newRow("NaN width") << 13 << 0 << 0 << 7 << qQNaN() << 20.0;
    // A copy needs 10 mm, so a 9 mm wide area holds none.
    QTest::newRow("area smaller than a copy") << 13 << 0 << 0 << 7 << 9.0 << 20.0;
}

void NestingSearchTest::fillDegenerate() {
    QFETCH(int, ax);
    QFETCH(int, ay);
    QFETCH(int, bx);
    QFETCH(int, by);
    QFETCH(double, areaW);
    QFETCH(double, areaH);
    Context ctx(NestShape::rect(10, 5), 2, 1.0);
    QVERIFY(ctx.fill(Unit{Member{0, 0, 0}}, Lattice{ax, ay, bx, by}, areaW, areaH).isEmpty());
}

void NestingSearchTest::fillTolerance() {
    Context ctx(NestShape::rect(10, 5), 2, 1.0);
    const Unit single{Member{0, 0, 0}};
    // Three copies need 36 mm; 1e-7 mm less still takes them, 1e-5 mm less does not.
    QCOMPARE(ctx.fill(single, Lattice{13, 0, 0, 7}, 36 - 1e-7, 5).size(), 3);
    QCOMPARE(ctx.fill(single, Lattice{13, 0, 0, 7}, 36 - 1e-5, 5).size(), 2);
}

void NestingSearchTest::pairCandidatesOfRectangle() {
    Context ctx(NestShape::rect(10, 5), 2, 1.0);
    const std::vector<Unit> pairs = ctx.pairCandidates(0);
    QCOMPARE(pairs.size(), std::size_t(8));
    // The second number of the first two partners, 13 and -13, equals the column step of the
    // single lattice, so these partners sit one step to the right and one to the left in the same
    // row.
    QCOMPARE(pairs[0], (Unit{Member{0, 0, 0}, Member{180, 13, 0}}));
    QCOMPARE(pairs[1], (Unit{Member{0, 0, 0}, Member{180, -13, 0}}));
    for (std::size_t k = 2; k < pairs.size(); ++k) {
        QCOMPARE(pairs[k][0], (Member{0, 0, 0}));
        QCOMPARE(pairs[k][1].rotation, 180);
        QVERIFY(pairs[k][1].dy != 0);
    }
    // Rows one higher and one lower come next.
    QCOMPARE(std::abs(pairs[2][1].dy), 1);
    // No two candidates repeat an offset.
    for (std::size_t a = 0; a < pairs.size(); ++a) {
        for (std::size_t b = a + 1; b < pairs.size(); ++b) {
            // The first member is always the upright copy at the origin, so comparing the second
            // members is enough to find repeats.
            QVERIFY(!(pairs[a][1] == pairs[b][1]));
        }
    }
    const std::vector<Unit> turned = ctx.pairCandidates(90);
    QVERIFY(!turned.empty());
    QCOMPARE(turned[0][0].rotation, 90);
    // Turned bases pair with a copy 180 further round, just as upright ones do.
    QCOMPARE(turned[0][1].rotation, 270);
}

void NestingSearchTest::cellSizes_data() {
    QTest::addColumn<NestShape>("shape");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("cell");
    QTest::addColumn<int>("gapCells");
    // Every row matches a cell size equal to the longer side divided by 320, clamped to 0.2 to 4
    // (100 / 320 = 0.3125, and 60 / 320 rises to 0.2), and gap cells equal to gap / cell rounded
    // up, never below 0 (2 / 0.3125 = 6.4 gives 7).
    QTest::newRow("rectangle") << NestShape::rect(100, 50) << 2.0 << 0.3125 << 7;
    QTest::newRow("L shape, lower clamp") << lShape() << 2.0 << 0.2 << 10;
    QTest::newRow("triangle") << triangle() << 3.0 << 0.25 << 12;
    QTest::newRow("2000 mm, upper clamp") << NestShape::rect(2000, 300) << 5.0 << 4.0 << 2;
    QTest::newRow("10 mm") << NestShape::rect(10, 10) << 1.0 << 0.2 << 5;
    QTest::newRow("gap 0") << NestShape::rect(10, 10) << 0.0 << 0.2 << 0;
    QTest::newRow("negative gap") << NestShape::rect(10, 10) << -3.0 << 0.2 << 0;
}

void NestingSearchTest::cellSizes() {
    QFETCH(NestShape, shape);
    QFETCH(double, gap);
    QFETCH(double, cell);
    QFETCH(int, gapCells);
    QCOMPARE(cellSizeFor(shape), cell);
    QCOMPARE(gapCellsFor(gap, cell), gapCells);
}

void NestingSearchTest::workedExamples_data() {
    QTest::addColumn<NestShape>("shape");
    QTest::addColumn<double>("sheetW");
    QTest::addColumn<double>("sheetH");
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("strategy");
    QTest::newRow("rectangle 100x50")
        << NestShape::rect(100, 50) << 700.0 << 500.0 << 2.0 << 58 << QStringLiteral("single+strip");
    // The right strip is exactly as wide as a turned copy.
    QTest::newRow("rectangle, strip just wide enough")
        << NestShape::rect(100, 50) << 664.5 << 500.0 << 2.0 << 58 << QStringLiteral("single+strip");
    QTest::newRow("L shape") << lShape() << 300.0 << 200.0 << 2.0 << 18 << QStringLiteral("pair");
    // Turning the L shape or mirroring the triangle must not change the count or the strategy
    // chosen.
    QTest::newRow("L shape turned") << lShape().rotated(90) << 300.0 << 200.0 << 2.0 << 18
                                    << QStringLiteral("pair");
    QTest::newRow("right triangle") << triangle() << 300.0 << 200.0 << 3.0 << 28
                                    << QStringLiteral("pair+strip");
    QTest::newRow("right triangle mirrored") << NestShape(QList<NestRing>{{{0, 40}, {80, 40}, {80, 0}}})
                                             << 300.0 << 200.0 << 3.0 << 28 << QStringLiteral("pair+strip");
}

void NestingSearchTest::workedExamples() {
    QFETCH(NestShape, shape);
    QFETCH(double, sheetW);
    QFETCH(double, sheetH);
    QFETCH(double, gap);
    QFETCH(int, count);
    QFETCH(QString, strategy);
    const NestResult r = nestShapes(shape, sheetW, sheetH, gap);
    QCOMPARE(r.count(), count);
    QCOMPARE(r.strategy, strategy);
    // Beyond count and strategy, each result must be in reading order, keep the gap and come out
    // the same on a second run.
    QVERIFY(inReadingOrder(r.placements));
    verifyPlacementsSound(shape, r, sheetW, sheetH, gap);
    // Deterministic.
    QCOMPARE(nestShapes(shape, sheetW, sheetH, gap).placements, r.placements);
}

void NestingSearchTest::rectangleExampleInDetail() {
    const NestResult r = nestShapes(NestShape::rect(100, 50), 700, 500, 2);
    QCOMPARE(r.count(), 58);
    QList<NestPlacement> upright;
    QList<NestPlacement> turned;
    for (const NestPlacement& p : r.placements) {
        (p.rotation == 0 ? upright : turned).append(p);
    }
    // 9 rows of 6 at 102.5 mm by 52.1875 mm.
    QCOMPARE(upright.size(), 54);
    for (qsizetype k = 0; k < upright.size(); ++k) {
        QCOMPARE(upright[k].x, (k % 6) * 102.5);
        // 9 rows fit because 8 * 52.1875 + 50 = 467.5 is within 500, while a tenth row would end
        // at 519.6875.
        QCOMPARE(upright[k].y, (k / 6) * 52.1875);
    }
    // The turned strip steps 102.1875 mm (327 cells) down; 3 * 102.1875 + 100 = 406.5625 fits,
    // while a fifth copy would end at 508.75, so 4 copies bring the total to 58.
    QCOMPARE(turned,
             (QList<NestPlacement>{
                 {614.5, 0, 90}, {614.5, 102.1875, 90}, {614.5, 204.375, 90}, {614.5, 306.5625, 90}}));
    // Strip copies sit within the rows in reading order: the first row ends with the first of them.
    QCOMPARE(r.placements[6], (NestPlacement{614.5, 0, 90}));
    // Row 0 holds 6 upright copies and then the strip copy at y 0, so index 7 starts the second
    // upright row.
    QCOMPARE(r.placements[7], (NestPlacement{0, 52.1875, 0}));
}

void NestingSearchTest::singlesAndPairsOfExamples() {
    // 10 cells of 0.2 mm make the 2 mm gap of the L shape example; pairs give 18 against at most
    // 12 for singles, which is why that example chose "pair".
    Context l(lShape(), 10, 0.2);
    QCOMPARE(std::max(singleCount(l, 0, 300, 200), singleCount(l, 90, 300, 200)), 12);
    QCOMPARE(pairCount(l, 300, 200), 18);

    // 12 cells of 0.25 mm make the 3 mm gap; singles reach at most 14, against 28 for the
    // triangle's "pair+strip" result.
    Context t(triangle(), 12, 0.25);
    QCOMPARE(singleCount(t, 0, 300, 200), 12);
    QCOMPARE(singleCount(t, 90, 300, 200), 14);
}

void NestingSearchTest::soundResults_data() {
    QTest::addColumn<NestShape>("shape");
    QTest::addColumn<double>("sheetW");
    QTest::addColumn<double>("sheetH");
    QTest::addColumn<double>("gap");
    QTest::newRow("rectangle, no gap") << NestShape::rect(37.3, 21.9) << 320.0 << 450.0 << 0.0;
    QTest::newRow("rectangle, wide gap") << NestShape::rect(37.3, 21.9) << 320.0 << 450.0 << 11.5;
    QTest::newRow("L shape, no gap") << lShape() << 300.0 << 200.0 << 0.0;
    QTest::newRow("triangle, odd sheet") << triangle() << 287.0 << 173.0 << 1.5;
    QTest::newRow("notched net with hole") << notchedShape() << 500.0 << 350.0 << 3.0;
    QTest::newRow("notched net, no gap") << notchedShape() << 500.0 << 350.0 << 0.0;
    // Only one 90 by 60 copy fits on 100 by 100.
    QTest::newRow("one copy only") << NestShape::rect(90, 60) << 100.0 << 100.0 << 2.0;
    // On a sheet 40 wide the 90 by 30 shape fits only turned, where it is 30 wide.
    QTest::newRow("fits only turned") << NestShape::rect(90, 30) << 40.0 << 200.0 << 2.0;
}

void NestingSearchTest::soundResults() {
    QFETCH(NestShape, shape);
    QFETCH(double, sheetW);
    QFETCH(double, sheetH);
    QFETCH(double, gap);
    const NestResult r = nestShapes(shape, sheetW, sheetH, gap);
    QVERIFY(r.count() > 0);
    // Strategy names may carry a suffix such as "+strip", so only the prefix is checked.
    QVERIFY(r.strategy.startsWith(QStringLiteral("single")) || r.strategy.startsWith(QStringLiteral("pair")));
    QVERIFY(inReadingOrder(r.placements));
    verifyPlacementsSound(shape, r, sheetW, sheetH, gap);
}

void NestingSearchTest::badInput_data() {
    QTest::addColumn<NestShape>("shape");
    QTest::addColumn<double>("sheetW");
    QTest::addColumn<double>("sheetH");
    QTest::addColumn<double>("gap");
    QTest::newRow("empty shape") << NestShape() << 700.0 << 500.0 << 2.0;
    // Its three points lie on one line, so the outline has no area.
    QTest::newRow("flat shape") << NestShape(QList<NestRing>{{{0, 0}, {10, 0}, {20, 0}}}) << 700.0 << 500.0
                                << 2.0;
    QTest::newRow("sheet width 0") << NestShape::rect(100, 50) << 0.0 << 500.0 << 2.0;
    QTest::newRow("sheet height 0") << NestShape::rect(100, 50) << 700.0 << 0.0 << 2.0;
    QTest::newRow("negative sheet") << NestShape::rect(100, 50) << -700.0 << 500.0 << 2.0;
    QTest::newRow("NaN sheet") << NestShape::rect(100, 50) << qQNaN() << 500.0 << 2.0;
    QTest::newRow("infinite sheet") << NestShape::rect(100, 50) << qInf() << 500.0 << 2.0;
    QTest::newRow("NaN gap") << NestShape::rect(100, 50) << 700.0 << 500.0 << qQNaN();
    QTest::newRow("larger than the sheet both ways") << NestShape::rect(800, 600) << 700.0 << 500.0 << 2.0;
    // At 0.5 mm on 3000 by 3000 a full fill would be 6000 by 6000 copies, 36 million in all.
    QTest::newRow("far too many copies") << NestShape::rect(0.5, 0.5) << 3000.0 << 3000.0 << 0.0;
    QTest::newRow("huge shape") << NestShape::rect(1e12, 1e12) << 1e13 << 1e13 << 0.0;
}

void NestingSearchTest::badInput() {
    QFETCH(NestShape, shape);
    QFETCH(double, sheetW);
    QFETCH(double, sheetH);
    QFETCH(double, gap);
    QElapsedTimer timer;
    timer.start();
    const NestResult r = nestShapes(shape, sheetW, sheetH, gap);
    QCOMPARE(r.count(), 0);
    QCOMPARE(r.strategy, QStringLiteral("none"));
    QVERIFY(timer.elapsed() < 5000); // declined, not ground through
}

void NestingSearchTest::bigGapLeavesOneCopy() {
    // A gap as large as the sheet (or infinite) leaves room for one copy, upright when it fits so.
    for (const double gap : {700.0, 5000.0, qInf()}) {
        const NestResult r = nestShapes(NestShape::rect(100, 50), 700, 500, gap);
        // The single copy sits at the origin, upright.
        QCOMPARE(r.placements, (QList<NestPlacement>{{0, 0, 0}}));
        QCOMPARE(r.strategy, QStringLiteral("single"));
    }
    const NestResult turned = nestShapes(NestShape::rect(100, 50), 60, 500, 1e9);
    // On a sheet 60 wide the 100 mm side cannot lie across, so the copy is turned to be 50 wide.
    QCOMPARE(turned.placements, (QList<NestPlacement>{{0, 0, 90}}));
    // Just below the sheet's size the full search runs and still finds one copy.
    const NestResult below = nestShapes(NestShape::rect(100, 50), 700, 500, 690);
    QCOMPARE(below.placements, (QList<NestPlacement>{{0, 0, 0}}));
    QCOMPARE(below.strategy, QStringLiteral("single"));
    // A negative gap counts as no gap: copies never overlap.
    const NestResult negative = nestShapes(NestShape::rect(100, 50), 700, 500, -20);
    // Placements with a gap of -20 must equal those with a gap of 0, and they are checked for
    // soundness with a gap of 0.
    QCOMPARE(negative.placements, nestShapes(NestShape::rect(100, 50), 700, 500, 0).placements);
    verifyPlacementsSound(NestShape::rect(100, 50), negative, 700, 500, 0);
}

void NestingSearchTest::sortReadingRows() {
    const QList<NestPlacement> in{
        {50, 10.0000005, 0}, {0, 30, 0}, {20, 10, 90}, {10, 10.0000009, 0}, {5, 0, 180}};
    const QList<NestPlacement> out = sortReading(in);
    // 10, 10.0000005 and 10.0000009 lie within 1e-6 of each other and form one row ordered by x as
    // 10, 20 and 50; the rotation plays no part.
    QCOMPARE(out, (QList<NestPlacement>{
                      {5, 0, 180}, {10, 10.0000009, 0}, {20, 10, 90}, {50, 10.0000005, 0}, {0, 30, 0}}));
}

void NestingSearchTest::runnerMatchesSynchronousRun() {
    const NestShape shape = lShape();
    QFutureSynchronizer<NestResult> sync;
    QList<QFuture<NestResult>> futures;
    for (int k = 0; k < 4; ++k) {
        // Four runs of the same input start at once, so any state shared between concurrent runs
        // would show up as differing results.
        futures.append(NestRunner::run(shape, 300, 200, 2));
        sync.addFuture(futures.back());
    }
    // This future is not added to the synchronizer; result() at the end blocks until it is done.
    const QFuture<NestResult> empty = NestRunner::run(NestShape(), 300, 200, 2);
    sync.waitForFinished();
    const NestResult expected = nestShapes(shape, 300, 200, 2);
    for (const QFuture<NestResult>& f : futures) {
        QCOMPARE(f.result().placements, expected.placements);
        QCOMPARE(f.result().strategy, expected.strategy);
    }
    QCOMPARE(QFuture<NestResult>(empty).result().strategy, QStringLiteral("none"));
}

// No GUI application is created, since these tests draw nothing.
QTEST_GUILESS_MAIN(NestingSearchTest)
#include "nesting_engine_test.moc"
