/*
 * Paints the measurement drawings with QPainter and wraps them in small widgets. paintSheetLayout
 * scales a sheet to the canvas, fills it, hatches its usable area and draws each placement as an
 * envelope plus a piece. The piece is the contour from outlinePoints when there is one, else a
 * plain rectangle. paintOutline draws one contour with width and height dimension lines.
 * SheetLayoutView and OutlineView keep copies of their inputs and call these functions from
 * paintEvent, and the legend reuses the drawing colours and the hatch swatch so its marks match
 * the sheet.
 */
#include "measurement/ui/measurement_drawings.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace measurement {

namespace {

// Axis-aligned box of a contour. The start values are the extremes so the first point sets every
// side; with no points w() and h() come out negative, which the callers' positive-size checks
// reject.
struct Bounds {
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = std::numeric_limits<double>::lowest();
    double w() const { return maxX - minX; }
    double h() const { return maxY - minY; }
};

// Bounds of the outer rings only; the holes are left out of the box.
Bounds outerBounds(const OutlineRings& rings) {
    Bounds b;
    for (const Ring& ring : rings.outer) {
        for (const QPointF& p : ring) {
            b.minX = std::min(b.minX, p.x());
            b.minY = std::min(b.minY, p.y());
            b.maxX = std::max(b.maxX, p.x());
            b.maxY = std::max(b.maxY, p.y());
        }
    }
    return b;
}

// All rings as closed subpaths, each point passed through map. Odd-even filling makes a hole ring
// drawn inside an outer ring cut out of the fill rather than add to it.
template <typename Map> QPainterPath ringsPath(const OutlineRings& rings, Map map) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    auto add = [&](const Ring& ring) {
        path.moveTo(map(ring.first()));
        for (qsizetype i = 1; i < ring.size(); ++i)
            path.lineTo(map(ring.at(i)));
        path.closeSubpath();
    };
    for (const Ring& ring : rings.outer)
        add(ring);
    for (const Ring& ring : rings.holes)
        add(ring);
    return path;
}

// One piece's contour stretched into its rectangle, a quarter turn when the rotation asks for it.
void paintPieceOutline(QPainter& p, const QRectF& r, const OutlineRings& rings, int rotation) {
    const Bounds b = outerBounds(rings);
    const double ow = b.w();
    const double oh = b.h();
    // The !(x > 0) form also rejects NaN, so a degenerate or empty contour draws nothing.
    if (!(ow > 0) || !(oh > 0))
        return;
    // Normalised so negative angles work: -90 gives ((-90 % 180) + 180) % 180 = 90, turned; 0 and
    // 180 give 0, upright.
    const bool turned = ((rotation % 180) + 180) % 180 != 0;
    // When turned, the contour's width spans the rectangle's height and vice versa; each axis is
    // scaled on its own so the contour fills r exactly, without keeping its aspect ratio.
    const double sx = (turned ? r.height() : r.width()) / ow;
    const double sy = (turned ? r.width() : r.height()) / oh;
    const QPainterPath path = ringsPath(rings, [&](const QPointF& pt) {
        const double u = (pt.x() - b.minX) * sx;
        const double v = (pt.y() - b.minY) * sy;
        // Turned: x = left + oh*sy - v runs from left + r.width() back to left, and y = top + u
        // runs over r.height(), so the quarter turn stays inside r.
        return turned ? QPointF(r.left() + oh * sy - v, r.top() + u) : QPointF(r.left() + u, r.top() + v);
    });
    p.setPen(QPen(drawing::pieceEdge, 1));
    p.setBrush(drawing::pieceFill);
    p.drawPath(path);
}

QFont dimensionFont() {
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Positions by the top of the text: adding the ascent turns the given point into the baseline
// QPainter::drawText expects. When centred, x moves left by half the advance.
void drawText(QPainter& p, const QString& text, const QPointF& topLeftOrCentre, bool centred) {
    const QFontMetricsF fm(p.font());
    const double width = fm.horizontalAdvance(text);
    const double x = centred ? topLeftOrCentre.x() - width / 2 : topLeftOrCentre.x();
    p.drawText(QPointF(x, topLeftOrCentre.y() + fm.ascent()), text);
}

} // namespace

void paintSheetLayout(QPainter& p, const QSizeF& size, const MeasuredSheetLayout& layout,
                      const std::optional<QJsonObject>& outline) {
    const double sw = layout.sheetW;
    const double sh = layout.sheetH;
    if (!(sw > 0) || !(sh > 0))
        return;
    // Leaves at least 8 px on each side along the tighter axis. Example: a 400 x 300 canvas and a
    // 1000 x 700 sheet give min(384/1000, 284/700) = 0.384, so the sheet is 384 x 268.8 px with ox
    // = 8 and oy = 15.6.
    const double s = std::min((size.width() - 16) / sw, (size.height() - 16) / sh);
    const double ox = (size.width() - sw * s) / 2;
    const double oy = (size.height() - sh * s) / 2;
    auto map = [&](double x, double y) { return QPointF(ox + x * s, oy + y * s); };
    auto mapRect = [&](double x, double y, double w, double h) {
        return QRectF(map(x, y), QSizeF(w * s, h * s));
    };

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF sheet = mapRect(0, 0, sw, sh);
    // A soft shadow: the sheet rectangle offset 2 px down and right at 8% black, painted first so
    // the sheet covers most of it.
    p.fillRect(sheet.translated(2, 2), QColor(0, 0, 0, qRound(255 * 0.08)));
    p.fillRect(sheet, drawing::sheetFill);

    // A missing x or y counts as 0 and a missing w or h as the whole sheet, so without usable data
    // the usable area is the full sheet.
    const double ux = layout.usable.value(QStringLiteral("x"), 0);
    const double uy = layout.usable.value(QStringLiteral("y"), 0);
    const double uw =
        layout.usable.contains(QStringLiteral("w")) ? layout.usable.value(QStringLiteral("w")) : sw;
    const double uh =
        layout.usable.contains(QStringLiteral("h")) ? layout.usable.value(QStringLiteral("h")) : sh;
    const QRectF u = mapRect(ux, uy, uw, uh);
    p.fillRect(u, drawing::usableFill);

    // Nested save so the clip and hatch pen are dropped before the usable edge is drawn.
    p.save();
    p.setClipRect(u);
    QColor hatch = drawing::hatch;
    hatch.setAlphaF(0.55f);
    p.setPen(QPen(hatch, 1));
    // Diagonals 7 px apart rising at 45 degrees from the bottom edge to the top edge; starting at
    // left minus height makes the first line reach the bottom-left corner, so the clipped area is
    // covered edge to edge.
    for (double t = u.left() - u.height(); t < u.right(); t += 7)
        p.drawLine(QPointF(t, u.bottom()), QPointF(t + u.height(), u.top()));
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(drawing::usableEdge, 1));
    p.drawRect(u);

    // Parsed once; every placement draws the same contour.
    const OutlineRings rings = outlinePoints(outline);
    for (const Placement& placement : layout.placements) {
        const QRectF e = mapRect(placement.x, placement.y, placement.w, placement.h);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(drawing::envelope, 0.8));
        p.drawRect(e);
        // The cut box when the placement has one, else the envelope itself.
        const QRectF r = placement.cut ? mapRect(placement.cut->x(), placement.cut->y(),
                                                 placement.cut->width(), placement.cut->height())
                                       : e;
        if (!rings.outer.isEmpty()) {
            paintPieceOutline(p, r, rings, placement.rotationDeg);
        } else {
            p.setBrush(drawing::pieceFill);
            p.setPen(QPen(drawing::pieceEdge, 1));
            p.drawRect(r);
        }
    }

    // The sheet border is drawn last so pieces and hatch lying along its edge do not cover it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(drawing::sheetEdge, 1.2));
    p.drawRect(sheet);
    p.restore();
}

void paintOutline(QPainter& p, const QSizeF& size, const std::optional<QJsonObject>& outline,
                  const QString& label) {
    const OutlineRings rings = outlinePoints(outline);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(dimensionFont());
    if (!rings.outer.isEmpty()) {
        const Bounds b = outerBounds(rings);
        const double w = b.w();
        const double h = b.h();
        if (w > 0 && h > 0) {
            // 26 px on each side along the tighter axis leaves room for the dimension lines and
            // their labels.
            const double s = std::min((size.width() - 52) / w, (size.height() - 52) / h);
            const double dw = w * s;
            const double dh = h * s;
            const double left = (size.width() - dw) / 2;
            const double top = (size.height() - dh) / 2;
            const QPainterPath path = ringsPath(rings, [&](const QPointF& pt) {
                return QPointF(left + (pt.x() - b.minX) * s, top + (pt.y() - b.minY) * s);
            });
            p.setPen(QPen(drawing::pieceEdge, 1.4));
            p.setBrush(drawing::pieceFill);
            p.drawPath(path);

            p.setPen(QPen(drawing::dimension, 1));
            // Width dimension 10 px under the shape and height dimension 10 px right of it; the
            // labels sit 3 and 4 px beyond the lines.
            p.drawLine(QPointF(left, top + dh + 10), QPointF(left + dw, top + dh + 10));
            p.drawLine(QPointF(left + dw + 10, top), QPointF(left + dw + 10, top + dh));
            drawText(p, QStringLiteral("W ") + fmtDec(w) + QStringLiteral(" mm"),
                     QPointF(left + dw / 2, top + dh + 13), true);
            p.save();
            // The height label is drawn in a frame turned a quarter turn counter-clockwise about a
            // point beside the shape's middle, so it reads bottom to top along the height line.
            p.translate(left + dw + 14, top + dh / 2);
            p.rotate(-90);
            drawText(p, QStringLiteral("H ") + fmtDec(h) + QStringLiteral(" mm"), QPointF(0, 0), true);
            p.restore();
        }
    }
    if (!label.isEmpty()) {
        p.setPen(drawing::dimension);
        // The label is drawn even when there is no contour, at 4, 2 from the top-left corner.
        drawText(p, label, QPointF(4, 2), false);
    }
    p.restore();
}

void paintHatchSwatch(QPainter& p, const QSizeF& size) {
    p.save();
    const QRectF r(QPointF(0, 0), size);
    p.fillRect(r, Qt::white);
    p.setClipRect(r);
    p.setPen(QPen(drawing::hatch, 1));
    // The same 45-degree hatch as the usable area, but 4 px apart for the small swatch.
    for (double t = -size.height(); t < size.width(); t += 4)
        p.drawLine(QPointF(t, size.height()), QPointF(t + size.height(), 0));
    p.setClipping(false);
    // A width-0 cosmetic pen; the rectangle is one pixel smaller on the right and bottom so the
    // border stays inside the canvas.
    p.setPen(QPen(drawing::sheetEdge, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

SheetLayoutView::SheetLayoutView(QWidget* parent) : QWidget(parent) {}

void SheetLayoutView::setLayoutData(const MeasuredSheetLayout& layout,
                                    const std::optional<QJsonObject>& outline) {
    // Copies the data and schedules a repaint; the drawing itself happens in paintEvent.
    layout_ = layout;
    outline_ = outline;
    update();
}

void SheetLayoutView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSheetLayout(p, size(), layout_, outline_);
}

OutlineView::OutlineView(QWidget* parent) : QWidget(parent) {}

void OutlineView::setOutline(const std::optional<QJsonObject>& outline, const QString& label) {
    outline_ = outline;
    label_ = label;
    update();
}

void OutlineView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintOutline(p, size(), outline_, label_);
}

namespace {

// One 12 x 12 swatch of the legend.
class Swatch : public QWidget {
public:
    enum class Kind { piece, waste, margin, envelope };
    explicit Swatch(Kind kind, QWidget* parent = nullptr) : QWidget(parent), kind_(kind) {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Offset by half a pixel so the 1 px border falls on whole pixels inside the 12 x 12
        // widget.
        const QRectF r(0.5, 0.5, 11, 11);
        switch (kind_) {
        case Kind::piece:
            p.setBrush(drawing::pieceFill);
            p.setPen(QPen(drawing::pieceEdge, 1));
            p.drawRect(r);
            break;
        case Kind::waste:
            paintHatchSwatch(p, size());
            break;
        case Kind::margin:
            p.setBrush(drawing::sheetFill);
            p.setPen(QPen(drawing::usableEdge, 1));
            p.drawRect(r);
            break;
        case Kind::envelope:
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(drawing::envelope, 1));
            p.drawRect(r);
            break;
        }
    }

private:
    Kind kind_;
};

} // namespace

LayoutLegend::LayoutLegend(const QString& piece, const QString& waste, const QString& margin,
                           const QString& envelope, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Legend order is fixed: piece, waste, margin, envelope, each paired with its caller-given
    // label.
    const std::pair<Swatch::Kind, QString> items[] = {{Swatch::Kind::piece, piece},
                                                      {Swatch::Kind::waste, waste},
                                                      {Swatch::Kind::margin, margin},
                                                      {Swatch::Kind::envelope, envelope}};
    for (const auto& [kind, text] : items) {
        auto* item = new QHBoxLayout;
        item->setSpacing(5);
        item->addWidget(new Swatch(kind, this));
        auto* label = new QLabel(text, this);
        // Plain text so a label is never read as rich text.
        label->setTextFormat(Qt::PlainText);
        QFont f = label->font();
        f.setPixelSize(11);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, drawing::dimension);
        label->setPalette(pal);
        item->addWidget(label);
        row->addLayout(item);
    }
    // The trailing stretch keeps the items packed to the left.
    row->addStretch(1);
}

} // namespace measurement
