/*
 * Draws the app's line icons as vectors. drawOnIconGrid centres a square of the box's shorter
 * side, scales it to grid units and sets a round pen, so each shape is written once in grid
 * coordinates. paintedIcon wraps any such painter in an icon engine that redraws at each requested
 * size and scale, so icons stay sharp on any screen.
 */
#include "ui/line_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Every icon is drawn on a 24 x 24 grid with a 2-unit round stroke.
constexpr qreal kGrid = 24.0;

// The almond outline shared by eye and eyeOff: four cubics from (2,12) over the top to (22,12) and
// back underneath.
QPainterPath eyePath() {
    QPainterPath p;
    p.moveTo(2, 12);
    p.cubicTo(4.8, 7.2, 8.2, 5, 12, 5);
    p.cubicTo(15.8, 5, 19.2, 7.2, 22, 12);
    p.cubicTo(19.2, 16.8, 15.8, 19, 12, 19);
    p.cubicTo(8.2, 19, 4.8, 16.8, 2, 12);
    p.closeSubpath();
    return p;
}

class PaintedIconEngine : public QIconEngine {
public:
    PaintedIconEngine(IconPainter draw, QColor color) : draw_(std::move(draw)), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = color_;
        // A disabled icon keeps 40% of its colour's alpha: opaque becomes 0.4, and 0.5 becomes
        // 0.2.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.4);
        draw_(*painter, rect, c);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // pixmap is the scale-1 case of scaledPixmap.
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The buffer is in device pixels, while painting uses the logical rect: a 16×16 request at
        // scale 2 gives 32×32 pixels, and the ratio maps 16 units onto them.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new PaintedIconEngine(draw_, color_); }

private:
    IconPainter draw_;
    QColor color_;
};

} // namespace

QIcon paintedIcon(IconPainter draw, const QColor& color) {
    return QIcon(new PaintedIconEngine(std::move(draw), color));
}

void drawOnIconGrid(QPainter& painter, const QRectF& box, const QColor& color, qreal strokeWidth,
                    const std::function<void()>& draw) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The shorter side keeps icons square and centred. For example, a 30×20 box gets a 20 px icon,
    // offset 5 px right, at a scale of 20/24.
    const qreal side = std::min(box.width(), box.height());
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    // The stroke width is in grid units and scales with the icon: 2 units at 16 px is about 1.33
    // px.
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw();
    // Restore also undoes any pen, brush or transform changes the callback left behind.
    painter.restore();
}

void paintLineIcon(QPainter& painter, const QRectF& box, LineIcon icon, const QColor& color) {
    drawOnIconGrid(painter, box, color, 2.0, [&] {
        // A filled dot for the alert and info marks; save and restore keep the stroke pen for the
        // shapes after it.
        auto dot = [&](qreal x, qreal y) {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(x, y), 1.25, 1.25);
            painter.restore();
        };

        switch (icon) {
        case LineIcon::person: {
            painter.drawEllipse(QPointF(12, 8), 4, 4);
            QPainterPath body;
            body.moveTo(4.5, 21);
            body.cubicTo(4.5, 16.6, 7.8, 14, 12, 14);
            body.cubicTo(16.2, 14, 19.5, 16.6, 19.5, 21);
            painter.drawPath(body);
            break;
        }
        case LineIcon::padlock: {
            painter.drawRoundedRect(QRectF(4.5, 10.5, 15, 11), 2.2, 2.2);
            QPainterPath shackle;
            shackle.moveTo(8, 10.5);
            shackle.lineTo(8, 7);
            // Starting at 180° and sweeping -180° draws the upper half of the circle centred at
            // (12,7), from (8,7) to (16,7).
            shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
            shackle.lineTo(16, 10.5);
            painter.drawPath(shackle);
            painter.drawLine(QPointF(12, 15), QPointF(12, 17));
            break;
        }
        case LineIcon::eye:
            painter.drawPath(eyePath());
            painter.drawEllipse(QPointF(12, 12), 3, 3);
            break;
        case LineIcon::eyeOff: {
            // The eye with a gap around its strike-through.
            const QLineF strike(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
            QPainterPath band;
            band.moveTo(strike.p1());
            band.lineTo(strike.p2());
            QPainterPathStroker stroker;
            // A 5-unit band leaves 1.5 units clear on each side of the 2-unit strike.
            stroker.setWidth(5.0);
            stroker.setCapStyle(Qt::RoundCap);
            QPainterPath outside;
            outside.addRect(QRectF(0, 0, kGrid, kGrid));
            painter.save();
            // Clipping to the grid minus the band cuts the eye where the strike passes. The strike
            // itself is drawn after restore, outside the clip.
            painter.setClipPath(outside.subtracted(stroker.createStroke(band)), Qt::IntersectClip);
            painter.drawPath(eyePath());
            painter.drawEllipse(QPointF(12, 12), 3, 3);
            painter.restore();
            painter.drawLine(strike);
            break;
        }
        case LineIcon::alertCircle:
            painter.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            painter.drawLine(QPointF(12, 7.5), QPointF(12, 12.5));
            dot(12, 16.2);
            break;
        case LineIcon::infoCircle:
            painter.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
            dot(12, 7.8);
            break;
        case LineIcon::checkCircle: {
            // The passed colour fills the disc, and the tick is drawn over it in white with a
            // slightly wider pen.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(12, 12), 10.5, 10.5);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(7.5, 12.3);
            tick.lineTo(10.6, 15.3);
            tick.lineTo(16.6, 9.2);
            painter.drawPath(tick);
            break;
        }
        case LineIcon::backspace: {
            QPainterPath p;
            p.moveTo(9, 5);
            p.lineTo(19.5, 5);
            p.quadTo(21.5, 5, 21.5, 7);
            p.lineTo(21.5, 17);
            p.quadTo(21.5, 19, 19.5, 19);
            p.lineTo(9, 19);
            p.lineTo(2.5, 12);
            p.closeSubpath();
            painter.drawPath(p);
            painter.drawLine(QPointF(11.5, 9.5), QPointF(16.5, 14.5));
            painter.drawLine(QPointF(16.5, 9.5), QPointF(11.5, 14.5));
            break;
        }
        case LineIcon::language:
            painter.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            // A 4 by 9.5 ellipse draws the globe's meridian inside the 9.5-unit outline.
            painter.drawEllipse(QPointF(12, 12), 4, 9.5);
            painter.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
            break;
        case LineIcon::chevronDown: {
            QPainterPath p;
            p.moveTo(6.5, 9.5);
            p.lineTo(12, 15);
            p.lineTo(17.5, 9.5);
            painter.drawPath(p);
            break;
        }
        case LineIcon::check: {
            QPainterPath p;
            p.moveTo(5, 12.5);
            p.lineTo(10, 17.5);
            p.lineTo(19, 7.5);
            painter.drawPath(p);
            break;
        }
        }
    });
}

QIcon lineIcon(LineIcon icon, const QColor& color) {
    return paintedIcon(
        [icon](QPainter& p, const QRectF& box, const QColor& c) { paintLineIcon(p, box, icon, c); }, color);
}
