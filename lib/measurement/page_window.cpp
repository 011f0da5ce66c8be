/*
 * Builds the pager's list by collecting candidate pages, sorting them and removing duplicates,
 * dropping numbers outside 1..count, and inserting a gap wherever two kept numbers differ by more
 * than one.
 */
#include "measurement/page_window.h"

#include <QSet>

#include <algorithm>

QList<std::optional<int>> pageWindow(int current, int count) {
    QList<std::optional<int>> out;
    if (count <= 7) {
        for (int p = 1; p <= count; ++p)
            out.append(p);
        return out;
    }
    QList<int> pages{1, count, current - 1, current, current + 1};
    if (current <= 3)
        pages << 2 << 3 << 4;
    if (current >= count - 2)
        pages << count - 1 << count - 2 << count - 3;
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    int previous = 0;
    for (int p : pages) {
        if (p < 1 || p > count)
            continue;
        // Example: current page 5 of 10 gives 1, gap, 4, 5, 6, gap, 10.
        if (previous != 0 && p - previous > 1)
            out.append(std::nullopt);
        out.append(p);
        previous = p;
    }
    return out;
}
