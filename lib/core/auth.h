#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The signed-in manager: the user map (mirrored as JSON under the preference "user").
class Auth : public QObject {
    Q_OBJECT
public:
    static Auth& instance();

    // Signs in; answers the user map. Raises ApiException (the server's refusal, "NETWORK", "2FA").
    QCoro::Task<QJsonObject> login(QString login, QString password);
    // Restores the stored token and user at start.
    QCoro::Task<> init();
    static bool isLoggedIn();

    const std::optional<QJsonObject>& user() const { return user_; }
    void setUser(std::optional<QJsonObject> user);
    // Sets the user and stores it as JSON text under "user" (storage errors ignored).
    void setAndStoreUser(const QJsonObject& user);

Q_SIGNALS:
    void userChanged();

private:
    Auth() = default;
    std::optional<QJsonObject> user_;
};
