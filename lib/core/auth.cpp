/*
 * Keeps the signed-in user and drives sign-in through Api: login posts the credentials, hands the
 * returned token to Api and stores the user under the preference "user", and init restores both at
 * start. setUser emits userChanged on each call, even when the value is the same.
 */
#include "core/auth.h"

#include "core/api.h"
#include "l10n/l10n.h"
#include "platform/prefs.h"

#include <QJsonDocument>

namespace {
const QString kUserKey = QStringLiteral("user");
}

Auth& Auth::instance() {
    static Auth* auth = new Auth();
    return *auth;
}

bool Auth::isLoggedIn() {
    return Api::instance().hasToken();
}

void Auth::setUser(std::optional<QJsonObject> user) {
    user_ = std::move(user);
    Q_EMIT userChanged();
}

void Auth::setAndStoreUser(const QJsonObject& user) {
    setUser(user);
    try {
        Prefs::instance().setString(kUserKey,
                                    QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));
    } catch (...) {
    }
}

QCoro::Task<QJsonObject> Auth::login(QString login, QString password) {
    RequestOptions options;
    options.body = QJsonObject{{"login", login}, {"password", password}, {"client", "web"}};
    // Overwrites this copy's characters with zeros and then empties it, after the body above has
    // taken the value.
    password.fill(QChar(0));
    password.clear();
    const QJsonValue payload = co_await Api::instance().request(
        QStringLiteral("POST"), QStringLiteral("/v1/auth/login"), std::move(options));
    const QJsonObject obj = payload.toObject();
    const QJsonValue tokenValue = obj.value(QLatin1String("token"));
    // A numeric token is taken as its shortest text; any other type, or an empty string, leaves
    // the token empty.
    const QString token = tokenValue.isString() ? tokenValue.toString()
                          : tokenValue.isDouble()
                              ? QString::number(tokenValue.toDouble(), 'g', QLocale::FloatingPointShortest)
                              : QString();
    // An answer without a token is reported as a second factor being required, with code 2FA and
    // status 403.
    if (token.isEmpty())
        throw ApiException(QStringLiteral("2FA"), l10n::tr("api.2fa"), 403);
    co_await Api::instance().setToken(token);
    const QJsonObject user = obj.value(QLatin1String("user")).toObject();
    setAndStoreUser(user);
    co_return user;
}

QCoro::Task<> Auth::init() {
    co_await Api::instance().loadToken();
    std::optional<QJsonObject> user;
    if (const auto stored = Prefs::instance().string(kUserKey)) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &err);
        // Stored text that is not a JSON object is ignored, leaving the user unset instead of
        // failing the start.
        if (err.error == QJsonParseError::NoError && doc.isObject())
            user = doc.object();
    }
    setUser(user);
}
