/*
 * Checks SettingsController, which loads the profile through HttpSettingsApi into editable text
 * fields grouped by ProfileSection. It tracks dirty and saving state per section, validates input,
 * builds patches of wire values and saves them. Saving can end as saved, pending, invalid, locked
 * or failed, and applied saves are synced into Auth, Prefs and MeProfileRevision. It also handles
 * the avatar and the session list. init installs a fixed clock before building the controller, and
 * cleanup destroys the controller before the fixture and clears the clock. Most tests call
 * loadWith first because edits and dirty checks are measured against the loaded values.
 */
#include "profile/settings_controller.h"

#include "core/api.h"
#include "core/auth.h"
#include "core/clock.h"
#include "l10n/l10n.h"
#include "platform/prefs.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kProfile = QStringLiteral("/v1/me/profile");
const QString kSessions = QStringLiteral("/v1/auth/sessions");

// Parses text to an object. Malformed or non-object JSON yields an empty object.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Builds a 422 VALIDATION_FAILED envelope whose "fields" map server keys to arrays of messages, to
// test how server errors are mapped onto form fields.
FakeResponse fieldErrors(const QJsonObject& fields) {
    return FakeResponse::json(
        QJsonObject{
            {"error", QJsonObject{{"code", "VALIDATION_FAILED"}, {"message", "Bad"}, {"fields", fields}}}},
        422);
}

} // namespace

class SettingsControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> fx;
    std::unique_ptr<SettingsController> c;
    FakeServer& server() { return *fx->server; }
    // Awaiting load ensures initial values exist before any edit.
    void loadWith(const QJsonObject& profile) {
        server().on("GET", kProfile, FakeResponse::data(profile));
        awaitTask(c->load());
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        L10n::notifier().setValue(AppLang::en);
        // Noon on 2024-05-20 in Tashkent makes every date rule that depends on today repeatable.
        setInstantSource([] { return tashkentDateTime(QDate(2024, 5, 20), QTime(12, 0)); });
        c = std::make_unique<SettingsController>(std::make_shared<HttpSettingsApi>(Api::instance()));
    }
    // The controller goes first because it talks through the fixture's API. An empty source
    // restores the default clock.
    void cleanup() {
        c.reset();
        fx.reset();
        setInstantSource({});
    }

    // The full name is split on whitespace, with the double space collapsed: first word as last
    // name, second as first name, the rest as patronymic. The derived parts make the personal
    // section dirty. The birth date is shown as DD.MM.YYYY and the phone grouped, but reformatting
    // alone leaves the contact section clean.
    void namesAreFilledInFromTheFullName() {
        loadWith(obj(
            R"({"full_name":"Karimov  Anvar Olim o‘g‘li","birth_date":"1990-03-05","phone":"998901234567"})"));
        QCOMPARE(c->text("last_name"), QString("Karimov"));
        QCOMPARE(c->text("first_name"), QString("Anvar"));
        QCOMPARE(c->text("patronymic"), QString("Olim o‘g‘li"));
        QCOMPARE(c->derivedFields().size(), 3);
        QVERIFY(c->isDirty(ProfileSection::personal));
        QCOMPARE(c->text("birth_date"), QString("05.03.1990"));
        QCOMPARE(c->phoneText(), QString("+998 90 123 45 67"));
        QVERIFY(!c->isDirty(ProfileSection::contact));
        // When any name part is already present, no split happens and nothing is derived.
        SettingsController other(std::make_shared<HttpSettingsApi>(Api::instance()));
        server().on("GET", kProfile,
                    FakeResponse::data(obj(R"({"full_name":"Karimov Anvar","first_name":"Anvar"})")));
        awaitTask(other.load());
        QCOMPARE(other.text("last_name"), QString());
        QVERIFY(other.derivedFields().isEmpty());
    }

    // Patches hold normalized values: the series is upper-cased, spaces and dashes are dropped so
    // "765-43 21" becomes "7654321", and only changed keys of the section are included.
    void patchesCarryWireValues() {
        loadWith(obj(R"({"last_name":"Karimov","first_name":"Anvar","address":"Toshkent",
                         "passport":{"series":"AD","number":"1234567"}})"));
        c->edit("passport_series", "ab");
        c->edit("passport_number", "765-43 21");
        c->edit("pinfl", "3050390 1234567");
        QCOMPARE(c->patchFor(ProfileSection::passport), (QJsonObject{{"passport_series", "AB"},
                                                                     {"passport_number", "7654321"},
                                                                     {"pinfl", "30503901234567"}}));
        // A whitespace-only address is sent as null, which clears it.
        c->edit("address", "   ");
        QCOMPARE(c->patchFor(ProfileSection::contact), (QJsonObject{{"address", QJsonValue()}}));
        c->edit("birth_date", "05.03.1990");
        QCOMPARE(c->wire("birth_date"), QString("1990-03-05"));
        // revert restores the loaded values of one section only.
        c->revert(ProfileSection::contact);
        QCOMPARE(c->text("address"), QString("Toshkent"));
        QVERIFY(!c->isDirty(ProfileSection::contact));
    }

    // A clean section gives nothingToSave with "No changes". After a real save, the PUT carries
    // only the changed key. The Auth user is then merged from the response while keeping username,
    // written to Prefs, and the profile revision rises by exactly one.
    void saveAppliedSyncsTheSession() {
        Auth::instance().setUser(
            QJsonObject{{"full_name", "Old"}, {"username", "ali"}, {"phone", "+998900000000"}});
        loadWith(obj(R"({"last_name":"Karimov","first_name":"Anvar","email":"a@b.uz"})"));
        SaveResult r = awaitTask(c->save(ProfileSection::contact));
        QCOMPARE(r.status, SaveStatus::nothingToSave);
        QCOMPARE(r.message, std::optional<QString>("No changes"));
        c->edit("email", "new@b.uz");
        server().on("PUT", kProfile,
                    FakeResponse::data(
                        obj(R"({"email":"new@b.uz","full_name":"Karimov Anvar","phone":"+998901112233"})")));
        const int revision = MeProfileRevision::instance().value();
        r = awaitTask(c->save(ProfileSection::contact));
        QCOMPARE(r.status, SaveStatus::saved);
        QVERIFY(!c->isDirty(ProfileSection::contact));
        QVERIFY(!c->isSaving(ProfileSection::contact));
        QCOMPARE(server().requestsTo(kProfile).last().json().toObject(),
                 (QJsonObject{{"email", "new@b.uz"}}));
        const QJsonObject user = *Auth::instance().user();
        QCOMPARE(user.value("full_name").toString(), QString("Karimov Anvar"));
        QCOMPARE(user.value("email").toString(), QString("new@b.uz"));
        QCOMPARE(user.value("phone").toString(), QString("+998901112233"));
        QCOMPARE(user.value("username").toString(), QString("ali"));
        QVERIFY(user.value("patronymic").isNull());
        QVERIFY(Prefs::instance().string("user").value_or("").contains("new@b.uz"));
        QCOMPARE(MeProfileRevision::instance().value(), revision + 1);
    }

    // When the response omits the field, the value that was sent becomes the new initial value, so
    // the section is clean.
    void saveAppliedKeepsTheSentValueWhenTheAnswerIsSilent() {
        loadWith(obj(R"({"last_name":"Karimov","first_name":"Anvar"})"));
        c->edit("address", "Samarqand");
        server().on("PUT", kProfile, FakeResponse::data(obj(R"({"ok":true})")));
        QCOMPARE(awaitTask(c->save(ProfileSection::contact)).status, SaveStatus::saved);
        QCOMPARE(c->initialOf("address"), QString("Samarqand"));
        QVERIFY(!c->isDirty(ProfileSection::contact));
    }

    // A pending answer keeps the server's values on screen and stores the request items.
    // cancelPending returns true on success and clears the request, and false on an error.
    void pendingKeepsTheServerValues() {
        loadWith(obj(R"({"last_name":"Karimov","first_name":"Anvar"})"));
        c->edit("first_name", "Anvarbek");
        server().on(
            "PUT", kProfile,
            FakeResponse::data(obj(
                R"({"pending":true,"pending_request":{"items":[{"label":"First name","new":"Anvarbek"}]}})")));
        const SaveResult r = awaitTask(c->save(ProfileSection::personal));
        QCOMPARE(r.status, SaveStatus::pending);
        QCOMPARE(r.message,
                 std::optional<QString>("Request sent to the administrator — applied after approval"));
        QCOMPARE(c->text("first_name"), QString("Anvar"));
        QCOMPARE(c->profile()->pendingItems().size(), 1);
        server().on("DELETE", "/v1/me/profile/pending", FakeResponse::data(QJsonValue()));
        QVERIFY(awaitTask(c->cancelPending()));
        QVERIFY(!c->profile()->pendingRequest());
        server().on("DELETE", "/v1/me/profile/pending", FakeResponse::error(409, "GONE", "x"));
        QVERIFY(!awaitTask(c->cancelPending()));
    }

    // validateField ignores untouched fields, even a server value out of range. A new edit clears
    // that field's error.
    void validationAndFieldMapping() {
        loadWith(obj(R"({"last_name":"Karimov","first_name":"Anvar","birth_date":"1890-01-01"})"));
        c->validateField("birth_date"); // untouched: not flagged
        QVERIFY(!c->fieldErrors().contains("birth_date"));
        c->edit("birth_date", "01.01.1900");
        c->validateField("birth_date");
        QCOMPARE(c->fieldErrors().value("birth_date"),
                 QString("Date of birth must be after 01.01.1930 and before today"));
        c->edit("birth_date", "05.03.1990");
        QVERIFY(!c->fieldErrors().contains("birth_date")); // typing clears it
        // A client-side error blocks the save before any PUT is sent.
        c->edit("last_name", "K");
        SaveResult r = awaitTask(c->save(ProfileSection::personal));
        QCOMPARE(r.status, SaveStatus::invalid);
        QCOMPARE(r.message, std::optional<QString>("Fix the highlighted fields"));
        QCOMPARE(server().count("PUT", kProfile), 0);
        c->edit("last_name", "Karimova");
        // The server's full_name error is shown on last_name. The result message is the generic
        // "Invalid value", not the server's "Bad".
        server().on(
            "PUT", kProfile,
            fieldErrors(QJsonObject{{"full_name", QJsonArray{"Name taken"}}, {"phone", QJsonArray{}}}));
        r = awaitTask(c->save(ProfileSection::personal));
        QCOMPARE(r.status, SaveStatus::invalid);
        QCOMPARE(r.message, std::optional<QString>("Invalid value"));
        QCOMPARE(c->fieldErrors().value("last_name"), QString("Name taken"));
        // Other server errors give failed with the server's message.
        server().on("PUT", kProfile, FakeResponse::error(500, "E", "Server down"));
        r = awaitTask(c->save(ProfileSection::personal));
        QCOMPARE(r.status, SaveStatus::failed);
        QCOMPARE(r.message, std::optional<QString>("Server down"));
    }

    // PROFILE_LOCKED marks the controller locked and drops edits in every section, not only the
    // one being saved. Afterwards uploads are refused locally and setGender is ignored.
    void lockedByTheServer() {
        loadWith(obj(R"({"last_name":"Karimov","first_name":"Anvar","address":"A"})"));
        c->edit("address", "B");
        c->edit("first_name", "Anvarbek");
        server().on("PUT", kProfile, FakeResponse::error(403, "PROFILE_LOCKED", "Locked by admin"));
        const SaveResult r = awaitTask(c->save(ProfileSection::contact));
        QCOMPARE(r.status, SaveStatus::locked);
        QCOMPARE(r.message, std::optional<QString>("Locked by admin"));
        QVERIFY(c->locked());
        QCOMPARE(c->text("first_name"), QString("Anvar")); // every edit dropped
        QCOMPARE(awaitTask(c->uploadAvatar("JPEG")),
                 std::optional<QString>("Profile editing has been disabled by the administrator"));
        c->setGender(QString("male"));
        QVERIFY(!c->gender());
        QVERIFY(MyProfile(obj(R"({"self_edit":false})")).selfEdit() == false);
    }

    // A second save of the same section while the first is in flight returns nothingToSave with no
    // message, and only one PUT is sent.
    void concurrentSaveOfOneSection() {
        loadWith(obj(R"({"last_name":"Karimov","first_name":"Anvar"})"));
        c->edit("address", "B");
        server().on("PUT", kProfile, FakeResponse::data(obj(R"({"address":"B"})")).after(150));
        bool firstDone = false;
        // Kept alive until QTRY_VERIFY sees completion.
        auto body = [&]() -> QCoro::Task<> { // kept alive: the coroutine reads its captures
            co_await c->save(ProfileSection::contact);
            firstDone = true;
        };
        auto first = body();
        QVERIFY(c->isSaving(ProfileSection::contact));
        const SaveResult second = awaitTask(c->save(ProfileSection::contact));
        QCOMPARE(second.status, SaveStatus::nothingToSave);
        QVERIFY(!second.message);
        QTRY_VERIFY(firstDone);
        QCOMPARE(server().count("PUT", kProfile), 1);
    }

    // has_avatar false means load never fetches the avatar. The upload sends the bytes
    // base64-encoded ("JPEG" becomes "SlBFRw=="), caches them and sets hasAvatar. A success
    // returns nullopt.
    void photo() {
        loadWith(obj(R"({"has_avatar":false})"));
        QCOMPARE(server().count("GET", "/v1/me/avatar"), 0);
        server().on("POST", "/v1/me/avatar", FakeResponse::data(QJsonObject{}));
        QVERIFY(!awaitTask(c->uploadAvatar("JPEG")));
        QCOMPARE(server().requestsTo("/v1/me/avatar").last().json().toObject().value("photo").toString(),
                 QString("SlBFRw=="));
        QCOMPARE(*c->avatarBytes(), QByteArray("JPEG"));
        QVERIFY(c->profile()->hasAvatar());
        // A locked answer returns the server message, locks the controller and still clears the
        // uploading flag.
        server().on("POST", "/v1/me/avatar", FakeResponse::error(403, "PROFILE_LOCKED", "Locked"));
        QCOMPARE(awaitTask(c->uploadAvatar("X")), std::optional<QString>("Locked"));
        QVERIFY(c->locked());
        QVERIFY(!c->uploadingAvatar());
    }

    // Twelve items; everything but the photo is filled, so 11 are done and the photo item comes
    // last.
    void completenessOfAFullProfile() {
        loadWith(obj(
            R"({"last_name":"K","first_name":"A","patronymic":"O","birth_date":"1990-01-01","gender":"male",
                         "phone":"+998901234567","email":"a@b.uz","address":"X","passport_series":"AD",
                         "passport_number":"1234567","pinfl":"30101901234567","passport_issued_at":"2015-01-01",
                         "passport_expires_at":"2025-01-01"})"));
        const auto items = c->completeness();
        QCOMPARE(items.size(), 12);
        int done = 0;
        for (const auto& i : items)
            done += i.second ? 1 : 0;
        QCOMPARE(done, 11); // no photo
        QCOMPARE(items.last().first, QString("Profile photo"));
    }

    // A 404 on revoke counts as already ended: the row is removed and no error is returned. A 500
    // returns a generic connection message, keeps the row and clears revokingIds.
    void sessions() {
        server().on("GET", kSessions,
                    FakeResponse::data(QJsonArray{QJsonObject{{"id", 1}, {"current", true}},
                                                  QJsonObject{{"id", 2}}, QJsonObject{{"id", 3}}}));
        awaitTask(c->loadSessions());
        QVERIFY(c->currentSessionKnown());
        server().on("DELETE", "/v1/auth/sessions/2", FakeResponse::error(404, "NOT_FOUND", "gone"));
        QVERIFY(!awaitTask(c->revokeSession(c->sessions()->at(1))));
        QCOMPARE(c->sessions()->size(), 2);
        server().on("DELETE", "/v1/auth/sessions/3", FakeResponse::error(500, "E", "Nope"));
        QCOMPARE(awaitTask(c->revokeSession(c->sessions()->at(1))),
                 std::optional<QString>("No connection to the server"));
        QCOMPARE(c->sessions()->size(), 2);
        QVERIFY(c->revokingIds().isEmpty());
        // No bulk ending on this server: one by one, counting the refusals.
        server().on("POST", "/v1/auth/sessions/revoke-others", FakeResponse::error(404, "NOT_FOUND", "no"));
        QCOMPARE(awaitTask(c->revokeOthers()), 1);
        server().on("DELETE", "/v1/auth/sessions/3", FakeResponse::data(QJsonValue()));
        server().on("POST", "/v1/auth/sessions/revoke-others",
                    FakeResponse::data(QJsonObject{{"revoked", 1}}));
        // With the bulk call working, no refusals remain and only the current session is left.
        QCOMPARE(awaitTask(c->revokeOthers()), 0);
        QCOMPARE(c->sessions()->size(), 1);
        // A failed reload sets sessionsError but keeps the previous list.
        server().on("GET", kSessions, FakeResponse::error(500, "E", "x"));
        awaitTask(c->loadSessions());
        QCOMPARE(c->sessionsError(), std::optional<QString>("No connection to the server"));
        QCOMPARE(c->sessions()->size(), 1); // the previous list stays
    }

    // Load is delayed 50 ms and dispose is called first. The finished load must emit no changed
    // signal, yet it still stores the profile.
    void disposedStaysSilent() {
        server().on("GET", kProfile, FakeResponse::data(obj(R"({"last_name":"K"})")).after(50));
        QSignalSpy changes(c.get(), &SettingsController::changed);
        auto running = c->load();
        c->dispose();
        const int before = changes.size();
        awaitTask(std::move(running));
        QCOMPARE(changes.size(), before);
        QVERIFY(c->profile().has_value());
    }
};

QTEST_GUILESS_MAIN(SettingsControllerTest)
#include "settings_controller_test.moc"
