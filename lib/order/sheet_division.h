#pragma once

#include <QList>
#include <QString>

// The division of a press sheet into equal parts: columns divide its width, rows its height.
struct GridPreset {
    int cols = 1;
    int rows = 1;
    bool operator==(const GridPreset&) const = default;
};

// The grids of a division (0, 2, 4 or 6 parts; any other value is one part), in their fixed order.
QList<GridPreset> divVariants(int division);
// The grid at `gridIndex` modulo the number of grids of the division.
GridPreset gridPresetOf(int division, int gridIndex);
// The gap between pieces: the trimmed text as a number (no comma), 2 when it does not parse,
// held within 0…50 mm.
double gapMmOf(const QString& text);
// A manual cut side typed in centimetres (a comma read as a decimal point) in mm to 0.1 mm;
// 0 when it is not a positive number.
double cutMmOf(const QString& text);
