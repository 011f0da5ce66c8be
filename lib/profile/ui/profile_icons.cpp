/*
 * Draws the profile screens' line icons with QPainter and exposes them through profileIcon, which
 * gives paintedIcon a callback. That callback passes the target box and colour to drawOnIconGrid,
 * then draws one icon with fixed coordinates. drawIco strokes every shape with whatever pen the
 * caller set up, and only its dots fill. Several enum values share one drawing and some differ by
 * a single extra mark. toneColor maps tones to fixed colours.
 */
#include "profile/ui/profile_icons.h"

#include "ui/line_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The first point starts the path and each later point adds a straight segment. The path is never
// closed, so a closed outline has to repeat its first point. An empty list draws nothing.
void drawPolylineIco(QPainter& p, std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    p.drawPath(path);
}

// The body, header line and two binding posts shared by the calendar, dateRange and calendarCheck
// icons.
void drawCalendarIco(QPainter& p) {
    p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
    p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
    p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
    p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
}

// A horizontal shaft ending in an arrowhead that points right, used by the sign-out icons.
void drawArrowOutIco(QPainter& p) {
    p.drawLine(QPointF(10, 12), QPointF(21, 12));
    drawPolylineIco(p, {{17, 8}, {21, 12}, {17, 16}});
}

void drawIco(QPainter& p, ProfileIcon icon, const QColor& color) {
    // Dots are filled with the icon colour and drawn without a pen. save and restore bring back
    // the caller's pen and brush, so the strokes after a dot are unchanged.
    auto dot = [&](qreal x, qreal y, qreal r = 1.2) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    };
    // Cases listed together share one drawing; a few then add marks for a single value by testing
    // icon.
    switch (icon) {
    case ProfileIcon::insights:
    case ProfileIcon::chart:
        drawPolylineIco(p, {{3, 17}, {9, 11}, {13, 15}, {21, 7}});
        drawPolylineIco(p, {{16, 7}, {21, 7}, {21, 12}});
        break;
    case ProfileIcon::dateRange:
    case ProfileIcon::calendar:
        drawCalendarIco(p);
        // dateRange is calendar plus three dots in a row.
        if (icon == ProfileIcon::dateRange) {
            dot(8, 14);
            dot(12, 14);
            dot(16, 14);
        }
        break;
    case ProfileIcon::calendarCheck:
        drawCalendarIco(p);
        drawPolylineIco(p, {{8.5, 15}, {11, 17.5}, {15.5, 13}});
        break;
    case ProfileIcon::refresh: {
        QPainterPath arc;
        // Starts at 60 degrees and sweeps 300 degrees, leaving a 60 degree gap near the top right
        // where the small arrowhead is drawn.
        arc.arcMoveTo(QRectF(4, 4, 16, 16), 60);
        arc.arcTo(QRectF(4, 4, 16, 16), 60, 300);
        p.drawPath(arc);
        drawPolylineIco(p, {{15, 2.5}, {16.5, 5.5}, {13.5, 7.5}});
        break;
    }
    case ProfileIcon::phone:
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2.5, 2.5);
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
        break;
    // A small inner ring, a stem with a hook, and an outer arc of 300 degrees. The outer arc joins
    // the hook with a straight segment.
    case ProfileIcon::at:
        p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
        {
            QPainterPath path;
            path.moveTo(15.5, 9);
            path.lineTo(15.5, 13.5);
            path.cubicTo(15.5, 16.5, 20.5, 16.5, 20.5, 12);
            path.arcTo(QRectF(3.5, 3.5, 17, 17), 0, 300);
            p.drawPath(path);
        }
        break;
    case ProfileIcon::hash:
        p.drawLine(QPointF(9.5, 4), QPointF(8, 20));
        p.drawLine(QPointF(16, 4), QPointF(14.5, 20));
        p.drawLine(QPointF(4.5, 9), QPointF(20, 9));
        p.drawLine(QPointF(4, 15), QPointF(19.5, 15));
        break;
    case ProfileIcon::briefcase:
        p.drawRoundedRect(QRectF(3, 7.5, 18, 12.5), 2, 2);
        p.drawRoundedRect(QRectF(8.5, 4, 7, 3.5), 1, 1);
        p.drawLine(QPointF(3, 13), QPointF(21, 13));
        break;
    // A fork made from a shaft and a three-sided bracket, and a knife whose blade curves out to
    // the left of its spine.
    case ProfileIcon::restaurant:
        p.drawLine(QPointF(7, 3), QPointF(7, 21));
        drawPolylineIco(p, {{4.5, 3}, {4.5, 8}, {9.5, 8}, {9.5, 3}});
        {
            QPainterPath knife;
            knife.moveTo(17, 21);
            knife.lineTo(17, 3);
            knife.cubicTo(14, 5, 14, 11, 17, 13);
            p.drawPath(knife);
        }
        break;
    // A bracket open to the right with an arrow pointing out of it. login below mirrors the
    // bracket and points the arrow into it.
    case ProfileIcon::signOut:
    case ProfileIcon::logout:
        drawPolylineIco(p, {{13, 4}, {5, 4}, {5, 20}, {13, 20}});
        drawArrowOutIco(p);
        break;
    case ProfileIcon::login:
        drawPolylineIco(p, {{11, 4}, {19, 4}, {19, 20}, {11, 20}});
        p.drawLine(QPointF(3, 12), QPointF(14, 12));
        drawPolylineIco(p, {{10, 8}, {14, 12}, {10, 16}});
        break;
    // A face and two hands; timer also gets a short button line above the face.
    case ProfileIcon::clock:
    case ProfileIcon::timer:
    case ProfileIcon::workHistory:
        p.drawEllipse(QPointF(12, 13), 8, 8);
        drawPolylineIco(p, {{12, 9}, {12, 13}, {15, 15}});
        if (icon == ProfileIcon::timer)
            p.drawLine(QPointF(10, 2.5), QPointF(14, 2.5));
        break;
    // A closed outline whose bottom edge zigzags to look torn, with three text lines and the last
    // one shorter.
    case ProfileIcon::receipt:
    case ProfileIcon::quote: {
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
    // A body with a clasp tab on the right and a flap line above the top edge.
    case ProfileIcon::wallet:
    case ProfileIcon::payments:
        p.drawRoundedRect(QRectF(3, 6, 18, 13), 2.5, 2.5);
        p.drawRoundedRect(QRectF(14, 10.5, 7, 4.5), 1.5, 1.5);
        drawPolylineIco(p, {{5, 6}, {15, 3}, {17, 6}});
        break;
    case ProfileIcon::desktop:
    case ProfileIcon::devices:
        p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
        p.drawLine(QPointF(12, 16), QPointF(12, 20));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
        break;
    // An oval body with a tail, two legs, a coin slot and an eye dot.
    case ProfileIcon::piggy:
    case ProfileIcon::savings:
        p.drawEllipse(QRectF(4, 7, 15, 12));
        p.drawLine(QPointF(19, 12), QPointF(21, 11));
        p.drawLine(QPointF(8, 18), QPointF(8, 21));
        p.drawLine(QPointF(15, 18), QPointF(15, 21));
        p.drawLine(QPointF(10, 10), QPointF(14, 10));
        dot(15.5, 12, 0.8);
        break;
    // A circle with a vertical bar and a dot above it.
    case ProfileIcon::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        dot(12, 7.8);
        break;
    // A rounded bulb drawn with two curves, closed across its base, with a separate line below for
    // the screw cap.
    case ProfileIcon::bulb:
        p.drawLine(QPointF(9.5, 20.5), QPointF(14.5, 20.5));
        {
            QPainterPath path;
            path.moveTo(9.5, 17.5);
            path.lineTo(9.5, 15);
            path.cubicTo(4, 11.5, 6, 3, 12, 3);
            path.cubicTo(18, 3, 20, 11.5, 14.5, 15);
            path.lineTo(14.5, 17.5);
            path.closeSubpath();
            p.drawPath(path);
        }
        break;
    // A closed triangle with a bar and a dot, matching the layout of the info icon.
    case ProfileIcon::warning: {
        QPainterPath tri;
        tri.moveTo(12, 3.5);
        tri.lineTo(21.5, 20);
        tri.lineTo(2.5, 20);
        tri.closeSubpath();
        p.drawPath(tri);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        dot(12, 17);
        break;
    }
    case ProfileIcon::checkCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        drawPolylineIco(p, {{8, 12.5}, {11, 15.5}, {16.5, 9.5}});
        break;
    case ProfileIcon::check:
        drawPolylineIco(p, {{5, 12.5}, {10, 17.5}, {19.5, 7}});
        break;
    // The cup's rim and right side come from one polyline and its left side and curved bottom from
    // a separate path. Then come two handles, a stem and a base.
    case ProfileIcon::trophy:
        drawPolylineIco(p, {{7, 3.5}, {17, 3.5}, {17, 10}});
        {
            QPainterPath cup;
            cup.moveTo(7, 3.5);
            cup.lineTo(7, 10);
            cup.cubicTo(7, 16, 17, 16, 17, 10);
            p.drawPath(cup);
        }
        drawPolylineIco(p, {{7, 5.5}, {3.5, 5.5}, {3.5, 8}, {7, 11}});
        drawPolylineIco(p, {{17, 5.5}, {20.5, 5.5}, {20.5, 8}, {17, 11}});
        p.drawLine(QPointF(12, 15), QPointF(12, 19));
        p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
        break;
    case ProfileIcon::door:
        p.drawRect(QRectF(6, 3, 12, 18));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        dot(15, 12);
        break;
    // An open box with a diagonal arrow leaving its top right corner.
    case ProfileIcon::openNew:
        drawPolylineIco(p, {{11, 5}, {5, 5}, {5, 19}, {19, 19}, {19, 13}});
        p.drawLine(QPointF(11, 13), QPointF(20, 4));
        drawPolylineIco(p, {{14, 4}, {20, 4}, {20, 10}});
        break;
    // A closed cloud made from three curves, crossed by a diagonal slash.
    case ProfileIcon::cloudOff: {
        QPainterPath cloud;
        cloud.moveTo(7, 18);
        cloud.cubicTo(2, 18, 2, 11, 7, 11);
        cloud.cubicTo(8, 5, 17, 5, 17.5, 11);
        cloud.cubicTo(22, 11, 22, 18, 17, 18);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(4, 4), QPointF(20, 21));
        break;
    }
    case ProfileIcon::coffee:
        p.drawRoundedRect(QRectF(4, 9, 12, 10), 2, 2);
        {
            QPainterPath handle;
            handle.moveTo(16, 11);
            handle.cubicTo(21, 11, 21, 17, 16, 17);
            p.drawPath(handle);
        }
        p.drawLine(QPointF(8, 3.5), QPointF(8, 6));
        p.drawLine(QPointF(12, 3.5), QPointF(12, 6));
        break;
    case ProfileIcon::circle:
        p.drawEllipse(QPointF(12, 12), 7, 7);
        break;
    // The break inside the if leaves the whole switch, so home draws only roof and walls.
    // locationOff draws a pin crossed by a slash.
    case ProfileIcon::locationOff:
    case ProfileIcon::home: {
        if (icon == ProfileIcon::home) {
            drawPolylineIco(p, {{3, 11}, {12, 3.5}, {21, 11}});
            drawPolylineIco(p, {{5.5, 9}, {5.5, 20}, {18.5, 20}, {18.5, 9}});
            break;
        }
        QPainterPath pin;
        pin.moveTo(12, 21);
        pin.cubicTo(4, 13, 4, 3, 12, 3);
        pin.cubicTo(20, 3, 20, 13, 12, 21);
        p.drawPath(pin);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case ProfileIcon::chevronLeft:
        drawPolylineIco(p, {{15, 5}, {8, 12}, {15, 19}});
        break;
    case ProfileIcon::chevronRight:
        drawPolylineIco(p, {{9, 5}, {16, 12}, {9, 19}});
        break;
    case ProfileIcon::calculator:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        p.drawRect(QRectF(8, 6, 8, 3.5));
        dot(9, 13);
        dot(12, 13);
        dot(15, 13);
        dot(9, 17);
        dot(12, 17);
        dot(15, 17);
        break;
    // A closed shield outline; verified also adds a check mark inside it.
    case ProfileIcon::verified:
    case ProfileIcon::shield: {
        QPainterPath shield;
        shield.moveTo(12, 3);
        shield.lineTo(19.5, 6);
        shield.cubicTo(19.5, 13, 17, 18, 12, 21);
        shield.cubicTo(7, 18, 4.5, 13, 4.5, 6);
        shield.closeSubpath();
        p.drawPath(shield);
        if (icon == ProfileIcon::verified)
            drawPolylineIco(p, {{8.5, 12}, {11, 14.5}, {15.5, 9.5}});
        break;
    }
    case ProfileIcon::camera:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2.5, 2.5);
        drawPolylineIco(p, {{8, 7}, {9.5, 4}, {14.5, 4}, {16, 7}});
        p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
        break;
    case ProfileIcon::pencil:
        // The last point repeats the first to close the pencil outline, because drawPolylineIco
        // never closes a path.
        drawPolylineIco(p, {{4, 20}, {4.5, 16}, {16, 4.5}, {19.5, 8}, {8, 19.5}, {4, 20}});
        break;
    // A ring for the bow, then a shaft with two teeth.
    case ProfileIcon::key:
        p.drawEllipse(QPointF(8, 12), 4.5, 4.5);
        drawPolylineIco(p, {{12.5, 12}, {21, 12}, {21, 15.5}});
        p.drawLine(QPointF(17.5, 12), QPointF(17.5, 15));
        break;
    // A lid line with a handle above it, and a tapered bin below.
    case ProfileIcon::trash:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        drawPolylineIco(p, {{9, 6.5}, {9, 3.5}, {15, 3.5}, {15, 6.5}});
        drawPolylineIco(p, {{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}});
        break;
    case ProfileIcon::mail:
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        drawPolylineIco(p, {{3.5, 6.5}, {12, 13}, {20.5, 6.5}});
        break;
    case ProfileIcon::passport:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        p.drawEllipse(QPointF(12, 10.5), 3.5, 3.5);
        p.drawLine(QPointF(9, 17), QPointF(15, 17));
        break;
    case ProfileIcon::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        {
            QPainterPath body;
            body.moveTo(4.5, 20.5);
            body.cubicTo(5, 12.5, 19, 12.5, 19.5, 20.5);
            p.drawPath(body);
        }
        break;
    }
}

} // namespace

// icon is captured by value, so the callback does not refer to this function's parameters. It
// draws with the colour it is given, c, rather than color.
QIcon profileIcon(ProfileIcon icon, const QColor& color) {
    return paintedIcon(
        [icon](QPainter& painter, const QRectF& box, const QColor& c) {
            drawOnIconGrid(painter, box, c, 1.9, [&] { drawIco(painter, icon, c); });
        },
        color);
}

// Neutral and any value not listed fall through to the same grey after the switch.
QColor toneColor(profile::Tone tone) {
    switch (tone) {
    case profile::Tone::good:
        return QColor(0x16, 0xA3, 0x4A);
    case profile::Tone::warning:
        return QColor(0xD9, 0x77, 0x06);
    case profile::Tone::bad:
        return QColor(0xDC, 0x26, 0x26);
    case profile::Tone::info:
        return QColor(0x25, 0x63, 0xEB);
    case profile::Tone::primary:
        return QColor(0x1F, 0x5F, 0xE0);
    case profile::Tone::violet:
        return QColor(0x6D, 0x45, 0xE8);
    case profile::Tone::neutral:
        break;
    }
    return QColor(0x8A, 0x94, 0xA6);
}
