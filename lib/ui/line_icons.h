#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <functional>

class QPainter;

// The small line icons of the interface, drawn by code (no image files) so that they stay sharp
// at every size and take any colour.
enum class LineIcon {
    person,
    padlock,
    eye,
    eyeOff,
    alertCircle, // an exclamation mark in a circle
    infoCircle,  // an "i" in a circle
    checkCircle, // a tick in a filled circle
    backspace,
    language, // a globe
    chevronDown,
    check,
};

// A scalable icon drawn by code: `draw` paints into the given box in the given colour (the colour
// is faded for the disabled mode). Every icon set of the interface is built on this.
using IconPainter = std::function<void(QPainter& painter, const QRectF& box, const QColor& color)>;
QIcon paintedIcon(IconPainter draw, const QColor& color);

// Sets `painter` up to draw on a 24 x 24 grid centred in `box` with a round stroke of `strokeWidth`
// grid units, runs `draw`, and restores the painter.
void drawOnIconGrid(QPainter& painter, const QRectF& box, const QColor& color, qreal strokeWidth,
                    const std::function<void()>& draw);

// Draws the icon into `box` (a square works best) in one colour.
void paintLineIcon(QPainter& painter, const QRectF& box, LineIcon icon, const QColor& color);

// An icon for buttons, actions and menus; it scales to any size. Disabled mode is drawn faded.
QIcon lineIcon(LineIcon icon, const QColor& color);
