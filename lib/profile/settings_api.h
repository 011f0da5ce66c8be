#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class Api;

// The own passport details (as sent; the series is upper-cased by the form, not here).
struct PassportInfo {
    std::optional<QString> series;
    std::optional<QString> number;
    std::optional<QString> pinfl;
    std::optional<QString> issuedBy;
    std::optional<QString> issuedAt;
    std::optional<QString> expiresAt;
};

// The own profile as the server sent it: a read-only map with lenient getters.
class MyProfile {
public:
    MyProfile() = default;
    explicit MyProfile(QJsonObject json) : json_(std::move(json)) {}

    const QJsonObject& json() const { return json_; }
    std::optional<qint64> id() const;
    std::optional<QString> fullName() const { return text("full_name"); }
    std::optional<QString> lastName() const { return text("last_name"); }
    std::optional<QString> firstName() const { return text("first_name"); }
    std::optional<QString> patronymic() const { return text("patronymic"); }
    std::optional<QString> birthDate() const { return date("birth_date"); }
    std::optional<QString> gender() const; // "male" or "female"
    std::optional<QString> phone() const { return text("phone"); }
    std::optional<QString> email() const { return text("email"); }
    std::optional<QString> address() const { return text("address"); }
    std::optional<QString> position() const { return text("position"); }
    std::optional<QString> username() const { return text("username"); }
    std::optional<QString> hireDate() const { return date("hire_date"); }
    std::optional<QString> googleEmail() const { return text("google_email"); }
    bool hasAvatar() const;
    bool selfEdit() const;
    PassportInfo passport() const;
    std::optional<QJsonObject> pendingRequest() const;
    QList<QJsonObject> pendingItems() const;
    // The name to show: full name, else the parts, else the login, else the role word.
    QString displayName() const;

    // A new profile with the changes put over this one (null values stored as null).
    MyProfile merge(const QJsonObject& changes) const;

    std::optional<QString> text(const char* key) const;
    std::optional<QString> date(const char* key) const;

private:
    QJsonObject json_;
};

struct UserSession {
    qint64 id = 0;
    std::optional<QString> device;
    std::optional<QString> ip;
    std::optional<QString> userAgent;
    std::optional<QDateTime> startedAt; // UTC
    bool current = false;

    static QList<UserSession> listFromJson(const QJsonValue& value);
    static std::optional<QDateTime> parseTime(const QJsonValue& value);
};

enum class DeviceKind { desktop, browser, mobile, terminal, unknown };

struct DeviceLabel {
    QString label;
    DeviceKind kind = DeviceKind::unknown;
};

// A readable description of a session's device from its kind and user agent.
DeviceLabel describeDevice(const std::optional<QString>& device, const std::optional<QString>& userAgent);

// When a session started, on the business clock: "Today, 09:15", "Yesterday, 23:30",
// "05.03.2025 14:07"; "—" without a time.
QString sessionTime(const std::optional<QDateTime>& startedAt, const QDate& today);

// Client of the own account: profile, pending change, photo, phone, password and sessions.
class HttpSettingsApi {
public:
    explicit HttpSettingsApi(Api& api);

    static constexpr std::chrono::milliseconds avatarTimeout{20000};
    static constexpr std::chrono::milliseconds uploadTimeout{40000};

    QCoro::Task<MyProfile> getProfile();
    // The answer object of PUT "/v1/me/profile" (applied, or "pending": true with the request).
    QCoro::Task<QJsonObject> updateProfile(QJsonObject patch);
    QCoro::Task<> cancelPendingProfile();
    // The stored photo, or none (no photo, or an empty answer).
    QCoro::Task<std::optional<QByteArray>> getAvatar();
    // `photoBase64`: the picture's bytes in standard Base64.
    QCoro::Task<> uploadAvatar(QString photoBase64);
    // Answers the number as the server normalised it (else the one given).
    QCoro::Task<QString> requestPhoneCode(QString phone);
    // Answers the confirmed number, or the empty text.
    QCoro::Task<QString> confirmPhoneCode(QString code);
    // Keeps the session-expiry hook out of this one request: a wrong current password
    // ("INVALID_CREDENTIALS") must not sign the user out; any other 401 still runs the hook.
    QCoro::Task<> changePassword(QString current, QString next, bool logoutOthers);
    QCoro::Task<QList<UserSession>> sessions();
    QCoro::Task<> revokeSession(qint64 id);
    // The number of sessions ended.
    QCoro::Task<int> revokeOtherSessions();

private:
    Api* api_;
};
