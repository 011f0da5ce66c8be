/*
 * Turns a sheet division into its grid choices and reads typed gap and cut sizes, falling back to
 * fixed values on bad input.
 */
#include "order/sheet_division.h"

#include "order/dims.h"

#include <algorithm>
#include <cmath>

QList<GridPreset> divVariants(int division) {
    switch (division) {
    case 2:
        return {{2, 1}, {1, 2}};
    case 4:
        return {{2, 2}, {4, 1}, {1, 4}};
    case 6:
        return {{3, 2}, {2, 3}, {6, 1}, {1, 6}};
    default:
        return {{1, 1}};
    }
}

GridPreset gridPresetOf(int division, int gridIndex) {
    const QList<GridPreset> grids = divVariants(division);
    const int n = int(grids.size());
    // Wraps any index into range, negatives too: for 4 parts (three grids), index -1 gives ((-1 %
    // 3) + 3) % 3 = 2, the 1×4 grid.
    return grids.at(((gridIndex % n) + n) % n);
}

double gapMmOf(const QString& text) {
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok || std::isnan(v))
        v = 2;
    return std::clamp(v, 0.0, 50.0);
}

double cutMmOf(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return 0;
    // 1.25 cm → 125 tenths of a millimetre → 12.5 mm.
    return roundHalfAway(v * 100.0, 0) / 10.0;
}
