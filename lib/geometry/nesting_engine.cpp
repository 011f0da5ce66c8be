/*
 * Provides the raster machinery behind nesting: a shape becomes rows of half-open column spans,
 * which can be dilated by a gap, shifted and united. forbidden() turns two rasters and a vertical
 * offset into the horizontal shifts at which they would meet. Context builds on that: it caches
 * rotated shapes and rasters, finds for a unit a lattice of two integer vectors whose copies keep
 * clear of each other, proposes pair units, and fills a rectangle with a lattice by testing runs
 * of lattice points. latticeFixed_, latticeMoving_, latticePeriod_, latticeWork_ and
 * forbiddenMemo_ are set up and released by lattice(); forbiddenAt() and rowShift() rely on them
 * and are meaningful only during that call.
 */
#include "geometry/nesting_engine.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace nesting {

namespace {

constexpr double kSampleInset = 0.0000001; // sample lines lie 1e-7 mm inside a row's band
constexpr double kFlatEdge = 1e-12;        // an edge this flat counts as horizontal
constexpr double kFitTolerance = 0.000001; // a copy may overhang an area by 1e-6 mm
// Lattice vectors in mm that span less than this area are treated as parallel, and fill() then
// returns nothing.
constexpr double kMinDeterminant = 1e-9;

// Safety valves against runaway work on absurd input; far above anything a press sheet needs.
constexpr std::int64_t kMaxLatticeWork = 200'000'000;   // residue checks of one lattice() call
constexpr std::int64_t kMaxFillIterations = 20'000'000; // lattice points visited by one origin offset

// The result lies in [0, m) for a negative v too: positiveMod(-90, 360) gives 270, where % alone
// gives -90.
int positiveMod(int v, int m) {
    const int r = v % m;
    return r < 0 ? r + m : r;
}

std::int64_t positiveMod64(std::int64_t v, std::int64_t m) {
    const std::int64_t r = v % m;
    return r < 0 ? r + m : r;
}

// Narrows [lo, hi] to the q for which `holds` is true, where `holds` is monotone in q: with
// slope > 0 it holds from some q upwards, with slope < 0 up to some q, with slope 0 everywhere or
// nowhere. `threshold / slope` estimates the boundary; the exact test settles it.
template <typename Holds>
void narrowRun(std::int64_t& lo, std::int64_t& hi, double slope, double threshold, const Holds& holds) {
    if (lo > hi) {
        return;
    }
    if (slope == 0) {
        if (!holds(lo)) {
            hi = lo - 1;
        }
        return;
    }
    // For example, slope 2, threshold 5 and holds(q) = 2q >= 5 on [0, 10] give an estimate of 2.5,
    // which rounds up to 3; holds(3) is true and holds(2) false, so lo becomes 3. The two walks
    // correct an estimate that rounding has put off, and a non-finite estimate starts at the end
    // of the range and walks from there.
    const double estimate = threshold / slope;
    if (slope > 0) {
        // holds for q >= t: find the smallest such t in [lo, hi + 1].
        std::int64_t t = lo;
        if (std::isfinite(estimate)) {
            t = std::int64_t(std::clamp(std::ceil(estimate), double(lo), double(hi + 1)));
        }
        // If no q holds, t walks to hi + 1, and lo ends above hi, which is an empty run.
        while (t <= hi && !holds(t)) {
            ++t;
        }
        while (t > lo && holds(t - 1)) {
            --t;
        }
        lo = t;
    } else {
        // holds for q <= t: find the largest such t in [lo - 1, hi].
        std::int64_t t = hi;
        if (std::isfinite(estimate)) {
            t = std::int64_t(std::clamp(std::floor(estimate), double(lo - 1), double(hi)));
        }
        // If no q holds, t walks to lo - 1, and hi ends below lo, which is an empty run.
        while (t >= lo && !holds(t)) {
            --t;
        }
        while (t < hi && holds(t + 1)) {
            ++t;
        }
        hi = t;
    }
}

// A span [s, e) as one sortable word, start first (spans with equal starts may come in any order).
std::int64_t pack(std::int32_t s, std::int32_t e) {
    // The start sits in the high word and the end, as unsigned, in the low word, so the signed
    // order of the words sorts by start even for negative starts.
    return std::int64_t(s) * 4294967296LL + std::int64_t(std::uint32_t(e));
}

// Sorts packed spans by start and merges overlapping or touching ones into `out`.
void mergePacked(std::vector<std::int64_t>& packed, SpanRow& out) {
    out.clear();
    if (packed.empty()) {
        return;
    }
    std::sort(packed.begin(), packed.end());
    out.reserve(2 * packed.size());
    for (const std::int64_t key : packed) {
        const auto s = std::int32_t(key >> 32);
        const auto e = std::int32_t(std::uint32_t(key & 0xffffffffLL));
        // out.back() is the end of the last span, and a start at or before it merges, so [0, 3)
        // and [3, 5) become [0, 5).
        if (!out.empty() && out.back() >= s) {
            out.back() = std::max(out.back(), e);
        } else {
            out.push_back(s);
            out.push_back(e);
        }
    }
}

struct Edge {
    double px, py, qx, qy;
    double minY, maxY;
};

} // namespace

double cellSizeFor(const NestShape& shape) {
    // This gives about 320 cells along the longer side, kept within 0.2 to 4 mm: a 160 mm shape
    // gets 0.5 mm cells, a 32 mm one 0.2 mm cells (160 cells), and a 2000 mm one 4 mm cells (500
    // cells).
    return std::clamp(std::max(shape.w(), shape.h()) / 320.0, 0.2, 4.0);
}

int gapCellsFor(double gap, double cell) {
    // Rounding up means the gap kept in cells is never less than the gap asked for: 1.2 mm with
    // 0.5 mm cells gives 3 cells. A negative gap gives 0.
    return std::max(0, int(std::ceil(gap / cell)));
}

std::int64_t Raster::area() const {
    // This is the number of covered cells, counting the width of each span.
    std::int64_t sum = 0;
    for (const SpanRow& row : rows) {
        for (std::size_t k = 0; k + 1 < row.size(); k += 2) {
            sum += row[k + 1] - row[k];
        }
    }
    return sum;
}

SpanRow merge(std::vector<std::int32_t> spans) {
    std::vector<std::int64_t> packed;
    packed.reserve(spans.size() / 2);
    // A trailing unpaired value is ignored.
    for (std::size_t k = 0; k + 1 < spans.size(); k += 2) {
        packed.push_back(pack(spans[k], spans[k + 1]));
    }
    SpanRow out;
    mergePacked(packed, out);
    return out;
}

RasterPtr rasterize(const QList<NestRing>& rings, double height, double cell) {
    auto out = std::make_shared<Raster>();
    out->top = 0;
    // There is at least one row, even for a zero height. Row i is the band from i * cell to (i +
    // 1) * cell, clipped to the height.
    const int n = std::max(1, int(std::ceil(height / cell)));
    out->rows.resize(std::size_t(n));

    // Edges per ring, with their vertical extent for quick rejection.
    std::vector<std::vector<Edge>> ringEdges;
    ringEdges.reserve(std::size_t(rings.size()));
    // Each ring is filled on its own by the even-odd rule below, and the results are united, so a
    // ring lying inside another adds to the cover instead of cutting it out.
    for (const NestRing& ring : rings) {
        std::vector<Edge> edges;
        edges.reserve(std::size_t(ring.size()));
        for (qsizetype k = 0; k < ring.size(); ++k) {
            const QPointF& p = ring[k];
            // The modulo closes the ring with an edge from its last point back to the first.
            const QPointF& q = ring[(k + 1) % ring.size()];
            edges.push_back({p.x(), p.y(), q.x(), q.y(), std::min(p.y(), q.y()), std::max(p.y(), q.y())});
        }
        ringEdges.push_back(std::move(edges));
    }

    std::vector<double> spansMm;
    std::vector<double> crossings;
    std::vector<std::int64_t> columns;
    for (int i = 0; i < n; ++i) {
        const double y0 = i * cell;
        const double y1 = std::min(height, (i + 1) * cell);
        spansMm.clear();
        for (const std::vector<Edge>& edges : ringEdges) {
            // Inside the outline at the band's top and bottom (even-odd within this ring).
            for (const double y : {y0 + kSampleInset, y1 - kSampleInset}) {
                crossings.clear();
                for (const Edge& e : edges) {
                    // The half-open test counts a vertex shared by two edges only once and never
                    // counts a horizontal edge, so the crossings pair up as entries and exits.
                    if ((e.py <= y && y < e.qy) || (e.qy <= y && y < e.py)) {
                        crossings.push_back(e.px + ((y - e.py) * (e.qx - e.px)) / (e.qy - e.py));
                    }
                }
                std::sort(crossings.begin(), crossings.end());
                // By the even-odd rule, the first and second crossings bound an inside span, then
                // the third and fourth, and so on.
                for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
                    spansMm.push_back(crossings[k]);
                    spansMm.push_back(crossings[k + 1]);
                }
            }
            // Everything the edges sweep inside the band.
            for (const Edge& e : edges) {
                // The edge's y range is clipped to the band. A sloped edge adds the x range it
                // sweeps between those two heights, and a flat edge adds its whole width.
                const double lo = std::max(y0, e.minY);
                const double hi = std::min(y1, e.maxY);
                if (lo > hi) {
                    continue;
                }
                if (std::abs(e.qy - e.py) >= kFlatEdge) {
                    const double xa = e.px + ((lo - e.py) * (e.qx - e.px)) / (e.qy - e.py);
                    const double xb = e.px + ((hi - e.py) * (e.qx - e.px)) / (e.qy - e.py);
                    spansMm.push_back(std::min(xa, xb));
                    spansMm.push_back(std::max(xa, xb));
                } else {
                    spansMm.push_back(std::min(e.px, e.qx));
                    spansMm.push_back(std::max(e.px, e.qx));
                }
            }
        }
        columns.clear();
        columns.reserve(spansMm.size() / 2);
        for (std::size_t k = 0; k + 1 < spansMm.size(); k += 2) {
            const int c0 = int(std::floor(spansMm[k] / cell));
            // floor and ceil widen the span to whole cells, and the minimum of one column keeps a
            // vertical edge: a span from 1.3 to 1.3 mm with 0.5 mm cells gives c0 = 2 and c1 =
            // max(3, 3) = 3.
            const int c1 = std::max(c0 + 1, int(std::ceil(spansMm[k + 1] / cell)));
            columns.push_back(pack(c0, c1));
        }
        mergePacked(columns, out->rows[std::size_t(i)]);
    }
    return out;
}

RasterPtr dilate(const RasterPtr& raster, int g) {
    // Every span widens by g columns on each side, and every row takes the spans of the rows
    // within g above and below it, which is a square neighbourhood of g cells. The result starts g
    // rows higher and is 2g rows taller. A g below 1 returns the same shared raster.
    if (g < 1) {
        return raster;
    }
    auto out = std::make_shared<Raster>();
    out->top = raster->top - g;
    const int h = raster->h();
    const int outRows = h + 2 * g;
    out->rows.resize(std::size_t(outRows));
    int prevFrom = -1;
    int prevTo = -2;
    std::vector<std::int64_t> spans;
    for (int o = 0; o < outRows; ++o) {
        // Output row top - g + o gathers input rows (o - 2g) .. o, relative to the input's top.
        const int from = std::max(0, o - 2 * g);
        const int to = std::min(h - 1, o);
        // Once the window is clamped at both ends it repeats, so the row is copied instead of
        // merged again: h = 1 and g = 3 give from = to = 0 for all seven output rows.
        if (from == prevFrom && to == prevTo && o > 0) {
            out->rows[std::size_t(o)] = out->rows[std::size_t(o - 1)];
            continue;
        }
        prevFrom = from;
        prevTo = to;
        spans.clear();
        for (int k = from; k <= to; ++k) {
            const SpanRow& row = raster->rows[std::size_t(k)];
            for (std::size_t s = 0; s + 1 < row.size(); s += 2) {
                spans.push_back(pack(row[s] - g, row[s + 1] + g));
            }
        }
        mergePacked(spans, out->rows[std::size_t(o)]);
    }
    return out;
}

RasterPtr shift(const Raster& raster, int dx, int dy) {
    // The raster is copied; the copy's rows move by dy through top, and its columns move by dx.
    auto out = std::make_shared<Raster>(raster);
    out->top += dy;
    for (SpanRow& row : out->rows) {
        for (std::int32_t& v : row) {
            v += dx;
        }
    }
    return out;
}

RasterPtr unite(const std::vector<RasterPtr>& rasters) {
    auto out = std::make_shared<Raster>();
    // An empty union has no rows, and its top lies far beyond any real row.
    if (rasters.empty()) {
        out->top = 1 << 30;
        return out;
    }
    int top = rasters.front()->top;
    int end = rasters.front()->top + rasters.front()->h();
    for (const RasterPtr& r : rasters) {
        top = std::min(top, r->top);
        end = std::max(end, r->top + r->h());
    }
    out->top = top;
    out->rows.resize(std::size_t(std::max(0, end - top)));
    std::vector<std::int64_t> spans;
    // The loop walks every absolute row of the combined vertical extent and merges whatever spans
    // each input has at that row.
    for (int row = top; row < end; ++row) {
        spans.clear();
        for (const RasterPtr& r : rasters) {
            const int k = row - r->top;
            if (k >= 0 && k < r->h()) {
                const SpanRow& src = r->rows[std::size_t(k)];
                for (std::size_t x = 0; x + 1 < src.size(); x += 2) {
                    spans.push_back(pack(src[x], src[x + 1]));
                }
            }
        }
        mergePacked(spans, out->rows[std::size_t(row - top)]);
    }
    return out;
}

namespace {

// forbidden(), except that it gives up (returns false) as soon as one pair of rows alone forbids
// `saturation` or more consecutive shifts; 0 never gives up.
bool forbiddenShifts(const Raster& fixed, const Raster& moving, int dy, std::int64_t saturation,
                     std::vector<std::int32_t>& out) {
    // There is one buffer per thread, reused between calls, because nestShapes may run on several
    // pool threads at once.
    thread_local std::vector<std::int64_t> spans;
    spans.clear();
    out.clear();
    // Moving row i lies at absolute row moving.top + i + dy. from and to keep only the i whose row
    // also exists in fixed, and k is that row's index in fixed.
    const int from = std::max(0, fixed.top - moving.top - dy);
    const int to = std::min(moving.h(), fixed.top + fixed.h() - moving.top - dy);
    for (int i = from; i < to; ++i) {
        const int k = moving.top + i + dy - fixed.top;
        const SpanRow& a = fixed.rows[std::size_t(k)];
        const SpanRow& b = moving.rows[std::size_t(i)];
        for (std::size_t x = 0; x + 1 < a.size(); x += 2) {
            for (std::size_t y = 0; y + 1 < b.size(); y += 2) {
                // Span b shifted by dx meets span a when b0 + dx < a1 and b1 + dx > a0, so dx runs
                // over [a0 - b1 + 1, a1 - b0). For example, a = [-1, 7) and b = [0, 6) give [-6,
                // 7), which becomes the closed range [-6, 6] after the loop below.
                const std::int32_t lo = a[x] - b[y + 1] + 1;
                const std::int32_t end = a[x + 1] - b[y];
                // A single run of at least saturation consecutive shifts already covers every
                // residue modulo that period, so the caller needs no more detail.
                if (saturation > 0 && std::int64_t(end) - lo >= saturation) {
                    return false;
                }
                spans.push_back(pack(lo, end));
            }
        }
    }
    mergePacked(spans, out);
    for (std::size_t k = 1; k < out.size(); k += 2) {
        out[k] -= 1; // half-open [s, e) becomes closed [s, e - 1]
    }
    return true;
}

} // namespace

std::vector<std::int32_t> forbidden(const Raster& fixed, const Raster& moving, int dy) {
    std::vector<std::int32_t> out;
    forbiddenShifts(fixed, moving, dy, 0, out);
    return out;
}

std::optional<std::vector<bool>> modMask(const std::vector<std::int32_t>& intervals, int period) {
    // Marks each residue modulo period that some closed interval reaches: [3, 4] with period 5
    // marks 3 and 4, and [-1, 0] marks 4 and 0. There is no mask when the period is below 1, when
    // one interval spans a whole period, or when every residue ends up marked.
    if (period < 1) {
        return std::nullopt;
    }
    std::vector<bool> mask(std::size_t(period), false);
    for (std::size_t k = 0; k + 1 < intervals.size(); k += 2) {
        const std::int64_t lo = intervals[k];
        const std::int64_t hi = intervals[k + 1];
        if (hi - lo + 1 >= period) {
            return std::nullopt;
        }
        for (std::int64_t x = lo; x <= hi; ++x) {
            mask[std::size_t(positiveMod64(x, period))] = true;
        }
    }
    if (std::all_of(mask.begin(), mask.end(), [](bool b) { return b; })) {
        return std::nullopt;
    }
    return mask;
}

QList<NestPlacement> normalize(QList<NestPlacement> placements) {
    // Moves the placements so that the smallest x and the smallest y are both 0; their positions
    // relative to each other stay the same.
    if (placements.isEmpty()) {
        return placements;
    }
    double minX = placements.front().x;
    double minY = placements.front().y;
    for (const NestPlacement& p : placements) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    for (NestPlacement& p : placements) {
        p.x -= minX;
        p.y -= minY;
    }
    return placements;
}

QList<NestPlacement> sortReading(QList<NestPlacement> placements) {
    std::stable_sort(placements.begin(), placements.end(),
                     [](const NestPlacement& a, const NestPlacement& b) {
                         // y values within 1e-6 mm count as one row, ordered by x; the stable sort
                         // keeps equal keys in their input order.
                         if (std::abs(a.y - b.y) > 0.000001) {
                             return a.y < b.y;
                         }
                         return a.x < b.x;
                     });
    return placements;
}

// --- Context ----------------------------------------------------------------------------------------

Context::Context(NestShape shape, int gapCells, double cell)
    : shape_(std::move(shape)), cell_(cell), gapCells_(std::max(0, gapCells)) {}

const NestShape& Context::shapeAt(int rotation) {
    // Rotations are reduced to [0, 360) first, so -90 and 270 share one cached shape.
    rotation = positiveMod(rotation, 360);
    auto it = shapes_.find(rotation);
    if (it == shapes_.end()) {
        it = shapes_.emplace(rotation, shape_.rotated(rotation)).first;
    }
    return it->second;
}

RasterPtr Context::raster(int rotation, bool dilateIt, bool transpose) {
    rotation = positiveMod(rotation, 360);
    const auto key = std::make_tuple(rotation, dilateIt, transpose);
    if (auto it = rasters_.find(key); it != rasters_.end()) {
        return it->second;
    }
    RasterPtr r;
    if (dilateIt) {
        // A dilated raster is built from the plain raster of the same rotation and transposition,
        // and this recursive call caches that raster as well.
        r = dilate(raster(rotation, false, transpose), gapCells_);
    } else {
        const NestShape& s = shapeAt(rotation);
        // Transposing swaps x and y of every point, so the rasterised height is the shape's width.
        if (transpose) {
            QList<NestRing> swapped;
            swapped.reserve(s.rings().size());
            for (const NestRing& ring : s.rings()) {
                NestRing t;
                t.reserve(ring.size());
                for (const QPointF& p : ring) {
                    t.append(QPointF(p.y(), p.x()));
                }
                swapped.append(std::move(t));
            }
            r = rasterize(swapped, s.w(), cell_);
        } else {
            r = rasterize(s.rings(), s.h(), cell_);
        }
    }
    rasters_.emplace(key, r);
    return r;
}

RasterPtr Context::unitRaster(const Unit& members, bool dilateIt, bool transpose) {
    // A lone member at the origin uses the cached raster itself rather than a shifted copy.
    if (members.size() == 1 && members.front().dx == 0 && members.front().dy == 0) {
        return raster(members.front().rotation, dilateIt, transpose);
    }
    std::vector<RasterPtr> parts;
    parts.reserve(members.size());
    for (const Member& m : members) {
        const RasterPtr r = raster(m.rotation, dilateIt, transpose);
        // In transposed space the member's offsets swap as well.
        parts.push_back(transpose ? shift(*r, m.dy, m.dx) : shift(*r, m.dx, m.dy));
    }
    return unite(parts);
}

const std::vector<std::int32_t>* Context::forbiddenAt(int dy) {
    // dy must lie in 0..limit of the current lattice() call, which is the memo's size. A saturated
    // result is stored as such, so each offset is computed at most once per call.
    ForbiddenSlot& slot = forbiddenMemo_[std::size_t(dy)];
    if (!slot.done) {
        slot.done = true;
        slot.saturated = !forbiddenShifts(*latticeFixed_, *latticeMoving_, dy, latticePeriod_, slot.shifts);
    }
    return slot.saturated ? nullptr : &slot.shifts;
}

std::optional<Lattice> Context::lattice(const Unit& members, bool transpose) {
    // The fixed copy is the dilated unit and the moving copy is the plain one, so any shift
    // outside forbidden() keeps at least gapCells_ cells between copies.
    const RasterPtr a = unitRaster(members, false, transpose);
    const RasterPtr b = unitRaster(members, true, transpose);
    if (a->rows.empty()) {
        return std::nullopt;
    }
    // The dilated unit is only a->h() + 2 * gapCells_ rows tall, so copies limit or more rows
    // apart never meet. The memo slots run from 0 to limit.
    const int limit = a->h() + 2 * gapCells_ + 2;
    latticeFixed_ = b;
    latticeMoving_ = a;
    forbiddenMemo_.assign(std::size_t(limit) + 1, ForbiddenSlot{});
    latticeWork_ = 0;
    // A period of 0 during the first forbiddenAt(0) call means nothing saturates, so the row-0
    // list is complete and can be dereferenced below.
    latticePeriod_ = 0;

    // Row period: the smallest i whose multiples up to zmax all avoid the shifts forbidden on the
    // same row.
    const std::vector<std::int32_t>& z = *forbiddenAt(0);
    // Only shifts from 0 up to the largest forbidden one matter; the max with 0 below cuts off the
    // negative ones.
    const int zmax = z.empty() ? 0 : std::max(0, int(z.back()));
    std::vector<bool> taken(std::size_t(zmax) + 1, false);
    for (std::size_t k = 0; k + 1 < z.size(); k += 2) {
        const int lo = std::max(0, int(z[k]));
        const int hi = std::min(zmax, int(z[k + 1]));
        for (int x = lo; x <= hi; ++x) {
            taken[std::size_t(x)] = true;
        }
    }
    // Tries periods 1, 2 and so on, restarting c whenever a multiple is forbidden. For example, a
    // 6-cell span dilated by 1 gives forbidden shifts [-6, 6] and zmax 6; each period from 1 to 6
    // hits itself, and 7 has no multiple up to 6, so the period is 7, which is the width plus the
    // gap.
    int period = 1;
    int c = 1;
    while (std::int64_t(c) * period <= zmax) {
        if (taken[std::size_t(c * period)]) {
            ++period;
            c = 1;
        } else {
            ++c;
        }
    }
    // From here on a set of forbidden shifts that holds a whole period needs no detail: it rules
    // out every row shift.
    latticePeriod_ = period;

    const std::int64_t area = a->area();
    // Copies on the lattice do not overlap, so its cell area period * j is at least the unit's
    // area, and a smaller j cannot work. For example, area 42 with period 7 starts at j = 6.
    const std::int64_t firstJ = std::max<std::int64_t>(1, area / period);
    std::optional<Lattice> result;
    for (std::int64_t j = firstJ; j <= limit; ++j) {
        const std::optional<int> r = rowShift(period, int(j), limit);
        if (r) {
            // The lattice vectors are (period, 0) along a row and (r, j) to the next row; when
            // transposed, both are mirrored back into the shape's own x and y.
            result = transpose ? Lattice{0, period, int(j), *r} : Lattice{period, 0, *r, int(j)};
            break;
        }
        if (latticeWork_ > kMaxLatticeWork) {
            break;
        }
    }
    // The working state is released so that the next lattice() call starts afresh and no raster
    // stays held.
    latticeFixed_.reset();
    latticeMoving_.reset();
    forbiddenMemo_.clear();
    return result;
}

std::optional<int> Context::rowShift(int period, int j, int limit) {
    // Null means that one interval covers a whole period, so every s meets the copy j rows below.
    const std::vector<std::int32_t>* l = forbiddenAt(j);
    if (!l) {
        return std::nullopt; // an interval as long as the period takes every residue
    }
    // If nothing is forbidden at row j and 2j already reaches limit, no multiple needs checking,
    // and shift 0 works.
    if (l->empty() && 2 * std::int64_t(j) >= limit) {
        return 0;
    }
    std::optional<std::vector<bool>> mask;
    if (!l->empty()) {
        mask = modMask(*l, period);
        if (!mask) {
            return std::nullopt;
        }
    }
    // s is the horizontal offset of the next row's lattice point modulo period. The mask settles d
    // = 1, and the loop below checks rows j * d.
    for (int s = 0; s < period; ++s) {
        if (mask && (*mask)[std::size_t(s)]) {
            continue;
        }
        bool accepted = true;
        for (std::int64_t d = 2; j * d < limit && accepted; ++d) {
            // The lattice point d row vectors down lies at s * d modulo period.
            const std::int64_t e = (std::int64_t(s) * d) % period;
            const std::vector<std::int32_t>* f = forbiddenAt(int(j * d));
            if (!f) {
                accepted = false;
                break;
            }
            // Work counts the intervals scanned, plus one per row, and is checked against
            // kMaxLatticeWork.
            latticeWork_ += std::int64_t(f->size() / 2) + 1;
            for (std::size_t k = 0; k + 1 < f->size(); k += 2) {
                const std::int64_t lo = (*f)[k];
                const std::int64_t hi = (*f)[k + 1];
                // e lies in [lo, hi] modulo period when its distance above lo, taken modulo
                // period, is at most hi - lo. For example, [5, 8] with period 7 and e = 1 gives (1
                // - 5) mod 7 = 3 <= 3, which is forbidden since 8 ≡ 1; e = 4 gives 6, which is
                // free.
                if (hi - lo + 1 >= period ||
                    positiveMod64(e - positiveMod64(lo, period), period) <= hi - lo) {
                    accepted = false;
                    break;
                }
            }
        }
        if (accepted) {
            return s;
        }
        if (latticeWork_ > kMaxLatticeWork) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<Unit> Context::pairCandidates(int rotation) {
    const int a = positiveMod(rotation, 360);
    // A pair is the shape at rotation a together with its half-turned twin b. The dilated a stays
    // fixed and the plain b moves, so every pair keeps the gap.
    const int b = (a + 180) % 360;
    const RasterPtr r1 = raster(a, true);
    const RasterPtr r2 = raster(b);
    const NestShape& s1 = shapeAt(a);
    const int w1 = int(std::ceil(s1.w() / cell_));
    const int h1 = int(std::ceil(s1.h() / cell_));
    const NestShape& s2 = shapeAt(b);
    const int w2 = int(std::ceil(s2.w() / cell_));
    const int h2 = int(std::ceil(s2.h() / cell_));

    struct Candidate {
        double area;
        int dx;
        int dy;
    };
    std::vector<Candidate> candidates;
    // dy ranges over the vertical offsets, in cells, at which b's rows can reach the dilated a.
    for (int dy = -(gapCells_ + h2); dy <= gapCells_ + h1; ++dy) {
        const std::vector<std::int32_t> fd = forbidden(*r1, *r2, dy);
        if (fd.empty()) {
            continue;
        }
        // hs and ws are the pair's box in cells: h1 = h2 = 10 with dy = -3 gives max(10, 7) - (-3)
        // = 13.
        const int hs = std::max(h1, h2 + dy) - std::min(0, dy);
        for (std::size_t k = 0; k + 1 < fd.size(); k += 2) {
            // Just past either end of a forbidden interval, b sits closest to a on that row while
            // still keeping the gap.
            for (const int dx : {fd[k + 1] + 1, fd[k] - 1}) {
                const int ws = std::max(w1, w2 + dx) - std::min(0, dx);
                candidates.push_back({double(ws) * hs, dx, dy});
            }
        }
    }
    // Equal areas keep their order of generation.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.area < y.area; });
    // Units come out smallest box first; a repeated offset is skipped, and at most 8 units are
    // returned.
    std::vector<Unit> units;
    std::set<std::pair<int, int>> seen;
    for (const Candidate& c : candidates) {
        if (!seen.insert({c.dx, c.dy}).second) {
            continue;
        }
        units.push_back(Unit{Member{a, 0, 0}, Member{b, c.dx, c.dy}});
        if (units.size() == 8) {
            break;
        }
    }
    return units;
}

QList<NestPlacement> Context::fill(const Unit& members, const Lattice& lattice, double areaW, double areaH,
                                   int steps) {
    // An area that is not positive, a unit with no members or fewer than one step gives no
    // placements.
    if (!(areaW > 0) || !(areaH > 0) || members.empty() || steps < 1) {
        return {};
    }
    const double v1x = lattice.ax * cell_;
    const double v1y = lattice.ay * cell_;
    const double v2x = lattice.bx * cell_;
    const double v2y = lattice.by * cell_;
    // This is the determinant of the mm vectors; near zero the vectors are parallel and span no
    // lattice.
    const double det = v1x * v2y - v1y * v2x;
    if (std::abs(det) < kMinDeterminant) {
        return {};
    }

    struct MemberMm {
        int rotation;
        double dx, dy, w, h;
    };
    std::vector<MemberMm> mm;
    mm.reserve(members.size());
    // The unit's box in mm relative to its origin starts at 0, so it always includes the origin.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const Member& m : members) {
        const NestShape& s = shapeAt(m.rotation);
        const MemberMm v{positiveMod(m.rotation, 360), m.dx * cell_, m.dy * cell_, s.w(), s.h()};
        minX = std::min(minX, v.dx);
        minY = std::min(minY, v.dy);
        maxX = std::max(maxX, v.dx + v.w);
        maxY = std::max(maxY, v.dy + v.h);
        mm.push_back(v);
    }
    // The offsets below sweep one lattice step in x and in y, split into steps fractions.
    const double spanX = std::max(std::abs(v1x), std::abs(v2x));
    const double spanY = std::max(std::abs(v1y), std::abs(v2y));

    QList<NestPlacement> best;
    // scratch_ keeps its allocation between offsets and between calls; only an improvement is
    // copied into best.
    QList<NestPlacement>& p = scratch_;
    std::vector<std::pair<std::int64_t, std::int64_t>> runs(mm.size());
    std::vector<std::pair<std::int64_t, std::int64_t>> rowRuns;
    for (int j = 0; j < steps; ++j) {
        for (int k = 0; k < steps; ++k) {
            // There are steps × steps origin offsets, and at the first one, -minX and -minY put
            // the corner of the unit's box on the lattice point.
            const double ox = (j * spanX) / steps + (-minX);
            const double oy = (k * spanY) / steps + (-minY);
            // left, right, top and bottom bound the lattice positions whose unit box could reach
            // the area. alpha and beta below express those corners in lattice coordinates, with q
            // along v1 and m along v2.
            const double left = (-maxX) - ox;
            const double right = (areaW - minX) - ox;
            const double top = (-maxY) - oy;
            const double bottom = (areaH - minY) - oy;
            double aMin = 0, aMax = 0, bMin = 0, bMax = 0;
            bool first = true;
            for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom},
                                       std::pair{right, bottom}}) {
                // By Cramer's rule, each corner equals alpha * v1 + beta * v2.
                const double alpha = (x * v2y - y * v2x) / det;
                const double beta = (y * v1x - x * v1y) / det;
                if (first) {
                    aMin = aMax = alpha;
                    bMin = bMax = beta;
                    first = false;
                } else {
                    aMin = std::min(aMin, alpha);
                    aMax = std::max(aMax, alpha);
                    bMin = std::min(bMin, beta);
                    bMax = std::max(bMax, beta);
                }
            }
            // One extra point on each side absorbs rounding at the edges of the range.
            const double mFrom = std::floor(bMin) - 1;
            const double mTo = std::ceil(bMax) + 1;
            const double qFrom = std::floor(aMin) - 1;
            const double qTo = std::ceil(aMax) + 1;
            // The negated test also skips ranges that are NaN or infinite.
            if (!((mTo - mFrom + 1) * (qTo - qFrom + 1) <= double(kMaxFillIterations))) {
                continue; // absurdly many lattice points (or not finite): skip this offset
            }
            const auto m0 = std::int64_t(mFrom), m1 = std::int64_t(mTo);
            const auto q0 = std::int64_t(qFrom), q1 = std::int64_t(qTo);
            // Every test of a copy is monotone in q, so the copies of one member in one lattice row
            // form one run of q. Find the runs with the exact test, count, and only list the copies
            // of an offset that beats the best so far.
            qsizetype count = 0;
            for (std::int64_t m = m0; m <= m1; ++m) {
                const double mx = m * v2x;
                const double my = m * v2y;
                for (std::size_t k = 0; k < mm.size(); ++k) {
                    const MemberMm& v = mm[k];
                    const auto xAt = [&](std::int64_t q) { return v.dx + ((q * v1x + ox) + mx); };
                    const auto yAt = [&](std::int64_t q) { return v.dy + ((q * v1y + oy) + my); };
                    std::int64_t lo = q0;
                    std::int64_t hi = q1;
                    // These are the four edge tests for member k: left, right, top and bottom.
                    // Each is linear in q with slope ±v1x or ±v1y, so narrowRun can jump close to
                    // its boundary instead of testing every q.
                    narrowRun(lo, hi, v1x, -kFitTolerance - v.dx - ox - mx,
                              [&](std::int64_t q) { return xAt(q) >= -kFitTolerance; });
                    narrowRun(lo, hi, -v1x, -(areaW + kFitTolerance - v.w - v.dx - ox - mx),
                              [&](std::int64_t q) { return v.w + xAt(q) <= areaW + kFitTolerance; });
                    narrowRun(lo, hi, v1y, -kFitTolerance - v.dy - oy - my,
                              [&](std::int64_t q) { return yAt(q) >= -kFitTolerance; });
                    narrowRun(lo, hi, -v1y, -(areaH + kFitTolerance - v.h - v.dy - oy - my),
                              [&](std::int64_t q) { return v.h + yAt(q) <= areaH + kFitTolerance; });
                    runs[k] = {lo, hi};
                    // An empty run has hi < lo and adds nothing to the count.
                    count += qsizetype(std::max<std::int64_t>(0, hi - lo + 1));
                }
                rowRuns.insert(rowRuns.end(), runs.begin(), runs.end());
            }
            // Equal counts are skipped, so the earliest offset wins a tie, and copies are listed
            // only for an improvement.
            if (count <= best.size()) {
                rowRuns.clear();
                continue;
            }
            p.clear();
            p.reserve(count);
            std::size_t r = 0;
            // r indexes rowRuns at row m, which holds mm.size() runs in member order.
            for (std::int64_t m = m0; m <= m1; ++m, r += mm.size()) {
                const double mx = m * v2x;
                const double my = m * v2y;
                std::int64_t from = q1 + 1;
                std::int64_t to = q0 - 1;
                for (std::size_t k = 0; k < mm.size(); ++k) {
                    from = std::min(from, rowRuns[r + k].first);
                    to = std::max(to, rowRuns[r + k].second);
                }
                // q runs from the earliest start to the latest end of the row's runs, and each
                // member is added only inside its own run.
                for (std::int64_t q = from; q <= to; ++q) {
                    const double baseX = (q * v1x + ox) + mx;
                    const double baseY = (q * v1y + oy) + my;
                    for (std::size_t k = 0; k < mm.size(); ++k) {
                        if (q >= rowRuns[r + k].first && q <= rowRuns[r + k].second) {
                            const MemberMm& v = mm[k];
                            p.append(NestPlacement{v.dx + baseX, v.dy + baseY, v.rotation});
                        }
                    }
                }
            }
            rowRuns.clear();
            if (p.size() > best.size()) {
                // normalize() moves the winning placements so that their smallest x and y are 0.
                best = normalize(p);
            }
        }
    }
    return best;
}

} // namespace nesting
