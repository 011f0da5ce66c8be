#pragma once

#include "geometry/nesting_shape.h"

#include <QFuture>

// Places as many copies as possible of `shape` (turned by 0, 90, 180 or 270 degrees) on a sheet of
// sheetW by sheetH mm, keeping at least `gap` mm between copies. Synchronous, deterministic and free
// of shared state; the placements come in reading order.
//
// Bad input gives NestResult::none(): an empty shape, a sheet size that is not a positive finite
// number, a gap that is not a number, a shape that fits the sheet in no orientation, or a problem
// so large that it could not finish in reasonable time (more than kMaxNestCopies copies, or a shape
// or sheet side beyond kMaxNestShapeCells / kMaxNestSheetCells cells). A negative gap counts as 0.
NestResult nestShapes(const NestShape& shape, double sheetW, double sheetH, double gap);

// Upper bound of copies on one sheet above which nestShapes() declines the work.
inline constexpr double kMaxNestCopies = 100000;
// Upper bounds of the cells along one side of the shape and of the sheet.
inline constexpr double kMaxNestShapeCells = 4000;
inline constexpr double kMaxNestSheetCells = 20000;

// Runs nestShapes() on a worker thread of the global pool, on copies of its arguments. There is no
// time-out and no cancellation: a caller whose inputs changed meanwhile ignores the result.
// Callers may co_await the future (QCoro).
class NestRunner {
public:
    static QFuture<NestResult> run(const NestShape& shape, double sheetW, double sheetH, double gap);
};
