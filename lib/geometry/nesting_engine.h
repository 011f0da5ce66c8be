#pragma once

// Building blocks of the nesting engine: a grid of square cells, rasters of span rows, the forbidden
// shifts between two rasters, the lattice search and the lattice fill. Used by nestShapes()
// (geometry/nesting.h); exposed here for the engine's tests and benchmarks.

#include "geometry/nesting_shape.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace nesting {

// One raster row: packed half-open column spans [s0, e0, s1, e1, ...], ascending, disjoint and not
// touching. An empty row is an empty list.
using SpanRow = std::vector<std::int32_t>;

// Rows of occupied cells; row `top` + k is at position k. Column c covers x from c*cell to
// (c + 1)*cell, row r covers y from r*cell to (r + 1)*cell.
struct Raster {
    int top = 0;
    std::vector<SpanRow> rows;

    int h() const { return int(rows.size()); }
    // The number of occupied cells.
    std::int64_t area() const;
    bool operator==(const Raster& other) const = default;
};
using RasterPtr = std::shared_ptr<const Raster>;

// One copy inside a unit that is repeated as a whole: its quarter turn and the offset of its box
// corner from the unit's origin, in cells.
struct Member {
    int rotation = 0;
    int dx = 0;
    int dy = 0;
    bool operator==(const Member& other) const = default;
};
// One member for single copies, two for a head-to-tail pair.
using Unit = std::vector<Member>;

// Two integer basis vectors in cells: the unit repeats at q*(ax, ay) + m*(bx, by).
struct Lattice {
    int ax = 0;
    int ay = 0;
    int bx = 0;
    int by = 0;
    bool operator==(const Lattice& other) const = default;
};

// The cell size of a run: the shape's longer side over 320, clamped to 0.2 .. 4 mm.
double cellSizeFor(const NestShape& shape);
// The gap in whole cells, rounded up, 0 or more.
int gapCellsFor(double gap, double cell);

// Conservative raster of closed rings (even-odd within one ring, union across rings) of the given
// height in millimetres: every cell that a polygon overlaps is occupied. At least one row.
RasterPtr rasterize(const QList<NestRing>& rings, double height, double cell);

// Sorts the span pairs of a flat list [s0, e0, s1, e1, ...] by start and merges overlapping or
// touching ones.
SpanRow merge(std::vector<std::int32_t> spans);

// The raster grown by g cells in every direction (square neighbourhood); the same object when g < 1.
RasterPtr dilate(const RasterPtr& raster, int g);

// The raster moved by dx columns and dy rows.
RasterPtr shift(const Raster& raster, int dx, int dy);

// The union of rasters; no rasters give a raster without rows whose top is 2^30.
RasterPtr unite(const std::vector<RasterPtr>& rasters);

// The column shifts dx at which `moving`, moved down by dy rows and right by dx columns, shares a cell
// with `fixed`, as ascending closed intervals [lo0, hi0, lo1, hi1, ...]. Empty when no shift collides.
std::vector<std::int32_t> forbidden(const Raster& fixed, const Raster& moving, int dy);

// One flag per residue modulo `period`: marked when some value of the closed intervals has that
// residue. None when every residue is marked (or one interval alone covers them all).
std::optional<std::vector<bool>> modMask(const std::vector<std::int32_t>& intervals, int period);

// The placements moved so that the smallest x and the smallest y are 0; order and turns unchanged.
QList<NestPlacement> normalize(QList<NestPlacement> placements);

// The placements in reading order: by y (values within 1e-6 mm count as one row), then by x.
QList<NestPlacement> sortReading(QList<NestPlacement> placements);

// The context of one nesting run: the shape, the cell size, the gap in cells and the caches of the
// run. Belongs to one run on one thread.
class Context {
public:
    Context(NestShape shape, int gapCells, double cell);

    const NestShape& shape() const { return shape_; }
    double cell() const { return cell_; }
    int gapCells() const { return gapCells_; }

    // The shape turned by `rotation` (cached).
    const NestShape& shapeAt(int rotation);

    // The raster of shapeAt(rotation), with x and y exchanged when `transpose`, grown by gapCells
    // when `dilate` (cached).
    RasterPtr raster(int rotation, bool dilate = false, bool transpose = false);

    // The raster of a whole unit (a single unshifted member shares the cached raster).
    RasterPtr unitRaster(const Unit& members, bool dilate, bool transpose);

    // The densest lattice of the form (i, 0), (r, j) (transposed: (0, i), (j, r)) that keeps every
    // repeated unit at least gapCells clear of the unit at the origin; none when the unit has no cells.
    std::optional<Lattice> lattice(const Unit& members, bool transpose);

    // Up to 8 head-to-tail pairs of the shape turned by `rotation` with itself turned by 180 more,
    // cheapest pair box first.
    std::vector<Unit> pairCandidates(int rotation);

    // The unit repeated on the lattice inside an area of areaW by areaH mm, trying steps x steps
    // origin offsets and keeping the first with the most copies; normalised to start at (0, 0).
    QList<NestPlacement> fill(const Unit& members, const Lattice& lattice, double areaW, double areaH,
                              int steps = 10);

private:
    std::optional<int> rowShift(int period, int j, int limit);
    // The forbidden shifts at dy of the current lattice() call; none when one interval alone covers
    // a whole row period (then every row shift collides).
    const std::vector<std::int32_t>* forbiddenAt(int dy);

    NestShape shape_;
    double cell_;
    int gapCells_;
    std::map<int, NestShape> shapes_;
    std::map<std::tuple<int, bool, bool>, RasterPtr> rasters_;

    // Forbidden shifts of the current lattice() call, by dy.
    RasterPtr latticeFixed_;
    RasterPtr latticeMoving_;
    struct ForbiddenSlot {
        bool done = false;
        bool saturated = false;
        std::vector<std::int32_t> shifts;
    };
    std::vector<ForbiddenSlot> forbiddenMemo_;
    std::int64_t latticePeriod_ = 0;
    std::int64_t latticeWork_ = 0;

    // Scratch list of fill(), reused between origin offsets.
    QList<NestPlacement> scratch_;
};

} // namespace nesting
