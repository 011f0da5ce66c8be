/*
 * Implements the profile dashboard's text and tone rules. Each function maps profile, attendance,
 * salary or order-statistics records to translated labels, Tone values, numbers or pager layouts,
 * and keeps no state of its own. Unknown codes fall to a neutral or "none" label instead of
 * failing. The header falls back field by field from the profile record to the signed-in user's
 * JSON map.
 */
#include "profile/dashboard_rules.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/status_vocab.h"
#include "l10n/l10n.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace profile {

namespace {

QString tr(const char* key, const TrParams& params = {}) {
    return l10n::tr(QLatin1String(key), params);
}

const QString kNone = QStringLiteral("—");

} // namespace

QString profileInitials(const QString& name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Splits on runs of whitespace after trimming: "  ab cd ef " gives parts ab, cd and ef, and
    // the initials "AC".
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    QString out = parts[0].left(1);
    if (parts.size() > 1)
        out += parts[1].left(1);
    return out.toUpper();
}

std::optional<QString> roleLabel(const QString& code) {
    static const QStringList known{QStringLiteral("manager"),  QStringLiteral("admin"),
                                   QStringLiteral("director"), QStringLiteral("accountant"),
                                   QStringLiteral("designer"), QStringLiteral("operator")};
    // Only these six codes get a translation key; any other code gives none, and the caller
    // chooses the fallback.
    if (!known.contains(code))
        return std::nullopt;
    return l10n::tr(QStringLiteral("prof.role.") + code);
}

QString salaryTypeLabel(const MeProfile& p) {
    const QString type = p.salaryType.value_or(QString());
    if (type == QLatin1String("monthly")) {
        QString out = tr("prof.salary.monthly");
        if (p.baseSalary > 0)
            out += QStringLiteral(" · ") + fmtMoney(p.baseSalary);
        return out;
    }
    if (type == QLatin1String("percent")) {
        const double pct = p.salaryPercent;
        // Whole percentages print with no decimals and others with one, and the point becomes a
        // comma: 2.5 gives "2,5" and 10.0 gives "10".
        QString num = (std::floor(pct) == pct) ? QString::number(static_cast<qint64>(pct))
                                               : QString::number(pct, 'f', 1);
        num.replace(QLatin1Char('.'), QLatin1Char(','));
        QString out = tr("prof.salary.percent") + QStringLiteral(" · ") + num + QLatin1Char('%');
        if (p.baseSalary > 0)
            out += QStringLiteral(" + ") + fmtMoney(p.baseSalary);
        return out;
    }
    if (type == QLatin1String("piece"))
        return tr("prof.salary.piece");
    // A missing or unknown scheme still shows the base salary when there is one, and otherwise the
    // "none" label.
    if (p.baseSalary > 0)
        return fmtMoney(p.baseSalary);
    return tr("prof.salary.none");
}

Label todayStatusLabel(const QString& status) {
    if (status == QLatin1String("ishda"))
        return {tr("prof.today.ishda"), Tone::good};
    if (status == QLatin1String("tushlikda"))
        return {tr("prof.today.tushlikda"), Tone::warning};
    if (status == QLatin1String("ketgan"))
        return {tr("prof.today.ketgan"), Tone::info};
    return {tr("prof.today.kelmagan"), Tone::neutral};
}

Label attendanceStatus(const AttendanceDay& day) {
    const QString s = day.status.value_or(QString());
    // A day recorded as present but at least one minute late is labelled late.
    if (s == QLatin1String("present"))
        return day.lateMinutes >= 1 ? Label{tr("prof.att.late"), Tone::warning}
                                    : Label{tr("prof.att.present"), Tone::good};
    if (s == QLatin1String("late"))
        return {tr("prof.att.late"), Tone::warning};
    if (s == QLatin1String("absent"))
        return {tr("prof.att.absent"), Tone::bad};
    if (s == QLatin1String("leave"))
        return {tr("prof.att.leave"), Tone::info};
    if (s == QLatin1String("holiday"))
        return {tr("prof.att.holiday"), Tone::neutral};
    if (s == QLatin1String("business_trip"))
        return {tr("prof.att.trip"), Tone::violet};
    // When the status is missing or unknown, a first entry time alone marks the day as present.
    if (!day.firstIn)
        return {tr("prof.att.none"), Tone::neutral};
    return {tr("prof.att.present"), Tone::good};
}

Label salaryStatus(const QString& status) {
    if (status == QLatin1String("draft"))
        return {tr("prof.sal.draft"), Tone::neutral};
    if (status == QLatin1String("calculated"))
        return {tr("prof.sal.calculated"), Tone::info};
    if (status == QLatin1String("approved"))
        return {tr("prof.sal.approved"), Tone::primary};
    if (status == QLatin1String("paid"))
        return {tr("prof.sal.paid"), Tone::good};
    return {tr("prof.sal.none"), Tone::neutral};
}

std::optional<QString> advanceMethodLabel(const QString& method) {
    if (method == QLatin1String("cash") || method == QLatin1String("card") || method == QLatin1String("bank"))
        return l10n::tr(QStringLiteral("prof.adv.") + method);
    return std::nullopt;
}

Tone accessEventTone(const QString& type) {
    if (type == QLatin1String("check_in"))
        return Tone::good;
    if (type == QLatin1String("check_out"))
        return Tone::info;
    if (type == QLatin1String("break_start") || type == QLatin1String("break_end"))
        return Tone::warning;
    return Tone::neutral;
}

std::optional<Tone> punctualityTone(std::optional<double> percent) {
    if (!percent)
        return std::nullopt;
    // The thresholds apply to the unrounded value, so 89.9 counts as a warning.
    if (*percent >= 90)
        return Tone::good;
    if (*percent >= 70)
        return Tone::warning;
    return Tone::bad;
}

QString fmtSeconds(qint64 seconds) {
    // Minutes are rounded half away from zero: 90 seconds gives 2 minutes and 89 seconds gives 1.
    return fmtHoursLong(static_cast<qint64>(std::llround(static_cast<double>(seconds) / 60.0)));
}

Label deltaChip(double delta) {
    const double a = std::abs(delta);
    // The number comes from the magnitude and the arrow from the sign. 12.4 gives "↑ 12%" (good),
    // -0.4 gives "0%" (neutral), and 1500 gives "↑ 999+%".
    const QString number = a >= 999 ? QStringLiteral("999+") : QString::number(std::llround(a));
    if (delta >= 0.5)
        return {QStringLiteral("↑ ") + number + QLatin1Char('%'), Tone::good};
    if (delta <= -0.5)
        return {QStringLiteral("↓ ") + number + QLatin1Char('%'), Tone::bad};
    return {number + QLatin1Char('%'), Tone::neutral};
}

std::optional<double> ordersDelta(const OrdersStats& o) {
    // A previous count of zero gives none, which avoids dividing by zero; 30 orders now against 20
    // before gives 50.
    if (!o.prevCount || *o.prevCount == 0)
        return std::nullopt;
    return static_cast<double>(o.count - *o.prevCount) / static_cast<double>(*o.prevCount) * 100.0;
}

double averageOrder(const OrdersStats& o) {
    // The server's average wins when it is positive. Otherwise the result is total over count, and
    // 0 when there are no orders.
    if (o.avgAmount > 0)
        return o.avgAmount;
    if (o.count >= 1)
        return o.totalAmount / static_cast<double>(o.count);
    return 0;
}

QList<std::optional<int>> pageWindow(int current, int count) {
    QList<int> pages;
    // Up to seven pages are all listed, with no gaps.
    if (count <= 7) {
        for (int i = 1; i <= count; ++i)
            pages << i;
    } else {
        // With more than seven pages, the window holds the first page, the last page and the
        // current page with its neighbours. Near either end it is padded to four pages, so the
        // window does not shrink there.
        QList<int> wanted{1, count, current - 1, current, current + 1};
        if (current <= 3)
            wanted << 2 << 3 << 4;
        if (current >= count - 2)
            wanted << count - 3 << count - 2 << count - 1;
        for (int n : wanted)
            if (n >= 1 && n <= count && !pages.contains(n))
                pages << n;
        std::sort(pages.begin(), pages.end());
    }
    QList<std::optional<int>> out;
    // A gap goes between numbers that are not consecutive. Current 5 of 10 gives 1, gap, 4, 5, 6,
    // gap, 10; current 2 of 10 gives 1, 2, 3, 4, gap, 10.
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0 && pages[i] != pages[i - 1] + 1)
            out << std::nullopt;
        out << pages[i];
    }
    return out;
}

QList<QPair<QString, StatusBucket>> orderStatusRows(const OrdersStats& o) {
    QList<QPair<QString, StatusBucket>> rows;
    // The nested loops keep the fixed code order of orderStatusCodes and keep every entry for a
    // code, including repeated ones; buckets with a count of 0 are skipped.
    for (const QString& code : orderStatusCodes()) {
        for (const auto& entry : o.byStatus)
            if (entry.first == code && entry.second.count > 0)
                rows << entry;
    }
    // Codes that isKnownStatus rejects follow, in the order they have in byStatus.
    for (const auto& entry : o.byStatus)
        if (!isKnownStatus(entry.first) && entry.second.count > 0)
            rows << entry;
    return rows;
}

QPair<QDate, QDate> clampCustomRange(const QDate& start, const QDate& end) {
    // More than 365 days between the dates moves the start to 365 days before the end, leaving 366
    // calendar days inclusive. An end before the start is returned unchanged.
    if (start.daysTo(end) > 365)
        return {end.addDays(-365), end};
    return {start, end};
}

HeaderInfo headerInfo(const MeProfile& p, const QJsonObject& u, const QDate& today) {
    HeaderInfo h;
    h.name = p.fullName;
    // Each field prefers the profile, then the user map, then a default: the manager role label
    // for the name, and "—" for phone, login and number.
    if (h.name.isEmpty())
        h.name = toStr(u.value(QLatin1String("full_name"))).value_or(tr("prof.role.manager"));
    QStringList roles = p.roles;
    if (roles.isEmpty() && u.value(QLatin1String("roles")).isArray()) {
        // Role entries that are not strings go through toStr, and become an empty string when that
        // yields nothing.
        for (const QJsonValue& r : u.value(QLatin1String("roles")).toArray())
            roles << (r.isString() ? r.toString() : toStr(r).value_or(QString()));
    }
    // With no roles the manager label is used. Otherwise only the first role is labelled, and an
    // unknown code is shown through Fmt::cap.
    if (roles.isEmpty())
        h.roleLabel = tr("prof.role.manager");
    else
        h.roleLabel = roleLabel(roles.first()).value_or(Fmt::cap(roles.first()));
    h.phone = p.phone.value_or(toStr(u.value(QLatin1String("phone"))).value_or(kNone));
    h.login = p.username.value_or(toStr(u.value(QLatin1String("username"))).value_or(kNone));
    std::optional<qint64> id = p.id;
    if (!id)
        id = readWholeId(u.value(QLatin1String("id")));
    h.number = id ? QStringLiteral("ID ") + QString::number(*id) : kNone;
    h.tenureDays = p.tenureDays;
    // Tenure is computed from the hire date only when the profile gives none; a hire date after
    // today gives a negative count.
    if (!h.tenureDays && p.hireDate)
        h.tenureDays = p.hireDate->daysTo(today);
    // The position line is shown only when the position differs from the role label, ignoring
    // case.
    h.showPosition = p.position && p.position->compare(h.roleLabel, Qt::CaseInsensitive) != 0;
    return h;
}

QString salaryTooltip(const std::optional<SalaryEstimate>& e) {
    if (!e)
        return {};
    // Lines are added only for values that are present or above zero, so an estimate with none of
    // them gives an empty string.
    QStringList lines;
    if (e->basis)
        lines << *e->basis;
    if (e->month)
        lines << tr("prof.basis.month", {{QStringLiteral("m"), fmtMonthKey(*e->month)}});
    if (e->base > 0)
        lines << tr("prof.basis.base", {{QStringLiteral("sum"), fmtMoney(e->base)}});
    if (e->percentPart > 0)
        lines << tr("prof.basis.percent", {{QStringLiteral("sum"), fmtMoney(e->percentPart)}});
    if (e->piece > 0)
        lines << tr("prof.basis.piece", {{QStringLiteral("sum"), fmtMoney(e->piece)}});
    if (e->advances > 0)
        lines << tr("prof.basis.advances", {{QStringLiteral("sum"), fmtMoney(e->advances)}});
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> previousPeriodTooltip(const OrdersStats& o) {
    if (!o.prevCount)
        return std::nullopt;
    QString range;
    // The date range is shown only when both previous dates are known; otherwise a general
    // previous-period phrase is used. A missing previous total counts as 0.
    if (o.prevFrom && o.prevTo)
        range = fmtDateShort(QDateTime(*o.prevFrom, QTime(0, 0))) + QStringLiteral("–") + fmtDate(*o.prevTo);
    else
        range = tr("prof.kpi.prevPeriod");
    return tr("prof.kpi.prevTip", {{QStringLiteral("range"), range},
                                   {QStringLiteral("n"), fmtMoneyNum(static_cast<double>(*o.prevCount))},
                                   {QStringLiteral("sum"), fmtMoney(o.prevTotalAmount.value_or(0))}});
}

} // namespace profile
