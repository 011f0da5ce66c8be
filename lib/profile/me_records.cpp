#include "profile/me_records.h"

#include "core/clock.h"
#include "core/json_read.h"
#include "l10n/l10n.h"

#include <QJsonArray>

#include <cmath>

namespace {

// Reads the value as a timestamp via parseTs and keeps only its calendar date; none when parsing
// fails.
std::optional<QDate> readDateMe(const QJsonValue& value) {
    const std::optional<QDateTime> ts = parseTs(value);
    if (!ts)
        return std::nullopt;
    return ts->date();
}

// An integer that stays none when the key is missing or null.
std::optional<qint64> presentIntMe(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return toInt(v);
}

// Like presentIntMe but for doubles, so a 0 sent by the server stays distinct from no value at
// all.
std::optional<double> presentDoubleMe(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return toDouble(v);
}

// A missing key yields an undefined QJsonValue, which the present* helpers treat like null.
QJsonValue atMe(const QJsonObject& json, const char* key) {
    return json.value(QLatin1String(key));
}

} // namespace

// Parses the toStr text form with toLongLong, so e.g. "42" gives 42. Text that is not a whole
// number, or a value toStr cannot read, yields none.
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
    // A missing status falls back to the same code as the field default, so a parsed record and a
    // default-constructed one agree.
    t.status = toStr(atMe(json, "status")).value_or(QStringLiteral("kelmagan"));
    t.firstIn = parseTs(atMe(json, "first_in"));
    t.lastOut = parseTs(atMe(json, "last_out"));
    return t;
}

MeProfile MeProfile::fromJson(const QJsonObject& json) {
    MeProfile p;
    p.id = readWholeId(atMe(json, "id"));
    p.fullName = toStr(atMe(json, "full_name")).value_or(QString());
    p.username = toStr(atMe(json, "username"));
    p.phone = toStr(atMe(json, "phone"));
    p.position = toStr(atMe(json, "position"));
    const QJsonValue roles = atMe(json, "roles");
    // A string role is taken as is; any other element goes through toStr and is appended even when
    // that gives none, as an empty string, so there is one entry per array element.
    if (roles.isArray()) {
        for (const QJsonValue& r : roles.toArray())
            p.roles << (r.isString() ? r.toString() : toStr(r).value_or(QString()));
    }
    p.hireDate = readDateMe(atMe(json, "hire_date"));
    // Kept optional through presentIntMe so that a missing tenure is not shown as 0 days.
    p.tenureDays = presentIntMe(json, "tenure_days");
    p.baseSalary = toDouble(atMe(json, "base_salary"));
    p.salaryType = toStr(atMe(json, "salary_type"));
    p.salaryPercent = toDouble(atMe(json, "salary_percent"));
    p.today = TodayStatus::fromJson(asMap(atMe(json, "today")));
    return p;
}

AttendanceDay AttendanceDay::fromJson(const QJsonObject& json) {
    AttendanceDay d;
    // A date that cannot be read becomes 1 Jan 1970, the same value as the field default.
    d.date = readDateMe(atMe(json, "date")).value_or(QDate(1970, 1, 1));
    d.firstIn = parseTs(atMe(json, "first_in"));
    d.lastOut = parseTs(atMe(json, "last_out"));
    d.workedMinutes = toInt(atMe(json, "worked_minutes"));
    d.lateMinutes = toInt(atMe(json, "late_minutes"));
    d.overtimeMinutes = toInt(atMe(json, "overtime_minutes"));
    d.status = toStr(atMe(json, "status"));
    d.appSeconds = toInt(atMe(json, "app_seconds"));
    return d;
}

AttendanceStats AttendanceStats::fromJson(const QJsonObject& json) {
    AttendanceStats a;
    a.workDays = toInt(atMe(json, "work_days"));
    a.presentDays = toInt(atMe(json, "present_days"));
    a.lateDays = toInt(atMe(json, "late_days"));
    a.lateMinutes = toInt(atMe(json, "late_minutes"));
    a.workedMinutes = toInt(atMe(json, "worked_minutes"));
    a.overtimeMinutes = toInt(atMe(json, "overtime_minutes"));
    a.avgFirstIn = toStr(atMe(json, "avg_first_in"));
    a.avgLastOut = toStr(atMe(json, "avg_last_out"));
    // Unlike the other counters, punctuality stays none when absent, so it can be told apart from
    // 0 %.
    a.punctualityPercent = presentDoubleMe(json, "punctuality_percent");
    for (const QJsonObject& day : asMapList(atMe(json, "days")))
        a.days << AttendanceDay::fromJson(day);
    return a;
}

OrdersStats OrdersStats::fromJson(const QJsonObject& json) {
    OrdersStats o;
    o.count = toInt(atMe(json, "count"));
    o.active = toInt(atMe(json, "active"));
    o.completed = toInt(atMe(json, "completed"));
    o.cancelled = toInt(atMe(json, "cancelled"));
    o.overdue = toInt(atMe(json, "overdue"));
    o.drafts = toInt(atMe(json, "drafts"));
    o.totalAmount = toDouble(atMe(json, "total_amount"));
    o.paidAmount = toDouble(atMe(json, "paid_amount"));
    o.debtAmount = toDouble(atMe(json, "debt_amount"));
    o.agreedAdvance = toDouble(atMe(json, "agreed_advance"));
    o.avgAmount = toDouble(atMe(json, "avg_amount"));
    // The JSON reader keeps an object's keys sorted, so codes come in code order here.
    const QJsonObject byStatus = asMap(atMe(json, "by_status"));
    for (auto it = byStatus.begin(); it != byStatus.end(); ++it) {
        StatusBucket b;
        // A bucket is either an object with count and amount, or a bare number taken as the count
        // with the amount left at 0; e.g. {"x": 4} gives count 4 and amount 0.
        if (it->isObject()) {
            b.count = toInt(it->toObject().value(QLatin1String("count")));
            b.amount = toDouble(it->toObject().value(QLatin1String("amount")));
        } else {
            b.count = toInt(*it);
        }
        o.byStatus.append({it.key(), b});
    }
    const QJsonValue prev = atMe(json, "prev");
    // The previous-period block is optional; without an object here all four prev fields stay
    // none.
    if (prev.isObject()) {
        const QJsonObject p = prev.toObject();
        o.prevCount = toInt(atMe(p, "count"));
        o.prevTotalAmount = toDouble(atMe(p, "total_amount"));
        o.prevFrom = readDateMe(atMe(p, "from"));
        o.prevTo = readDateMe(atMe(p, "to"));
    }
    return o;
}

AppUsage AppUsage::fromJson(const QJsonObject& json) {
    AppUsage u;
    u.totalSeconds = toInt(atMe(json, "total_seconds"));
    u.daysActive = toInt(atMe(json, "days_active"));
    u.avgSecondsPerDay = toInt(atMe(json, "avg_seconds_per_day"));
    u.lastSeenAt = parseTs(atMe(json, "last_seen_at"));
    return u;
}

SalaryMonth SalaryMonth::fromJson(const QJsonObject& json) {
    SalaryMonth m;
    m.month = toStr(atMe(json, "month")).value_or(QString());
    m.base = toDouble(atMe(json, "base"));
    m.piece = toDouble(atMe(json, "piece"));
    m.bonus = toDouble(atMe(json, "bonus"));
    m.penalty = toDouble(atMe(json, "penalty"));
    m.total = toDouble(atMe(json, "total"));
    m.advances = toDouble(atMe(json, "advances"));
    m.paid = toDouble(atMe(json, "paid"));
    m.remaining = toDouble(atMe(json, "remaining"));
    m.status = toStr(atMe(json, "status")).value_or(QStringLiteral("none"));
    return m;
}

SalaryEstimate SalaryEstimate::fromJson(const QJsonObject& json) {
    SalaryEstimate e;
    e.month = toStr(atMe(json, "month"));
    e.base = toDouble(atMe(json, "base"));
    e.percentPart = toDouble(atMe(json, "percent_part"));
    e.piece = toDouble(atMe(json, "piece"));
    e.total = toDouble(atMe(json, "total"));
    e.advances = toDouble(atMe(json, "advances"));
    e.toReceive = toDouble(atMe(json, "to_receive"));
    e.basis = toStr(atMe(json, "basis"));
    return e;
}

Advance Advance::fromJson(const QJsonObject& json) {
    Advance a;
    a.id = readWholeId(atMe(json, "id"));
    a.date = readDateMe(atMe(json, "date"));
    a.month = toStr(atMe(json, "month"));
    a.amount = toDouble(atMe(json, "amount"));
    a.method = toStr(atMe(json, "method"));
    a.comment = toStr(atMe(json, "comment"));
    return a;
}

Recommendation Recommendation::fromJson(const QJsonObject& json) {
    Recommendation r;
    r.level = toStr(atMe(json, "level")).value_or(QStringLiteral("info"));
    r.text = toStr(atMe(json, "text")).value_or(QString());
    r.code = toStr(atMe(json, "code"));
    return r;
}

MeOverview MeOverview::fromJson(const QJsonObject& json, const QDate& from, const QDate& to) {
    MeOverview o;
    o.from = from;
    o.to = to;
    o.profile = MeProfile::fromJson(asMap(atMe(json, "profile")));
    o.attendance = AttendanceStats::fromJson(asMap(atMe(json, "attendance")));
    o.orders = OrdersStats::fromJson(asMap(atMe(json, "orders")));
    o.appUsage = AppUsage::fromJson(asMap(atMe(json, "app_usage")));
    const QJsonObject salary = asMap(atMe(json, "salary"));
    for (const QJsonObject& m : asMapList(atMe(salary, "months")))
        o.salaryMonths << SalaryMonth::fromJson(m);
    // The estimate is set only when the server sends an object; anything else leaves it none.
    if (atMe(salary, "estimate").isObject())
        o.estimate = SalaryEstimate::fromJson(atMe(salary, "estimate").toObject());
    for (const QJsonObject& a : asMapList(atMe(json, "advances")))
        o.advances << Advance::fromJson(a);
    const QJsonValue total = atMe(json, "advances_total");
    // When advances_total is missing or null it is summed from the parsed advances, e.g. amounts
    // 100 and 250.5 give 350.5. An explicit value wins even when it disagrees with the list.
    if (total.isNull() || total.isUndefined()) {
        double sum = 0;
        for (const Advance& a : o.advances)
            sum += a.amount;
        o.advancesTotal = sum;
    } else {
        o.advancesTotal = toDouble(total);
    }
    for (const QJsonObject& r : asMapList(atMe(json, "recommendations"))) {
        // Items whose text toStr cannot read are dropped, so every kept recommendation has a text
        // rather than Recommendation::fromJson's empty default.
        if (toStr(atMe(r, "text")))
            o.recommendations << Recommendation::fromJson(r);
    }
    return o;
}

// Any other type gives the empty string, which callers treat as the marker of an unknown type.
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
    e.id = readWholeId(atMe(json, "id"));
    e.type = toStr(atMe(json, "type")).value_or(QString());
    if (const auto label = toStr(atMe(json, "label"))) {
        e.label = *label;
    } else {
        const QString def = defaultAccessLabel(e.type);
        // A server label wins; failing that a known type gets its built-in label and an unknown
        // type its raw code, so the label is empty only when the type is too.
        e.label = def.isEmpty() ? e.type : def;
    }
    e.source = toStr(atMe(json, "source"));
    e.sourceLabel = toStr(atMe(json, "source_label"));
    e.deviceName = toStr(atMe(json, "device_name"));
    e.happenedAt = parseTs(atMe(json, "happened_at"));
    const QJsonValue zone = atMe(json, "is_inside_zone");
    // Only a real JSON boolean is taken; a string or number leaves isInsideZone none.
    if (zone.isBool())
        e.isInsideZone = zone.toBool();
    return e;
}

QString AccessEvent::displayLabel() const {
    // In Uzbek the stored label is shown as is, even for known types.
    if (L10n::lang() == AppLang::uz)
        return label;
    // Other languages look a known type up under prof.access.type.<type>, e.g. check_in becomes
    // prof.access.type.check_in; unknown types keep their label.
    if (!defaultAccessLabel(type).isEmpty())
        return l10n::tr(QStringLiteral("prof.access.type.") + type);
    return label;
}

AccessEventsPage AccessEventsPage::fromEnvelope(const QJsonObject& envelope, int askedPage) {
    AccessEventsPage p;
    for (const QJsonObject& item : asMapList(atMe(envelope, "data")))
        p.items << AccessEvent::fromJson(item);
    const QJsonObject meta = asMap(atMe(envelope, "meta"));
    // A missing per_page falls back to 30, matching the field default.
    p.perPage = static_cast<int>(presentIntMe(meta, "per_page").value_or(30));
    // Without a total in meta, only the rows of this page are counted.
    p.total = static_cast<int>(presentIntMe(meta, "total").value_or(p.items.size()));
    if (const auto pages = presentIntMe(meta, "total_pages")) {
        p.totalPages = static_cast<int>(*pages);
    } else if (p.perPage > 0) {
        p.totalPages = static_cast<int>((static_cast<qint64>(p.total) + p.perPage - 1) / p.perPage);
    } else {
        p.totalPages = 1;
    }
    // A reported or computed 0 pages, as for an empty log, is raised to 1, so there is always a
    // page 1 of at least 1.
    if (p.totalPages < 1)
        p.totalPages = 1;
    // The page number the server reports wins over the one that was asked for.
    p.page = static_cast<int>(presentIntMe(meta, "page").value_or(askedPage));
    return p;
}

int AccessEventsPage::firstIndex() const {
    if (items.isEmpty())
        return 0;
    // Counts as if every earlier page were full: page 3 at 30 per page starts at row 61.
    return (page - 1) * perPage + 1;
}

int AccessEventsPage::lastIndex() const {
    if (items.isEmpty())
        return 0;
    // E.g. 12 rows on page 3 at 30 per page run from row 61 to row 72.
    return firstIndex() + static_cast<int>(items.size()) - 1;
}
