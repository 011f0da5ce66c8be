#pragma once

#include <QList>
#include <QPointF>
#include <QString>

// Value types of the nesting engine: the outline to nest, one placed copy and the result.
// Millimetres, origin at the top-left, x to the right, y downwards. A turn by 90 degrees is
// clockwise as seen on the sheet.

// One closed polygon; the edge from the last point back to the first is implied.
using NestRing = QList<QPointF>;

// The outline to nest, normalised so that its bounding box starts at (0, 0). Immutable; copies share
// their data, so one shape may be handed around freely.
class NestShape {
public:
    // The empty shape: no rings, w = h = 0.
    NestShape() = default;

    // Normalises an outline: rings with fewer than 3 points are dropped (they still widen the bounding
    // box), the rest keep their order and are moved so that the box starts at (0, 0). An outline without
    // points, or with any coordinate that is not finite, gives the empty shape.
    explicit NestShape(const QList<NestRing>& rings);

    // A one-ring rectangle with the corners (0, 0), (w, 0), (w, h), (0, h).
    static NestShape rect(double w, double h);

    const QList<NestRing>& rings() const { return rings_; }
    double w() const { return w_; }
    double h() const { return h_; }

    // True when there are no rings or the box has no positive width or height.
    bool isEmpty() const;

    // The shape turned by a multiple of 90 degrees (other values leave the points unchanged); w and h
    // are swapped for 90 and 270.
    NestShape rotated(int degrees) const;

    bool operator==(const NestShape& other) const = default;

private:
    NestShape(QList<NestRing> rings, double w, double h);

    QList<NestRing> rings_;
    double w_ = 0;
    double h_ = 0;
};

// One placed copy: the top-left corner of the copy's box after turning, and the turn in degrees
// (0, 90, 180 or 270). Its box is w by h for 0 and 180, h by w for 90 and 270.
struct NestPlacement {
    double x = 0;
    double y = 0;
    int rotation = 0;

    bool operator==(const NestPlacement& other) const = default;

    // "NestPlacement(x, y, rotation°)", for diagnostics only.
    QString toString() const;
};

// The result of one nesting run: the copies in reading order and how they were found ("single" or
// "pair", followed by "+strip" when edge strips were filled, or "none" when nothing was placed).
struct NestResult {
    QList<NestPlacement> placements;
    QString strategy = QStringLiteral("none");

    int count() const { return int(placements.size()); }

    // The result without placements, strategy "none".
    static const NestResult& none();
};

// A point of a w by h box turned with the box by `degrees` (a multiple of 90; other values leave
// the point unchanged). The turned box keeps its top-left corner at (0, 0).
QPointF rotatePoint(QPointF p, int degrees, double w, double h);

// The cache key of a shape: equal for outlines that agree to 0.01 mm, e.g. "10000x5000:1:4:b5e1a3c3"
// for NestShape::rect(100, 50).
QString netSignature(const NestShape& shape);
