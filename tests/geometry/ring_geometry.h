/*
 * Gives tests a point-in-ring check that casts a ray towards +x and toggles a flag at each edge
 * crossing the point's height.
 */
#pragma once

#include "geometry/nesting_shape.h"

#include <QPointF>

// Even-odd test: is `p` inside the closed ring?
inline bool insideRing(const NestRing& ring, QPointF p) {
    bool in = false;
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const QPointF a = ring[i];
        const QPointF b = ring[j];
        // The strict y-comparisons reject horizontal edges, so the division below never sees b.y()
        // equal to a.y().
        if ((a.y() > p.y()) != (b.y() > p.y()) &&
            p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x()) {
            in = !in;
        }
    }
    return in;
}
