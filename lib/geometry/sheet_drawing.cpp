/*
 * Renders a sheet layout with a QPainter: a white canvas with diagonal hatching, then each piece
 * painted over it, with its 1-based number when that fits, and a canvas frame last. A piece is
 * drawn as an inset rectangle, or as the layout's shared shape placed at the piece's position and
 * rotation. SheetLayoutView only holds a shared pointer to a const layout. sheetLabelPoint places
 * the numbers on shaped pieces, and paint caches its result per rotation.
 */
#include "geometry/sheet_drawing.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

const QColor kUpright(0x1F, 0x5F, 0xE0);
const QColor kTurned(0x16, 0xA3, 0x4A);
const QColor kHatch(0x94, 0xA3, 0xB8);
const QColor kFrame(0xCF, 0xD5, 0xE0);
constexpr double kHatchStep = 9;
constexpr double kInset = 0.6;

QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

// A font of `pixels` pixels on the painter's device, weight 800.
QFont labelFont(const QPainter& painter, double pixels) {
    QFont font = painter.font();
    const QPaintDevice* device = painter.device();
    // Point size is pixels × 72 / dpi, with 96 dpi used when there is no device or its dpi is not
    // positive; at 96 dpi a 15-pixel label becomes 11.25 points.
    const double dpi = (device && device->logicalDpiY() > 0) ? device->logicalDpiY() : 96.0;
    font.setPointSizeF(pixels * 72.0 / dpi);
    font.setWeight(QFont::ExtraBold);
    return font;
}

} // namespace

QPointF sheetLabelPoint(const NestShape& shape, int rotation) {
    const NestRing* best = nullptr;
    double bestSum = -1;
    for (const NestRing& ring : shape.rings()) {
        double sum = 0;
        for (qsizetype i = 0; i < ring.size(); ++i) {
            const QPointF& a = ring[i];
            const QPointF& b = ring[(i + 1) % ring.size()];
            // Each term is a cross product, and the total is twice the ring's signed area, so
            // taking the absolute value compares ring areas whichever way a ring winds.
            sum += a.x() * b.y() - b.x() * a.y();
        }
        sum = std::abs(sum);
        if (sum > bestSum) {
            bestSum = sum;
            best = &ring;
        }
    }
    QPointF p(shape.w() / 2, shape.h() / 2);
    if (best && !best->isEmpty()) {
        double sx = 0, sy = 0;
        // This is a plain average of the vertices, not the area centroid, so a side with many
        // closely spaced vertices pulls the label toward it.
        for (const QPointF& v : *best) {
            sx += v.x();
            sy += v.y();
        }
        p = QPointF(sx / best->size(), sy / best->size());
    }
    return rotatePoint(p, rotation, shape.w(), shape.h());
}

SheetLayoutView::SheetLayoutView(std::shared_ptr<const SheetLayout> layout) : layout_(std::move(layout)) {}

double SheetLayoutView::aspectRatio() const {
    if (!layout_ || !(layout_->sheetW > 0) || !(layout_->sheetH > 0)) {
        return 1.4;
    }
    return layout_->sheetW / layout_->sheetH;
}

bool SheetLayoutView::shouldRepaint(const SheetLayoutView& old) const {
    // Compares pointers only: two distinct layout objects with equal contents still trigger a
    // repaint.
    return layout_.get() != old.layout_.get();
}

void SheetLayoutView::paint(QPainter& painter, const QSizeF& size) const {
    // Zero, negative, NaN or infinite sheet sizes and an empty target paint nothing, not even the
    // white background, and leave the painter untouched.
    if (!layout_ || !(layout_->sheetW > 0) || !(layout_->sheetH > 0) || !std::isfinite(layout_->sheetW) ||
        !std::isfinite(layout_->sheetH) || size.isEmpty()) {
        return;
    }
    const SheetLayout& layout = *layout_;
    const double sx = size.width() / layout.sheetW;
    const double sy = size.height() / layout.sheetH;
    const double canvasW = size.width();
    const double canvasH = size.height();
    const QRectF canvas(0, 0, canvasW, canvasH);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.fillRect(canvas, Qt::white);

    // Waste hatching; the pieces cover it with white.
    painter.save();
    painter.setClipRect(canvas);
    painter.setPen(QPen(withOpacity(kHatch, 0.35), 1));
    // Each line rises at 45° from the bottom edge at x = d to the top edge at x = d + canvasH.
    // Starting at -canvasH lets lines that begin left of the canvas still cover its left part; for
    // example, a 100×50 canvas draws lines for d = -50, -41, …, 94.
    for (double d = -canvasH; d < canvasW; d += kHatchStep) {
        painter.drawLine(QPointF(d, canvasH), QPointF(d + canvasH, 0));
    }
    painter.restore();

    const bool hasShape = layout.shape && !layout.shape->isEmpty();
    QHash<int, QPointF> labelPoints;
    for (qsizetype i = 0; i < layout.pieces.size(); ++i) {
        const Piece& piece = layout.pieces[i];
        const QRectF rect = QRectF(QPointF(piece.x * sx, piece.y * sy),
                                   QPointF(piece.x * sx + piece.w * sx, piece.y * sy + piece.h * sy))
                                .adjusted(kInset, kInset, -kInset, -kInset);
        const bool turned = piece.rotated();
        const QColor colour = turned ? kTurned : kUpright;
        const QColor tint = withOpacity(colour, turned ? 0.16 : 0.14);

        QPointF label;
        if (!hasShape) {
            painter.fillRect(rect, Qt::white);
            painter.fillRect(rect, tint);
            painter.setPen(QPen(colour, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
            label = rect.center();
        } else {
            const NestShape& shape = *layout.shape;
            QPainterPath path;
            // Winding fill paints wherever the combined winding number is non-zero, so an inner
            // ring cuts a hole only when it winds opposite to the outer ring.
            path.setFillRule(Qt::WindingFill);
            for (const NestRing& ring : shape.rings()) {
                for (qsizetype k = 0; k < ring.size(); ++k) {
                    const QPointF p = rotatePoint(ring[k], piece.rotation, shape.w(), shape.h());
                    const QPointF at((piece.x + p.x()) * sx, (piece.y + p.y()) * sy);
                    if (k == 0) {
                        path.moveTo(at);
                    } else {
                        path.lineTo(at);
                    }
                }
                path.closeSubpath();
            }
            painter.fillPath(path, Qt::white);
            painter.fillPath(path, tint);
            painter.strokePath(path, QPen(colour, 0.8));
            // All pieces share one shape, so the label point depends only on rotation and is
            // computed once per rotation in each paint call.
            auto it = labelPoints.constFind(piece.rotation);
            if (it == labelPoints.constEnd()) {
                it = labelPoints.insert(piece.rotation, sheetLabelPoint(shape, piece.rotation));
            }
            label = QPointF((piece.x + it->x()) * sx, (piece.y + it->y()) * sy);
        }

        // Font pixels come from the inset rect's shorter side, clamped to 6–15. A 40×20 rect gives
        // 8.4 pixels as a rectangle, but 4.4, raised to 6, as a shape.
        const double pixels =
            std::clamp(std::min(rect.width(), rect.height()) * (hasShape ? 0.22 : 0.42), 6.0, 15.0);
        const QFont font = labelFont(painter, pixels);
        const QFontMetricsF metrics(font, painter.device());
        const QString text = QString::number(i + 1);
        const double textW = metrics.horizontalAdvance(text);
        const double textH = metrics.height();
        // The number is skipped, not shrunk, when it does not fit strictly inside the inset rect.
        // Adding the ascent turns the centred box's top into a baseline.
        if (textW < rect.width() && textH < rect.height()) {
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QPointF(label.x() - textW / 2, label.y() - textH / 2 + metrics.ascent()), text);
        }
    }

    painter.setPen(QPen(kFrame, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(canvas);
    painter.restore();
}
