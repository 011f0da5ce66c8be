// Rectangular imposition, layouts from nesting results and the sheet drawing.

#include "geometry/imposition.h"

#include "geometry/nesting.h"
#include "geometry/sheet_drawing.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

// Registers QList<Piece> with the meta-type system so a QTest data column can hold it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(QList<Piece>)

namespace {

// Pieces come out row by row and left to right within a row, stepping pw + gap across and ph + gap
// down; grid(0, 40, 2, 1, 40, 30, 0, 0) gives pieces at (0, 40) and (40, 40). The tests compare
// lists in order, so this order must match the layout's.
QList<Piece> grid(double x0, double y0, int cols, int rows, double pw, double ph, double gap, int rotation) {
    QList<Piece> out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            out.append(Piece{x0 + c * (pw + gap), y0 + r * (ph + gap), pw, ph, rotation});
        }
    }
    return out;
}

QImage render(const SheetLayout& layout, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image starts fully transparent, so any pixel the view leaves alone keeps alpha 0;
    // emptySheetDrawsNothing relies on this.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // make_shared copies the layout into a new shared const object, because the view only takes a
    // shared pointer.
    SheetLayoutView(std::make_shared<const SheetLayout>(layout)).paint(painter, QSizeF(size));
    // Ending the painter flushes the drawing into the image before it is returned.
    painter.end();
    return image;
}

// Pixels strongly of the piece colour (label text or outline), inside a rectangle.
int strongPixels(const QImage& image, const QRect& rect, QColor colour) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 59, so anti-aliased text and outline pixels still
            // count as long as they are close to the piece colour.
            if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
                std::abs(c.blue() - colour.blue()) < 60) {
                ++n;
            }
        }
    }
    return n;
}

} // namespace

class ImpositionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bestLayout_data();
    void bestLayout();
    void fourCandidatesOfLargeSheet();
    void noPieces_data();
    void noPieces();
    void rotatedGetter_data();
    void rotatedGetter();
    void fromNest();
    void labelPoint();
    void aspectAndRepaint();
    void drawingOfSheet();
    void drawingOfShapes();
    void emptySheetDrawsNothing();
};

void ImpositionTest::bestLayout_data() {
    QTest::addColumn<double>("sheetW");
    QTest::addColumn<double>("sheetH");
    QTest::addColumn<double>("itemW");
    QTest::addColumn<double>("itemH");
    QTest::addColumn<double>("gap");
    QTest::addColumn<QList<Piece>>("pieces");

    // Three turned 30 by 40 pieces fill 90 by 40 along the top, and two upright 40 by 30 pieces
    // fill 80 by 30 below them at y 40, for 5 on the 100 by 70 sheet.
    QTest::newRow("turned two-strip wins with 5")
        << 100.0 << 70.0 << 40.0 << 30.0 << 0.0
        << (grid(0, 0, 3, 1, 30, 40, 0, 90) + grid(0, 40, 2, 1, 40, 30, 0, 0));
    // Five columns of turned 20 by 30 pieces span exactly 100 and two rows span 60, giving 10.
    QTest::newRow("turned grid beats turned two-strip on a tie")
        << 100.0 << 70.0 << 30.0 << 20.0 << 0.0 << grid(0, 0, 5, 2, 20, 30, 0, 90);
    // With a gap of 5, three columns take 3 * 30 + 2 * 5 = 100, which is exactly the sheet width.
    QTest::newRow("first candidate with gap")
        << 100.0 << 100.0 << 30.0 << 30.0 << 5.0 << grid(0, 0, 3, 3, 30, 30, 5, 0);
    // 3 * 30 = 90 and 3 * 20 = 60: the pieces fill the sheet with no waste.
    QTest::newRow("exact fit") << 90.0 << 60.0 << 30.0 << 20.0 << 0.0 << grid(0, 0, 3, 3, 30, 20, 0, 0);
}

void ImpositionTest::bestLayout() {
    QFETCH(double, sheetW);
    QFETCH(double, sheetH);
    QFETCH(double, itemW);
    QFETCH(double, itemH);
    QFETCH(double, gap);
    QFETCH(QList<Piece>, pieces);
    const NestShape shape = NestShape::rect(itemW, itemH);
    const SheetLayout layout = computeBestLayout(sheetW, sheetH, shape, itemW, itemH, gap);
    // Comparing the full lists also checks each piece's position, size, rotation and order, not
    // just how many there are.
    QCOMPARE(layout.pieces, pieces);
    QCOMPARE(layout.count(), pieces.size());
    QCOMPARE(layout.sheetW, sheetW);
    QCOMPARE(layout.sheetH, sheetH);
    QCOMPARE(layout.itemW, itemW); // never swapped
    QCOMPARE(layout.itemH, itemH);
    QCOMPARE(layout.gap, gap);
    // The shape passed in is kept on the layout unchanged.
    QCOMPARE(layout.shape, std::optional<NestShape>(shape));
}

void ImpositionTest::fourCandidatesOfLargeSheet() {
    // 56, 60, 61 and 60 pieces: the upright two-strip layout wins.
    const SheetLayout layout = computeBestLayout(700, 500, std::nullopt, 90, 55, 2);
    QCOMPARE(layout.count(), 61);
    QCOMPARE(layout.shape, std::nullopt);
    // The main grid: 7 columns of 90 by 55 in 8 rows, then the right strip of turned pieces, full height.
    const QList<Piece> main = grid(0, 0, 7, 8, 90, 55, 2, 0);
    QCOMPARE(layout.pieces.mid(0, 56), main);
    const QList<Piece> strip = layout.pieces.mid(56);
    QCOMPARE(strip.size(), 5);
    for (const Piece& p : strip) {
        // 7 * 92 = 644 is seven columns with their gaps; that leaves 56 of the 700, just enough
        // for one turned column 55 wide.
        QCOMPARE(p.x, 7 * 92.0);
        QCOMPARE(p.rotation, 90);
        QCOMPARE(p.w, 55.0);
        QCOMPARE(p.h, 90.0);
    }
    // The fifth strip piece ends at 368 + 90 = 458; a sixth would need 460 + 90 = 550, which is
    // more than the 500 of the sheet height.
    QCOMPARE(strip.back().y, 4 * 92.0);
}

void ImpositionTest::noPieces_data() {
    QTest::addColumn<double>("sheetW");
    QTest::addColumn<double>("sheetH");
    QTest::addColumn<double>("itemW");
    QTest::addColumn<double>("itemH");
    QTest::addColumn<double>("gap");
    QTest::newRow("piece larger both ways") << 100.0 << 70.0 << 120.0 << 110.0 << 0.0;
    QTest::newRow("sheet width 0") << 0.0 << 70.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("negative sheet height") << 100.0 << -70.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("piece width 0") << 100.0 << 70.0 << 0.0 << 10.0 << 0.0;
    QTest::newRow("negative piece height") << 100.0 << 70.0 << 10.0 << -10.0 << 0.0;
    QTest::newRow("NaN sheet") << qQNaN() << 70.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("infinite sheet") << qInf() << 70.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("NaN piece") << 100.0 << 70.0 << qQNaN() << 10.0 << 0.0;
    // A single piece needs no gap to its neighbours, so a 60 by 50 piece still fits once on 100 by
    // 70 even with a gap of 500.
    QTest::newRow("gap larger than the sheet, piece fits once") << 100.0 << 70.0 << 60.0 << 50.0 << 500.0;
    // A full grid here would hold 1e6 by 7e5 pieces; the layout is expected to come back empty
    // instead.
    QTest::newRow("far too many pieces") << 1000.0 << 700.0 << 0.001 << 0.001 << 0.0;
}

void ImpositionTest::noPieces() {
    QFETCH(double, sheetW);
    QFETCH(double, sheetH);
    QFETCH(double, itemW);
    QFETCH(double, itemH);
    QFETCH(double, gap);
    const SheetLayout layout = computeBestLayout(sheetW, sheetH, NestShape::rect(5, 5), itemW, itemH, gap);
    // The one row that expects a piece is picked out by the prefix of its data tag, so renaming
    // that row changes what this test expects.
    const bool oneFits = QByteArray(QTest::currentDataTag()).startsWith("gap larger");
    QCOMPARE(layout.count(), oneFits ? 1 : 0);
    QCOMPARE(layout.itemW, itemW);
    QCOMPARE(layout.gap, gap);
    // The shape is kept even when no piece fits.
    QVERIFY(layout.shape.has_value());
    if (oneFits) {
        QCOMPARE(layout.pieces.front(), (Piece{0, 0, 60, 50, 0}));
    }
}

void ImpositionTest::rotatedGetter_data() {
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("rotated");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("90") << 90 << true;
    QTest::newRow("180") << 180 << false;
    QTest::newRow("270") << 270 << true;
    // Any odd multiple of 90 counts as turned, including -90, while 180 keeps the piece's width
    // and height.
    QTest::newRow("-90") << -90 << true;
}

void ImpositionTest::rotatedGetter() {
    QFETCH(int, rotation);
    QFETCH(bool, rotated);
    QCOMPARE((Piece{0, 0, 1, 1, rotation}).rotated(), rotated);
}

void ImpositionTest::fromNest() {
    const NestShape shape = NestShape::rect(30, 20);
    NestResult result;
    result.placements = {{0, 0, 0}, {40, 0, 90}, {0, 40, 180}, {40, 40, 270}};
    result.strategy = QStringLiteral("pair");
    // 90 and 270 placements are expected to become 20 by 30 pieces and 0 and 180 to stay 30 by 20;
    // positions are taken over from the placements unchanged.
    const SheetLayout layout = SheetLayout::fromNest(shape, result, 300, 200, 2);
    QCOMPARE(layout.sheetW, 300.0);
    QCOMPARE(layout.sheetH, 200.0);
    QCOMPARE(layout.itemW, 30.0);
    QCOMPARE(layout.itemH, 20.0);
    QCOMPARE(layout.gap, 2.0);
    QCOMPARE(layout.shape, std::optional<NestShape>(shape));
    QCOMPARE(
        layout.pieces,
        (QList<Piece>{{0, 0, 30, 20, 0}, {40, 0, 20, 30, 90}, {0, 40, 30, 20, 180}, {40, 40, 20, 30, 270}}));
    QVERIFY(!layout.pieces[2].rotated());
    QVERIFY(layout.pieces[3].rotated());

    const NestResult nested = nestShapes(shape, 300, 200, 2);
    const SheetLayout fromRun = SheetLayout::fromNest(shape, nested, 300, 200, 2);
    // A real nestShapes run must carry over without losing or gaining copies.
    QCOMPARE(fromRun.count(), nested.count());
}

void ImpositionTest::labelPoint() {
    // The largest ring by area wins, its vertex average is taken (not the centroid), then turned.
    const NestShape shape(QList<NestRing>{{{0, 0}, {2, 0}, {2, 2}},
                                          {{0, 10}, {40, 10}, {40, 30}, {30, 30}, {0, 30}},
                                          {{35, 0}, {40, 0}, {40, 5}}});
    // Width and height span all rings, not just the largest: the largest ring reaches 40 across,
    // and the third ring also reaches 40.
    QCOMPARE(shape.w(), 40.0);
    QCOMPARE(shape.h(), 30.0);
    // The largest ring's five vertices average to x (0 + 40 + 40 + 30 + 0) / 5 = 22 and y (10 + 10
    // + 30 + 30 + 30) / 5 = 22; at 90 the expected point (30 - 22, 22) = (8, 22), and at 180 it is
    // (40 - 22, 30 - 22) = (18, 8).
    QCOMPARE(sheetLabelPoint(shape, 0), QPointF(22, 22));
    QCOMPARE(sheetLabelPoint(shape, 90), QPointF(8, 22));
    QCOMPARE(sheetLabelPoint(shape, 180), QPointF(18, 8));
    // Equal areas: the first ring wins.
    const NestShape twins(
        QList<NestRing>{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {30, 0}, {30, 10}, {20, 10}}});
    QCOMPARE(sheetLabelPoint(twins, 0), QPointF(5, 5));
    // An empty shape is expected to give the origin.
    QCOMPARE(sheetLabelPoint(NestShape(), 0), QPointF(0, 0));
}

void ImpositionTest::aspectAndRepaint() {
    auto layout = std::make_shared<const SheetLayout>(computeBestLayout(700, 500, std::nullopt, 90, 55, 2));
    const SheetLayoutView a(layout);
    // 700 / 500 = 1.4 and 300 / 600 = 0.5; a default layout is expected to give 1.4 as well.
    QCOMPARE(a.aspectRatio(), 1.4);
    QCOMPARE(SheetLayoutView(
                 std::make_shared<const SheetLayout>(computeBestLayout(300, 600, std::nullopt, 9, 5, 2)))
                 .aspectRatio(),
             0.5);
    QCOMPARE(SheetLayoutView(std::make_shared<const SheetLayout>(SheetLayout{})).aspectRatio(), 1.4);
    // Two views of the same shared layout object need no repaint.
    QVERIFY(!SheetLayoutView(layout).shouldRepaint(a));
    // An equal layout in another object still repaints.
    const SheetLayoutView copy(std::make_shared<const SheetLayout>(*layout));
    QVERIFY(copy.shouldRepaint(a));
}

void ImpositionTest::drawingOfSheet() {
    // Sheet 100 by 70 mm at 4 px/mm: turned pieces 30 by 40 along the top, upright ones below.
    const SheetLayout layout = computeBestLayout(100, 70, std::nullopt, 40, 30, 0);
    QCOMPARE(layout.count(), 5);
    const QImage image = render(layout, QSize(400, 280));
    const QColor blue(0x1F, 0x5F, 0xE0);
    const QColor green(0x16, 0xA3, 0x4A);

    // A turned piece's body carries the green tint, an upright one's the blue tint.
    const QColor turnedBody = image.pixelColor(20, 20);
    QVERIFY(turnedBody.green() > turnedBody.red() && turnedBody.green() > turnedBody.blue());
    const QColor uprightBody = image.pixelColor(20, 180);
    QVERIFY(uprightBody.blue() > uprightBody.red() && uprightBody.blue() > uprightBody.green());
    // Numbers are drawn in the piece colour at the centre (the first piece is "1").
    QVERIFY(strongPixels(image, QRect(50, 70, 20, 20), green) > 5);
    QVERIFY(strongPixels(image, QRect(70, 210, 20, 20), blue) > 5);
    // Waste (right of the upright pieces) shows white with the grey hatching.
    int hatched = 0;
    // The upright pieces end at 80 mm, which is 320 px, so x 330 to 389 on row 240 (60 mm) is
    // waste; it must be opaque, and some pixels must be darker than white.
    for (int x = 330; x < 390; ++x) {
        const QColor c = image.pixelColor(x, 240);
        QCOMPARE(c.alpha(), 255);
        hatched += c.red() < 250 ? 1 : 0;
    }
    QVERIFY(hatched > 3);
    // The frame.
    const QColor frame = image.pixelColor(380, 0);
    QVERIFY(std::abs(frame.red() - 0xCF) < 25 && std::abs(frame.blue() - 0xE0) < 25);

    // Pieces too small for their number get none: only outline pixels remain strong.
    const SheetLayout tiny = computeBestLayout(100, 70, std::nullopt, 3, 3, 1);
    const QImage small = render(tiny, QSize(200, 140));
    QCOMPARE(strongPixels(small, QRect(2, 2, 3, 3), blue), 0); // inside the first 6x6 px piece
}

void ImpositionTest::drawingOfShapes() {
    // A triangle outline: the half of each box outside the outline keeps the waste's look.
    const NestShape tri(QList<NestRing>{{{0, 0}, {80, 0}, {0, 40}}});
    NestResult result;
    result.placements = {{0, 0, 0}, {100, 0, 180}};
    const SheetLayout layout = SheetLayout::fromNest(tri, result, 200, 50, 2);
    // The 200 by 50 sheet is drawn at 2 px per mm.
    const QImage image = render(layout, QSize(400, 100));
    // Pixel (20, 20) is at 10, 10 mm, and 10 / 80 + 10 / 40 = 0.375 is under 1, so the point is
    // inside the triangle; (140, 70) is at 70, 35 mm, and 0.875 + 0.875 is over 1, so it is past
    // the hypotenuse.
    const QColor inside = image.pixelColor(20, 20);   // inside the first triangle
    const QColor outside = image.pixelColor(140, 70); // inside its box, beyond the hypotenuse
    QVERIFY(inside.blue() > inside.red() + 10);
    QVERIFY(std::abs(outside.red() - outside.blue()) < 20);
    // Pixel (300, 70) is at 50, 35 mm within the box of the copy turned by 180 at x 100; turned
    // back, that is (30, 5), and 30 / 80 + 5 / 40 = 0.5, so the point lies inside that copy.
    const QColor second = image.pixelColor(300, 70); // the turned copy covers its lower right
    QVERIFY(second.blue() > second.red() + 10);
}

void ImpositionTest::emptySheetDrawsNothing() {
    SheetLayout layout;
    // A sheet of width 0 must draw nothing at all, not even its one piece or a frame.
    layout.sheetW = 0;
    layout.sheetH = 70;
    layout.pieces = {Piece{0, 0, 10, 10, 0}};
    const QImage image = render(layout, QSize(50, 50));
    // Every seventh pixel in both directions is checked for alpha 0.
    for (int y = 0; y < 50; y += 7) {
        for (int x = 0; x < 50; x += 7) {
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);
        }
    }
}

// QTEST_MAIN creates a GUI application object, which the label text in the drawing tests needs.
QTEST_MAIN(ImpositionTest)
#include "imposition_test.moc"
