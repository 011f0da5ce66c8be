/*
 * Gathers the theme's colours and the input corner radius as inline constants, so every file that
 * includes it shares one definition of each.
 */
#pragma once

#include <QColor>

// The application's light visual theme: its colours in one place.
namespace VP {
inline const QColor primary{0x1F, 0x5F, 0xE0};
inline const QColor text{0x1A, 0x22, 0x33};
inline const QColor pageBackground{0xFB, 0xFC, 0xFD};
inline const QColor divider{0xE5, 0xE8, 0xEE};
// It has the same RGB value as the rework red in the status table.
inline const QColor error{0xDC, 0x26, 0x26};
inline const QColor inputBorder{0x9A, 0xA5, 0xB6};
inline const QColor inputBorderDisabled{0xCF, 0xD5, 0xE0};
// It has the same value as primary.
inline const QColor inputBorderFocused{0x1F, 0x5F, 0xE0};
constexpr int inputRadius = 10;
inline const QColor muted{0x8A, 0x94, 0xA6};
inline const QColor skeleton{0xF0, 0xF3, 0xF8};
inline const QColor white{0xFF, 0xFF, 0xFF};
} // namespace VP
