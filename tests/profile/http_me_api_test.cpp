/*
 * Tests how HttpMeApi shapes requests and reads answers, using the fake server. It checks query
 * parameters built from dates and paging, refusal of a data payload that is not an object, and
 * pass-through of server error codes and messages. It also checks the fixed heartbeat body. Each
 * call is awaited in place through awaitTask or expectApiError.
 */
#include "profile/http_me_api.h"

#include "core/api.h"
#include "l10n/l10n.h"
#include "profile/me_records.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QTest>

class HttpMeApiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> fx;
    FakeServer& server() { return *fx->server; }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        // English is set so the client-side message "Invalid server response (profile)" compares
        // as written.
        L10n::notifier().setValue(AppLang::en);
    }
    void cleanup() { fx.reset(); }

    void overviewAsksThePeriod() {
        server().on("GET", "/v1/me/overview",
                    FakeResponse::data(QJsonObject{{"profile", QJsonObject{{"full_name", "Ali Valiyev"}}},
                                                   {"range", QJsonObject{{"from", "x"}}}}));
        HttpMeApi api(Api::instance());
        // The server's own range ("from":"x") is ignored: o.from is the requested date.
        const MeOverview o = awaitTask(api.overview(QDate(2024, 5, 1), QDate(2024, 5, 20)));
        QCOMPARE(o.profile.fullName, QString("Ali Valiyev"));
        QCOMPARE(o.from, QDate(2024, 5, 1));
        const RecordedRequest r = server().requestsTo("/v1/me/overview").first();
        // Dates are sent as yyyy-MM-dd.
        QCOMPARE(r.query.value("from"), QString("2024-05-01"));
        QCOMPARE(r.query.value("to"), QString("2024-05-20"));
    }

    void overviewThatIsNoMapIsRefused() {
        server().on("GET", "/v1/me/overview", FakeResponse::data(QJsonArray{1, 2}));
        HttpMeApi api(Api::instance());
        const ApiException e = expectApiError(api.overview(QDate(2024, 5, 1), QDate(2024, 5, 2)));
        QCOMPARE(e.code(), QString("BAD_RESPONSE"));
        QCOMPARE(e.message(), QString("Invalid server response (profile)"));
        // The refusal is raised on the client side, so it carries no HTTP status.
        QVERIFY(!e.status());
    }

    void serverErrorsPassThrough() {
        server().on("GET", "/v1/me/overview", FakeResponse::error(403, "FORBIDDEN", "Nope"));
        HttpMeApi api(Api::instance());
        const ApiException e = expectApiError(api.overview(QDate(2024, 5, 1), QDate(2024, 5, 2)));
        QCOMPARE(e.code(), QString("FORBIDDEN"));
        QCOMPARE(e.message(), QString("Nope"));
    }

    void accessEventsPage() {
        // This route answers with a bare envelope (data plus meta) rather than FakeResponse::data.
        server().on("GET", "/v1/me/access-events",
                    FakeResponse::json(QJsonObject{{"data", QJsonArray{QJsonObject{{"type", "check_in"}}}},
                                                   {"meta", QJsonObject{{"total", 31}}}}));
        HttpMeApi api(Api::instance());
        const AccessEventsPage p = awaitTask(api.accessEvents(QDate(2024, 5, 1), QDate(2024, 5, 31), 2, 30));
        QCOMPARE(p.items.size(), 1);
        QCOMPARE(p.page, 2);
        // With total 31 and 30 per page, the page count is 31/30 rounded up, which is 2; the page
        // number comes from the request because meta has none.
        QCOMPARE(p.totalPages, 2);
        const RecordedRequest r = server().requestsTo("/v1/me/access-events").first();
        QCOMPARE(r.query.value("page"), QString("2"));
        QCOMPARE(r.query.value("per_page"), QString("30"));
        QCOMPARE(r.query.value("from"), QString("2024-05-01"));
        QCOMPARE(r.query.value("to"), QString("2024-05-31"));
    }

    void heartbeatBody() {
        server().on("POST", "/v1/me/heartbeat", FakeResponse::data(QJsonValue()));
        HttpMeApi api(Api::instance());
        awaitTask(api.heartbeat());
        const QJsonObject body = server().requestsTo("/v1/me/heartbeat").first().json().toObject();
        // The body is exactly these two keys, whatever the state.
        QCOMPARE(body, (QJsonObject{{"app", "korvanta"}, {"active", true}}));
    }
};

QTEST_GUILESS_MAIN(HttpMeApiTest)
#include "http_me_api_test.moc"
