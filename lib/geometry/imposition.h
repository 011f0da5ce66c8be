#pragma once

#include "geometry/nesting_shape.h"

#include <QList>

#include <optional>

// Rectangular imposition: how many equal pieces fit on one press sheet and where. Millimetres, origin
// at the sheet's top-left corner, x to the right, y downwards.

// One piece as it lies on the sheet.
struct Piece {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    // Degrees the piece is turned: 0 or 90 from imposition; 0, 90, 180 or 270 from a nesting result.
    int rotation = 0;

    // True for 90 and 270.
    bool rotated() const;
    bool operator==(const Piece& other) const = default;
};

// The layout of one sheet.
struct SheetLayout {
    double sheetW = 0;
    double sheetH = 0;
    // Piece size as asked (never turned); for a layout from a nesting result the shape's box.
    double itemW = 0;
    double itemH = 0;
    // Clear distance between neighbouring pieces.
    double gap = 0;
    QList<Piece> pieces;
    // The outline drawn inside every piece; none for plain rectangles.
    std::optional<NestShape> shape;

    int count() const { return int(pieces.size()); }

    // One piece per placement of a nesting result, in its order; the pieces are not checked against
    // the sheet.
    static SheetLayout fromNest(const NestShape& shape, const NestResult& result, double sheetW,
                                double sheetH, double gap);

    bool operator==(const SheetLayout& other) const = default;
};

// The layout with the most pieces of itemW by itemH among four candidates: the upright grid, the
// turned grid, and a grid in either orientation with its waste filled in the other one. Ties keep the
// earlier candidate. `shape` only travels into the result for drawing.
//
// Sizes that are not positive finite numbers, or a layout of more than kMaxImposedPieces pieces, give
// a layout without pieces. A negative or non-finite gap counts as 0 and is carried as 0.
SheetLayout computeBestLayout(double sheetW, double sheetH, const std::optional<NestShape>& shape,
                              double itemW, double itemH, double gap);

inline constexpr double kMaxImposedPieces = 200000;
