#pragma once

#include <QColor>
#include <QIcon>

// The line icons of the order wizard, drawn by code on the shared icon grid.
enum class OrderIcon { arrowLeft, arrowRight, skip, check, add, close, lock, rotate, cube, hand, refresh };

QIcon orderIcon(OrderIcon icon, const QColor& color);

// The amber of the wizard's warnings.
inline QColor orderWarningColor() {
    return QColor(0xB4, 0x53, 0x09);
}
