/*
 * Builds the JSON a fake server answers with (module records, revisions, measurement answers) and
 * an Env that drives one MeasurementController through an HttpMeasurementApi on Api::instance().
 * Tests register canned answers with server().on, then call takeUpModule or drive the controller
 * by hand, releasing its debounce with fireDebounce. settle pumps the event loop on the
 * controller's changed signal until revision loading, measuring and saving have all ended.
 * previewBodies then reads back what was posted to the preview path.
 */
#include "measurement_fixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace measurement;

namespace measfx {

// A broken literal or a top-level array aborts the whole test program through qFatal, so a typo
// never turns into an empty object that a test would silently accept.
QJsonObject object(const char* text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad JSON in a test: %s", text);
    return doc.object();
}

QJsonObject moduleRecord(qint64 id, std::optional<qint64> revisionId, const QString& code) {
    QJsonObject record{{"id", id}, {"code", code}, {"name", "Box " + code}};
    // Without a revision id the record gets no "publication" key at all, which is how an
    // unpublished module is modelled.
    if (revisionId)
        record.insert("publication", QJsonObject{{"published_revision_id", *revisionId}});
    return record;
}

QString revisionPath(qint64 moduleId, qint64 revisionId) {
    return QStringLiteral("/v1/packaging-modules/%1/revisions/%2").arg(moduleId).arg(revisionId);
}

QJsonObject revisionJson(qint64 id) {
    // "depth" is given as text while width and height are numbers, so the revision parser always
    // sees mixed number forms.
    QJsonObject r = object(R"({"revision_no": 2, "dimension_mode": "fixed", "dimensions_basis": "inside",
        "geometry_hash": "geo-rev", "nominal_mm": {"width": 120, "depth": "60", "height": 200},
        "components": [{"id": "body", "name": "Body", "material_role": "board"}],
        "applicable_materials": [{"role": "board", "thickness_mm": {"nominal": 0.45}}]})");
    r.insert("id", id);
    return r;
}

QJsonObject resultJson(const QString& inputHash, bool withComponents) {
    QJsonObject r = object(R"({"quantity": 1, "geometry_hash": "geo-res", "validity": "valid",
        "layout_groups": [{"component_id": "body", "fits": true, "total_sheets": 3,
                           "layout": {"sheet_mm": {"w": 700, "h": 1000}, "fits": true}}]})");
    r.insert("input_hash", inputHash);
    if (withComponents)
        r.insert("components", QJsonArray{QJsonObject{{"id", "body"}}});
    return r;
}

Env::Env() {
    client = std::make_shared<HttpMeasurementApi>(Api::instance());
    ctl = std::make_unique<MeasurementController>(client);
}

// Stops the timer, then emits its timeout at once, so the measurement starts without waiting out
// the real delay; the interval check also asserts the debounce length of 350 ms.
void Env::fireDebounce() {
    QTimer* timer = ctl->debounceTimer();
    QVERIFY2(timer->isActive(), "no measurement is pending");
    QCOMPARE(timer->interval(), 350);
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

// The spy exists before the loop, so each wait resumes on the next changed emission rather than
// polling.
bool Env::settle(int timeoutMs) {
    QSignalSpy spy(ctl.get(), &MeasurementController::changed);
    QElapsedTimer clock;
    clock.start();
    while (ctl->loadingRevision() || ctl->status() == MeasureStatus::loading || ctl->saving()) {
        // A pending debounce ends settling with false: the header requires none, and the loop
        // would otherwise spin until the timer fires.
        if (ctl->debounceTimer()->isActive())
            return false;
        // Remaining budget, e.g. 5000 ms allowed with 4800 elapsed leaves a wait of at most 200
        // ms.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !spy.wait(static_cast<int>(left)))
            return false;
    }
    return true;
}

void Env::takeUpModule(const QJsonObject& revision, const QString& inputHash) {
    const qint64 revisionId = revision.value("id").toInteger();
    // Module 7 is fixed here; only the revision id comes from the JSON passed in, so the GET path
    // matches what useModule requests.
    server().on("GET", revisionPath(7, revisionId), FakeResponse::data(revision));
    server().on("POST", previewPath, FakeResponse::data(resultJson(inputHash)));
    ctl->useModule(moduleRecord(7, revisionId));
    QVERIFY(settle());
    QCOMPARE(ctl->status(), MeasureStatus::ready);
}

QList<QJsonObject> Env::previewBodies() const {
    QList<QJsonObject> bodies;
    // Only requests to the preview path are kept, in the order they were recorded.
    for (const RecordedRequest& r : api.server->requestsTo(previewPath))
        bodies.append(r.json().toObject());
    return bodies;
}

} // namespace measfx
