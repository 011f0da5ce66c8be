// Shapes, placements, signatures and the cell rasters of the nesting engine.

#include "geometry/nesting_shape.h"

#include "geometry/nesting_engine.h"
#include "ring_geometry.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using namespace nesting;

// Registering these types with Qt's meta-type system lets QTest::addColumn and QFETCH hold them as
// data-row values. The tables below pass whole ring lists and flat integer vectors through it.
Q_DECLARE_METATYPE(NestRing)
Q_DECLARE_METATYPE(QList<NestRing>)
Q_DECLARE_METATYPE(std::vector<std::int32_t>)

namespace {

// Wraps a brace list of points in a NestRing so that data rows can write polygons inline.
NestRing ring(std::initializer_list<QPointF> points) {
    return NestRing(points);
}

// Builds a raster directly from a top row and its span rows, without rasterize. This lets the
// dilate, shift and unite tests start from layouts that no polygon would produce.
RasterPtr makeRaster(int top, std::vector<SpanRow> rows) {
    auto r = std::make_shared<Raster>();
    r->top = top;
    r->rows = std::move(rows);
    return r;
}

// Takes an absolute row, while rows are stored from r.top downward. The row is rebased by
// subtracting top, and any row outside [top, top + h) counts as empty.
bool occupied(const Raster& r, int row, int col) {
    const int k = row - r.top;
    if (k < 0 || k >= r.h()) {
        return false;
    }
    const SpanRow& spans = r.rows[std::size_t(k)];
    // Each row is a flat list of half-open [start, end) column pairs. For example, in {0, 2, 10,
    // 12} column 11 falls in the second pair and column 2 in neither. A trailing unpaired value is
    // never read.
    for (std::size_t i = 0; i + 1 < spans.size(); i += 2) {
        if (col >= spans[i] && col < spans[i + 1]) {
            return true;
        }
    }
    return false;
}

} // namespace

// QTest runs each private slot as a test. A slot with a matching _data slot runs once per row
// added there, and QFETCH reads that row's columns.
class NestingRasterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void factory_data();
    void factory();
    void rectAndEmptiness_data();
    void rectAndEmptiness();
    void rotatePointTable_data();
    void rotatePointTable();
    void rotatedShapes();
    void signature();
    void signatureTolerance_data();
    void signatureTolerance();
    void placementText();

    void merge_data();
    void merge();
    void rectangleRaster();
    void edgeOnCellBoundary_data();
    void edgeOnCellBoundary();
    void shallowShapeHasOneRow();
    void dilateAndForbidden();
    void shiftAndUnion();
    void contextCachesAndUnits();
    void rasterCoversPolygon_data();
    void rasterCoversPolygon();
    void modMaskCases_data();
    void modMaskCases();
};

void NestingRasterTest::factory_data() {
    QTest::addColumn<QList<NestRing>>("rings");
    QTest::addColumn<int>("ringCount");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<QPointF>("firstPoint");

    QTest::newRow("no rings") << QList<NestRing>{} << 0 << 0.0 << 0.0 << QPointF();
    QTest::newRow("rings without points") << QList<NestRing>{{}, {}} << 0 << 0.0 << 0.0 << QPointF();
    // The two-point ring is too short to keep, so the shape has one ring. Its corner at (60, 60)
    // still sets the width and height to 60.
    QTest::newRow("short ring dropped but widens the box")
        << QList<NestRing>{ring({{0, 0}, {10, 0}, {10, 10}}), ring({{50, 50}, {60, 60}})} << 1 << 60.0 << 60.0
        << QPointF(0, 0);
    QTest::newRow("moved to the origin")
        << QList<NestRing>{ring({{100, 200}, {130, 200}, {130, 220}, {100, 220}})} << 1 << 30.0 << 20.0
        << QPointF(0, 0);
    // The smallest x and y are 100 and 200, so the first point (110, 205) becomes (10, 5). The
    // points are shifted, not reordered.
    QTest::newRow("offset first point kept in order")
        << QList<NestRing>{ring({{110, 205}, {100, 200}, {130, 220}})} << 1 << 30.0 << 20.0 << QPointF(10, 5);
    QTest::newRow("NaN coordinate gives the empty shape")
        << QList<NestRing>{ring({{0, 0}, {qQNaN(), 0}, {10, 10}})} << 0 << 0.0 << 0.0 << QPointF();
    QTest::newRow("infinite coordinate gives the empty shape")
        << QList<NestRing>{ring({{0, 0}, {qInf(), 0}, {10, 10}})} << 0 << 0.0 << 0.0 << QPointF();
}

void NestingRasterTest::factory() {
    QFETCH(QList<NestRing>, rings);
    QFETCH(int, ringCount);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(QPointF, firstPoint);

    const NestShape shape(rings);
    QCOMPARE(shape.rings().size(), ringCount);
    QCOMPARE(shape.w(), w);
    QCOMPARE(shape.h(), h);
    // In these rows the shape is empty exactly when no ring survives.
    QCOMPARE(shape.isEmpty(), ringCount == 0);
    if (ringCount > 0) {
        QCOMPARE(shape.rings().front().front(), firstPoint);
        for (const NestRing& r : shape.rings()) {
            for (const QPointF& p : r) {
                // After construction every point must lie in the box from the origin to (w, h),
                // whatever offset the input had.
                QVERIFY(p.x() >= 0 && p.x() <= w && p.y() >= 0 && p.y() <= h);
            }
        }
    }
}

void NestingRasterTest::rectAndEmptiness_data() {
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<bool>("empty");
    QTest::newRow("regular") << 100.0 << 50.0 << false;
    QTest::newRow("zero width") << 0.0 << 10.0 << true;
    QTest::newRow("zero height") << 10.0 << 0.0 << true;
    QTest::newRow("negative width") << -5.0 << 10.0 << false; // normalised: the box is 5 wide
    QTest::newRow("NaN") << qQNaN() << 10.0 << true;
}

void NestingRasterTest::rectAndEmptiness() {
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(bool, empty);
    const NestShape r = NestShape::rect(w, h);
    QCOMPARE(r.isEmpty(), empty);
    if (!empty) {
        QCOMPARE(r.rings().size(), 1);
        QCOMPARE(r.rings().front().size(), 4);
        // rect keeps one four-point ring, and its width is the absolute value of the requested
        // one.
        QCOMPARE(r.w(), std::abs(w));
    }
}

void NestingRasterTest::rotatePointTable_data() {
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QPointF>("expected");
    // Point (3, 1) of a 30 by 20 box.
    QTest::newRow("0") << 0 << QPointF(3, 1);
    // A clockwise quarter turn maps (x, y) to (h - y, x), here (20 - 1, 3). Similarly 180 gives (w
    // - x, h - y) and 270 gives (y, w - x). The angle is reduced modulo 360, and an angle that is
    // not a multiple of 90 leaves the point unchanged.
    QTest::newRow("90") << 90 << QPointF(19, 3);
    QTest::newRow("180") << 180 << QPointF(27, 19);
    QTest::newRow("270") << 270 << QPointF(1, 27);
    QTest::newRow("-90 is 270") << -90 << QPointF(1, 27);
    QTest::newRow("450 is 90") << 450 << QPointF(19, 3);
    QTest::newRow("45 leaves the point") << 45 << QPointF(3, 1);
}

void NestingRasterTest::rotatePointTable() {
    QFETCH(int, degrees);
    QFETCH(QPointF, expected);
    QCOMPARE(rotatePoint(QPointF(3, 1), degrees, 30, 20), expected);
}

void NestingRasterTest::rotatedShapes() {
    const NestShape s = NestShape::rect(30, 20);
    // A quarter turn swaps the box sides, so 30 by 20 becomes 20 by 30.
    const NestShape r90 = s.rotated(90);
    QCOMPARE(r90.w(), 20.0);
    QCOMPARE(r90.h(), 30.0);
    QCOMPARE(r90.rings().front().front(), QPointF(20, 0)); // (0, 0) turned clockwise
    QCOMPARE(s.rotated(-90), s.rotated(270));
    const NestShape r180 = s.rotated(180);
    QCOMPARE(r180.w(), 30.0);
    QCOMPARE(r180.h(), 20.0);
    // Under a half turn the first corner (0, 0) lands on the opposite corner (w, h).
    QCOMPARE(r180.rings().front().front(), QPointF(30, 20));
    // A turn keeps every point inside the turned box and four turns give the shape back.
    const NestShape tri(QList<NestRing>{ring({{0, 0}, {80, 0}, {0, 40}})});
    // Whole shapes are compared with ==, so both the composition of turns and the point order
    // after them must match.
    QCOMPARE(tri.rotated(90).rotated(90).rotated(90).rotated(90), tri);
    QCOMPARE(tri.rotated(90).rotated(180), tri.rotated(270));
}

void NestingRasterTest::signature() {
    // The signature reads width and height in hundredths (100 becomes 10000), then the ring count,
    // the total point count and a hash. The hash string is taken as given.
    QCOMPARE(netSignature(NestShape::rect(100, 50)), QStringLiteral("10000x5000:1:4:b5e1a3c3"));
    QCOMPARE(netSignature(NestShape()), QStringLiteral("0x0:0:0:811c9dc5"));
    const NestShape two(
        QList<NestRing>{ring({{0, 0}, {10, 0}, {10, 10}}), ring({{2, 2}, {4, 2}, {4, 4}, {2, 4}})});
    // The two rings have 3 + 4 = 7 points, and the bounding box is 10 by 10, or 1000 hundredths.
    QVERIFY(netSignature(two).startsWith(QStringLiteral("1000x1000:2:7:")));
}

void NestingRasterTest::signatureTolerance_data() {
    QTest::addColumn<QList<NestRing>>("other");
    QTest::addColumn<bool>("same");
    const NestRing base = ring({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    const NestRing hole = ring({{10, 10}, {20, 10}, {20, 20}});
    QTest::newRow("identical") << QList<NestRing>{base, hole} << true;
    // Offsets of 0.004 or less round to the same hundredth, so the signature does not change.
    QTest::newRow("within a hundredth")
        << QList<NestRing>{ring({{0.001, 0}, {100.004, 0}, {100.004, 50.001}, {0.001, 50.001}}), hole}
        << true;
    // 100.02 is 10002 hundredths instead of 10000, so the signatures differ.
    QTest::newRow("off by two hundredths")
        << QList<NestRing>{ring({{0, 0}, {100.02, 0}, {100.02, 50}, {0, 50}}), hole} << false;
    // The signature depends on the order of points and rings, so the same polygon starting at
    // another corner counts as different.
    QTest::newRow("points reordered")
        << QList<NestRing>{ring({{100, 0}, {100, 50}, {0, 50}, {0, 0}}), hole} << false;
    QTest::newRow("rings reordered") << QList<NestRing>{hole, base} << false;
}

void NestingRasterTest::signatureTolerance() {
    QFETCH(QList<NestRing>, other);
    QFETCH(bool, same);
    const NestShape base(
        QList<NestRing>{ring({{0, 0}, {100, 0}, {100, 50}, {0, 50}}), ring({{10, 10}, {20, 10}, {20, 20}})});
    QCOMPARE(netSignature(NestShape(other)) == netSignature(base), same);
}

void NestingRasterTest::placementText() {
    // The coordinates print in their shortest form, and the angle carries a degree sign.
    QCOMPARE((NestPlacement{614.5, 0, 90}).toString(), QStringLiteral("NestPlacement(614.5, 0, 90°)"));
    QCOMPARE((NestPlacement{0.1, 102.1875, 0}).toString(),
             QStringLiteral("NestPlacement(0.1, 102.1875, 0°)"));
    // The empty result holds no placements and names its strategy "none".
    QCOMPARE(NestResult::none().count(), 0);
    QCOMPARE(NestResult::none().strategy, QStringLiteral("none"));
}

void NestingRasterTest::merge_data() {
    QTest::addColumn<std::vector<std::int32_t>>("input");
    QTest::addColumn<std::vector<std::int32_t>>("expected");
    QTest::newRow("empty") << std::vector<std::int32_t>{} << std::vector<std::int32_t>{};
    QTest::newRow("touching spans join")
        << std::vector<std::int32_t>{5, 8, 0, 5} << std::vector<std::int32_t>{0, 8};
    QTest::newRow("gap of one stays")
        << std::vector<std::int32_t>{0, 2, 3, 4} << std::vector<std::int32_t>{0, 2, 3, 4};
    QTest::newRow("nested and overlapping")
        << std::vector<std::int32_t>{3, 9, -4, 1, 4, 5, 8, 12} << std::vector<std::int32_t>{-4, 1, 3, 12};
}

void NestingRasterTest::merge() {
    QFETCH(std::vector<std::int32_t>, input);
    QFETCH(std::vector<std::int32_t>, expected);
    QCOMPARE(nesting::merge(input), expected);
}

void NestingRasterTest::rectangleRaster() {
    // The right edge on a cell boundary occupies one more column; the bottom edge adds no row.
    const RasterPtr r = rasterize(NestShape::rect(10, 5).rings(), 5, 1.0);
    QCOMPARE(r->top, 0);
    QCOMPARE(r->h(), 5);
    for (const SpanRow& row : r->rows) {
        QCOMPARE(row, (SpanRow{0, 11}));
    }
    // Area counts occupied cells: 5 rows of 11 columns.
    QCOMPARE(r->area(), 55);

    // Transposed (x and y exchanged): 10 rows of [0, 6).
    Context ctx(NestShape::rect(10, 5), 2, 1.0);
    // The last argument asks for the transposed raster. The same edge rule then applies to the
    // swapped axes, giving 10 rows from x and 6 columns from y.
    const RasterPtr t = ctx.raster(0, false, true);
    QCOMPARE(t->h(), 10);
    for (const SpanRow& row : t->rows) {
        QCOMPARE(row, (SpanRow{0, 6}));
    }
}

void NestingRasterTest::edgeOnCellBoundary_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<SpanRow>("expected");
    QTest::newRow("inside a cell") << 7.3 << SpanRow{7, 8};
    QTest::newRow("on a boundary") << 7.0 << SpanRow{7, 8};
}

void NestingRasterTest::edgeOnCellBoundary() {
    QFETCH(double, x);
    QFETCH(SpanRow, expected);
    // A thin sliver whose left and right edges both lie at x.
    const QList<NestRing> rings{ring({{x, 0}, {x, 3}, {x, 3}})};
    // Even a zero-width sliver must occupy the column that contains its edge. A boundary value of
    // 7.0 yields column 7 only, just as 7.3 does.
    const RasterPtr r = rasterize(rings, 3, 1.0);
    QCOMPARE(r->h(), 3);
    for (const SpanRow& row : r->rows) {
        QCOMPARE(row, expected);
    }
}

void NestingRasterTest::shallowShapeHasOneRow() {
    // A height below one cell still gets one row, so shallow parts are not lost.
    const RasterPtr r = rasterize(NestShape::rect(10, 0.3).rings(), 0.3, 1.0);
    QCOMPARE(r->h(), 1);
    QCOMPARE(r->rows.front(), (SpanRow{0, 11}));
}

void NestingRasterTest::dilateAndForbidden() {
    const RasterPtr plain = rasterize(NestShape::rect(10, 5).rings(), 5, 1.0);
    // Growing by 2 moves every side out 2 cells: the top goes to -2, there are 5 + 4 = 9 rows, and
    // the columns run from -2 to 13.
    const RasterPtr grown = dilate(plain, 2);
    QCOMPARE(grown->top, -2);
    QCOMPARE(grown->h(), 9);
    for (const SpanRow& row : grown->rows) {
        QCOMPARE(row, (SpanRow{-2, 13}));
    }
    // A zero or negative growth returns the same raster object, not a copy.
    QCOMPARE(dilate(plain, 0).get(), plain.get());
    QCOMPARE(dilate(plain, -3).get(), plain.get());

    // The result is a list of closed intervals of column offsets where the two rasters overlap at
    // the given row offset. The grown raster spans columns -2..12 and the plain one 0..10, so the
    // offsets run from -12 to 12.
    QCOMPARE(forbidden(*grown, *plain, 0), (std::vector<std::int32_t>{-12, 12}));
    QCOMPARE(forbidden(*grown, *plain, 6), (std::vector<std::int32_t>{-12, 12}));
    // At a row offset of 6 the outermost rows still meet. At 7, as at -8, no rows line up and the
    // list is empty.
    QVERIFY(forbidden(*grown, *plain, 7).empty());
    QVERIFY(forbidden(*grown, *plain, -8).empty());

    // A ring with a hole in its rows: the growth fills rows between two parts and keeps the gap.
    const RasterPtr twoParts =
        makeRaster(0, {SpanRow{0, 2, 10, 12}, SpanRow{}, SpanRow{}, SpanRow{}, SpanRow{5, 6}});
    const RasterPtr g1 = dilate(twoParts, 1);
    QCOMPARE(g1->top, -1);
    QCOMPARE(g1->h(), 7);
    // rows[0] is row -1, which is grown from row 0. rows[2] is row 1, still within one row of row
    // 0. rows[3] is row 2, two rows from both parts, so it stays empty. rows[4] and rows[6] are
    // rows 3 and 5, grown from row 4.
    QCOMPARE(g1->rows[0], (SpanRow{-1, 3, 9, 13}));
    QCOMPARE(g1->rows[2], (SpanRow{-1, 3, 9, 13}));
    QCOMPARE(g1->rows[3], (SpanRow{}));
    QCOMPARE(g1->rows[4], (SpanRow{4, 7}));
    QCOMPARE(g1->rows[6], (SpanRow{4, 7}));

    // Several spans per row give merged, closed intervals in ascending order.
    const RasterPtr comb = makeRaster(0, {SpanRow{0, 1, 4, 5}});
    // Columns 0 and 4 collide with themselves at offsets -4, 0 and 4. Each of these forms a
    // single-point interval.
    QCOMPARE(forbidden(*comb, *comb, 0), (std::vector<std::int32_t>{-4, -4, 0, 0, 4, 4}));
}

void NestingRasterTest::shiftAndUnion() {
    const RasterPtr a = makeRaster(0, {SpanRow{0, 3}, SpanRow{1, 2}});
    // shift moves the raster by 5 columns and -1 row, so the top goes from 0 to -1 and every span
    // gains 5.
    const RasterPtr moved = shift(*a, 5, -1);
    QCOMPARE(moved->top, -1);
    QCOMPARE(moved->rows[0], (SpanRow{5, 8}));
    QCOMPARE(moved->rows[1], (SpanRow{6, 7}));

    const RasterPtr u = unite({a, moved});
    QCOMPARE(u->top, -1);
    QCOMPARE(u->h(), 3);
    QCOMPARE(u->rows[0], (SpanRow{5, 8}));
    // Row 0 combines row 0 of a with row 1 of moved, and the spans stay sorted. The union's top is
    // the lower of the two tops, and its height covers both.
    QCOMPARE(u->rows[1], (SpanRow{0, 3, 6, 7}));
    QCOMPARE(u->rows[2], (SpanRow{1, 2}));

    // An empty input list still returns a raster, with no rows.
    const RasterPtr none = unite({});
    QCOMPARE(none->h(), 0);
    QCOMPARE(none->top, 1 << 30);
}

void NestingRasterTest::contextCachesAndUnits() {
    Context ctx(NestShape::rect(10, 5), 2, 1.0);
    QCOMPARE(ctx.shapeAt(90).w(), 5.0);
    // Angles are normalised before lookup, so -270 and 90 return the very same cached shape
    // object.
    QCOMPARE(&ctx.shapeAt(90), &ctx.shapeAt(-270));
    // Rasters are cached, and repeated requests return the same pointer, for plain and grown
    // alike.
    QCOMPARE(ctx.raster(0).get(), ctx.raster(0).get());
    QCOMPARE(ctx.raster(0, true).get(), ctx.raster(0, true).get());
    // A unit of one member with no rotation or offset reuses the grown raster instead of building
    // a new one.
    QCOMPARE(ctx.unitRaster(Unit{Member{0, 0, 0}}, true, false).get(), ctx.raster(0, true).get());

    // A pair unit: the second copy 13 columns to the right, and its transposed raster.
    const Unit pair{Member{0, 0, 0}, Member{180, 13, 0}};
    const RasterPtr u = ctx.unitRaster(pair, false, false);
    QCOMPARE(u->top, 0);
    QCOMPARE(u->h(), 5);
    // The second copy is turned 180 degrees, which still fills columns [0, 11), and is shifted 13
    // columns to [13, 24).
    QCOMPARE(u->rows.front(), (SpanRow{0, 11, 13, 24}));
    const RasterPtr ut = ctx.unitRaster(pair, false, true);
    QCOMPARE(ut->top, 0);
    QCOMPARE(ut->h(), 23); // rows 0-9 and 13-22 with two empty rows between
    // Transposed, each copy fills 10 rows, so the second copy starts at row 13. rows[11] lies in
    // the empty stretch between the copies, and rows[13] is the second copy's first row.
    QCOMPARE(ut->rows[11], (SpanRow{}));
    QCOMPARE(ut->rows[13], (SpanRow{0, 6}));

    // A gap of 0 grows nothing.
    Context flat(NestShape::rect(10, 5), 0, 1.0);
    // With a gap of 0 the grown raster is the same object as the plain one.
    QCOMPARE(flat.raster(0, true).get(), flat.raster(0).get());
}

void NestingRasterTest::rasterCoversPolygon_data() {
    QTest::addColumn<QList<NestRing>>("rings");
    QTest::addColumn<double>("cell");
    QTest::newRow("triangle") << QList<NestRing>{ring({{0, 0}, {80, 0}, {0, 40}})} << 0.25;
    QTest::newRow("L shape") << QList<NestRing>{ring(
                                    {{0, 0}, {20, 0}, {20, 40}, {60, 40}, {60, 60}, {0, 60}})}
                             << 0.2;
    QTest::newRow("star") << QList<NestRing>{ring({{50, 0},
                                                   {61, 35},
                                                   {98, 35},
                                                   {68, 57},
                                                   {79, 91},
                                                   {50, 70},
                                                   {21, 91},
                                                   {32, 57},
                                                   {2, 35},
                                                   {39, 35}})}
                          << 0.7;
    QTest::newRow("thin diagonal sliver")
        << QList<NestRing>{ring({{0, 0}, {30.3, 17.1}, {30.35, 17.1}})} << 0.5;
    QTest::newRow("two rings") << QList<NestRing>{ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                                                  ring({{23.3, 4.1}, {31.7, 9.9}, {25, 15.2}})}
                               << 0.9;
}

void NestingRasterTest::rasterCoversPolygon() {
    QFETCH(QList<NestRing>, rings);
    QFETCH(double, cell);
    const NestShape shape(rings);
    // The fixed seed makes the sampled points repeatable. The generator is shared across all four
    // rotations, so each rotation continues the same sequence.
    std::mt19937 rng(12345);
    for (const int rotation : {0, 90, 180, 270}) {
        // Each rotation uses a new context with gap 0, so only the plain rasterization is checked.
        Context ctx(shape, 0, cell);
        const NestShape turned = ctx.shapeAt(rotation);
        const RasterPtr r = ctx.raster(rotation);
        const RasterPtr t = ctx.raster(rotation, false, true);
        std::uniform_real_distribution<double> ux(0, turned.w());
        std::uniform_real_distribution<double> uy(0, turned.h());
        int inside = 0;
        for (int k = 0; k < 20000; ++k) {
            const QPointF p(ux(rng), uy(rng));
            bool in = false;
            // A point counts as inside when any ring contains it.
            for (const NestRing& ring : turned.rings()) {
                in = in || insideRing(ring, p);
            }
            if (!in) {
                continue;
            }
            ++inside;
            // The cell holding a point is floor(coordinate / cell). For example, x = 7.3 with a
            // cell of 0.25 gives column 29.
            const int col = int(std::floor(p.x() / cell));
            const int row = int(std::floor(p.y() / cell));
            QVERIFY2(occupied(*r, row, col), qPrintable(QStringLiteral("rotation %1 point %2,%3 not covered")
                                                            .arg(rotation)
                                                            .arg(p.x())
                                                            .arg(p.y())));
            // The transposed raster swaps axes, so the same cell appears at row col and column
            // row.
            QVERIFY(occupied(*t, col, row));
        }
        // At least one sample must land inside the shape, unless its box is smaller than 5 square
        // units.
        QVERIFY(inside > 0 || turned.w() * turned.h() < 5);
    }
}

void NestingRasterTest::modMaskCases_data() {
    QTest::addColumn<std::vector<std::int32_t>>("intervals");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QList<bool>>("mask");
    QTest::newRow("negative values wrap")
        << std::vector<std::int32_t>{-2, -1} << 5 << true << QList<bool>{false, false, false, true, true};
    QTest::newRow("two intervals") << std::vector<std::int32_t>{0, 0, 7, 8} << 4 << true
                                   << QList<bool>{true, false, false, true};
    QTest::newRow("one interval as long as the period")
        << std::vector<std::int32_t>{3, 7} << 5 << false << QList<bool>{};
    QTest::newRow("all residues marked")
        << std::vector<std::int32_t>{0, 1, 2, 3} << 4 << false << QList<bool>{};
}

void NestingRasterTest::modMaskCases() {
    QFETCH(std::vector<std::int32_t>, intervals);
    QFETCH(int, period);
    QFETCH(bool, exists);
    QFETCH(QList<bool>, mask);
    const auto m = modMask(intervals, period);
    QCOMPARE(m.has_value(), exists);
    if (m) {
        // The mask is compared as a QList<bool> so that QCOMPARE can print both sides when they
        // differ.
        QCOMPARE(QList<bool>(m->begin(), m->end()), mask);
    }
}

// This runs the test class without a GUI application. The moc include supplies the meta-object
// code for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(NestingRasterTest)
#include "nesting_shape_test.moc"
