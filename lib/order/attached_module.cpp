/*
 * Lookups over a module's dimension list: finding a dimension by name, telling a box from a flat
 * sheet, and ordering the names by the side each one measures.
 */
#include "order/attached_module.h"

#include <algorithm>

// Linear search that returns the first dimension with the name, or null; the pointer refers into
// dims.
const ModuleDim* AttachedModule::dim(const QString& n) const {
    for (const ModuleDim& d : dims)
        if (d.name == n)
            return &d;
    return nullptr;
}

bool AttachedModule::isBox() const {
    return dim(QStringLiteral("depth")) && dim(QStringLiteral("height"));
}

QString AttachedModule::flatSecond() const {
    // Depth is the second flat dimension only when there is depth without height; every other
    // case, including no dimensions at all, yields height.
    return dim(QStringLiteral("depth")) && !dim(QStringLiteral("height")) ? QStringLiteral("depth")
                                                                          : QStringLiteral("height");
}

QString AttachedModule::sideOf(const QString& n) const {
    if (const ModuleDim* d = dim(n); d && d->side)
        return *d->side;
    if (n == QLatin1String("width"))
        return QStringLiteral("length");
    if (n == QLatin1String("depth"))
        return QStringLiteral("width");
    if (n == QLatin1String("height"))
        return QStringLiteral("height");
    return n;
}

QStringList AttachedModule::boxOrder() const {
    if (dims.isEmpty())
        return {QStringLiteral("width"), QStringLiteral("depth"), QStringLiteral("height")};
    auto rank = [this](const QString& n) {
        const QString s = sideOf(n);
        return s == QLatin1String("length")   ? 0
               : s == QLatin1String("width")  ? 1
               : s == QLatin1String("height") ? 2
                                              : 3;
    };
    QStringList names;
    for (const ModuleDim& d : dims)
        names.append(d.name);
    // stable_sort keeps list order among equal ranks. For example, dims width, height, depth with
    // no side overrides rank 0, 2, 1 and come out as width, depth, height.
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return names;
}
