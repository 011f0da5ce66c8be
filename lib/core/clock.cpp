/*
 * Implements the Tashkent business clock: every result is built at the fixed UTC+5 offset with
 * whole seconds, either from wall-clock fields (tashkentDateTime) or from an instant (toTashkent).
 * parseTs matches server text against one ISO 8601 pattern and sends each form to one of those
 * two, and the current instant comes from a replaceable source.
 */
#include "core/clock.h"

#include "core/json_read.h"

#include <QRegularExpression>

namespace {

InstantSource& instantSource() {
    static InstantSource source;
    return source;
}

QDateTime currentInstant() {
    const InstantSource& source = instantSource();
    // An empty function tests false, so clearing the source falls back to the system clock in UTC.
    return source ? source() : QDateTime::currentDateTimeUtc();
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// ISO 8601 as the server sends it: extended or basic form, "T" or a blank before the time, minutes
// and seconds optional, a fraction after "." or ",", then "Z" or an offset (only after a time).
const QRegularExpression& isoPattern() {
    // Groups: 1 to 3 the date, 4 to 6 hours, minutes and seconds, 7 the whole zone, 8 its sign, 9
    // and 10 the offset hours and minutes; the zone group sits inside the time group, so a date
    // alone cannot carry a zone.
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-?(\d\d)-?(\d\d))"
                       R"((?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,]\d+)?)?)?)"
                       R"(( ?[Zz]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    return re;
}

} // namespace

void setInstantSource(InstantSource source) {
    instantSource() = std::move(source);
}

QDateTime tashkentDateTime(const QDate& date, const QTime& time) {
    const QTime whole(time.hour(), time.minute(), time.second());
    return QDateTime(date, whole, Qt::OffsetFromUTC, kTashkentOffsetSecs);
}

QDateTime toTashkent(const QDateTime& instant) {
    if (!instant.isValid())
        return {};
    const QDateTime utc = instant.toUTC();
    const QTime t = utc.time();
    // Drop the fraction first so that the wall-clock fields keep whole seconds.
    const QDateTime wholeUtc(utc.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
    // For example 09:15:42.789 UTC becomes 14:15:42 at +05:00.
    return wholeUtc.toOffsetFromUtc(kTashkentOffsetSecs);
}

QDateTime tashkentNow() {
    return toTashkent(currentInstant());
}

std::optional<QDateTime> parseTs(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // Without a time the result is the date at 00:00 Tashkent, so "2025-03-05" gives 2025-03-05
    // 00:00 +05:00.
    if (m.captured(4).isEmpty())
        return tashkentDateTime(date);

    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;

    // Trimmed because the pattern allows a blank before Z or the sign.
    const QString zone = m.captured(7).trimmed();
    if (zone.isEmpty())
        return tashkentDateTime(date, time);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return toTashkent(QDateTime(date, time, Qt::UTC));

    const int offHours = m.captured(9).toInt();
    const int offMinutes = m.captured(10).isEmpty() ? 0 : m.captured(10).toInt();
    // The pattern admits any two digits, so out-of-range offsets such as +25 are refused here.
    if (offHours > 23 || offMinutes > 59)
        return std::nullopt;
    const int sign = m.captured(8) == QLatin1String("-") ? -1 : 1;
    // "10:30+03:00" gives 10800 s here, and toTashkent then answers 12:30 at +05:00.
    const int offset = sign * (offHours * 3600 + offMinutes * 60);
    return toTashkent(QDateTime(date, time, Qt::OffsetFromUTC, offset));
}

std::optional<QDateTime> parseTs(const QJsonValue& value) {
    const std::optional<QString> text = toStr(value);
    if (!text)
        return std::nullopt;
    return parseTs(*text);
}

QString ymd(const QDate& date) {
    if (!date.isValid())
        return {};
    const int year = date.year();
    // Non-negative years are padded to four digits (year 5 gives "0005"); negative years are
    // written as they are.
    const QString yearText =
        year >= 0 ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) : QString::number(year);
    return yearText + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day());
}

QString ymd(const QDateTime& dateTime) {
    return dateTime.isValid() ? ymd(dateTime.date()) : QString();
}
