/*
 * Reads the profile and session JSON the server returns into typed accessors, renders sessions as
 * device and time labels, and wraps the settings endpoints of the REST client. MyProfile keeps the
 * raw object and reads each field on demand, accepting both nested and flat passport shapes. merge
 * yields a new profile with patched keys. UserSession::listFromJson builds the rows that
 * describeDevice and sessionTime turn into labels. HttpSettingsApi holds a non-owning pointer to
 * Api, so that client must outlive it and every coroutine it returns.
 */
#include "profile/settings_api.h"

#include "core/api.h"
#include "core/build_info.h"
#include "core/json_read.h"
#include "l10n/l10n.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kDotSet = QStringLiteral(" · ");

// A number's whole part, else the text form parsed as a whole number.
std::optional<qint64> wholeNumberSet(const QJsonValue& v) {
    // Doubles are truncated toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN and infinities give
    // nothing. Text must be a plain integer: "42" reads, but "4.2" does not.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    bool ok = false;
    const qint64 n = toStr(v).value_or(QString()).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// Only JSON true or the number 1 count; the string "1" does not.
bool trueOrOneSet(const QJsonValue& v) {
    return (v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1.0);
}

// A malformed response surfaces as an ApiException with code BAD_RESPONSE instead of an empty
// object.
QJsonObject asObjectSet(const QJsonValue& v) {
    if (!v.isObject())
        throw ApiException(QStringLiteral("BAD_RESPONSE"), l10n::tr(QStringLiteral("set.badResponse")));
    return v.toObject();
}

} // namespace

std::optional<QString> MyProfile::text(const char* key) const {
    return toStr(json_.value(QLatin1String(key)));
}

// Text starting with YYYY-MM-DD keeps just those 10 characters, so a timestamp becomes its date.
// Other text passes through unchanged.
std::optional<QString> MyProfile::date(const char* key) const {
    const std::optional<QString> t = text(key);
    if (!t)
        return t;
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    if (re.match(*t).hasMatch())
        return t->left(10);
    return t;
}

std::optional<qint64> MyProfile::id() const {
    return wholeNumberSet(json_.value(QLatin1String("id")));
}

// Any other value, including a non-string, reads as no gender.
std::optional<QString> MyProfile::gender() const {
    const QString g = json_.value(QLatin1String("gender")).toString();
    if (g == QLatin1String("male") || g == QLatin1String("female"))
        return g;
    return std::nullopt;
}

bool MyProfile::hasAvatar() const {
    const QJsonValue v = json_.value(QLatin1String("has_avatar"));
    return v.isBool() && v.toBool();
}

// self_edit wins whenever present, even as null; profile_self_edit is read only when it is absent.
// Editing is off only for false, 0 or "0"; a missing key or any other value leaves it on.
bool MyProfile::selfEdit() const {
    const QJsonValue v = json_.contains(QLatin1String("self_edit"))
                             ? json_.value(QLatin1String("self_edit"))
                             : json_.value(QLatin1String("profile_self_edit"));
    if (v.isBool() && !v.toBool())
        return false;
    if (v.isDouble() && v.toDouble() == 0.0)
        return false;
    if (v.isString() && v.toString() == QLatin1String("0"))
        return false;
    return true;
}

// A nested passport object takes priority: when present, the flat passport_* keys are ignored even
// for fields it lacks. Both paths trim dates as date() does.
PassportInfo MyProfile::passport() const {
    PassportInfo p;
    const QJsonValue nested = json_.value(QLatin1String("passport"));
    auto readDate = [](const std::optional<QString>& t) -> std::optional<QString> {
        static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
        if (t && re.match(*t).hasMatch())
            return t->left(10);
        return t;
    };
    if (nested.isObject()) {
        const QJsonObject o = nested.toObject();
        p.series = toStr(o.value(QLatin1String("series")));
        p.number = toStr(o.value(QLatin1String("number")));
        p.pinfl = toStr(o.value(QLatin1String("pinfl")));
        p.issuedBy = toStr(o.value(QLatin1String("issued_by")));
        p.issuedAt = readDate(toStr(o.value(QLatin1String("issued_at"))));
        p.expiresAt = readDate(toStr(o.value(QLatin1String("expires_at"))));
    } else {
        p.series = text("passport_series");
        p.number = text("passport_number");
        p.pinfl = text("pinfl");
        p.issuedBy = text("passport_issued_by");
        p.issuedAt = date("passport_issued_at");
        p.expiresAt = date("passport_expires_at");
    }
    return p;
}

std::optional<QJsonObject> MyProfile::pendingRequest() const {
    const QJsonValue v = json_.value(QLatin1String("pending_request"));
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

QList<QJsonObject> MyProfile::pendingItems() const {
    const auto request = pendingRequest();
    if (!request)
        return {};
    return asMapList(request->value(QLatin1String("items")));
}

// Falls back from the full name, to the joined name parts, to the username, and finally to a
// translated role label.
QString MyProfile::displayName() const {
    if (const auto f = fullName())
        return *f;
    QStringList parts;
    for (const auto& part : {lastName(), firstName(), patronymic()})
        if (part)
            parts << *part;
    const QString joined = parts.join(QLatin1Char(' '));
    if (!joined.isEmpty())
        return joined;
    if (const auto u = username())
        return *u;
    return l10n::tr(QStringLiteral("shell.role"));
}

// The merge is shallow: each key of changes replaces the whole value, so a nested passport object
// is swapped, not combined.
MyProfile MyProfile::merge(const QJsonObject& changes) const {
    QJsonObject out = json_;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        out.insert(it.key(), it.value());
    return MyProfile(out);
}

// Text without a zone suffix is read as UTC. The first space becomes T and Z is appended, so
// "YYYY-MM-DD hh:mm:ss" becomes "YYYY-MM-DDThh:mm:ssZ".
std::optional<QDateTime> UserSession::parseTime(const QJsonValue& value) {
    std::optional<QString> t = toStr(value);
    if (!t)
        return std::nullopt;
    QString text = *t;
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d{2}(:?\\d{2})?)$"));
    if (!zone.match(text).hasMatch()) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            text[blank] = QLatin1Char('T');
        text += QLatin1Char('Z');
    }
    // Qt reads "+0500" only with a colon; put one in.
    static const QRegularExpression compact(QStringLiteral("([+-]\\d{2})(\\d{2})$"));
    text.replace(compact, QStringLiteral("\\1:\\2"));
    // Tries with milliseconds first, then plain ISO. The result is normalised to UTC.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toUTC();
}

// Accepts a bare array or an object with a data array; anything else gives an empty list.
QList<UserSession> UserSession::listFromJson(const QJsonValue& value) {
    QJsonArray rows;
    if (value.isArray())
        rows = value.toArray();
    else if (value.isObject() && value.toObject().value(QLatin1String("data")).isArray())
        rows = value.toObject().value(QLatin1String("data")).toArray();
    const QList<QJsonObject> maps = asMapList(rows);
    // The first pass picks the flag that marks the own session. The current key is used when any
    // row has it. Otherwise is_current is used only if exactly one row sets it; with several
    // flagged rows, current keeps its default on every row.
    bool anyCurrentKey = false;
    int flagged = 0;
    for (const QJsonObject& r : maps) {
        anyCurrentKey = anyCurrentKey || r.contains(QLatin1String("current"));
        if (trueOrOneSet(r.value(QLatin1String("is_current"))))
            ++flagged;
    }
    QList<UserSession> out;
    for (const QJsonObject& r : maps) {
        UserSession s;
        // A missing or unreadable id becomes 0.
        s.id = wholeNumberSet(r.value(QLatin1String("id"))).value_or(0);
        s.device = toStr(r.value(QLatin1String("device")));
        s.ip = toStr(r.value(QLatin1String("ip")));
        s.userAgent = toStr(r.value(QLatin1String("user_agent")));
        s.startedAt = parseTime(r.value(QLatin1String("started_at")));
        if (anyCurrentKey)
            s.current = trueOrOneSet(r.value(QLatin1String("current")));
        else if (flagged == 1)
            s.current = trueOrOneSet(r.value(QLatin1String("is_current")));
        out << s;
    }
    return out;
}

// The order of checks decides the label: own client, mobile hints, terminal, a recognised browser,
// the raw device name, then a generic web label.
DeviceLabel describeDevice(const std::optional<QString>& device, const std::optional<QString>& userAgent) {
    const QString ua = userAgent.value_or(QString()).trimmed();
    const QString dev = device.value_or(QString()).trimmed().toLower();
    auto has = [&ua](const char* pattern) {
        return QRegularExpression(QLatin1String(pattern), QRegularExpression::CaseInsensitiveOption)
            .match(ua)
            .hasMatch();
    };
    QString os;
    // Tests are case-insensitive and the first match wins. Android comes before Linux, and
    // iPhone/iPad before Mac OS, because those user agents also carry the later words.
    if (has("Windows"))
        os = QStringLiteral("Windows");
    else if (has("Android"))
        os = QStringLiteral("Android");
    else if (has("iPhone|iPad|iOS"))
        os = QStringLiteral("iOS");
    else if (has("Mac OS|Macintosh"))
        os = QStringLiteral("macOS");
    else if (has("Linux|X11"))
        os = QStringLiteral("Linux");
    auto withOs = [&os](const QString& label) { return os.isEmpty() ? label : label + kDotSet + os; };

    // This program's own REST client names itself first in its User-Agent ("korvanta/1.4.50 …").
    if (ua.startsWith(QLatin1String(BuildInfo::programName) + QLatin1Char('/')))
        return {l10n::tr(QStringLiteral("set.dev.desktop")), DeviceKind::desktop};
    if (ua.contains(QLatin1String("okhttp")) || dev == QLatin1String("mobile"))
        return {withOs(l10n::tr(QStringLiteral("set.dev.mobile"))), DeviceKind::mobile};
    if (dev == QLatin1String("terminal"))
        return {l10n::tr(QStringLiteral("set.dev.terminal")), DeviceKind::terminal};
    QString browser;
    // Edge and Opera are tested before Chrome, and Chrome before Safari, because Chromium user
    // agents also contain Chrome/ and Safari/.
    if (ua.contains(QLatin1String("Edg/")))
        browser = QStringLiteral("Edge");
    else if (ua.contains(QLatin1String("OPR/")) || ua.contains(QLatin1String("Opera")))
        browser = QStringLiteral("Opera");
    else if (ua.contains(QLatin1String("YaBrowser")))
        browser = QStringLiteral("Yandex Browser");
    else if (ua.contains(QLatin1String("Firefox/")))
        browser = QStringLiteral("Firefox");
    else if (ua.contains(QLatin1String("Chrome/")))
        browser = QStringLiteral("Chrome");
    else if (ua.contains(QLatin1String("Safari/")))
        browser = QStringLiteral("Safari");
    if (!browser.isEmpty()) {
        // A browser on Android or iOS gets the mobile kind, but its label still names the browser.
        const bool phone = os == QLatin1String("Android") || os == QLatin1String("iOS");
        return {withOs(browser), phone ? DeviceKind::mobile : DeviceKind::browser};
    }
    // Any other device name is shown trimmed in its original case, since dev is only a lowercased
    // copy.
    if (!dev.isEmpty() && dev != QLatin1String("web"))
        return {device->trimmed(), DeviceKind::unknown};
    if (!os.isEmpty())
        return {l10n::tr(QStringLiteral("set.dev.web")) + kDotSet + os, DeviceKind::browser};
    return {l10n::tr(QStringLiteral("set.dev.browser")), DeviceKind::browser};
}

// Shifts the UTC instant by a fixed +5 hours before taking day and time. E.g. 20:30 UTC becomes
// 01:30 the next day; if that day is today, the text is the translated today plus ", 01:30". A gap
// of one day shows yesterday. Any other gap, future days included, shows dd.MM.yyyy HH:mm.
QString sessionTime(const std::optional<QDateTime>& startedAt, const QDate& today) {
    if (!startedAt || !startedAt->isValid())
        return QStringLiteral("—");
    const QDateTime local = startedAt->toUTC().addSecs(5 * 3600);
    const QDate day = local.date();
    const QString hm = local.time().toString(QStringLiteral("HH:mm"));
    const qint64 days = day.daysTo(today);
    if (days == 0)
        return l10n::tr(QStringLiteral("c.today")) + QStringLiteral(", ") + hm;
    if (days == 1)
        return l10n::tr(QStringLiteral("c.yesterday")) + QStringLiteral(", ") + hm;
    return day.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + hm;
}

HttpSettingsApi::HttpSettingsApi(Api& api) : api_(&api) {}

QCoro::Task<MyProfile> HttpSettingsApi::getProfile() {
    // Copies the pointer into the coroutine frame before the first suspension, so later steps read
    // the local rather than go through this.
    Api* api = api_;
    const QJsonValue v = co_await api->request(QStringLiteral("GET"), QStringLiteral("/v1/me/profile"));
    co_return MyProfile(asObjectSet(v));
}

QCoro::Task<QJsonObject> HttpSettingsApi::updateProfile(QJsonObject patch) {
    Api* api = api_;
    RequestOptions o;
    o.body = patch;
    o.readServerErrors = true;
    const QJsonValue v =
        co_await api->request(QStringLiteral("PUT"), QStringLiteral("/v1/me/profile"), std::move(o));
    co_return asObjectSet(v);
}

QCoro::Task<> HttpSettingsApi::cancelPendingProfile() {
    Api* api = api_;
    co_await api->request(QStringLiteral("DELETE"), QStringLiteral("/v1/me/profile/pending"));
}

// A 404 or an empty body means no avatar; every other failure is rethrown.
QCoro::Task<std::optional<QByteArray>> HttpSettingsApi::getAvatar() {
    Api* api = api_;
    QByteArray bytes;
    try {
        bytes = co_await api->requestBytes(QStringLiteral("/v1/me/avatar"), avatarTimeout);
    } catch (const ApiException& e) {
        if (e.status() == 404)
            co_return std::nullopt;
        throw;
    }
    if (bytes.isEmpty())
        co_return std::nullopt;
    co_return bytes;
}

QCoro::Task<> HttpSettingsApi::uploadAvatar(QString photoBase64) {
    Api* api = api_;
    RequestOptions o;
    o.body = QJsonObject{{QStringLiteral("photo"), photoBase64}};
    o.readServerErrors = true;
    o.timeout = uploadTimeout;
    co_await api->request(QStringLiteral("POST"), QStringLiteral("/v1/me/avatar"), std::move(o));
}

// Returns the phone the server echoes, which may differ from the input; without one, the sent
// number comes back.
QCoro::Task<QString> HttpSettingsApi::requestPhoneCode(QString phone) {
    Api* api = api_;
    RequestOptions o;
    o.body = QJsonObject{{QStringLiteral("phone"), phone}};
    o.readServerErrors = true;
    const QJsonValue v =
        co_await api->request(QStringLiteral("POST"), QStringLiteral("/v1/me/phone/request"), std::move(o));
    if (v.isObject()) {
        const QJsonValue p = v.toObject().value(QLatin1String("phone"));
        if (!p.isNull() && !p.isUndefined())
            co_return toStr(p).value_or(QString());
    }
    co_return phone;
}

// Unlike requestPhoneCode, an answer without a phone gives an empty string.
QCoro::Task<QString> HttpSettingsApi::confirmPhoneCode(QString code) {
    Api* api = api_;
    RequestOptions o;
    o.body = QJsonObject{{QStringLiteral("code"), code}};
    o.readServerErrors = true;
    const QJsonValue v =
        co_await api->request(QStringLiteral("POST"), QStringLiteral("/v1/me/phone/confirm"), std::move(o));
    if (v.isObject()) {
        const QJsonValue p = v.toObject().value(QLatin1String("phone"));
        if (!p.isNull() && !p.isUndefined())
            co_return toStr(p).value_or(QString());
    }
    co_return QString();
}

// skipUnauthorizedHook keeps the client from reacting to a 401 itself. The catch calls the hook
// only for 401s other than INVALID_CREDENTIALS, and always rethrows.
QCoro::Task<> HttpSettingsApi::changePassword(QString current, QString next, bool logoutOthers) {
    Api* api = api_;
    RequestOptions o;
    o.body = QJsonObject{{QStringLiteral("current_password"), current},
                         {QStringLiteral("new_password"), next},
                         {QStringLiteral("logout_others"), logoutOthers}};
    o.readServerErrors = true;
    o.skipUnauthorizedHook = true;
    try {
        co_await api->request(QStringLiteral("POST"), QStringLiteral("/v1/auth/password/change"),
                              std::move(o));
    } catch (const ApiException& e) {
        // A wrong current password keeps the session; any other 401 means it has expired.
        if (e.status() == 401 && e.code() != QLatin1String("INVALID_CREDENTIALS")) {
            if (const auto hook = api->onUnauthorized())
                hook();
        }
        throw;
    }
}

QCoro::Task<QList<UserSession>> HttpSettingsApi::sessions() {
    Api* api = api_;
    const QJsonValue v = co_await api->request(QStringLiteral("GET"), QStringLiteral("/v1/auth/sessions"));
    co_return UserSession::listFromJson(v);
}

QCoro::Task<> HttpSettingsApi::revokeSession(qint64 id) {
    Api* api = api_;
    co_await api->request(QStringLiteral("DELETE"),
                          QStringLiteral("/v1/auth/sessions/") + QString::number(id));
}

// Yields the revoked count truncated to int, or 0 when the answer has no numeric revoked field.
QCoro::Task<int> HttpSettingsApi::revokeOtherSessions() {
    Api* api = api_;
    const QJsonValue v =
        co_await api->request(QStringLiteral("POST"), QStringLiteral("/v1/auth/sessions/revoke-others"));
    if (v.isObject()) {
        const QJsonValue r = v.toObject().value(QLatin1String("revoked"));
        if (r.isDouble())
            co_return static_cast<int>(std::trunc(r.toDouble()));
    }
    co_return 0;
}
