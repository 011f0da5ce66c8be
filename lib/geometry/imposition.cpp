/*
 * Lays out equal rectangles on a sheet. computeBestLayout checks the sizes, normalises the gap and
 * bounds the count, then builds four candidate piece lists and keeps the longest. gridFill places
 * one orientation row by row, and twoStrip calls it up to three times: once for the main grid and
 * once for each leftover strip in the other orientation. SheetLayout::fromNest instead wraps
 * placements that nesting has already found.
 */
#include "geometry/imposition.h"

#include <algorithm>
#include <cmath>

namespace {

bool positiveFinite(double v) {
    return v > 0 && std::isfinite(v);
}

// Pieces of pw by ph in rows from the top, each row from left to right, inside the area whose
// top-left corner is (x0, y0). The caller has bounded the count.
QList<Piece> gridFill(bool turned, double x0, double y0, double areaW, double areaH, double pw, double ph,
                      double gap) {
    QList<Piece> pieces;
    if (pw <= 0 || ph <= 0 || areaW < pw || areaH < ph) {
        return pieces;
    }
    // n pieces with n - 1 gaps need n * pw + (n - 1) * gap, hence the gap added on both sides:
    // area 100, pw 30, gap 5 gives floor(105 / 35) = 3, which uses 3 * 30 + 2 * 5 = 100 exactly.
    const double nx = std::floor((areaW + gap) / (pw + gap));
    const double ny = std::floor((areaH + gap) / (ph + gap));
    // The comparison is negated so that a NaN product is refused too, before the int conversions
    // below.
    if (!(nx * ny <= kMaxImposedPieces)) {
        return pieces;
    }
    const int cols = int(nx);
    const int rows = int(ny);
    pieces.reserve(qsizetype(cols) * rows);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            pieces.append(Piece{x0 + col * (pw + gap), y0 + row * (ph + gap), pw, ph, turned ? 90 : 0});
        }
    }
    return pieces;
}

// A main grid in one orientation with the waste to its right (full height) and below it (main grid's
// width) filled in the other orientation.
QList<Piece> twoStrip(bool turned, double sheetW, double sheetH, double itemW, double itemH, double gap) {
    const double pw = turned ? itemH : itemW;
    const double ph = turned ? itemW : itemH;
    const double nx = std::floor((sheetW + gap) / (pw + gap));
    const double ny = std::floor((sheetH + gap) / (ph + gap));
    // When the main orientation does not fit at all, the whole sheet is filled the other way.
    if (nx <= 0 || ny <= 0) {
        return gridFill(!turned, 0, 0, sheetW, sheetH, ph, pw, gap);
    }
    // These are the extents of the main grid without its trailing gap; each strip starts one gap
    // beyond them.
    const double usedW = nx * (pw + gap) - gap;
    const double usedH = ny * (ph + gap) - gap;
    QList<Piece> pieces = gridFill(turned, 0, 0, sheetW, sheetH, pw, ph, gap);
    if (sheetW - (usedW + gap) > 0) {
        pieces += gridFill(!turned, usedW + gap, 0, sheetW - usedW - gap, sheetH, ph, pw, gap);
    }
    if (sheetH - (usedH + gap) > 0) {
        // The bottom strip is only as wide as the main grid, so it cannot overlap the right strip,
        // which takes the full sheet height.
        pieces += gridFill(!turned, 0, usedH + gap, usedW, sheetH - usedH - gap, ph, pw, gap);
    }
    return pieces;
}

} // namespace

bool Piece::rotated() const {
    // C++ keeps the sign of %, so -90 gives -90 and also counts as turned; 180 and 360 give 0.
    const int r = rotation % 180;
    return r != 0;
}

SheetLayout SheetLayout::fromNest(const NestShape& shape, const NestResult& result, double sheetW,
                                  double sheetH, double gap) {
    SheetLayout layout;
    layout.sheetW = sheetW;
    layout.sheetH = sheetH;
    layout.itemW = shape.w();
    layout.itemH = shape.h();
    layout.gap = gap;
    layout.shape = shape;
    layout.pieces.reserve(result.placements.size());
    for (const NestPlacement& p : result.placements) {
        // 0 and 180 keep the shape's box; 90 and 270 swap its width and height.
        const bool upright = p.rotation % 180 == 0;
        layout.pieces.append(
            Piece{p.x, p.y, upright ? shape.w() : shape.h(), upright ? shape.h() : shape.w(), p.rotation});
    }
    return layout;
}

SheetLayout computeBestLayout(double sheetW, double sheetH, const std::optional<NestShape>& shape,
                              double itemW, double itemH, double gap) {
    SheetLayout layout;
    layout.sheetW = sheetW;
    layout.sheetH = sheetH;
    layout.itemW = itemW;
    layout.itemH = itemH;
    layout.gap = (gap > 0 && std::isfinite(gap)) ? gap : 0.0;
    layout.shape = shape;
    if (!positiveFinite(sheetW) || !positiveFinite(sheetH) || !positiveFinite(itemW) ||
        !positiveFinite(itemH)) {
        return layout;
    }
    const double g = layout.gap;
    // Every candidate holds at most as many pieces as a grid of the smaller side in both directions.
    const double side = std::min(itemW, itemH);
    // For example, a sheet of 1000 by 700 with pieces of 10 by 20 and gap 0 bounds every candidate
    // by 100 * 70 = 7000 pieces. The negated test also refuses a NaN.
    if (!(std::floor((sheetW + g) / (side + g)) * std::floor((sheetH + g) / (side + g)) <=
          kMaxImposedPieces)) {
        return layout;
    }
    const QList<Piece> candidates[] = {
        gridFill(false, 0, 0, sheetW, sheetH, itemW, itemH, g),
        gridFill(true, 0, 0, sheetW, sheetH, itemH, itemW, g),
        twoStrip(false, sheetW, sheetH, itemW, itemH, g),
        twoStrip(true, sheetW, sheetH, itemW, itemH, g),
    };
    // The comparison below is strict, so on equal counts the earlier candidate stays.
    const QList<Piece>* best = &candidates[0];
    for (const QList<Piece>& c : candidates) {
        if (c.size() > best->size()) {
            best = &c;
        }
    }
    layout.pieces = *best;
    return layout;
}
