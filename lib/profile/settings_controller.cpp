/*
 * Keeps the own profile as the server holds it, the form text of every field and each field's
 * server value in wire form side by side. A field counts as dirty when its normalised wire value
 * differs from that stored server value. Saving validates a section, sends only its dirty fields
 * and then takes the answer back in, either as an applied change or as a request awaiting
 * approval. Every coroutine holds a QPointer and its own copy of the api pointer, so it can finish
 * after the controller is gone. All state changes end in notify, which goes quiet after dispose.
 */
#include "profile/settings_controller.h"

#include "core/api_exception.h"
#include "core/auth.h"
#include "l10n/l10n.h"
#include "profile/phone_and_dates.h"
#include "profile/profile_validation.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Looks a localisation key up through l10n; the key must be a Latin-1 literal.
QString txtCtl(const char* key) {
    return l10n::tr(QLatin1String(key));
}

// Built once on first use: the keys of all three sections in page order, used by applyProfile when
// no subset is given.
const QStringList& allKeysCtl() {
    static const QStringList keys = [] {
        QStringList k;
        for (auto s : {ProfileSection::personal, ProfileSection::contact, ProfileSection::passport})
            k << SettingsController::sectionKeys(s);
        return k;
    }();
    return keys;
}

// The name of a passport key inside the server's nested "passport" object.
QString nestedPassportNameCtl(const QString& key) {
    if (key == QLatin1String("passport_series"))
        return QStringLiteral("series");
    if (key == QLatin1String("passport_number"))
        return QStringLiteral("number");
    if (key == QLatin1String("pinfl"))
        return QStringLiteral("pinfl");
    if (key == QLatin1String("passport_issued_by"))
        return QStringLiteral("issued_by");
    if (key == QLatin1String("passport_issued_at"))
        return QStringLiteral("issued_at");
    if (key == QLatin1String("passport_expires_at"))
        return QStringLiteral("expires_at");
    // Empty for any key outside the passport, which save reads as having no nested name.
    return {};
}

} // namespace

// A function-local static, so the process has one counter, created on first use.
MeProfileRevision& MeProfileRevision::instance() {
    static MeProfileRevision revision;
    return revision;
}

// The counter only grows and is never reset; listeners get the new value, e.g. 3 after the third
// raise.
void MeProfileRevision::raise() {
    ++value_;
    Q_EMIT changed(value_);
}

SettingsController::SettingsController(std::shared_ptr<HttpSettingsApi> api, QObject* parent)
    : QObject(parent), api_(std::move(api)) {}

// Marks the controller disposed so that notify emits nothing during teardown.
SettingsController::~SettingsController() {
    dispose();
}

// The fallback after the switch makes every enum value, passport included, yield a list.
const QStringList& SettingsController::sectionKeys(ProfileSection section) {
    static const QStringList personal{QStringLiteral("last_name"), QStringLiteral("first_name"),
                                      QStringLiteral("patronymic"), QStringLiteral("birth_date"),
                                      QStringLiteral("gender")};
    static const QStringList contact{QStringLiteral("email"), QStringLiteral("address")};
    static const QStringList passport{QStringLiteral("passport_series"),
                                      QStringLiteral("passport_number"),
                                      QStringLiteral("pinfl"),
                                      QStringLiteral("passport_issued_by"),
                                      QStringLiteral("passport_issued_at"),
                                      QStringLiteral("passport_expires_at")};
    switch (section) {
    case ProfileSection::personal:
        return personal;
    case ProfileSection::contact:
        return contact;
    case ProfileSection::passport:
        break;
    }
    return passport;
}

QString SettingsController::sectionName(ProfileSection section) {
    switch (section) {
    case ProfileSection::personal:
        return QStringLiteral("personal");
    case ProfileSection::contact:
        return QStringLiteral("contact");
    case ProfileSection::passport:
        break;
    }
    return QStringLiteral("passport");
}

// Answers the first section listing the key; "phone" is in none, so it gets nullopt.
std::optional<ProfileSection> SettingsController::sectionOf(const QString& key) {
    for (auto s : {ProfileSection::personal, ProfileSection::contact, ProfileSection::passport})
        if (sectionKeys(s).contains(key))
            return s;
    return std::nullopt;
}

// Only these three keys are converted between the display and the wire date form.
bool SettingsController::isDateKey(const QString& key) {
    return key == QLatin1String("birth_date") || key == QLatin1String("passport_issued_at") ||
           key == QLatin1String("passport_expires_at");
}

void SettingsController::notify() {
    if (!disposed_)
        Q_EMIT changed();
}

void SettingsController::dispose() {
    disposed_ = true;
}

// serverLocked_ is only ever set to true in this code, so a lock reported by the server lasts for
// the controller's life, whatever the profile's self-edit flag says.
bool SettingsController::locked() const {
    return serverLocked_ || (profile_ && !profile_->selfEdit());
}

// False until sessions have loaded, and also when no loaded session is marked current.
bool SettingsController::currentSessionKnown() const {
    if (!sessions_)
        return false;
    for (const UserSession& s : *sessions_)
        if (s.current)
            return true;
    return false;
}

// Gives the server's value in the same form wire() produces (series upper-cased), so the dirty
// check compares like with like. An unknown key or a missing value gives the empty text.
QString SettingsController::serverWire(const MyProfile& p, const QString& key) {
    const PassportInfo passport = p.passport();
    std::optional<QString> v;
    if (key == QLatin1String("last_name"))
        v = p.lastName();
    else if (key == QLatin1String("first_name"))
        v = p.firstName();
    else if (key == QLatin1String("patronymic"))
        v = p.patronymic();
    else if (key == QLatin1String("email"))
        v = p.email();
    else if (key == QLatin1String("address"))
        v = p.address();
    else if (key == QLatin1String("birth_date"))
        v = p.birthDate();
    else if (key == QLatin1String("gender"))
        v = p.gender();
    else if (key == QLatin1String("passport_series"))
        v = passport.series ? std::optional<QString>(passport.series->toUpper()) : std::nullopt;
    else if (key == QLatin1String("passport_number"))
        v = passport.number;
    else if (key == QLatin1String("pinfl"))
        v = passport.pinfl;
    else if (key == QLatin1String("passport_issued_by"))
        v = passport.issuedBy;
    else if (key == QLatin1String("passport_issued_at"))
        v = passport.issuedAt;
    else if (key == QLatin1String("passport_expires_at"))
        v = passport.expiresAt;
    return v.value_or(QString());
}

void SettingsController::setText(const QString& key, const QString& text) {
    // Form texts hold the display form, so server date values are converted before they are
    // stored.
    texts_.insert(key, isDateKey(key) ? wireToDisplayDate(text) : text);
}

// Typing the same text again changes nothing and sends no signal; a real change clears that
// field's error.
void SettingsController::edit(const QString& key, const QString& text) {
    if (texts_.value(key) == text)
        return;
    texts_.insert(key, text);
    fieldErrors_.remove(key);
    notify();
}

// Normalises the form text into what would be sent. Gender comes from gender_, not from texts_.
// For example, a number typed as " 1234 567-8 " becomes "12345678".
QString SettingsController::wire(const QString& key) const {
    if (key == QLatin1String("gender"))
        return gender_.value_or(QString());
    const QString t = texts_.value(key).trimmed();
    if (isDateKey(key))
        return displayToWireDate(t);
    if (key == QLatin1String("passport_series"))
        return t.toUpper();
    if (key == QLatin1String("passport_number") || key == QLatin1String("pinfl")) {
        static const QRegularExpression strip(QStringLiteral("[\\s\\-]"));
        QString out = t;
        return out.remove(strip);
    }
    return t;
}

bool SettingsController::isDirty(ProfileSection section) const {
    for (const QString& key : sectionKeys(section))
        if (isFieldDirty(key))
            return true;
    return false;
}

// Holds only dirty keys. An emptied field is sent as null, so clearing email gives {"email":
// null}.
QJsonObject SettingsController::patchFor(ProfileSection section) const {
    QJsonObject patch;
    for (const QString& key : sectionKeys(section)) {
        if (!isFieldDirty(key))
            continue;
        const QString w = wire(key);
        patch.insert(key, w.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(w));
    }
    return patch;
}

// For each key (all of them, or only the given ones), the server value becomes the new baseline,
// and the form text, error and derived mark are reset. When the names are among those keys and the
// server has a full name but neither a last nor a first name, the full name is split into the name
// fields as a prefill.
void SettingsController::applyProfile(const MyProfile& p, const std::optional<QStringList>& only) {
    const QStringList keys = only.value_or(allKeysCtl());
    for (const QString& key : keys) {
        const QString w = serverWire(p, key);
        serverValues_.insert(key, w);
        fieldErrors_.remove(key);
        if (key == QLatin1String("gender"))
            gender_ = w.isEmpty() ? std::nullopt : std::optional<QString>(w);
        else
            setText(key, w);
        derivedFields_.remove(key);
    }
    const QStringList names{QStringLiteral("last_name"), QStringLiteral("first_name"),
                            QStringLiteral("patronymic")};
    bool touchesNames = false;
    for (const QString& n : names)
        touchesNames = touchesNames || keys.contains(n);
    // Stops here unless a name key was applied, the last and first names are both absent and a
    // full name exists.
    if (!touchesNames || p.lastName() || p.firstName() || !p.fullName())
        return;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = p.fullName()->split(blanks, Qt::SkipEmptyParts);
    // value() gives the empty text for a missing part, so there are always three entries. For
    // example, "Ivanov Ivan Petrovich Jr" gives "Ivanov", "Ivan" and "Petrovich Jr".
    const QStringList derived{parts.value(0), parts.value(1), parts.mid(2).join(QLatin1Char(' '))};
    for (int i = 0; i < names.size(); ++i) {
        // A derived name gets no baseline, so it counts as dirty and the next save sends it; a
        // name the server already has is never overwritten.
        if (!keys.contains(names[i]) || derived[i].isEmpty() || !serverWire(p, names[i]).isEmpty())
            continue;
        setText(names[i], derived[i]);
        derivedFields_.insert(names[i]);
    }
}

// The phone is in no section, so applyProfile skips it. Its text is set here in the mask, and it
// has no baseline.
void SettingsController::syncPhoneText() {
    const std::optional<QString> phone = profile_ ? profile_->phone() : std::nullopt;
    setText(QStringLiteral("phone"), phone ? UzPhoneFormatter::display(phone) : QString());
}

// Clears the last error before fetching. An ApiException's message is preferred over the generic
// text. The QPointer check stops the resumed coroutine from touching a deleted controller.
QCoro::Task<> SettingsController::load() {
    QPointer<SettingsController> self(this);
    std::shared_ptr<HttpSettingsApi> api = api_;
    loadError_.reset();
    notify();
    std::optional<MyProfile> loaded;
    QString failure;
    try {
        loaded = co_await api->getProfile();
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = txtCtl("set.loadFailed");
    }
    if (!self)
        co_return;
    if (!loaded) {
        loadError_ = failure;
        notify();
        co_return;
    }
    // Applies all keys and the phone before the photo is awaited, so the form shows before the
    // picture arrives.
    profile_ = *loaded;
    applyProfile(*profile_);
    syncPhoneText();
    notify();
    co_await loadAvatar();
}

QCoro::Task<> SettingsController::loadAvatar() {
    // Sends no request when the profile reports no photo.
    if (!profile_ || !profile_->hasAvatar())
        co_return;
    QPointer<SettingsController> self(this);
    std::shared_ptr<HttpSettingsApi> api = api_;
    try {
        std::optional<QByteArray> bytes = co_await api->getAvatar();
        if (!self)
            co_return;
        // An empty answer replaces any shown photo with none.
        avatarBytes_ = std::move(bytes);
        notify();
    } catch (...) {
        // The photo is decoration: a failure leaves what is shown.
    }
}

// On failure the previous list is kept and only the error is set. The loading flag is cleared only
// while the controller still exists.
QCoro::Task<> SettingsController::loadSessions() {
    QPointer<SettingsController> self(this);
    std::shared_ptr<HttpSettingsApi> api = api_;
    sessionsLoading_ = true;
    sessionsError_.reset();
    notify();
    std::optional<QList<UserSession>> list;
    QString failure;
    try {
        list = co_await api->sessions();
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = txtCtl("set.sessions.loadFailed");
    }
    if (!self)
        co_return;
    if (list)
        sessions_ = std::move(list);
    else
        sessionsError_ = failure;
    sessionsLoading_ = false;
    notify();
}

// Reads the stored server profile, not the unsaved form. Passport and dates each need both of
// their values filled.
QList<QPair<QString, bool>> SettingsController::completeness() const {
    if (!profile_)
        return {};
    const MyProfile& p = *profile_;
    const PassportInfo pass = p.passport();
    auto filled = [](const std::optional<QString>& v) { return v && !v->isEmpty(); };
    return {
        {txtCtl("set.f.lastName"), filled(p.lastName())},
        {txtCtl("set.f.firstName"), filled(p.firstName())},
        {txtCtl("set.f.patronymic"), filled(p.patronymic())},
        {txtCtl("set.f.birthDate"), filled(p.birthDate())},
        {txtCtl("set.f.gender"), p.gender().has_value()},
        {txtCtl("set.f.phone"), filled(p.phone())},
        {txtCtl("set.f.email"), filled(p.email())},
        {txtCtl("set.c.address"), filled(p.address())},
        {txtCtl("set.passport"), filled(pass.series) && filled(pass.number)},
        {txtCtl("set.f.pinfl"), filled(pass.pinfl)},
        {txtCtl("set.c.passportDates"), filled(pass.issuedAt) && filled(pass.expiresAt)},
        {txtCtl("set.c.photo"), p.hasAvatar()},
    };
}

// Validates the wire values of this section against today in Tashkent, after clearing the
// section's old errors. Answers true when validateProfile returned no errors.
bool SettingsController::validateSection(ProfileSection section) {
    QJsonObject values;
    for (const QString& key : sectionKeys(section)) {
        fieldErrors_.remove(key);
        values.insert(key, wire(key));
    }
    const QMap<QString, QString> errors = validateProfile(values, tashkentToday());
    for (auto it = errors.begin(); it != errors.end(); ++it)
        fieldErrors_.insert(it.key(), it.value());
    notify();
    return errors.isEmpty();
}

// Validates the whole section for context but touches only this key's error. A new message is
// shown only on a dirty field, so an untouched empty field is not flagged, and an error already
// shown stays.
void SettingsController::validateField(const QString& key) {
    const auto section = sectionOf(key);
    if (!section)
        return;
    QJsonObject values;
    for (const QString& k : sectionKeys(*section))
        values.insert(k, wire(k));
    const QString message = validateProfile(values, tashkentToday()).value(key);
    if (message.isEmpty())
        fieldErrors_.remove(key);
    else if (isFieldDirty(key))
        fieldErrors_.insert(key, message);
    notify();
}

void SettingsController::setGender(const std::optional<QString>& value) {
    if (locked())
        return;
    // An empty text is stored as no gender.
    gender_ = value && !value->isEmpty() ? value : std::nullopt;
    fieldErrors_.remove(QStringLiteral("gender"));
    notify();
}

// Restores the section's fields from the stored profile, dropping edits, errors and derived marks.
void SettingsController::revert(ProfileSection section) {
    if (!profile_)
        return;
    applyProfile(*profile_, sectionKeys(section));
    notify();
}

// Maps the server's error field names to form keys: dotted passport names, the alternate pinfl
// name, and full_name shown on the last name. Other names pass through unchanged.
QString SettingsController::fieldKey(const QString& f) {
    if (f == QLatin1String("passport.series"))
        return QStringLiteral("passport_series");
    if (f == QLatin1String("passport.number"))
        return QStringLiteral("passport_number");
    if (f == QLatin1String("passport.pinfl") || f == QLatin1String("passport_pinfl"))
        return QStringLiteral("pinfl");
    if (f == QLatin1String("passport.issued_by"))
        return QStringLiteral("passport_issued_by");
    if (f == QLatin1String("passport.issued_at"))
        return QStringLiteral("passport_issued_at");
    if (f == QLatin1String("passport.expires_at"))
        return QStringLiteral("passport_expires_at");
    if (f == QLatin1String("full_name"))
        return QStringLiteral("last_name");
    return f;
}

// The checks run in order: locked, already saving (which answers nothingToSave with no message, so
// a second press is silent), invalid, then an empty patch.
QCoro::Task<SaveResult> SettingsController::save(ProfileSection section) {
    if (locked())
        co_return SaveResult{SaveStatus::locked, txtCtl("set.locked")};
    const int id = static_cast<int>(section);
    if (savingSections_.contains(id))
        co_return SaveResult{SaveStatus::nothingToSave, std::nullopt};
    if (!validateSection(section))
        co_return SaveResult{SaveStatus::invalid, txtCtl("set.fixFields")};
    const QJsonObject patch = patchFor(section);
    if (patch.isEmpty())
        co_return SaveResult{SaveStatus::nothingToSave, txtCtl("set.noChanges")};

    QPointer<SettingsController> self(this);
    std::shared_ptr<HttpSettingsApi> api = api_;
    savingSections_.insert(id);
    notify();
    // Whatever happens, the section stops saving and the page hears of it.
    struct Done {
        QPointer<SettingsController> c;
        int id;
        // Runs on every co_return after this point. It also sends the notify for error fields
        // inserted in the catch below, which has no notify of its own.
        ~Done() {
            if (c) {
                c->savingSections_.remove(id);
                c->notify();
            }
        }
    } done{self, id};

    QJsonObject answer;
    try {
        answer = co_await api->updateProfile(patch);
    } catch (const ApiException& e) {
        if (!self)
            co_return SaveResult{SaveStatus::failed, e.message()};
        // A server lock is sticky and resets every field to the stored profile, so unsaved edits
        // are dropped.
        if (e.code() == QLatin1String("PROFILE_LOCKED")) {
            serverLocked_ = true;
            if (profile_)
                applyProfile(*profile_);
            co_return SaveResult{SaveStatus::locked, e.message()};
        }
        // Each list uses its first message, or a generic text when the list is empty. For example,
        // saving passport with {"passport.series": ["bad"], "phone": ["taken"]} marks
        // passport_series and answers "taken".
        if (e.status() == 422 && e.fields() && !e.fields()->isEmpty()) {
            QStringList collected;
            const QStringList& keys = sectionKeys(section);
            for (auto it = e.fields()->begin(); it != e.fields()->end(); ++it) {
                const QString key = fieldKey(it.key());
                const QString message = it.value().isEmpty() ? txtCtl("set.badValue") : it.value().first();
                if (keys.contains(key))
                    fieldErrors_.insert(key, message);
                else
                    collected << message;
            }
            co_return SaveResult{SaveStatus::invalid, collected.isEmpty()
                                                          ? txtCtl("set.fixFields")
                                                          : collected.join(QLatin1Char('\n'))};
        }
        co_return SaveResult{SaveStatus::failed, e.message()};
    }
    // The server accepted the change, so saved is reported even though the controller is gone.
    if (!self)
        co_return SaveResult{SaveStatus::saved, txtCtl("set.saved")};

    const std::optional<MyProfile> previous = profile_;
    const QJsonValue pending = answer.value(QLatin1String("pending"));
    // The change waits for approval. The profile keeps its old values plus the new
    // pending_request, and the patched fields go back to the old server values.
    if (pending.isBool() && pending.toBool()) {
        if (previous) {
            profile_ = previous->merge(QJsonObject{
                {QStringLiteral("pending_request"), answer.value(QLatin1String("pending_request"))}});
            applyProfile(*previous, patch.keys());
        } else {
            profile_ = MyProfile(answer);
        }
        co_return SaveResult{SaveStatus::pending, txtCtl("set.pendingSent")};
    }
    // An applied answer is merged over the previous profile. For each patched key, the server's
    // value becomes the baseline; if that is empty and the answer did not mention the key (top
    // level or nested under passport), the sent text is used instead. For example, patch
    // {"address":"X"} with an answer lacking address keeps "X".
    profile_ = previous ? previous->merge(answer) : MyProfile(answer);
    const QJsonValue nested = answer.value(QLatin1String("passport"));
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString& key = it.key();
        QString w = serverWire(*profile_, key);
        const QString nestedName = nestedPassportNameCtl(key);
        const bool answered = answer.contains(key) || (!nestedName.isEmpty() && nested.isObject() &&
                                                       nested.toObject().contains(nestedName));
        if (w.isEmpty() && !answered)
            w = it.value().isString() ? it.value().toString() : QString();
        serverValues_.insert(key, w);
        if (key == QLatin1String("gender"))
            gender_ = w.isEmpty() ? std::nullopt : std::optional<QString>(w);
        else
            setText(key, w);
        derivedFields_.remove(key);
    }
    co_await syncAuthUser();
    co_return SaveResult{SaveStatus::saved, txtCtl("set.saved")};
}

// Does nothing when already locked; otherwise discards edits the same way a save refused for a
// lock does.
void SettingsController::markLocked() {
    if (serverLocked_)
        return;
    serverLocked_ = true;
    if (profile_)
        applyProfile(*profile_);
    notify();
}

// An ApiException answers false; other exceptions are not caught here. On success the pending
// request is set to null in the profile, and true is answered even if the controller is gone.
QCoro::Task<bool> SettingsController::cancelPending() {
    QPointer<SettingsController> self(this);
    std::shared_ptr<HttpSettingsApi> api = api_;
    try {
        co_await api->cancelPendingProfile();
    } catch (const ApiException&) {
        co_return false;
    }
    if (self && profile_) {
        profile_ = profile_->merge(QJsonObject{{QStringLiteral("pending_request"), QJsonValue()}});
        notify();
    }
    co_return true;
}

// Sends the bytes as Latin-1 Base64. The Done guard clears the uploading flag on every exit.
QCoro::Task<std::optional<QString>> SettingsController::uploadAvatar(QByteArray bytes) {
    if (locked())
        co_return txtCtl("set.locked");
    QPointer<SettingsController> self(this);
    std::shared_ptr<HttpSettingsApi> api = api_;
    uploadingAvatar_ = true;
    notify();
    struct Done {
        QPointer<SettingsController> c;
        ~Done() {
            if (c) {
                c->uploadingAvatar_ = false;
                c->notify();
            }
        }
    } done{self};
    try {
        co_await api->uploadAvatar(QString::fromLatin1(bytes.toBase64()));
    } catch (const ApiException& e) {
        if (self && e.code() == QLatin1String("PROFILE_LOCKED"))
            markLocked();
        co_return e.message();
    }
    // The shown photo becomes the uploaded bytes, and the revision is raised even if the
    // controller is gone.
    if (self) {
        avatarBytes_ = bytes;
        if (profile_)
            profile_ = profile_->merge(QJsonObject{{QStringLiteral("has_avatar"), true}});
    }
    MeProfileRevision::instance().raise();
    co_return std::nullopt;
}

QCoro::Task<> SettingsController::applyConfirmedPhone(QString phone) {
    // confirmPhoneCode answers the empty text when nothing was confirmed; that case changes
    // nothing.
    if (phone.isEmpty())
        co_return;
    if (profile_)
        profile_ = profile_->merge(QJsonObject{{QStringLiteral("phone"), phone}});
    syncPhoneText();
    co_await syncAuthUser();
    notify();
}

// Name parts are written, as null when absent. The full name and phone are written only when
// present, and email only when the profile JSON has the key. The revision is raised even without a
// profile or signed-in user.
QCoro::Task<> SettingsController::syncAuthUser() {
    Auth& auth = Auth::instance();
    if (profile_ && auth.user()) {
        QJsonObject user = *auth.user();
        const MyProfile& p = *profile_;
        if (const auto full = p.fullName())
            user.insert(QStringLiteral("full_name"), *full);
        auto orNull = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
        user.insert(QStringLiteral("last_name"), orNull(p.lastName()));
        user.insert(QStringLiteral("first_name"), orNull(p.firstName()));
        user.insert(QStringLiteral("patronymic"), orNull(p.patronymic()));
        if (const auto phone = p.phone())
            user.insert(QStringLiteral("phone"), *phone);
        if (p.json().contains(QLatin1String("email")))
            user.insert(QStringLiteral("email"), orNull(p.email()));
        auth.setAndStoreUser(user);
    }
    MeProfileRevision::instance().raise();
    co_return;
}

// A 404 counts as already ended, and the session leaves the list; any other ApiException answers
// its message and the session stays.
QCoro::Task<std::optional<QString>> SettingsController::revokeSession(UserSession session) {
    QPointer<SettingsController> self(this);
    std::shared_ptr<HttpSettingsApi> api = api_;
    const qint64 id = session.id;
    revokingIds_.insert(id);
    notify();
    std::optional<QString> message;
    bool gone = false;
    try {
        co_await api->revokeSession(id);
        gone = true;
    } catch (const ApiException& e) {
        if (e.status() == 404)
            gone = true; // already ended
        else
            message = e.message();
    }
    if (!self)
        co_return message;
    if (gone && sessions_) {
        QList<UserSession> rest;
        for (const UserSession& s : *sessions_)
            if (s.id != id)
                rest << s;
        sessions_ = rest;
    }
    revokingIds_.remove(id);
    notify();
    co_return message;
}

// Takes a snapshot of the non-current sessions before calling. A non-404 failure counts all of
// them as not ended, e.g. 3 others answer 3.
QCoro::Task<int> SettingsController::revokeOthers() {
    QPointer<SettingsController> self(this);
    std::shared_ptr<HttpSettingsApi> api = api_;
    QList<UserSession> others;
    if (sessions_)
        for (const UserSession& s : *sessions_)
            if (!s.current)
                others << s;
    bool oneByOne = false;
    try {
        co_await api->revokeOtherSessions();
    } catch (const ApiException& e) {
        if (e.status() != 404)
            co_return static_cast<int>(others.size());
        oneByOne = true; // the server ends sessions only one by one
    }
    // Falls back to ending each one in turn, counting those whose revokeSession answered a
    // message. The loop stops if the controller goes away, so sessions not tried are not counted.
    if (oneByOne) {
        int failed = 0;
        for (const UserSession& s : others) {
            if (!self)
                break;
            if (co_await revokeSession(s))
                ++failed;
        }
        co_return failed;
    }
    // The bulk call succeeded: only the sessions marked current stay in the list.
    if (self && sessions_) {
        QList<UserSession> current;
        for (const UserSession& s : *sessions_)
            if (s.current)
                current << s;
        sessions_ = current;
        notify();
    }
    co_return 0;
}
