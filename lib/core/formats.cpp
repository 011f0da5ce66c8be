/*
 * Formats values for display: dates as dd.MM.yyyy, times as HH:mm, durations, tenure, date ranges,
 * month keys and money amounts. The date and time formatters answer the dash kNone for an invalid
 * or absent value, and words that depend on the language come from l10n::tr and the Fmt helpers.
 */
#include "core/formats.h"

#include "core/json_read.h"
#include "l10n/l10n.h"

#include <cmath>

namespace {

const QString kNone = QStringLiteral("—");

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Day and month are zero-padded, the year is not: 5 March 2025 gives 05.03.2025.
QString dateText(const QDate& d) {
    return two(d.day()) + QLatin1Char('.') + two(d.month()) + QLatin1Char('.') + QString::number(d.year());
}

QString timeText(const QTime& t) {
    return two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

// "5 March 2025" (day without a leading zero, month name in the genitive where the language has one).
QString dayMonth(const QDate& d) {
    return QString::number(d.day()) + QLatin1Char(' ') + Fmt::month(d.month());
}

bool allDigits(const QString& s) {
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Digits of a non-negative whole number in groups of three separated by a blank.
QString groupDigits(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A blank goes before each digit that starts a group of three counted from the right: for
        // "1234567" blanks go before indices 1 and 4, giving "1 234 567".
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(' '));
        out.append(digits.at(i));
    }
    return out;
}

} // namespace

QString fmtDate(const QDateTime& dt) {
    return dt.isValid() ? dateText(dt.date()) : kNone;
}
QString fmtDate(const std::optional<QDateTime>& dt) {
    return dt ? fmtDate(*dt) : kNone;
}
QString fmtDate(const QDate& d) {
    return d.isValid() ? dateText(d) : kNone;
}

QString fmtDateShort(const QDateTime& dt) {
    return dt.isValid() ? two(dt.date().day()) + QLatin1Char('.') + two(dt.date().month()) : kNone;
}
QString fmtDateShort(const std::optional<QDateTime>& dt) {
    return dt ? fmtDateShort(*dt) : kNone;
}

QString fmtTime(const QDateTime& dt) {
    return dt.isValid() ? timeText(dt.time()) : kNone;
}
QString fmtTime(const std::optional<QDateTime>& dt) {
    return dt ? fmtTime(*dt) : kNone;
}

QString fmtDateTime(const QDateTime& dt) {
    return dt.isValid() ? dateText(dt.date()) + QLatin1Char(' ') + timeText(dt.time()) : kNone;
}
QString fmtDateTime(const std::optional<QDateTime>& dt) {
    return dt ? fmtDateTime(*dt) : kNone;
}

QString fmtHm(qint64 minutes) {
    // Zero and negative counts show the dash; 125 minutes gives 2:05, and hours are neither padded
    // nor capped, so 1500 gives 25:00.
    if (minutes < 1)
        return kNone;
    return QString::number(minutes / 60) + QLatin1Char(':') + two(static_cast<int>(minutes % 60));
}

QString fmtHoursLong(qint64 minutes) {
    // Unlike fmtHm, no time shows as zero hours and not the dash; 45 gives fmt.m with m=45, 120
    // gives fmt.h with h=2, and 135 gives fmt.hm with h=2 and m=15.
    if (minutes <= 0)
        return l10n::tr(QStringLiteral("fmt.h"), {{QStringLiteral("h"), 0}});
    const qint64 h = minutes / 60;
    const qint64 m = minutes % 60;
    if (h == 0)
        return l10n::tr(QStringLiteral("fmt.m"), {{QStringLiteral("m"), m}});
    if (m == 0)
        return l10n::tr(QStringLiteral("fmt.h"), {{QStringLiteral("h"), h}});
    return l10n::tr(QStringLiteral("fmt.hm"), {{QStringLiteral("h"), h}, {QStringLiteral("m"), m}});
}

QString fmtTenure(qint64 days) {
    if (days < 1)
        return l10n::tr(QStringLiteral("fmt.tenureToday"));
    // Years count 365 days and months 30: 400 days gives 1 year with 35 days over, that is 1 month
    // and 5 days left.
    const qint64 years = days / 365;
    const qint64 rest = days % 365;
    const qint64 months = rest / 30;
    const qint64 left = rest % 30;
    QStringList parts;
    if (years > 0)
        parts << Fmt::yearsWord(years);
    if (months > 0)
        parts << Fmt::monthsWord(months);
    // Days are shown only below a year, so 400 days reads as a year and a month, while 45 days
    // reads as a month and 15 days.
    if (years == 0 && left > 0)
        parts << Fmt::daysWord(left);
    return parts.join(QLatin1Char(' '));
}

QString fmtRangeHuman(const QDate& from, const QDate& to) {
    if (!from.isValid() || !to.isValid())
        return kNone;
    // The start year is printed only when the years differ; within one month the days are joined
    // by an en dash, as in 3–5 March 2025.
    const QString year = QString::number(to.year());
    if (from.year() == to.year() && from.month() == to.month()) {
        if (from.day() == to.day())
            return dayMonth(to) + QLatin1Char(' ') + year;
        return QString::number(from.day()) + QStringLiteral("–") + dayMonth(to) + QLatin1Char(' ') + year;
    }
    if (from.year() == to.year())
        return dayMonth(from) + QStringLiteral(" – ") + dayMonth(to) + QLatin1Char(' ') + year;
    return dayMonth(from) + QLatin1Char(' ') + QString::number(from.year()) + QStringLiteral(" – ") +
           dayMonth(to) + QLatin1Char(' ') + year;
}

QString fmtRangeHuman(const QDateTime& from, const QDateTime& to) {
    return fmtRangeHuman(from.isValid() ? from.date() : QDate(), to.isValid() ? to.date() : QDate());
}

QString fmtMonthKey(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return kNone;
    if (text.size() < 7)
        return text;
    const QString yearText = text.left(4);
    const QString monthText = text.mid(5, 2);
    // Takes "yyyy-MM" with the month at positions 5 and 6: "2025-03" gives Fmt::monthYear(2025,
    // 3); text too short or not numeric there comes back unchanged.
    if (!allDigits(yearText) || !allDigits(monthText))
        return text;
    const int month = monthText.toInt();
    // A month outside 1..12 is not a month key; show it as it came rather than a wrong month.
    if (month < 1 || month > 12)
        return text;
    return Fmt::monthYear(yearText.toInt(), month);
}

QString fmtMonthKey(const QJsonValue& value) {
    const std::optional<QString> text = toStr(value);
    return text ? fmtMonthKey(*text) : kNone;
}

QString fmtMoneyNum(std::optional<double> amount) {
    double r = amount ? std::round(*amount) : 0.0; // halves away from zero
    if (!std::isfinite(r))
        r = 0.0;
    if (r == 0.0)
        return QStringLiteral("0"); // also for -0.4, which rounds to a negative zero
    // The sign is taken off before grouping and put back after it, so -1500.4 rounds to -1500 and
    // gives "-1 500".
    QString digits = QString::number(std::abs(r), 'f', 0);
    const QString grouped = groupDigits(digits);
    return r < 0 ? QLatin1Char('-') + grouped : grouped;
}

QString fmtMoney(std::optional<double> amount) {
    return fmtMoneyNum(amount) + QLatin1Char(' ') + Fmt::currency();
}
