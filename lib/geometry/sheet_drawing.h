#pragma once

#include "geometry/imposition.h"

#include <QPointF>
#include <QSizeF>

#include <memory>

class QPainter;

// Draws one SheetLayout into any paint device: the white sheet with hatched waste, every piece (its
// outline when the layout has a shape, else its rectangle) tinted blue when upright and green when
// turned, with its number when the number fits, and the sheet's frame. Stateless apart from the
// layout it shows; a widget or item that hosts it keeps the aspect ratio and repaints when
// shouldRepaint() says so.
class SheetLayoutView {
public:
    explicit SheetLayoutView(std::shared_ptr<const SheetLayout> layout);

    const std::shared_ptr<const SheetLayout>& layout() const { return layout_; }

    // sheetW / sheetH, or 1.4 when either is not positive.
    double aspectRatio() const;

    // Paints the layout scaled to fill `size` (the axes scale independently); nothing for a sheet
    // without a positive size.
    void paint(QPainter& painter, const QSizeF& size) const;

    // True only when this view holds another layout object than `old` (identity, not value).
    bool shouldRepaint(const SheetLayoutView& old) const;

private:
    std::shared_ptr<const SheetLayout> layout_;
};

// Where a piece's number goes inside its box: the vertex average of the ring with the largest
// absolute shoelace sum (the first one on ties), turned with the piece. The box centre for a shape
// without rings.
QPointF sheetLabelPoint(const NestShape& shape, int rotation);
