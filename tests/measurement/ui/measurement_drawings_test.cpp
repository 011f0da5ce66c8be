// The measurement drawings, probed pixel by pixel on images.

#include "measurement/ui/measurement_drawings.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace measurement;

namespace {

QJsonObject object(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// Sheet 100 x 50 mm on a 216 x 116 canvas: scale 2, sheet at (8, 8)-(208, 108).
QImage sheetImage(const MeasuredSheetLayout& layout,
                  const std::optional<QJsonObject>& outline = std::nullopt) {
    QImage image(216, 116, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintSheetLayout(p, image.size(), layout, outline);
    return image;
}

QImage outlineImage(const QSize& size, const std::optional<QJsonObject>& outline, const QString& label = {}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintOutline(p, image.size(), outline, label);
    return image;
}

// A pixel of the sheet drawing at a point in sheet millimetres.
QColor at(const QImage& image, double xMm, double yMm) {
    return image.pixelColor(qRound(8 + xMm * 2), qRound(8 + yMm * 2));
}

MeasuredSheetLayout sheet(const char* usable = R"({"x": 10, "y": 10, "w": 80, "h": 30})") {
    MeasuredSheetLayout layout;
    layout.sheetW = 100;
    layout.sheetH = 50;
    const QJsonObject u = object(usable);
    for (auto it = u.begin(); it != u.end(); ++it)
        layout.usable.insert(it.key(), it.value().toDouble());
    return layout;
}

Placement piece(double x, double y, double w, double h, int rotation = 0, std::optional<QRectF> cut = {}) {
    Placement p;
    p.x = x;
    p.y = y;
    p.w = w;
    p.h = h;
    p.rotationDeg = rotation;
    p.cut = cut;
    return p;
}

int countColour(const QImage& image, const QColor& colour, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Pixels with any ink in an area.
int inked(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y).alpha() > 0;
    return n;
}

// Some ink of about that colour (antialiased lines cover pixels only partly).
bool inkOf(const QImage& image, int x, int y, const QColor& colour) {
    const QColor c = image.pixelColor(x, y);
    return c.alpha() > 0 && std::abs(c.red() - colour.red()) <= 4 &&
           std::abs(c.green() - colour.green()) <= 4 && std::abs(c.blue() - colour.blue()) <= 4;
}

// An L-shaped contour, 40 wide and 20 high, with a notch at its top right.
const char* kLShape = R"({"outer": [[0,0],[20,0],[20,10],[40,10],[40,20],[0,20]]})";

} // namespace

class MeasurementDrawingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheetWithoutSizeIsBlank() {
        MeasuredSheetLayout layout = sheet();
        layout.sheetH = 0;
        const QImage image = sheetImage(layout);
        QCOMPARE(countColour(image, Qt::transparent, image.rect()), image.width() * image.height());
    }

    void marginUsableAreaAndHatch() {
        const QImage image = sheetImage(sheet());
        QCOMPARE(at(image, 5, 5), drawing::sheetFill);   // machine margin
        QCOMPARE(at(image, 95, 45), drawing::sheetFill); // the other corner
        // The usable area is white with hatch lines all over it (no pieces).
        const QRect usable(30, 30, 158, 58);
        QVERIFY(countColour(image, Qt::white, usable) > 1000);
        int hatchRows = 0;
        for (int y = usable.top(); y <= usable.bottom(); y += 10) {
            bool hatched = false;
            for (int x = usable.left(); x <= usable.right(); ++x)
                hatched |= image.pixelColor(x, y) != Qt::white;
            hatchRows += hatched;
        }
        QCOMPARE(hatchRows, 6);
        // The shadow lies 2 px beside the sheet.
        QVERIFY(image.pixelColor(209, 60).alpha() > 0);
        QCOMPARE(image.pixelColor(212, 60).alpha(), 0);
    }

    void usableBoxDefaults() {
        // Without "w" and "h" the usable box takes the sheet's size from its own corner.
        const QImage image = sheetImage(sheet(R"({"x": 10, "y": 10})"));
        QCOMPARE(at(image, 5, 5), drawing::sheetFill);
        QVERIFY(at(image, 99, 49) != drawing::sheetFill);
        // Without "x" and "y" it starts at the sheet's corner.
        const QImage full = sheetImage(sheet(R"({"w": 50, "h": 50})"));
        QVERIFY(at(full, 2, 2) != drawing::sheetFill);
        QCOMPARE(at(full, 75, 25), drawing::sheetFill);
    }

    void piecesWithoutOutlineAreRectangles() {
        MeasuredSheetLayout layout = sheet();
        layout.placements = {piece(20, 15, 20, 10), piece(50, 15, 20, 10, 0, QRectF(55, 17, 10, 6))};
        const QImage image = sheetImage(layout);
        QCOMPARE(at(image, 30, 20), drawing::pieceFill); // envelope filled
        QCOMPARE(at(image, 60, 20), drawing::pieceFill); // cut box filled
        // Between the cut box and its envelope the usable area shows (white or hatch).
        const QColor between = at(image, 52, 20);
        QVERIFY(between != drawing::pieceFill);
        QVERIFY(between != drawing::sheetFill);
    }

    void outlineFillsPieceRectangle() {
        MeasuredSheetLayout layout = sheet();
        layout.placements = {piece(20, 15, 40, 20)};
        const QImage image = sheetImage(layout, object(kLShape));
        QCOMPARE(at(image, 25, 30), drawing::pieceFill);  // lower bar of the L
        QVERIFY(at(image, 50, 18) != drawing::pieceFill); // the notch stays open
    }

    void quarterTurns() {
        auto draw = [](int rotation) {
            MeasuredSheetLayout layout = sheet();
            layout.placements = {piece(20, 10, 30, 30, rotation)};
            return sheetImage(layout, object(kLShape));
        };
        QCOMPARE(draw(270), draw(90));
        QCOMPARE(draw(-90), draw(90));
        QCOMPARE(draw(180), draw(0));
        QVERIFY(draw(90) != draw(0));
        // Turned, the notch (top right unturned) moves to the bottom right of the square.
        const QImage turned = draw(90);
        QVERIFY(at(turned, 45, 35) != drawing::pieceFill);
        QCOMPARE(at(turned, 45, 15), drawing::pieceFill);
    }

    void degenerateOutlineShowsOnlyEnvelopes() {
        MeasuredSheetLayout layout = sheet();
        layout.placements = {piece(20, 15, 20, 10)};
        const QImage image = sheetImage(layout, object(R"({"outer": [[0,0],[10,0],[20,0]]})"));
        QVERIFY(at(image, 30, 20) != drawing::pieceFill);
    }

    void outlineDrawing() {
        // 400 x 300 mm on 500 x 400 px: scale 1.12, drawn 448 x 336 at (26, 32).
        const QImage image =
            outlineImage(QSize(500, 400), object(R"({"outer": [[0,0],[400,0],[400,300],[0,300]],
            "holes": [[[150,100],[250,100],[250,200],[150,200]]]})"));
        QCOMPARE(image.pixelColor(40, 50), drawing::pieceFill);
        QCOMPARE(image.pixelColor(250, 200).alpha(), 0);     // the hole is open
        QCOMPARE(image.pixelColor(20, 200).alpha(), 0);      // outside the contour
        QVERIFY(inkOf(image, 250, 378, drawing::dimension)); // width line, 10 px below
        QCOMPARE(image.pixelColor(250, 374).alpha(), 0);
        QVERIFY(inkOf(image, 484, 200, drawing::dimension)); // height line, 10 px right
        QVERIFY(inked(image, QRect(200, 381, 100, 15)) > 0); // width text under the line
        QVERIFY(inked(image, QRect(488, 150, 12, 100)) > 0); // height text beside the line
        QCOMPARE(inked(image, QRect(0, 0, 24, 20)), 0);      // no label
        const QImage labelled =
            outlineImage(QSize(500, 400), object(R"({"outer": [[0,0],[400,0],[400,300]]})"), "Lid");
        QVERIFY(inked(labelled, QRect(0, 0, 24, 20)) > 0);
    }

    void emptyOutlineDrawsNothing() {
        const QImage image = outlineImage(QSize(200, 200), std::nullopt);
        QCOMPARE(countColour(image, Qt::transparent, image.rect()), 200 * 200);
    }

    void hatchSwatch() {
        QImage image(12, 12, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintHatchSwatch(p, image.size());
        p.end();
        QVERIFY(countColour(image, Qt::white, image.rect()) > 0);
        QVERIFY(countColour(image, drawing::hatch, image.rect()) > 0);
    }
};

QTEST_MAIN(MeasurementDrawingsTest)
#include "measurement_drawings_test.moc"
