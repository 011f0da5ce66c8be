#pragma once

#include "profile/settings_api.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The three editable sections of the own profile, in their order on the page.
enum class ProfileSection { personal, contact, passport };

enum class SaveStatus { saved, pending, nothingToSave, invalid, locked, failed };

struct SaveResult {
    SaveStatus status = SaveStatus::failed;
    std::optional<QString> message;
};

// Counts the changes of the own profile (name, phone, photo) in this process, for screens that
// show the user's name or photo.
class MeProfileRevision : public QObject {
    Q_OBJECT
public:
    static MeProfileRevision& instance();
    int value() const { return value_; }
    void raise();

Q_SIGNALS:
    void changed(int value);

private:
    int value_ = 0;
};

// The state behind the settings page: the own profile as the server holds it, the form of its
// sections with their messages, saving with the administrator's approval flow, the lock, the photo
// and the login sessions. After every applied change of the profile the signed-in user of the
// session and its stored copy are updated.
class SettingsController : public QObject {
    Q_OBJECT
public:
    explicit SettingsController(std::shared_ptr<HttpSettingsApi> api, QObject* parent = nullptr);
    ~SettingsController() override;

    static const QStringList& sectionKeys(ProfileSection section);
    static QString sectionName(ProfileSection section); // "personal", "contact", "passport"
    static std::optional<ProfileSection> sectionOf(const QString& key);
    static bool isDateKey(const QString& key);

    HttpSettingsApi& api() const { return *api_; }

    QCoro::Task<> load();
    QCoro::Task<> loadAvatar();
    QCoro::Task<> loadSessions();

    // The text of a field as the form shows it (dates as DD.MM.YYYY, the phone in its mask).
    QString text(const QString& key) const { return texts_.value(key); }
    // The user typed into a field.
    void edit(const QString& key, const QString& text);
    QString phoneText() const { return text(QStringLiteral("phone")); }

    const std::optional<MyProfile>& profile() const { return profile_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    bool locked() const;
    const std::optional<QString>& gender() const { return gender_; }
    const QMap<QString, QString>& fieldErrors() const { return fieldErrors_; }
    const QSet<QString>& derivedFields() const { return derivedFields_; }
    bool isSaving(ProfileSection section) const {
        return savingSections_.contains(static_cast<int>(section));
    }
    const std::optional<QByteArray>& avatarBytes() const { return avatarBytes_; }
    bool uploadingAvatar() const { return uploadingAvatar_; }
    const std::optional<QList<UserSession>>& sessions() const { return sessions_; }
    bool sessionsLoading() const { return sessionsLoading_; }
    const std::optional<QString>& sessionsError() const { return sessionsError_; }
    const QSet<qint64>& revokingIds() const { return revokingIds_; }
    bool currentSessionKnown() const;

    // (label, done) for the twelve items of a complete profile; empty without a profile.
    QList<QPair<QString, bool>> completeness() const;
    QString wire(const QString& key) const;
    QString initialOf(const QString& key) const { return serverValues_.value(key); }
    bool isFieldDirty(const QString& key) const { return wire(key) != initialOf(key); }
    bool isDirty(ProfileSection section) const;
    // The changed fields of a section with their wire values (null for an emptied field).
    QJsonObject patchFor(ProfileSection section) const;
    bool validateSection(ProfileSection section);
    void validateField(const QString& key);

    QCoro::Task<SaveResult> save(ProfileSection section);
    void revert(ProfileSection section);
    void setGender(const std::optional<QString>& value);
    void markLocked();
    QCoro::Task<bool> cancelPending();
    // Answers a message when the upload was refused.
    QCoro::Task<std::optional<QString>> uploadAvatar(QByteArray bytes);
    QCoro::Task<> applyConfirmedPhone(QString phone);
    // Answers a message when the session could not be ended.
    QCoro::Task<std::optional<QString>> revokeSession(UserSession session);
    // Answers how many other sessions could not be ended.
    QCoro::Task<int> revokeOthers();

    void dispose();
    bool isDisposed() const { return disposed_; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    void applyProfile(const MyProfile& profile, const std::optional<QStringList>& only = std::nullopt);
    static QString serverWire(const MyProfile& profile, const QString& key);
    void setText(const QString& key, const QString& text);
    void syncPhoneText();
    QCoro::Task<> syncAuthUser();
    static QString fieldKey(const QString& serverField);

    std::shared_ptr<HttpSettingsApi> api_;
    std::optional<MyProfile> profile_;
    std::optional<QString> loadError_;
    bool serverLocked_ = false;
    QHash<QString, QString> texts_;
    QHash<QString, QString> serverValues_;
    std::optional<QString> gender_;
    QMap<QString, QString> fieldErrors_;
    QSet<QString> derivedFields_;
    QSet<int> savingSections_;
    std::optional<QByteArray> avatarBytes_;
    bool uploadingAvatar_ = false;
    std::optional<QList<UserSession>> sessions_;
    bool sessionsLoading_ = false;
    std::optional<QString> sessionsError_;
    QSet<qint64> revokingIds_;
    bool disposed_ = false;
};
