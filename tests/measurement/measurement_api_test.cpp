// The measurement client against the fake server: paths, options, the idempotency key, the save
// answer's snapshot id and malformed answers.

#include "measurement/measurement_api.h"

#include "l10n/l10n.h"
#include "measurement_fixture.h"

#include <QTest>

using namespace measurement;
using namespace measfx;

// Registers std::optional<qint64> so QTest can hold it in a data column.
Q_DECLARE_METATYPE(std::optional<qint64>)

class MeasurementApiTest : public QObject {
    Q_OBJECT

private:
    // Each test gets a fresh fixture owning the fake server. The client is built after it over the
    // shared Api instance and destroyed before it in cleanup.
    std::unique_ptr<ApiFixture> fx;
    std::unique_ptr<HttpMeasurementApi> client;
    FakeServer& server() { return *fx->server; }

    // OrderedJson keeps members in insertion order, so the sent text is fixed byte for byte. The
    // quantity varies only to change that text.
    static OrderedJson body(int quantity = 100) {
        return OrderedJson::object()
            .insert("module_revision_id", 11)
            .insert("quantity", quantity)
            .insert("unit", "mm");
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<ApiFixture>();
        client = std::make_unique<HttpMeasurementApi>(Api::instance());
        L10n::notifier().setValue(AppLang::en);
    }
    void cleanup() {
        client.reset();
        fx.reset();
    }

    // The key ends in the text's length in UTF-16 code units: {"a":1} has 7, {"q":30} has 8, and
    // the third text has 12, its curly quote counting as one unit. The hex part is printed without
    // leading zeros, so it can have fewer than eight digits.
    void idempotencyKeys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("example") << R"({"a":1})"
                                 << "mm-8b9e4511-7";
        QTest::newRow("no leading zeros") << R"({"q":30})"
                                          << "mm-8d02af7-8";
        QTest::newRow("UTF-16 code units") << "{\"t\":\"Ko\u2018k\"}"
                                           << "mm-3edf4494-12";
    }
    void idempotencyKeys() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(HttpMeasurementApi::idempotencyKey(text), key);
    }

    void previewSendsBodyAsWritten() {
        server().on("POST", previewPath, FakeResponse::data(resultJson("h1")));
        const MeasurementResult r = awaitTask(client->preview(body()));
        QCOMPARE(r.inputHash(), "h1");
        const RecordedRequest req = server().requestsTo(previewPath).first();
        QCOMPARE(req.body, QByteArray(R"({"module_revision_id":11,"quantity":100,"unit":"mm"})"));
        // Only save carries an idempotency key; preview sends none.
        QVERIFY(!req.hasHeader("Idempotency-Key"));
    }

    void saveKeyFollowsBodyText() {
        server().on("POST", savePath, FakeResponse::data(resultJson("h1")));
        // The same body twice must reuse the key, and one changed quantity must change it.
        awaitTask(client->save(body()));
        awaitTask(client->save(body()));
        awaitTask(client->save(body(101)));
        // The same members in another order are another text, so another key.
        awaitTask(client->save(OrderedJson::object()
                                   .insert("quantity", 100)
                                   .insert("module_revision_id", 11)
                                   .insert("unit", "mm")));
        const auto reqs = server().requestsTo(savePath);
        QCOMPARE(reqs.size(), 4);
        const QByteArray first = reqs.at(0).header("Idempotency-Key");
        // The key is recomputable from the recorded body alone.
        QCOMPARE(first, HttpMeasurementApi::idempotencyKey(QString::fromUtf8(reqs.at(0).body)).toUtf8());
        QCOMPARE(reqs.at(1).header("Idempotency-Key"), first);
        QVERIFY(reqs.at(2).header("Idempotency-Key") != first);
        QVERIFY(reqs.at(3).header("Idempotency-Key") != first);
        QVERIFY(reqs.at(3).header("Idempotency-Key") != reqs.at(2).header("Idempotency-Key"));
    }

    // The answer may sit under "data" or not. The snapshot id is the result's own
    // measurement_snapshot_id when not null, else the id beside the result. With no result object
    // the answer itself is read as the result, so 9 wins over 41. A result that is no object gives
    // no id at all.
    void saveSnapshotId_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::optional<qint64>>("snapshot");
        QTest::addColumn<QString>("inputHash");
        QTest::newRow("id beside the result")
            << QByteArray(R"({"data": {"id": 41, "result": {"input_hash": "a"}}})")
            << std::optional<qint64>(41) << "a";
        QTest::newRow("result's own id wins")
            << QByteArray(R"({"data": {"id": 41, "result": {"measurement_snapshot_id": 42}}})")
            << std::optional<qint64>(42) << "";
        QTest::newRow("null own id") << QByteArray(
                                            R"({"id": 41, "result": {"measurement_snapshot_id": null}})")
                                     << std::optional<qint64>(41) << "";
        QTest::newRow("no result object: the answer itself")
            << QByteArray(R"({"id": 41, "measurement_snapshot_id": 9, "input_hash": "b"})")
            << std::optional<qint64>(9) << "b";
        QTest::newRow("no result, no snapshot id")
            << QByteArray(R"({"id": 41, "result": "x"})") << std::optional<qint64>() << "";
    }
    void saveSnapshotId() {
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<qint64>, snapshot);
        QFETCH(QString, inputHash);
        // raw sends each row's bytes as they stand, with or without a "data" wrapper.
        server().on("POST", savePath, FakeResponse::raw(201, answer, "application/json"));
        const MeasurementResult r = awaitTask(client->save(body()));
        QCOMPARE(r.snapshotId(), snapshot);
        QCOMPARE(r.inputHash(), inputHash);
    }

    // Answers of the wrong shape become BAD_RESPONSE with a fixed Uzbek message even though
    // English is set. A catalogue answer that is no object gives empty lists instead of an error.
    void malformedAnswers() {
        server().on("POST", previewPath, FakeResponse::data("text"));
        server().on("POST", savePath, FakeResponse::json(QJsonArray{1}));
        server().on("GET", revisionPath(7, 11), FakeResponse::data(QJsonArray{}));
        server().on("GET", "/v1/catalog", FakeResponse::data("text"));
        const ApiException p = expectApiError(client->preview(body()));
        QCOMPARE(p.code(), "BAD_RESPONSE");
        QCOMPARE(p.message(), QStringLiteral("Hisob javobi noto\u2018g\u2018ri"));
        const ApiException s = expectApiError(client->save(body()));
        QCOMPARE(s.code(), "BAD_RESPONSE");
        const ApiException r = expectApiError(client->revision(7, 11));
        QCOMPARE(r.code(), "BAD_RESPONSE");
        QCOMPARE(r.message(), QStringLiteral("Reviziya ma\u2019lumoti noto\u2018g\u2018ri"));
        const MaterialsCatalog m = awaitTask(client->materials());
        QVERIFY(m.materials.isEmpty() && m.materialCategories.isEmpty());
    }

    // Catalogue entries that are not objects, like the 4, are dropped.
    void revisionAndMaterials() {
        server().on("GET", revisionPath(7, 11), FakeResponse::data(revisionJson(11)));
        server().on(
            "GET", "/v1/catalog",
            FakeResponse::data(object(
                R"({"materials": [{"id": 5, "gsm": 300}, 4], "material_categories": [{"id": "c"}]})")));
        const ModuleRevision rev = awaitTask(client->revision(7, 11));
        QCOMPARE(rev.id, qint64(11));
        QCOMPARE(rev.dimensionsBasis, "inside");
        const MaterialsCatalog m = awaitTask(client->materials());
        QCOMPARE(m.materials.size(), 1);
        QCOMPARE(m.materialCategories.size(), 1);
    }

    void serverErrorsPassThrough() {
        // The measurement calls read the server's envelope of a 5xx answer; the catalogue does not.
        server().on("GET", revisionPath(7, 11),
                    FakeResponse::error(403, "MODULE_NOT_APPROVED", "Not approved"));
        server().on("POST", previewPath, FakeResponse::error(503, "ENGINE_BUSY", "Engine busy"));
        server().on("GET", "/v1/catalog", FakeResponse::error(503, "ENGINE_BUSY", "Engine busy"));
        QCOMPARE(expectApiError(client->revision(7, 11)).code(), "MODULE_NOT_APPROVED");
        const ApiException busy = expectApiError(client->preview(body()));
        QCOMPARE(busy.code(), "ENGINE_BUSY");
        // The HTTP status stays on the exception beside the server's code.
        QCOMPARE(busy.status(), std::optional<int>(503));
        // The catalogue call reports the 503 as NETWORK rather than the server's code.
        QCOMPARE(expectApiError(client->materials()).code(), "NETWORK");
    }
};

QTEST_MAIN(MeasurementApiTest)
#include "measurement_api_test.moc"
