#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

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

// Draws the icon into `box` (a square works best) in one colour.
void paintLineIcon(QPainter& painter, const QRectF& box, LineIcon icon, const QColor& color);

// An icon for buttons, actions and menus; it scales to any size. Disabled mode is drawn faded.
QIcon lineIcon(LineIcon icon, const QColor& color);
