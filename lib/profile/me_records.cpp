#include "profile/me_records.h"

#include "core/clock.h"
#include "core/json_read.h"
#include "l10n/l10n.h"

#include <QJsonArray>

#include <cmath>

namespace {

std::optional<QDate> readDate(const QJsonValue& value) {
    const std::optional<QDateTime> ts = parseTs(value);
    if (!ts)
        return std::nullopt;
    return ts->date();
}

// An integer that stays none when the key is missing or null.
std::optional<qint64> presentInt(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return toInt(v);
}

std::optional<double> presentDouble(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return toDouble(v);
}

QJsonValue at(const QJsonObject& json, const char* key) {
    return json.value(QLatin1String(key));
}

} // namespace

std::optional<qint64> readWholeId(const QJsonValue& value) {
    const QString text = toStr(value).value_or(QString());
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

TodayStatus TodayStatus::fromJson(const QJsonObject& json) {
    TodayStatus t;
    t.status = toStr(at(json, "status")).value_or(QStringLiteral("kelmagan"));
    t.firstIn = parseTs(at(json, "first_in"));
    t.lastOut = parseTs(at(json, "last_out"));
    return t;
}

MeProfile MeProfile::fromJson(const QJsonObject& json) {
    MeProfile p;
    p.id = readWholeId(at(json, "id"));
    p.fullName = toStr(at(json, "full_name")).value_or(QString());
    p.username = toStr(at(json, "username"));
    p.phone = toStr(at(json, "phone"));
    p.position = toStr(at(json, "position"));
    const QJsonValue roles = at(json, "roles");
    if (roles.isArray()) {
        for (const QJsonValue& r : roles.toArray())
            p.roles << (r.isString() ? r.toString() : toStr(r).value_or(QString()));
    }
    p.hireDate = readDate(at(json, "hire_date"));
    p.tenureDays = presentInt(json, "tenure_days");
    p.baseSalary = toDouble(at(json, "base_salary"));
    p.salaryType = toStr(at(json, "salary_type"));
    p.salaryPercent = toDouble(at(json, "salary_percent"));
    p.today = TodayStatus::fromJson(asMap(at(json, "today")));
    return p;
}

AttendanceDay AttendanceDay::fromJson(const QJsonObject& json) {
    AttendanceDay d;
    d.date = readDate(at(json, "date")).value_or(QDate(1970, 1, 1));
    d.firstIn = parseTs(at(json, "first_in"));
    d.lastOut = parseTs(at(json, "last_out"));
    d.workedMinutes = toInt(at(json, "worked_minutes"));
    d.lateMinutes = toInt(at(json, "late_minutes"));
    d.overtimeMinutes = toInt(at(json, "overtime_minutes"));
    d.status = toStr(at(json, "status"));
    d.appSeconds = toInt(at(json, "app_seconds"));
    return d;
}

AttendanceStats AttendanceStats::fromJson(const QJsonObject& json) {
    AttendanceStats a;
    a.workDays = toInt(at(json, "work_days"));
    a.presentDays = toInt(at(json, "present_days"));
    a.lateDays = toInt(at(json, "late_days"));
    a.lateMinutes = toInt(at(json, "late_minutes"));
    a.workedMinutes = toInt(at(json, "worked_minutes"));
    a.overtimeMinutes = toInt(at(json, "overtime_minutes"));
    a.avgFirstIn = toStr(at(json, "avg_first_in"));
    a.avgLastOut = toStr(at(json, "avg_last_out"));
    a.punctualityPercent = presentDouble(json, "punctuality_percent");
    for (const QJsonObject& day : asMapList(at(json, "days")))
        a.days << AttendanceDay::fromJson(day);
    return a;
}

OrdersStats OrdersStats::fromJson(const QJsonObject& json) {
    OrdersStats o;
    o.count = toInt(at(json, "count"));
    o.active = toInt(at(json, "active"));
    o.completed = toInt(at(json, "completed"));
    o.cancelled = toInt(at(json, "cancelled"));
    o.overdue = toInt(at(json, "overdue"));
    o.drafts = toInt(at(json, "drafts"));
    o.totalAmount = toDouble(at(json, "total_amount"));
    o.paidAmount = toDouble(at(json, "paid_amount"));
    o.debtAmount = toDouble(at(json, "debt_amount"));
    o.agreedAdvance = toDouble(at(json, "agreed_advance"));
    o.avgAmount = toDouble(at(json, "avg_amount"));
    // The JSON reader keeps an object's keys sorted, so codes come in code order here.
    const QJsonObject byStatus = asMap(at(json, "by_status"));
    for (auto it = byStatus.begin(); it != byStatus.end(); ++it) {
        StatusBucket b;
        if (it->isObject()) {
            b.count = toInt(it->toObject().value(QLatin1String("count")));
            b.amount = toDouble(it->toObject().value(QLatin1String("amount")));
        } else {
            b.count = toInt(*it);
        }
        o.byStatus.append({it.key(), b});
    }
    const QJsonValue prev = at(json, "prev");
    if (prev.isObject()) {
        const QJsonObject p = prev.toObject();
        o.prevCount = toInt(at(p, "count"));
        o.prevTotalAmount = toDouble(at(p, "total_amount"));
        o.prevFrom = readDate(at(p, "from"));
        o.prevTo = readDate(at(p, "to"));
    }
    return o;
}

AppUsage AppUsage::fromJson(const QJsonObject& json) {
    AppUsage u;
    u.totalSeconds = toInt(at(json, "total_seconds"));
    u.daysActive = toInt(at(json, "days_active"));
    u.avgSecondsPerDay = toInt(at(json, "avg_seconds_per_day"));
    u.lastSeenAt = parseTs(at(json, "last_seen_at"));
    return u;
}

SalaryMonth SalaryMonth::fromJson(const QJsonObject& json) {
    SalaryMonth m;
    m.month = toStr(at(json, "month")).value_or(QString());
    m.base = toDouble(at(json, "base"));
    m.piece = toDouble(at(json, "piece"));
    m.bonus = toDouble(at(json, "bonus"));
    m.penalty = toDouble(at(json, "penalty"));
    m.total = toDouble(at(json, "total"));
    m.advances = toDouble(at(json, "advances"));
    m.paid = toDouble(at(json, "paid"));
    m.remaining = toDouble(at(json, "remaining"));
    m.status = toStr(at(json, "status")).value_or(QStringLiteral("none"));
    return m;
}

SalaryEstimate SalaryEstimate::fromJson(const QJsonObject& json) {
    SalaryEstimate e;
    e.month = toStr(at(json, "month"));
    e.base = toDouble(at(json, "base"));
    e.percentPart = toDouble(at(json, "percent_part"));
    e.piece = toDouble(at(json, "piece"));
    e.total = toDouble(at(json, "total"));
    e.advances = toDouble(at(json, "advances"));
    e.toReceive = toDouble(at(json, "to_receive"));
    e.basis = toStr(at(json, "basis"));
    return e;
}

Advance Advance::fromJson(const QJsonObject& json) {
    Advance a;
    a.id = readWholeId(at(json, "id"));
    a.date = readDate(at(json, "date"));
    a.month = toStr(at(json, "month"));
    a.amount = toDouble(at(json, "amount"));
    a.method = toStr(at(json, "method"));
    a.comment = toStr(at(json, "comment"));
    return a;
}

Recommendation Recommendation::fromJson(const QJsonObject& json) {
    Recommendation r;
    r.level = toStr(at(json, "level")).value_or(QStringLiteral("info"));
    r.text = toStr(at(json, "text")).value_or(QString());
    r.code = toStr(at(json, "code"));
    return r;
}

MeOverview MeOverview::fromJson(const QJsonObject& json, const QDate& from, const QDate& to) {
    MeOverview o;
    o.from = from;
    o.to = to;
    o.profile = MeProfile::fromJson(asMap(at(json, "profile")));
    o.attendance = AttendanceStats::fromJson(asMap(at(json, "attendance")));
    o.orders = OrdersStats::fromJson(asMap(at(json, "orders")));
    o.appUsage = AppUsage::fromJson(asMap(at(json, "app_usage")));
    const QJsonObject salary = asMap(at(json, "salary"));
    for (const QJsonObject& m : asMapList(at(salary, "months")))
        o.salaryMonths << SalaryMonth::fromJson(m);
    if (at(salary, "estimate").isObject())
        o.estimate = SalaryEstimate::fromJson(at(salary, "estimate").toObject());
    for (const QJsonObject& a : asMapList(at(json, "advances")))
        o.advances << Advance::fromJson(a);
    const QJsonValue total = at(json, "advances_total");
    if (total.isNull() || total.isUndefined()) {
        double sum = 0;
        for (const Advance& a : o.advances)
            sum += a.amount;
        o.advancesTotal = sum;
    } else {
        o.advancesTotal = toDouble(total);
    }
    for (const QJsonObject& r : asMapList(at(json, "recommendations"))) {
        if (toStr(at(r, "text")))
            o.recommendations << Recommendation::fromJson(r);
    }
    return o;
}

QString defaultAccessLabel(const QString& type) {
    if (type == QLatin1String("check_in"))
        return QStringLiteral("Kirish");
    if (type == QLatin1String("check_out"))
        return QStringLiteral("Chiqish");
    if (type == QLatin1String("break_start"))
        return QStringLiteral("Tanaffus boshi");
    if (type == QLatin1String("break_end"))
        return QStringLiteral("Tanaffus oxiri");
    return {};
}

AccessEvent AccessEvent::fromJson(const QJsonObject& json) {
    AccessEvent e;
    e.id = readWholeId(at(json, "id"));
    e.type = toStr(at(json, "type")).value_or(QString());
    if (const auto label = toStr(at(json, "label"))) {
        e.label = *label;
    } else {
        const QString def = defaultAccessLabel(e.type);
        e.label = def.isEmpty() ? e.type : def;
    }
    e.source = toStr(at(json, "source"));
    e.sourceLabel = toStr(at(json, "source_label"));
    e.deviceName = toStr(at(json, "device_name"));
    e.happenedAt = parseTs(at(json, "happened_at"));
    const QJsonValue zone = at(json, "is_inside_zone");
    if (zone.isBool())
        e.isInsideZone = zone.toBool();
    return e;
}

QString AccessEvent::displayLabel() const {
    if (L10n::lang() == AppLang::uz)
        return label;
    if (!defaultAccessLabel(type).isEmpty())
        return l10n::tr(QStringLiteral("prof.access.type.") + type);
    return label;
}

AccessEventsPage AccessEventsPage::fromEnvelope(const QJsonObject& envelope, int askedPage) {
    AccessEventsPage p;
    for (const QJsonObject& item : asMapList(at(envelope, "data")))
        p.items << AccessEvent::fromJson(item);
    const QJsonObject meta = asMap(at(envelope, "meta"));
    p.perPage = static_cast<int>(presentInt(meta, "per_page").value_or(30));
    p.total = static_cast<int>(presentInt(meta, "total").value_or(p.items.size()));
    if (const auto pages = presentInt(meta, "total_pages")) {
        p.totalPages = static_cast<int>(*pages);
    } else if (p.perPage > 0) {
        p.totalPages = static_cast<int>((static_cast<qint64>(p.total) + p.perPage - 1) / p.perPage);
    } else {
        p.totalPages = 1;
    }
    if (p.totalPages < 1)
        p.totalPages = 1;
    p.page = static_cast<int>(presentInt(meta, "page").value_or(askedPage));
    return p;
}

int AccessEventsPage::firstIndex() const {
    if (items.isEmpty())
        return 0;
    return (page - 1) * perPage + 1;
}

int AccessEventsPage::lastIndex() const {
    if (items.isEmpty())
        return 0;
    return firstIndex() + static_cast<int>(items.size()) - 1;
}
