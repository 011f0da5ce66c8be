/*
 * Implements the nesting value types: normalising an outline so its box starts at (0, 0), quarter
 * turns of shapes and points, placement text, the shared empty result and a cache signature. The
 * constructor makes two passes over the rings: the first finds the bounding box, and the second
 * drops short rings and shifts the rest. rotated() maps every point through rotatePoint using the
 * unturned w and h, then swaps the box sides. netSignature joins the box in hundredths, the ring
 * and point counts, and an FNV-1a hash of ring sizes and rounded coordinates.
 */
#include "geometry/nesting_shape.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Non-negative remainder of degrees modulo m.
int positiveMod(int degrees, int m) {
    // C++ % keeps the sign of the dividend, so -90 % 360 is -90, which is lifted here to 270.
    const int r = degrees % m;
    return r < 0 ? r + m : r;
}

// The number times 100 rounded half away from zero, as text (also for numbers beyond 64 bits).
QString hundredths(double v) {
    // Format 'f' with no decimals prints every digit and never an exponent; for example, 100 gives
    // "10000".
    return QString::number(std::round(v * 100.0), 'f', 0);
}

// The number times 100 rounded half away from zero, as a 32-bit two's-complement word.
std::uint32_t hundredthsWord(double v) {
    const double r = std::round(v * 100.0);
    // Points of a normalised shape are finite; reduce modulo 2^64 first so the cast is defined even
    // for coordinates far beyond any sheet.
    if (r >= -9.2e18 && r <= 9.2e18) {
        // Casting through int64 keeps the low 32 bits, so -0.015 rounds to -2 and gives
        // 0xFFFFFFFE.
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(r));
    }
    // fmod keeps the sign and leaves a magnitude below 2^32, so the int64 cast fits and keeps the
    // same low 32 bits as r.
    const double wrapped = std::fmod(r, 4294967296.0);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped));
}

} // namespace

NestShape::NestShape(QList<NestRing> rings, double w, double h) : rings_(std::move(rings)), w_(w), h_(h) {}

NestShape::NestShape(const QList<NestRing>& rings) {
    bool any = false;
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const NestRing& ring : rings) {
        for (const QPointF& p : ring) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
                // This returns even after earlier points were taken, leaving rings_ empty and w =
                // h = 0.
                return; // the empty shape
            }
            any = true;
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
    }
    if (!any) {
        return;
    }
    for (const NestRing& ring : rings) {
        if (ring.size() < 3) {
            continue;
        }
        NestRing moved;
        moved.reserve(ring.size());
        for (const QPointF& p : ring) {
            moved.append(QPointF(p.x() - minX, p.y() - minY));
        }
        rings_.append(std::move(moved));
    }
    w_ = maxX - minX;
    h_ = maxY - minY;
}

NestShape NestShape::rect(double w, double h) {
    return NestShape(QList<NestRing>{{QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}});
}

bool NestShape::isEmpty() const {
    return rings_.isEmpty() || !(w_ > 0) || !(h_ > 0);
}

NestShape NestShape::rotated(int degrees) const {
    QList<NestRing> turned;
    turned.reserve(rings_.size());
    for (const NestRing& ring : rings_) {
        NestRing r;
        r.reserve(ring.size());
        for (const QPointF& p : ring) {
            r.append(rotatePoint(p, degrees, w_, h_));
        }
        turned.append(std::move(r));
    }
    // Sides swap for 90 and 270; -90 also counts, since it maps to 90.
    const bool swap = positiveMod(degrees, 180) != 0;
    return NestShape(std::move(turned), swap ? h_ : w_, swap ? w_ : h_);
}

QString NestPlacement::toString() const {
    return QStringLiteral("NestPlacement(%1, %2, %3°)")
        .arg(QString::number(x, 'g', QLocale::FloatingPointShortest),
             QString::number(y, 'g', QLocale::FloatingPointShortest), QString::number(rotation));
}

const NestResult& NestResult::none() {
    // Built once on the first call and shared by every caller.
    static const NestResult result;
    return result;
}

QPointF rotatePoint(QPointF p, int degrees, double w, double h) {
    switch (positiveMod(degrees, 360)) {
    case 90:
        // For a 100 by 50 box, the corner (0, 0) goes to (50, 0), the top-right corner of the
        // turned 50 by 100 box.
        return QPointF(h - p.y(), p.x());
    case 180:
        return QPointF(w - p.x(), h - p.y());
    case 270:
        return QPointF(p.y(), w - p.x());
    default:
        return p;
    }
}

QString netSignature(const NestShape& shape) {
    constexpr std::uint32_t prime = 16777619u;
    std::uint32_t hash = 2166136261u;
    qsizetype points = 0;
    for (const NestRing& ring : shape.rings()) {
        // Mixing in the ring size means the same points split differently among rings give a
        // different hash.
        hash = (hash ^ static_cast<std::uint32_t>(ring.size())) * prime;
        points += ring.size();
        for (const QPointF& p : ring) {
            hash = (hash ^ hundredthsWord(p.x())) * prime;
            hash = (hash ^ hundredthsWord(p.y())) * prime;
        }
    }
    return QStringLiteral("%1x%2:%3:%4:%5")
        .arg(hundredths(shape.w()), hundredths(shape.h()), QString::number(shape.rings().size()),
             QString::number(points), QString::number(hash, 16));
}
