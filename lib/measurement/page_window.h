#pragma once

#include <QList>

#include <optional>

// The page numbers a pager shows for the current page of `count` pages; none marks a gap. Up to 7
// pages all show; else the first, the last and the neighbours of the current page, widened at
// either end, each once, ascending, with a gap where numbers are skipped.
QList<std::optional<int>> pageWindow(int current, int count);
