/*
 * Runs the HTTP client layer against a fake server owned by a fixture that init builds before
 * every test and cleanup destroys afterwards. Each test registers canned replies with server().on,
 * drives Api or Auth through awaitTask or expectApiError, and then inspects the requests the fake
 * recorded or the ApiException that came back. Together the checks pin down several behaviours:
 * how success bodies are unwrapped, which headers go out, how error envelopes and transport
 * failures become codes and messages, and how login stores a session in SecretStore and Prefs.
 */
#include "core/api.h"

#include "core/app_config.h"
#include "core/auth.h"
#include "l10n/l10n.h"
#include "platform/prefs.h"
#include "platform/secret_store.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// Api and Auth are reached through their shared instance() objects rather than through the
// fixture, so a token, hook or receive timeout set in one test is cleared only as far as the
// fixture clears it.
class ApiTest : public QObject {
    Q_OBJECT

private:
    // Held through a unique_ptr so that cleanup can drop the whole fixture and
    // refusedConnectionIsOffline can drop only its server.
    std::unique_ptr<ApiFixture> fx;
    // Dereferences fx->server without a check, so it must not be called once that server has been
    // reset.
    FakeServer& server() { return *fx->server; }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        // English is forced because the messages compared below, such as "No connection to the
        // server", are the English texts.
        L10n::notifier().setValue(AppLang::en);
    }
    // Destroying the fixture after each test means routes and recorded requests from one test are
    // never seen by the next.
    void cleanup() { fx.reset(); }

    // Each row pairs a 200 body with the JSON the request must resolve to. A top-level data member
    // is unwrapped even when it is null, and an object without data comes back whole. Non-object
    // bodies pass through: an empty body becomes null and text that is not JSON becomes a JSON
    // string.
    void successPayload_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("data null") << QByteArray(R"({"data":null})") << QByteArray("null");
        QTest::newRow("data list") << QByteArray(R"({"data":[1,2]})") << QByteArray("[1,2]");
        QTest::newRow("no data member")
            << QByteArray(R"({"items":[],"meta":{}})") << QByteArray(R"({"items":[],"meta":{}})");
        QTest::newRow("bare list") << QByteArray("[3,4]") << QByteArray("[3,4]");
        QTest::newRow("empty body") << QByteArray() << QByteArray("null");
        QTest::newRow("html page") << QByteArray("<html>hi</html>") << QByteArray(R"("<html>hi</html>")");
        QTest::newRow("scalar") << QByteArray("42") << QByteArray("42");
    }
    void successPayload() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        // Every row is labelled application/json, including the HTML one, so the result depends on
        // the body alone.
        server().on("GET", "/v1/x", FakeResponse::raw(200, body, "application/json"));
        const QJsonValue v = awaitTask(Api::instance().request("GET", "/v1/x"));
        // QJsonDocument holds only an object or an array, so the value is wrapped in a one-element
        // array to serialize null, scalars and strings. The expected text gets the same brackets.
        const QByteArray text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        QCOMPARE(text, "[" + expected + "]");
    }

    // Three calls go to one route: one before any token is set, one after setting an empty token,
    // and one with a real token plus an Accept override. The indexes below assume requestsTo lists
    // them in the order they were sent.
    void standardHeaders() {
        server().on("GET", "/v1/h", FakeResponse::data(QJsonObject{}));
        awaitTask(Api::instance().request("GET", "/v1/h"));
        awaitTask(Api::instance().setToken(QString()));
        awaitTask(Api::instance().request("GET", "/v1/h"));
        awaitTask(Api::instance().setToken("tok-1"));
        RequestOptions options;
        options.headers = {{"Accept", "text/csv"}};
        awaitTask(Api::instance().request("GET", "/v1/h", options));

        const auto reqs = server().requestsTo("/v1/h");
        QCOMPARE(reqs.size(), 3);
        QVERIFY(!reqs[0].hasHeader("Authorization"));
        QVERIFY(!reqs[1].hasHeader("Authorization")); // an empty token is no token
        QCOMPARE(reqs[0].header("Accept"), "application/json");
        QCOMPARE(reqs[0].header("X-App-Version"), "korvanta/1.4.50+92");
        QCOMPARE(reqs[2].header("Authorization"), "Bearer tok-1");
        // A caller's Accept header replaces the default application/json rather than being sent
        // next to it.
        QCOMPARE(reqs[2].header("Accept"), "text/csv");
    }

    // An empty token counts as signed out for both the Api and the Auth view, the same rule the
    // header test checks on the wire.
    void emptyTokenIsSignedOut() {
        awaitTask(Api::instance().setToken(QString()));
        QVERIFY(!Api::instance().hasToken());
        QVERIFY(!Auth::isLoggedIn());
    }

    // The same 503 error envelope is read two ways. By default a server failure reports NETWORK
    // with the offline text and no status; only with readServerErrors set do the server's code,
    // message and 503 come through.
    void serverErrors_data() {
        QTest::addColumn<bool>("readServerErrors");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status"); // -1: none
        QTest::newRow("503 plain") << false << "NETWORK"
                                   << "No connection to the server" << -1;
        QTest::newRow("503 read") << true << "MAINTENANCE"
                                  << "Back soon" << 503;
    }
    void serverErrors() {
        QFETCH(bool, readServerErrors);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, status);
        server().on("POST", "/v1/p", FakeResponse::error(503, "MAINTENANCE", "Back soon"));
        RequestOptions options;
        options.readServerErrors = readServerErrors;
        options.body = QJsonObject{{"a", 1}};
        const ApiException e = expectApiError(Api::instance().request("POST", "/v1/p", options));
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), message);
        // value_or(-1) turns a missing status into the table's -1 marker so both rows compare as
        // plain ints.
        QCOMPARE(e.status().value_or(-1), status);
    }

    void envelopeFields() {
        server().on("POST", "/v1/f",
                    FakeResponse::json(
                        QJsonDocument::fromJson(
                            R"({"error":{"fields":{"phone":"bad","email":["x","y"]},"details":{"k":1}}})")
                            .object(),
                        422));
        // The envelope has no code or message, so the defaults ERROR and Error apply. Per key,
        // fields accepts a single string or a list, and both become a QStringList. details keeps
        // the raw object.
        const ApiException e = expectApiError(Api::instance().request("POST", "/v1/f"));
        QCOMPARE(e.code(), "ERROR");
        QCOMPARE(e.message(), "Error");
        QCOMPARE(e.status(), 422);
        QVERIFY(e.fields().has_value());
        QCOMPARE(e.fields()->value("phone"), QStringList{"bad"});
        QCOMPARE(e.fields()->value("email"), (QStringList{"x", "y"}));
        QCOMPARE(e.details()->value("k").toInt(), 1);
    }

    // Each row is a 400 reply whose body cannot supply a usable code, so the result falls back to
    // ERROR and Error while the status stays 400. The exception is a numeric code, which is kept
    // as its decimal text; its null message still falls back to Error.
    void malformedErrorBodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("html") << QByteArray("<html><h1>Bad</h1></html>") << "ERROR"
                              << "Error";
        QTest::newRow("empty") << QByteArray() << "ERROR"
                               << "Error";
        QTest::newRow("error not object") << QByteArray(R"({"error":"boom"})") << "ERROR"
                                          << "Error";
        QTest::newRow("numeric code") << QByteArray(R"({"error":{"code":17,"message":null}})") << "17"
                                      << "Error";
        QTest::newRow("list body") << QByteArray("[1]") << "ERROR"
                                   << "Error";
    }
    void malformedErrorBodies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // The JSON rows are also labelled text/html, and the numeric-code row still gets 17, so
        // the body is parsed whatever content type it carries.
        server().on("GET", "/v1/m", FakeResponse::raw(400, body, "text/html"));
        const ApiException e = expectApiError(Api::instance().request("GET", "/v1/m"));
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), message);
        QCOMPARE(e.status(), 400);
    }

    // The unauthorized hook must run for a 401 on an ordinary route but not on the login route,
    // where 401 means wrong credentials. It must also stay silent when skipUnauthorizedHook is
    // set. runs counts the calls.
    void unauthorizedHook() {
        int runs = 0;
        Api::instance().setOnUnauthorized([&] { ++runs; });
        server().on("POST", "/v1/auth/login",
                    FakeResponse::error(401, "INVALID_CREDENTIALS", "Wrong password"));
        server().on("GET", "/v1/orders", FakeResponse::error(401, "UNAUTHENTICATED", "Expired"));

        ApiException login = expectApiError(Api::instance().request("POST", "/v1/auth/login"));
        QCOMPARE(login.code(), "INVALID_CREDENTIALS");
        QCOMPARE(runs, 0);

        ApiException other = expectApiError(Api::instance().request("GET", "/v1/orders"));
        QCOMPARE(other.code(), "UNAUTHENTICATED");
        QCOMPARE(other.status(), 401);
        QCOMPARE(runs, 1);

        RequestOptions quiet;
        quiet.skipUnauthorizedHook = true;
        expectApiError(Api::instance().request("GET", "/v1/orders", quiet));
        QCOMPARE(runs, 1);

        // requestEnvelope passes through the same 401 check as request, which brings the count to
        // 2.
        expectApiError(Api::instance().requestEnvelope("/v1/orders"));
        QCOMPARE(runs, 2);
    }

    // requestEnvelope returns the whole top-level object instead of unwrapping data, and it sends
    // its map as query parameters. A body that is not an object becomes ERROR. A 500 becomes
    // NETWORK, just as request reports it without readServerErrors.
    void envelopeRequest() {
        server().on(
            "GET", "/v1/list",
            FakeResponse::json(QJsonObject{{"data", QJsonArray{1}}, {"meta", QJsonObject{{"total", 1}}}}));
        server().on("GET", "/v1/notobj", FakeResponse::json(QJsonArray{1}));
        server().on("GET", "/v1/down", FakeResponse::error(500, "X", "y"));
        const QJsonObject env = awaitTask(Api::instance().requestEnvelope("/v1/list", {{"page", 2}}));
        QCOMPARE(env.value("meta").toObject().value("total").toInt(), 1);
        // The page is an integer in the map but arrives on the wire as the text 2.
        QCOMPARE(server().requestsTo("/v1/list").first().query.value("page"), "2");
        QCOMPARE(expectApiError(Api::instance().requestEnvelope("/v1/notobj")).code(), "ERROR");
        QCOMPARE(expectApiError(Api::instance().requestEnvelope("/v1/down")).code(), "NETWORK");
    }

    // requestBytes returns the raw body and asks for PDF or images. On failure a JSON error
    // envelope supplies the code and message. Any other body yields HTTP_ plus the status and a
    // localized text: a file-loading text for the 404 and a retry text for the 502. Unlike
    // request, it reads the envelope of a 500.
    void byteDownloads() {
        server().on("GET", "/files/a.pdf", FakeResponse::raw(200, "%PDF-1.4", "application/pdf"));
        server().on("GET", "/files/missing", FakeResponse::raw(404, "<html>Not found</html>", "text/html"));
        server().on("GET", "/files/bad", FakeResponse::error(500, "RENDER_FAILED", "Could not render"));
        server().on("GET", "/files/gw", FakeResponse::raw(502, "bad gateway", "text/plain"));
        QCOMPARE(awaitTask(Api::instance().requestBytes("/files/a.pdf")), QByteArray("%PDF-1.4"));
        QCOMPARE(server().requestsTo("/files/a.pdf").first().header("Accept"), "application/pdf, image/*");

        ApiException missing = expectApiError(Api::instance().requestBytes("/files/missing"));
        QCOMPARE(missing.code(), "HTTP_404");
        QCOMPARE(missing.message(), "Could not load the file (404)");
        QCOMPARE(missing.status(), 404);

        ApiException bad = expectApiError(Api::instance().requestBytes("/files/bad"));
        QCOMPARE(bad.code(), "RENDER_FAILED");
        QCOMPARE(bad.message(), "Could not render");

        ApiException gw = expectApiError(Api::instance().requestBytes("/files/gw"));
        QCOMPARE(gw.code(), "HTTP_502");
        QCOMPARE(gw.message(), "Server error (502) — please try again");
    }

    void transportFailures_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("dropped") << 0 << "No connection to the server";
        QTest::newRow("dropped mid-answer") << 1 << "No connection to the server";
        QTest::newRow("never answers") << 2 << "Request timed out — please try again";
    }
    void transportFailures() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        // kind selects the failure: 0 closes the connection, 1 cuts it once the answer has begun,
        // and 2 never answers. Only the hang produces the time-out text.
        const FakeResponse r = kind == 0   ? FakeResponse::drop()
                               : kind == 1 ? FakeResponse::dropMidBody()
                                           : FakeResponse::hang();
        server().on("GET", "/v1/t", r);
        RequestOptions options;
        // A 300 ms timeout keeps the hanging row short.
        options.timeout = 300ms;
        const ApiException e = expectApiError(Api::instance().request("GET", "/v1/t", options));
        QCOMPARE(e.code(), "NETWORK");
        QCOMPARE(e.message(), message);
        QVERIFY(!e.status().has_value());

        if (kind == 2) {
            // Byte downloads tell the time-out apart too; envelopes report every failure as offline.
            QCOMPARE(expectApiError(Api::instance().requestBytes("/v1/t", 300ms)).message(), message);
            // requestEnvelope takes no timeout argument, so the client-wide receive timeout is
            // lowered instead.
            Api::instance().setReceiveTimeout(300ms);
            QCOMPARE(expectApiError(Api::instance().requestEnvelope("/v1/t")).message(),
                     "No connection to the server");
        }
    }

    // baseUrl is read while the server still exists. Resetting the server leaves an address with
    // nothing listening on it, and after resetClient the next request meets a refused connection,
    // which must also be reported as NETWORK.
    void refusedConnectionIsOffline() {
        const QString base = server().baseUrl();
        fx->server.reset(); // nothing listens there any more
        AppConfig::setApiBase(base);
        Api::instance().resetClient();
        const ApiException e = expectApiError(Api::instance().request("GET", "/v1/x"));
        QCOMPARE(e.code(), "NETWORK");
        QCOMPARE(e.message(), "No connection to the server");
    }

    // The search text contains +, a space and &x=1. Sent unencoded, the & would start another
    // parameter and the + would turn into a space. So the raw query must carry %2B and the decoded
    // value must match exactly. Numbers are sent as plain text: 24 and 0.1.
    void queryIsFullyEncoded() {
        server().on("GET", "/v1/customers", FakeResponse::data(QJsonArray{}));
        RequestOptions options;
        options.query = {{"search", "+998 90&x=1"}, {"per_page", 24}, {"ratio", 0.1}};
        awaitTask(Api::instance().request("GET", "/v1/customers", options));
        const RecordedRequest r = server().requestsTo("/v1/customers").first();
        QCOMPARE(r.query.value("search"), "+998 90&x=1");
        QVERIFY(r.rawQuery.contains("%2B998"));
        QCOMPARE(r.query.value("per_page"), "24");
        QCOMPARE(r.query.value("ratio"), "0.1");
    }

    // Two text fields plus one file give the three parts counted below. The comment field holds a
    // non-ASCII letter that must survive as UTF-8 in its part.
    void multipartBody() {
        server().on("POST", "/v1/orders/7/files", FakeResponse::data(QJsonObject{{"id", 1}}));
        RequestOptions options;
        MultipartBody body;
        body.fields = {{"category", "artwork"}, {"comment", "Ko‘k fon"}};
        body.files = {MultipartFile{"file",
                                    "design.zip",
                                    "application/zip",
                                    QByteArray("PK\x03\x04"
                                               "data",
                                               8),
                                    {}}};
        options.body = body;
        awaitTask(Api::instance().request("POST", "/v1/orders/7/files", options));
        const RecordedRequest r = server().requestsTo("/v1/orders/7/files").first();
        QCOMPARE(r.parts.size(), 3);
        QCOMPARE(QString::fromUtf8(r.part("comment")->data), "Ko‘k fon");
        QCOMPARE(r.part("file")->fileName, "design.zip");
        QCOMPARE(r.part("file")->data, QByteArray("PK\x03\x04"
                                                  "data",
                                                  8));
    }

    // OrderedJson keeps insertion order, whereas QJsonObject sorts its keys. So the raw body must
    // read zeta, alpha, mid exactly as inserted, with the non-ASCII letter sent as UTF-8.
    void orderedJsonBodyGoesOutAsWritten() {
        server().on("POST", "/v1/things", FakeResponse::data(QJsonObject{}));
        OrderedJson body = OrderedJson::object();
        body.insert("zeta", 1).insert("alpha", "Ko‘k").insert("mid", OrderedJson::array().append(true));
        RequestOptions options;
        options.body = body;
        awaitTask(Api::instance().request("POST", "/v1/things", options));
        const RecordedRequest r = server().requestsTo("/v1/things").first();
        QCOMPARE(QString::fromUtf8(r.body), QStringLiteral(R"({"zeta":1,"alpha":"Ko‘k","mid":[true]})"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    }

    // A successful login sends the credentials with client set to web and returns the user object.
    // The token goes to SecretStore, and the user goes to Prefs as JSON text.
    void loginStoresSession() {
        server().on("POST", "/v1/auth/login",
                    FakeResponse::data(QJsonObject{{"token", "abc"},
                                                   {"user", QJsonObject{{"id", 5}, {"full_name", "Ali"}}}}));
        const QJsonObject user = awaitTask(Auth::instance().login("ali", "secret"));
        QCOMPARE(user.value("full_name").toString(), "Ali");
        const RecordedRequest r = server().requestsTo("/v1/auth/login").first();
        QCOMPARE(r.json().toObject(),
                 (QJsonObject{{"login", "ali"}, {"password", "secret"}, {"client", "web"}}));
        QVERIFY(Auth::isLoggedIn());
        QCOMPARE(awaitTask(SecretStore::instance().read("token")), std::optional<QString>("abc"));
        // The plain preferences must not hold a token key.
        QVERIFY(!Prefs::instance().contains("token"));
        QVERIFY(Prefs::instance().string("user")->contains("\"full_name\":\"Ali\""));
    }

    // Any 200 reply without a non-empty token string, including a data member that is not an
    // object, is treated as a second-factor prompt: code 2FA with status 403, and nothing is
    // stored.
    void loginWithoutTokenIs2fa_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty token") << QByteArray(R"({"data":{"token":"","user":{"id":1}}})");
        QTest::newRow("no token") << QByteArray(R"({"data":{"requires_2fa":true}})");
        QTest::newRow("not an object") << QByteArray(R"({"data":"ok"})");
    }
    void loginWithoutTokenIs2fa() {
        QFETCH(QByteArray, body);
        server().on("POST", "/v1/auth/login", FakeResponse::raw(200, body, "application/json"));
        const ApiException e = expectApiError(Auth::instance().login("ali", "secret"));
        QCOMPARE(e.code(), "2FA");
        QCOMPARE(e.status(), 403);
        // The message comes from the api.2fa table entry rather than from the server.
        QCOMPARE(e.message(), l10n::tr("api.2fa"));
        QVERIFY(!Auth::isLoggedIn());
        QVERIFY(!awaitTask(SecretStore::instance().read("token")).has_value());
        QVERIFY(!Prefs::instance().contains("user"));
    }

    // init restores the signed-in state from the stored token alone. A user preference that is not
    // valid JSON leaves user() empty instead of failing, and a valid one is picked up on the next
    // init.
    void initRestoresSession() {
        awaitTask(SecretStore::instance().write("token", "stored"));
        Prefs::instance().setString("user", "{not json");
        awaitTask(Auth::instance().init());
        QVERIFY(Auth::isLoggedIn());
        QVERIFY(!Auth::instance().user().has_value());
        Prefs::instance().setString("user", R"({"username":"ali"})");
        awaitTask(Auth::instance().init());
        QCOMPARE(Auth::instance().user()->value("username").toString(), "ali");
    }

    // An api_base preference set to empty text loads as empty, not as the default. A set value
    // becomes the prefix that resolve puts on relative paths, while absolute URLs pass through
    // resolve unchanged.
    void apiBasePreference() {
        AppConfig::setApiBase(AppConfig::defaultApiBase());
        AppConfig::load();
        QCOMPARE(AppConfig::apiBase(), AppConfig::defaultApiBase());
        Prefs::instance().setString("api_base", "");
        AppConfig::load();
        QCOMPARE(AppConfig::apiBase(), QString());
        Prefs::instance().setString("api_base", "https://test.example");
        AppConfig::load();
        QCOMPARE(AppConfig::apiBase(), "https://test.example");
        QCOMPARE(Api::resolve("/v1/x"), "https://test.example/v1/x");
        QCOMPARE(Api::resolve("https://cdn.example/a.png"), "https://cdn.example/a.png");
    }
};

// QTEST_MAIN supplies main and the application object, then runs every private slot in declaration
// order.
QTEST_MAIN(ApiTest)
#include "api_test.moc"
