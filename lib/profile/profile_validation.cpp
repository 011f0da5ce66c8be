/*
 * Checks the own-profile form, the password-change form and the passport fields, giving localized
 * messages keyed by field name, a strength score, or an optional warning. Each ProfileMsg function
 * looks up a fixed translation key through trPv, so texts follow the interface language at call
 * time. validateProfile checks only keys present in the JSON object, so a partial patch is
 * validated field by field. The passport expiry check depends on the parsed issue date from the
 * step before it. passwordStrength and validatePasswordChange both build on passwordMeetsPolicy.
 */
#include "profile/profile_validation.h"

#include "core/json_read.h"
#include "l10n/l10n.h"
#include "profile/phone_and_dates.h"

#include <QRegularExpression>

namespace {

QString trPv(const char* key) {
    return l10n::tr(QLatin1String(key));
}

// Allows letters of any script, combining marks, the apostrophe variants, backtick, hyphen, dot
// and space. The lookahead demands at least two letters anywhere, so "A." fails. It is built once
// as a function-local static.
const QRegularExpression& personNameRePv() {
    static const QRegularExpression re(QStringLiteral("^(?=(?:.*?[\\p{L}]){2})[\\p{L}\\p{M}ʻʼ'‘’`\\-. ]+$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& emailRePv() {
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9.!#$%&'*+/"
                       "=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-"
                       "z0-9-]{0,61}[A-Za-z0-9])?)+$"));
    return re;
}

bool matchesPv(const QRegularExpression& re, const QString& text) {
    return re.match(text).hasMatch();
}

// Compiles the pattern on every call.
bool searchPv(const char* pattern, const QString& text) {
    return QRegularExpression(QLatin1String(pattern)).match(text).hasMatch();
}

} // namespace

namespace ProfileMsg {
QString lastNameReq() {
    return trPv("pv.lastNameReq");
}
QString lastNameBad() {
    return trPv("pv.lastNameBad");
}
QString firstNameReq() {
    return trPv("pv.firstNameReq");
}
QString firstNameBad() {
    return trPv("pv.firstNameBad");
}
QString patronymicBad() {
    return trPv("pv.patronymicBad");
}
QString dateBad() {
    return trPv("pv.dateBad");
}
QString birthBad() {
    return trPv("pv.dateBad");
}
QString birthRange() {
    return trPv("pv.birthRange");
}
QString genderBad() {
    return trPv("pv.genderBad");
}
QString emailBad() {
    return trPv("pv.emailBad");
}
QString emailLong() {
    return trPv("pv.emailLong");
}
QString addressLong() {
    return trPv("pv.addressLong");
}
QString seriesBad() {
    return trPv("pv.seriesBad");
}
QString seriesReq() {
    return trPv("pv.seriesReq");
}
QString numberBad() {
    return trPv("pv.numberBad");
}
QString numberReq() {
    return trPv("pv.numberReq");
}
QString pinflBad() {
    return trPv("pv.pinflBad");
}
QString issuedByLong() {
    return trPv("pv.issuedByLong");
}
QString issuedFuture() {
    return trPv("pv.issuedFuture");
}
QString expiresBeforeIssued() {
    return trPv("pv.expiresBeforeIssued");
}
QString phoneBad() {
    return trPv("pv.phoneBad");
}
QString phoneSame() {
    return trPv("pv.phoneSame");
}
QString codeBad() {
    return trPv("pv.codeBad");
}
QString pwCurrentReq() {
    return trPv("pv.pwCurrentReq");
}
QString pwWeak() {
    return trPv("pv.pwWeak");
}
QString pwSame() {
    return trPv("pv.pwSame");
}
QString pwMismatch() {
    return trPv("pv.pwMismatch");
}
} // namespace ProfileMsg

// A missing key is skipped entirely. A present key whose text is empty counts as blank: blank
// names fail only when a required-message function is given, and other blank fields pass.
QMap<QString, QString> validateProfile(const QJsonObject& values, const QDate& today) {
    QMap<QString, QString> errors;
    auto has = [&values](const char* key) { return values.contains(QLatin1String(key)); };
    // Where toStr yields nothing, the value counts as an empty string.
    auto value = [&values](const char* key) {
        return toStr(values.value(QLatin1String(key))).value_or(QString());
    };

    auto name = [&](const char* key, QString (*bad)(), QString (*required)()) {
        if (!has(key))
            return;
        const QString v = value(key);
        if (v.isEmpty()) {
            if (required)
                errors.insert(QLatin1String(key), required());
            return;
        }
        // Length is counted in UTF-16 units and checked before the pattern, so "L" fails on length
        // alone.
        if (v.size() < 2 || v.size() > 80 || !matchesPv(personNameRePv(), v))
            errors.insert(QLatin1String(key), bad());
    };
    name("last_name", &ProfileMsg::lastNameBad, &ProfileMsg::lastNameReq);
    name("first_name", &ProfileMsg::firstNameBad, &ProfileMsg::firstNameReq);
    // Passing no required-function makes the patronymic optional.
    name("patronymic", &ProfileMsg::patronymicBad, nullptr);

    if (has("birth_date") && !value("birth_date").isEmpty()) {
        const auto d = parseWireDate(value("birth_date"));
        // The date must lie strictly after the start of 1930 and strictly before today, so today
        // itself is rejected.
        if (!d)
            errors.insert(QStringLiteral("birth_date"), ProfileMsg::birthBad());
        else if (*d <= QDate(1930, 1, 1) || *d >= today)
            errors.insert(QStringLiteral("birth_date"), ProfileMsg::birthRange());
    }
    if (has("gender") && !value("gender").isEmpty()) {
        const QString g = value("gender");
        if (g != QLatin1String("male") && g != QLatin1String("female"))
            errors.insert(QStringLiteral("gender"), ProfileMsg::genderBad());
    }
    if (has("email") && !value("email").isEmpty()) {
        const QString e = value("email");
        // Length wins over format, so an overlong address gets only the length message.
        if (e.size() > 150)
            errors.insert(QStringLiteral("email"), ProfileMsg::emailLong());
        else if (!matchesPv(emailRePv(), e))
            errors.insert(QStringLiteral("email"), ProfileMsg::emailBad());
    }
    if (has("address") && value("address").size() > 255)
        errors.insert(QStringLiteral("address"), ProfileMsg::addressLong());

    const QString s = value("passport_series");
    const QString n = value("passport_number");
    static const QRegularExpression seriesRe(QStringLiteral("^[A-Z]{2}$"));
    static const QRegularExpression numberRe(QStringLiteral("^\\d{7}$"));
    if (has("passport_series") && !s.isEmpty() && !matchesPv(seriesRe, s))
        errors.insert(QStringLiteral("passport_series"), ProfileMsg::seriesBad());
    if (has("passport_number") && !n.isEmpty() && !matchesPv(numberRe, n))
        errors.insert(QStringLiteral("passport_number"), ProfileMsg::numberBad());
    // Pairing is checked only when both keys are sent, so a patch with one passport field is not
    // forced to carry the other. A blank half never also gets the format message, because the
    // format checks skip empty values.
    if (has("passport_series") && has("passport_number")) {
        if (s.isEmpty() && !n.isEmpty())
            errors.insert(QStringLiteral("passport_series"), ProfileMsg::seriesReq());
        if (n.isEmpty() && !s.isEmpty())
            errors.insert(QStringLiteral("passport_number"), ProfileMsg::numberReq());
    }
    static const QRegularExpression pinflRe(QStringLiteral("^\\d{14}$"));
    if (has("pinfl") && !value("pinfl").isEmpty() && !matchesPv(pinflRe, value("pinfl")))
        errors.insert(QStringLiteral("pinfl"), ProfileMsg::pinflBad());
    if (has("passport_issued_by") && value("passport_issued_by").size() > 150)
        errors.insert(QStringLiteral("passport_issued_by"), ProfileMsg::issuedByLong());
    // Declared outside the block so the expiry check can use it. It stays empty for a blank or
    // unparsable issue date, which skips that comparison. An issue date equal to today passes.
    std::optional<QDate> issued;
    if (has("passport_issued_at") && !value("passport_issued_at").isEmpty()) {
        issued = parseWireDate(value("passport_issued_at"));
        if (!issued)
            errors.insert(QStringLiteral("passport_issued_at"), ProfileMsg::dateBad());
        else if (*issued > today)
            errors.insert(QStringLiteral("passport_issued_at"), ProfileMsg::issuedFuture());
    }
    // Expiry must be strictly after issue, so equal dates fail.
    if (has("passport_expires_at") && !value("passport_expires_at").isEmpty()) {
        const auto expires = parseWireDate(value("passport_expires_at"));
        if (!expires)
            errors.insert(QStringLiteral("passport_expires_at"), ProfileMsg::dateBad());
        else if (issued && *expires <= *issued)
            errors.insert(QStringLiteral("passport_expires_at"), ProfileMsg::expiresBeforeIssued());
    }
    return errors;
}

bool passwordMeetsPolicy(const QString& p) {
    return p.size() >= 8 && searchPv("[A-Za-z]", p) && searchPv("\\d", p);
}

// Gives one point each for length 8+, length 12+, letter with digit, and mixed case or a symbol.
// E.g. "abcdefgh1" scores 2. Twelve lowercase letters score 2 but are capped at 1 because the
// policy fails.
int passwordStrength(const QString& p) {
    if (p.isEmpty())
        return 0;
    int score = 0;
    if (p.size() >= 8)
        ++score;
    if (p.size() >= 12)
        ++score;
    if (searchPv("[A-Za-z]", p) && searchPv("\\d", p))
        ++score;
    if ((searchPv("[a-z]", p) && searchPv("[A-Z]", p)) || searchPv("[^A-Za-z0-9]", p))
        ++score;
    return passwordMeetsPolicy(p) ? std::min(score, 4) : std::min(score, 1);
}

// Policy is tested before equality, so a weak password equal to the current one reports weakness.
// The confirm check runs independently, so all three keys can come back at once.
QMap<QString, QString> validatePasswordChange(const QString& current, const QString& next,
                                              const QString& confirm) {
    QMap<QString, QString> errors;
    if (current.isEmpty())
        errors.insert(QStringLiteral("current"), ProfileMsg::pwCurrentReq());
    if (!passwordMeetsPolicy(next))
        errors.insert(QStringLiteral("next"), ProfileMsg::pwWeak());
    else if (next == current)
        errors.insert(QStringLiteral("next"), ProfileMsg::pwSame());
    if (confirm != next)
        errors.insert(QStringLiteral("confirm"), ProfileMsg::pwMismatch());
    return errors;
}

// Only 14 digits starting 1 to 6 are judged; any other text gives no hint.
std::optional<QString> pinflHint(const QString& birthDate, const std::optional<QString>& gender,
                                 const QString& pinfl) {
    const QString p = pinfl.trimmed();
    static const QRegularExpression re(QStringLiteral("^[1-6]\\d{13}$"));
    if (!matchesPv(re, p))
        return std::nullopt;
    const bool odd = (p[0].digitValue() % 2) == 1;
    // Parity is compared only when gender is exactly male or female.
    const bool genderDisagrees = gender &&
                                 (*gender == QLatin1String("male") || *gender == QLatin1String("female")) &&
                                 odd != (*gender == QLatin1String("male"));
    if (const auto d = parseWireDate(birthDate)) {
        // An unparsable birth date skips this check. For day 7, month 3 of a year ending in 90,
        // expected is "070390", compared with characters 2 to 7 of the PINFL.
        const QString expected = QStringLiteral("%1%2%3")
                                     .arg(d->day(), 2, 10, QLatin1Char('0'))
                                     .arg(d->month(), 2, 10, QLatin1Char('0'))
                                     .arg(d->year() % 100, 2, 10, QLatin1Char('0'));
        if (p.mid(1, 6) != expected)
            return trPv("pv.pinflMismatch");
    }
    if (genderDisagrees)
        return trPv("pv.pinflMismatch");
    return std::nullopt;
}

// An absent or unparsable date gives nothing. A date before today reports expiry. From 0 to 90
// days ahead, the count is passed as n.
std::optional<QString> passportExpiryWarning(const std::optional<QString>& expiresAt, const QDate& today) {
    const auto d = parseWireDate(expiresAt);
    if (!d)
        return std::nullopt;
    if (*d < today)
        return trPv("pv.passportExpired");
    const qint64 days = today.daysTo(*d);
    if (days <= 90)
        return l10n::trp(QStringLiteral("pv.passportSoon"), {{QStringLiteral("n"), days}});
    return std::nullopt;
}
