/*
 * Builds each OrderIcon as a QIcon in one colour, drawn from line strokes. orderIcon passes
 * paintedIcon a callback. That callback calls drawOnIconGrid with the given colour and a stroke
 * width of 2.0, and drawOrderIcon then strokes the chosen shape inside it.
 */
#include "order/ui/order_icons.h"

#include "ui/line_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Every coordinate lies between 3 and 21, and the shapes centre on (12, 12), so each icon fits the
// grid that drawOnIconGrid prepares.
void drawOrderIcon(QPainter& p, OrderIcon icon) {
    // The switch has no default branch, so an enum value missing from it draws nothing.
    switch (icon) {
    case OrderIcon::arrowLeft:
        p.drawLine(QPointF(19, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    case OrderIcon::arrowRight:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case OrderIcon::skip:
        p.drawPolyline(QPolygonF({QPointF(5, 6), QPointF(11, 12), QPointF(5, 18)}));
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(18, 12), QPointF(12, 18)}));
        p.drawLine(QPointF(20, 6), QPointF(20, 18));
        break;
    case OrderIcon::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17), QPointF(19, 7)}));
        break;
    case OrderIcon::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case OrderIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case OrderIcon::lock:
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        // Qt arc angles are in sixteenths of a degree, so 180 * 16 is a half turn from 0 to 180
        // degrees. That draws the shackle's upper curve above the lock body.
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        break;
    case OrderIcon::rotate: {
        // Starts at 60 degrees and sweeps 270 degrees, ending at 330 degrees. This leaves a
        // 90-degree gap at the upper right, next to the arrowhead polyline.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 270 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 3), QPointF(16, 7), QPointF(12, 8)}));
        break;
    }
    case OrderIcon::cube:
        // A hexagon outline; the polyline and line below draw the top face's front edges and the
        // near vertical edge.
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(20, 7.5), QPointF(20, 16.5), QPointF(12, 21),
                                 QPointF(4, 16.5), QPointF(4, 7.5)}));
        p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(12, 12), QPointF(20, 7.5)}));
        p.drawLine(QPointF(12, 12), QPointF(12, 21));
        break;
    case OrderIcon::hand:
        p.drawPolyline(
            QPolygonF({QPointF(8, 13), QPointF(8, 5), QPointF(10, 4), QPointF(11, 5), QPointF(11, 11)}));
        p.drawPolyline(
            QPolygonF({QPointF(11, 10), QPointF(11, 4), QPointF(13, 3), QPointF(14, 4), QPointF(14, 11)}));
        p.drawPolyline(
            QPolygonF({QPointF(14, 10), QPointF(14, 5), QPointF(16, 4.5), QPointF(17, 5.5), QPointF(17, 15),
                       QPointF(14, 21), QPointF(9, 21), QPointF(5, 15), QPointF(5.5, 12), QPointF(8, 13)}));
        break;
    case OrderIcon::refresh:
        // Starts at 30 degrees and sweeps 300 degrees. This leaves a 60-degree gap on the right
        // side, where the arrowhead at x = 19 sits.
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({QPointF(19, 4), QPointF(19, 9), QPointF(14, 9)}));
        break;
    }
}

} // namespace

QIcon orderIcon(OrderIcon icon, const QColor& color) {
    return paintedIcon(
        [icon](QPainter& painter, const QRectF& box, const QColor& c) {
            drawOnIconGrid(painter, box, c, 2.0, [&] { drawOrderIcon(painter, icon); });
        },
        color);
}
