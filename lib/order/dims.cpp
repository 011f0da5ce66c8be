/*
 * Rounding, parsing and formatting helpers for millimetre values. All of them round through
 * roundHalfAway, which scales by a power of ten and uses std::round, so 2.5 gives 3 and -2.5 gives
 * -3.
 */
#include "order/dims.h"

#include <QLocale>

#include <cmath>

double roundHalfAway(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString fmtTrimmed(double value, int decimals) {
    const double r = roundHalfAway(value, decimals);
    if (!std::isfinite(r))
        return QStringLiteral("0");
    QString text = QString::number(r, 'f', decimals);
    // Zeros are stripped only after a point, so 100 at zero decimals keeps its zeros, 12.50
    // becomes 12.5 and 3.00 becomes 3.
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // Small negatives such as -0.04 at one decimal round to -0 and would print as "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

double parseDimMm(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Parse failures, infinity, NaN, zero and negatives all collapse to the same 0.
    if (!ok || !std::isfinite(v) || v <= 0)
        return 0;
    return roundHalfAway(v, 2);
}

QString fmtDimMm(double mm) {
    const double a = roundHalfAway(mm, 2);
    if (!std::isfinite(a))
        return QStringLiteral("0");
    if (a == std::trunc(a))
        return QString::number(static_cast<qint64>(a));
    QString text = QString::number(a, 'f', 2);
    // A fractional value at two decimals has at most one trailing zero, so 12.50 becomes 12.5 and
    // 12.35 stays.
    if (text.endsWith('0'))
        text.chop(1);
    return text;
}

QJsonValue jsonNumber(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9e15)
        return QJsonValue(static_cast<qint64>(value));
    return QJsonValue(value);
}

QJsonValue dimMmValue(const QString& text) {
    return jsonNumber(parseDimMm(text));
}

double netMmValue(double mm) {
    return roundHalfAway(mm, 1);
}

QString netAreaCm2(double widthMm, double heightMm) {
    // Example: 100.04 and 50.06 mm round to 100.0 and 50.1, giving 5010 mm², which divided by 100
    // is 50.1 cm² and yields "50".
    const double area = netMmValue(widthMm) * netMmValue(heightMm) / 100.0;
    return QString::number(static_cast<qint64>(roundHalfAway(area, 0)));
}

QString schemeMm(double mm) {
    return fmtTrimmed(mm, 1);
}

qint64 parseWholeNumber(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}
