#pragma once

#include "geometry/nesting_shape.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One dimension of a packaging module, with its limits and the measurement engine's message.
struct ModuleDim {
    QString name; // "width", "depth" or "height"
    std::optional<double> nominal;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<QString> side; // "length", "width" or "height" when the revision says so
    std::optional<QString> error;
    bool operator==(const ModuleDim&) const = default;
};

// The packaging module attached to a calculation, built anew by the wizard at every change; the
// calculation form compares values, not objects. The net shape is one shared instance per distinct
// net, so its identity tells whether nesting must run again.
struct AttachedModule {
    QString code;
    QString name;
    QMap<QString, double> sizes; // typed sizes above 0, by dimension name
    QList<ModuleDim> dims;
    bool measuring = false;
    std::optional<QString> error;
    bool resizedEstimate = false;
    std::shared_ptr<const NestShape> net;
    bool netLoading = false;
    std::optional<double> width;
    std::optional<double> height;
    int extraParts = 0;

    const ModuleDim* dim(const QString& name) const;
    bool isBox() const;
    QString flatSecond() const;
    QString sideOf(const QString& name) const;
    QStringList boxOrder() const;
};
