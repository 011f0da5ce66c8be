/*
 * Draws the shell's line icons as strokes on a small square grid centred on (12, 12). drawIcon
 * traces the chosen shape with whatever pen and brush the painter already holds. paintShellIcon
 * runs it inside drawOnIconGrid with the target box, the colour and a stroke width of 1.8.
 * shellIcon wraps paintShellIcon in a callable and hands it to paintedIcon to produce a QIcon.
 */
#include "app/ui/shell_icons.h"

#include "ui/line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

void drawIcon(QPainter& p, ShellIcon icon) {
    switch (icon) {
    // An open box seen from a corner: the right edge stops at y = 13, leaving the lower right free
    // for the plus sign centred at (18, 18.5).
    case ShellIcon::boxPlus: {
        QPainterPath box;
        box.moveTo(12, 3);
        box.lineTo(20, 7);
        box.lineTo(20, 13);
        box.moveTo(12, 3);
        box.lineTo(4, 7);
        box.lineTo(4, 17);
        box.lineTo(12, 21);
        box.moveTo(4, 7);
        box.lineTo(12, 11);
        box.lineTo(20, 7);
        box.moveTo(12, 11);
        box.lineTo(12, 21);
        p.drawPath(box);
        p.drawLine(QPointF(18, 15.5), QPointF(18, 21.5));
        p.drawLine(QPointF(15, 18.5), QPointF(21, 18.5));
        break;
    }
    // A straight top and sides with a zigzag bottom edge alternating between y = 21 and y = 19.5,
    // plus three text lines, the last one shorter.
    case ShellIcon::receipt: {
        QPainterPath path;
        path.moveTo(5, 3);
        path.lineTo(19, 3);
        path.lineTo(19, 21);
        path.lineTo(16.5, 19.5);
        path.lineTo(14, 21);
        path.lineTo(12, 19.5);
        path.lineTo(10, 21);
        path.lineTo(7.5, 19.5);
        path.lineTo(5, 21);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        p.drawLine(QPointF(8.5, 15), QPointF(12.5, 15));
        break;
    }
    // Three bars of rising height standing on a baseline at y = 20.
    case ShellIcon::timeline: {
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        p.drawRoundedRect(QRectF(4.5, 12, 3.5, 8), 1, 1);
        p.drawRoundedRect(QRectF(10.25, 7, 3.5, 13), 1, 1);
        p.drawRoundedRect(QRectF(16, 3.5, 3.5, 16.5), 1, 1);
        break;
    }
    case ShellIcon::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // Only the upper half (0 to 180 degrees, in sixteenths) of the 15 by 12 ellipse is drawn,
        // forming the shoulders; its lower half would reach y = 26.
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        break;
    case ShellIcon::gear: {
        QPainterPath path;
        // The outline is 16 arc chords of 22.5 degrees each, alternating between radius 9.2 for a
        // tooth and 7.0 for a gap. The step from one chord's end to the next chord's start is a
        // radial line forming the tooth's side. For example, i = 0 spans -11.25 to 11.25 degrees
        // at radius 9.2.
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            const double a0 = (i - 0.5) * M_PI / teeth;
            const double a1 = (i + 0.5) * M_PI / teeth;
            const double r = (i % 2 == 0) ? 9.2 : 7.0;
            const QPointF p0(12 + r * std::cos(a0), 12 + r * std::sin(a0));
            const QPointF p1(12 + r * std::cos(a1), 12 + r * std::sin(a1));
            // Only the first point starts the path; closeSubpath then joins the last chord back to
            // it, drawing the final tooth side.
            if (i == 0)
                path.moveTo(p0);
            else
                path.lineTo(p0);
            path.lineTo(p1);
        }
        path.closeSubpath();
        p.drawPath(path);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case ShellIcon::video:
        p.drawRoundedRect(QRectF(2.5, 6.5, 13, 11), 2.5, 2.5);
        {
            QPainterPath lens;
            lens.moveTo(15.5, 10.5);
            lens.lineTo(21.5, 7);
            lens.lineTo(21.5, 17);
            lens.lineTo(15.5, 13.5);
            p.drawPath(lens);
        }
        break;
    case ShellIcon::ruler: {
        // save and restore keep the translation and rotation from affecting later drawing on the
        // same painter.
        p.save();
        p.translate(12, 12);
        // Rotating -45 degrees about the centre lays the ruler along a diagonal.
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-10, -3.75, 20, 7.5), 1.5, 1.5);
        // Five ticks 3 apart from x = -6 to 6, hanging from the top edge; even ticks reach y =
        // -0.5 and odd ones only y = -1.8.
        for (int i = 0; i < 5; ++i) {
            const double x = -6 + i * 3;
            p.drawLine(QPointF(x, -3.75), QPointF(x, i % 2 == 0 ? -0.5 : -1.8));
        }
        p.restore();
        break;
    }
    case ShellIcon::cube: {
        QPainterPath path;
        path.moveTo(12, 2.5);
        path.lineTo(20.5, 7.25);
        path.lineTo(20.5, 16.75);
        path.lineTo(12, 21.5);
        path.lineTo(3.5, 16.75);
        path.lineTo(3.5, 7.25);
        path.closeSubpath();
        path.moveTo(3.5, 7.25);
        path.lineTo(12, 12);
        path.lineTo(20.5, 7.25);
        path.moveTo(12, 12);
        path.lineTo(12, 21.5);
        p.drawPath(path);
        break;
    }
    case ShellIcon::wallet:
        // The wallet body, a flap drawn as two lines above it, and a clasp pocket on the right
        // with a dot in it.
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2.5, 2.5);
        p.drawLine(QPointF(5, 6), QPointF(16, 3));
        p.drawLine(QPointF(16, 3), QPointF(17, 6));
        p.drawRoundedRect(QRectF(14.5, 10.5, 6.5, 5), 1.5, 1.5);
        p.drawPoint(QPointF(17.5, 13));
        break;
    case ShellIcon::banknotes:
        p.drawRoundedRect(QRectF(2.5, 8, 16, 10), 1.5, 1.5);
        p.drawEllipse(QPointF(10.5, 13), 2.3, 2.3);
        p.drawLine(QPointF(5.5, 5), QPointF(21.5, 5));
        p.drawLine(QPointF(21.5, 5), QPointF(21.5, 14.5));
        break;
    case ShellIcon::padlock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2.5, 2.5);
        // The shackle is the top half of an 8 by 10 ellipse centred at y = 8.5, so its ends sit at
        // y = 8.5, where the two short lines carry it down to the body at 10.5.
        p.drawArc(QRectF(8, 3.5, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(8, 8.5), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 8.5), QPointF(16, 10.5));
        p.drawLine(QPointF(12, 14.5), QPointF(12, 17));
        break;
    case ShellIcon::power:
        // A 290-degree arc starting at 125 degrees ends at 55, leaving a 70-degree gap centred on
        // the top, where the vertical stroke passes through.
        p.drawArc(QRectF(4, 5, 16, 16), 125 * 16, 290 * 16);
        p.drawLine(QPointF(12, 3), QPointF(12, 12));
        break;
    case ShellIcon::menu:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17.5), QPointF(20, 17.5));
        break;
    // Like the menu icon, but the middle bar starts at x = 11 and an arrowhead pointing left sits
    // at x = 4.
    case ShellIcon::menuCollapse:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawLine(QPointF(11, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17.5), QPointF(20, 17.5));
        p.drawLine(QPointF(4, 12), QPointF(7, 9));
        p.drawLine(QPointF(4, 12), QPointF(7, 15));
        break;
    case ShellIcon::chevronRight:
        p.drawLine(QPointF(9.5, 6), QPointF(15.5, 12));
        p.drawLine(QPointF(15.5, 12), QPointF(9.5, 18));
        break;
    case ShellIcon::refresh: {
        // A 300-degree arc starting at 30 degrees leaves a 60-degree gap on the right side; the
        // arrowhead corner near the top right marks the turning direction.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 30 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(19.8, 3.8);
        head.lineTo(19.8, 8.6);
        head.lineTo(15.0, 8.6);
        p.drawPath(head);
        break;
    }
    case ShellIcon::logout: {
        // A door drawn as an open bracket on the left, with an arrow leaving it to the right.
        QPainterPath door;
        door.moveTo(10, 4);
        door.lineTo(5, 4);
        door.lineTo(5, 20);
        door.lineTo(10, 20);
        p.drawPath(door);
        p.drawLine(QPointF(10, 12), QPointF(20.5, 12));
        p.drawLine(QPointF(20.5, 12), QPointF(16.5, 8));
        p.drawLine(QPointF(20.5, 12), QPointF(16.5, 16));
        break;
    }
    case ShellIcon::key:
        // A ring at the lower left, a shaft running to the upper right and two teeth crossing the
        // shaft.
        p.drawEllipse(QPointF(8, 15.5), 4.5, 4.5);
        p.drawLine(QPointF(11.2, 12.3), QPointF(20, 3.5));
        p.drawLine(QPointF(17, 6.5), QPointF(19.5, 9));
        p.drawLine(QPointF(14.5, 9), QPointF(16.5, 11));
        break;
    case ShellIcon::globe:
        // An outer circle, a narrow ellipse as a meridian and a horizontal equator.
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    }
}

} // namespace

// The stroke width of 1.8 and the colour are passed to drawOnIconGrid, which calls drawIcon to
// draw the shape into box.
void paintShellIcon(QPainter& painter, const QRectF& box, ShellIcon icon, const QColor& color) {
    drawOnIconGrid(painter, box, color, 1.8, [&] { drawIcon(painter, icon); });
}

// The icon is captured by value so the callable still has it after this call returns; the colour
// is passed to paintedIcon separately and comes back to the callable as c.
QIcon shellIcon(ShellIcon icon, const QColor& color) {
    return paintedIcon(
        [icon](QPainter& p, const QRectF& box, const QColor& c) { paintShellIcon(p, box, icon, c); }, color);
}
