/*
 * Checks the settings API layer on three fronts. First, lenient parsing of MyProfile, session
 * lists, session times and device labels. Second, HttpSettingsApi calls against the fake server
 * owned by ApiFixture. Third, how the unauthorized hook behaves while a password change is in
 * flight. init builds a fresh fixture for each test and cleanup drops it, so routes registered
 * with server().on do not carry over between tests. Within a test, registering the same method and
 * path again changes the next answer, which the avatar and revoke-others checks rely on.
 */
#include "profile/settings_api.h"

#include "core/api.h"
#include "l10n/l10n.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Parses text to an object. Malformed or non-object JSON yields an empty object.
QJsonObject obj(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// A desktop Chrome user agent. The Edge row appends an "Edg/" token to it.
const char* kChromeWin = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/120.0 Safari/537.36";

} // namespace

class SettingsApiTest : public QObject {
    Q_OBJECT

private:
    // Owns the fake server and the API wiring. It is reset in cleanup so nothing leaks into the
    // next test.
    std::unique_ptr<ApiFixture> fx;
    FakeServer& server() { return *fx->server; }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        L10n::notifier().setValue(AppLang::en);
    }
    void cleanup() { fx.reset(); }

    // Getters read loosely typed JSON. The non-numeric id "x1" gives no id. The time part is cut
    // from birth_date. The unknown gender "other" gives none. The string "true" for has_avatar
    // reads as false. The nested passport object wins over the flat passport_series "ZZ". A
    // non-array items value yields an empty list.
    void profileGetters() {
        MyProfile p(
            obj(R"({"id":"x1","birth_date":"1990-03-05T00:00:00Z","gender":"other","has_avatar":"true",
                           "passport":{"series":"ad","issued_at":"2015-01-02 10:00"},"passport_series":"ZZ",
                           "pending_request":{"items":"x"}})"));
        QVERIFY(!p.id());
        QCOMPARE(p.birthDate(), std::optional<QString>("1990-03-05"));
        QVERIFY(!p.gender());
        QVERIFY(!p.hasAvatar());
        QCOMPARE(p.passport().series, std::optional<QString>("ad"));
        QCOMPARE(p.passport().issuedAt, std::optional<QString>("2015-01-02"));
        QVERIFY(p.pendingRequest().has_value());
        QVERIFY(p.pendingItems().isEmpty());
        // A fractional numeric id is truncated: 42.7 becomes 42.
        QCOMPARE(MyProfile(obj(R"({"id":42.7})")).id(), std::optional<qint64>(42));
        // Without a nested passport object, the flat passport_series is used.
        QCOMPARE(MyProfile(obj(R"({"passport_series":"AB"})")).passport().series,
                 std::optional<QString>("AB"));
        // Display name: full name, else parts, else login, else the role word.
        QCOMPARE(MyProfile(obj(R"({"last_name":"Karimov","patronymic":"Olim"})")).displayName(),
                 QString("Karimov Olim"));
        QCOMPARE(MyProfile(obj(R"({"username":"ali"})")).displayName(), QString("ali"));
        // With no name parts and no username, the fallback is the role word.
        QCOMPARE(MyProfile().displayName(), QString("Manager"));
        // merge returns a new profile. A null value clears the pending request, but the key stays
        // in the JSON as null.
        const MyProfile merged = p.merge(QJsonObject{{"pending_request", QJsonValue()}, {"phone", "+998"}});
        QVERIFY(!merged.pendingRequest());
        QVERIFY(merged.json().contains("pending_request"));
        QVERIFY(p.pendingRequest().has_value()); // the original is unchanged
    }

    // self_edit takes precedence over profile_self_edit even when it is null, and null reads as
    // allowed. Text "0", number 0 and false all deny editing. With neither key present, editing is
    // allowed.
    void selfEdit_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("edit");
        QTest::newRow("self_edit null wins")
            << QByteArray(R"({"self_edit":null,"profile_self_edit":false})") << true;
        QTest::newRow("text zero") << QByteArray(R"({"profile_self_edit":"0"})") << false;
        QTest::newRow("number zero") << QByteArray(R"({"self_edit":0})") << false;
        QTest::newRow("false") << QByteArray(R"({"self_edit":false})") << false;
        QTest::newRow("neither") << QByteArray(R"({})") << true;
    }
    void selfEdit() {
        QFETCH(QByteArray, json);
        QFETCH(bool, edit);
        QCOMPARE(MyProfile(obj(json)).selfEdit(), edit);
    }

    // In a bare array, the non-object entry 5 is dropped, leaving 3 rows. The id "17" parses to 17
    // and "x1" to 0.
    void sessionRows() {
        auto list = UserSession::listFromJson(
            QJsonDocument::fromJson(
                R"([{"id":1,"current":false},{"id":"17","is_current":true},{"id":"x1"},5])")
                .array());
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[1].id, 17);
        QCOMPARE(list[2].id, 0);
        QVERIFY(!list[1].current); // a row holds "current": "is_current" is ignored
        // In the {"data": [...]} form, two rows both flagged is_current leave neither one current.
        list = UserSession::listFromJson(
            obj(R"({"data":[{"id":1,"is_current":true},{"id":2,"is_current":true}]})"));
        QVERIFY(!list[0].current && !list[1].current);
        // A single row flagged is_current with the number 1 is taken as current.
        list = UserSession::listFromJson(obj(R"({"data":[{"id":1},{"id":2,"is_current":1}]})"));
        QVERIFY(!list[0].current && list[1].current);
        // A "data" value that is not an array yields an empty list.
        QVERIFY(UserSession::listFromJson(obj(R"({"data":{}})")).isEmpty());
    }

    // Text without a zone is read as UTC. Offsets are subtracted: 09:15+05:00 is 04:15 UTC, in
    // both the "+05:00" and "+0500" spellings. An invalid expected value stands for "no result".
    void sessionTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc");
        const QDateTime nine(QDate(2024, 3, 1), QTime(9, 15), Qt::UTC);
        const QDateTime four(QDate(2024, 3, 1), QTime(4, 15), Qt::UTC);
        QTest::newRow("no zone is UTC") << "2024-03-01 09:15:00" << nine;
        QTest::newRow("offset") << "2024-03-01T09:15:00+05:00" << four;
        QTest::newRow("compact offset") << "2024-03-01T09:15:00+0500" << four;
        QTest::newRow("zulu") << "2024-03-01T09:15:00Z" << nine;
        QTest::newRow("not a time") << "yesterday" << QDateTime();
    }
    void sessionTimes() {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        const auto t = UserSession::parseTime(text);
        // Unparsable text must give nullopt, and parsable text must equal the expected instant
        // exactly.
        QCOMPARE(t.has_value(), utc.isValid());
        if (t)
            QCOMPARE(*t, utc);
    }

    // The kind column is stored as int so it can be compared without registering the enum with the
    // test framework.
    void devices_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("ua");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("kind");
        // The Edge token wins over the Chrome token it comes with.
        QTest::newRow("edge") << "" << QString(kChromeWin) + " Edg/120.0"
                              << "Edge · Windows" << int(DeviceKind::browser);
        QTest::newRow("chrome android") << ""
                                        << "Mozilla/5.0 (Linux; Android 14) Chrome/120.0 Mobile Safari/537.36"
                                        << "Chrome · Android" << int(DeviceKind::mobile);
        QTest::newRow("safari iphone") << ""
                                       << "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0) Version/17 Safari/604.1"
                                       << "Safari · iOS" << int(DeviceKind::mobile);
        // An okhttp agent labels a mobile app even when the device field says "web".
        QTest::newRow("okhttp") << "web"
                                << "okhttp/4.12"
                                << "Mobile app" << int(DeviceKind::mobile);
        QTest::newRow("terminal") << "terminal"
                                  << ""
                                  << "Terminal" << int(DeviceKind::terminal);
        // A free device name is trimmed and shown as is, with an unknown kind.
        QTest::newRow("free name") << " Kiosk 3 "
                                   << ""
                                   << "Kiosk 3" << int(DeviceKind::unknown);
        QTest::newRow("web linux") << "web"
                                   << "curl (X11; Linux)"
                                   << "Web · Linux" << int(DeviceKind::browser);
        // With nothing known, the label falls back to a generic web browser.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "Web browser" << int(DeviceKind::browser);
        // This program's own "korvanta/" agent is labelled as the desktop app even when the device
        // field says "mobile".
        QTest::newRow("this program") << "mobile"
                                      << "korvanta/1.4.50 (build 92)"
                                      << "KORVANTA (desktop app)" << int(DeviceKind::desktop);
    }
    void devices() {
        QFETCH(QString, device);
        QFETCH(QString, ua);
        QFETCH(QString, label);
        QFETCH(int, kind);
        const DeviceLabel d = describeDevice(device, ua);
        QCOMPARE(d.label, label);
        QCOMPARE(int(d.kind), kind);
    }

    // Ties the User-Agent header the client actually sends to describeDevice, so this program's
    // own session is labelled as a desktop one.
    void ownUserAgentIsRecognised() {
        server().on("GET", "/v1/auth/sessions", FakeResponse::data(QJsonArray{}));
        HttpSettingsApi api(Api::instance());
        awaitTask(api.sessions());
        const QString ua = QString::fromUtf8(server().requests().first().header("User-Agent"));
        QVERIFY(ua.startsWith("korvanta/"));
        QCOMPARE(describeDevice(std::nullopt, ua).kind, DeviceKind::desktop);
    }

    // A JSON array where a profile object is expected becomes BAD_RESPONSE. A server error
    // envelope passes its own code through.
    void profileCalls() {
        server().on("GET", "/v1/me/profile", FakeResponse::data(QJsonArray{}));
        HttpSettingsApi api(Api::instance());
        ApiException e = expectApiError(api.getProfile());
        QCOMPARE(e.code(), QString("BAD_RESPONSE"));
        QCOMPARE(e.message(), QString("Invalid server response"));
        server().on("PUT", "/v1/me/profile", FakeResponse::error(503, "MAINTENANCE", "Later"));
        e = expectApiError(api.updateProfile(QJsonObject{{"address", QJsonValue()}}));
        QCOMPARE(e.code(), QString("MAINTENANCE")); // server errors are read
        // The PUT body keeps the explicit null, which is how a field is cleared.
        QCOMPARE(server().requestsTo("/v1/me/profile").last().json().toObject(),
                 (QJsonObject{{"address", QJsonValue()}}));
    }

    // An empty 200 body and a 404 both mean "no avatar". Other errors, such as 403, are thrown.
    void avatar() {
        HttpSettingsApi api(Api::instance());
        server().on("GET", "/v1/me/avatar", FakeResponse::raw(200, QByteArray(), "image/jpeg"));
        QVERIFY(!awaitTask(api.getAvatar()));
        server().on("GET", "/v1/me/avatar", FakeResponse::error(404, "NOT_FOUND", "none"));
        QVERIFY(!awaitTask(api.getAvatar()));
        server().on("GET", "/v1/me/avatar", FakeResponse::raw(200, "JPEGDATA", "image/jpeg"));
        QCOMPARE(*awaitTask(api.getAvatar()), QByteArray("JPEGDATA"));
        server().on("GET", "/v1/me/avatar", FakeResponse::error(403, "NO", "no"));
        QCOMPARE(expectApiError(api.getAvatar()).code(), QString("NO"));
        server().on("POST", "/v1/me/avatar", FakeResponse::data(QJsonObject{}));
        // The upload sends the given string unchanged under "photo".
        awaitTask(api.uploadAvatar("QUJD"));
        QCOMPARE(server().requestsTo("/v1/me/avatar").last().json().toObject(),
                 (QJsonObject{{"photo", "QUJD"}}));
    }

    void phoneAndSessions() {
        HttpSettingsApi api(Api::instance());
        server().on("POST", "/v1/me/phone/request",
                    FakeResponse::data(QJsonObject{{"phone", "+998901112233"}}));
        // The phone returned is the server's normalized number, not the spaced input.
        QCOMPARE(awaitTask(api.requestPhoneCode("+998 90 111 22 33")), QString("+998901112233"));
        // When the server's phone is null, the number that was sent is returned instead.
        server().on("POST", "/v1/me/phone/request", FakeResponse::data(QJsonObject{{"phone", QJsonValue()}}));
        QCOMPARE(awaitTask(api.requestPhoneCode("+998901112233")), QString("+998901112233"));
        server().on("POST", "/v1/me/phone/confirm", FakeResponse::data(QJsonObject{}));
        QCOMPARE(awaitTask(api.confirmPhoneCode("123456")), QString());
        // A single session is ended by a DELETE on its id.
        server().on("DELETE", "/v1/auth/sessions/17", FakeResponse::data(QJsonValue()));
        awaitTask(api.revokeSession(17));
        QCOMPARE(server().count("DELETE", "/v1/auth/sessions/17"), 1);
        server().on("POST", "/v1/auth/sessions/revoke-others",
                    FakeResponse::data(QJsonObject{{"revoked", 3.0}}));
        // The revoked count is read only from a JSON number: 3.0 gives 3, while the string "3"
        // gives 0.
        QCOMPARE(awaitTask(api.revokeOtherSessions()), 3);
        server().on("POST", "/v1/auth/sessions/revoke-others",
                    FakeResponse::data(QJsonObject{{"revoked", "3"}}));
        QCOMPARE(awaitTask(api.revokeOtherSessions()), 0);
    }

    // A 401 for wrong credentials during a password change must not sign the user out. A 401 for
    // an expired token must. The unauthorized hook must also stay installed for other requests
    // while the change is in flight.
    void passwordChangeKeepsTheHookInPlace() {
        int signedOut = 0;
        Api::instance().setOnUnauthorized([&signedOut] { ++signedOut; });
        HttpSettingsApi api(Api::instance());
        const QString path = "/v1/auth/password/change";
        server().on("POST", path, FakeResponse::error(401, "INVALID_CREDENTIALS", "Wrong password"));
        QCOMPARE(expectApiError(api.changePassword("old", "new12345", true)).message(),
                 QString("Wrong password"));
        QCOMPARE(signedOut, 0);
        QCOMPARE(server().requestsTo(path).last().json().toObject(),
                 (QJsonObject{
                     {"current_password", "old"}, {"new_password", "new12345"}, {"logout_others", true}}));
        server().on("POST", path, FakeResponse::error(401, "TOKEN_EXPIRED", "Expired"));
        QCOMPARE(expectApiError(api.changePassword("old", "new12345", false)).code(),
                 QString("TOKEN_EXPIRED"));
        QCOMPARE(signedOut, 1);
        // The hook never left: another request's 401 during the change still runs it.
        server().on("GET", "/v1/other", FakeResponse::error(401, "X", "x"));
        // The 200 ms delay keeps the change pending while another request fails.
        server().on("POST", path, FakeResponse::data(QJsonValue()).after(200));
        bool changed = false;
        auto body = [&]() -> QCoro::Task<> { // kept alive: the coroutine reads its captures
            co_await api.changePassword("old", "new12345", true);
            changed = true;
        };
        // Starts the change without awaiting it. The task object must live until QTRY_VERIFY sees
        // completion.
        auto change = body();
        // This failing request overlaps the pending change, and its 401 must still reach the hook.
        expectApiError(Api::instance().request("GET", "/v1/other"));
        QCOMPARE(signedOut, 2);
        // QTRY_VERIFY runs the event loop until the delayed change finishes.
        QTRY_VERIFY(changed);
        QVERIFY(Api::instance().onUnauthorized());
    }
};

QTEST_GUILESS_MAIN(SettingsApiTest)
#include "settings_api_test.moc"
