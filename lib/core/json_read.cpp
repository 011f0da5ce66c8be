#include "core/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Below 2^53 every integral double converts to qint64 exactly, so 12.0 reads "12". Fractions such
// as 12.5, larger values and non-finite values fall through to the shortest text that reads back
// to the same double.
QString numberText(double d) {
    // Integral values within the exact range of a double read without a fraction ("12", not "12.0").
    if (std::isfinite(d) && std::floor(d) == d && std::abs(d) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(d));
    // The C locale keeps '.' as the decimal point whatever the machine's locale.
    return QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

namespace {

// A plain decimal reader: "1,234" is not a number here, whatever the machine's locale.
const QLocale& decimalReader() {
    // Built once on first use; the C locale plus RejectGroupSeparator makes "1,234" fail to read
    // instead of giving 1234.
    static const QLocale reader = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
        return c;
    }();
    return reader;
}

} // namespace

std::optional<QString> toStr(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    // The number 12 gives "12" and " x " gives "x"; a string of blanks trims to empty and so gives
    // none.
    QString text = textForm(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<double> parseReal(const QString& text) {
    bool ok = false;
    const double d = decimalReader().toDouble(text.trimmed(), &ok);
    // A text that reads as infinity or NaN is refused here too, so callers only ever get finite
    // numbers.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

double toDouble(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : 0.0;
    }
    if (value.isString())
        return parseReal(value.toString()).value_or(0.0);
    return 0.0;
}

qint64 toInt(const QJsonValue& value) {
    const double r = std::round(toDouble(value));   // halves away from zero
    // Converting a double at or above 2^63 to qint64 is undefined, so results from this bound
    // upward saturate, and likewise below its negative.
    constexpr double limit = 9223372036854774784.0; // the largest double below 2^63
    if (r >= limit)
        return std::numeric_limits<qint64>::max();
    if (r <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

QJsonObject asMap(const QJsonValue& value) {
    return value.isObject() ? value.toObject() : QJsonObject();
}

// Non-map items are dropped rather than kept as empty maps, so an index in the result need not
// match the same index in the source array.
QList<QJsonObject> asMapList(const QJsonValue& value) {
    QList<QJsonObject> maps;
    if (!value.isArray())
        return maps;
    const QJsonArray array = value.toArray();
    maps.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (item.isObject())
            maps.append(item.toObject());
    }
    return maps;
}

// A string "true" or the number 1 gives false; only a Bool holding true counts.
bool isLiteralTrue(const QJsonValue& value) {
    return value.isBool() && value.toBool();
}
