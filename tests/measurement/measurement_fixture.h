#pragma once

#include "measurement/measurement_api.h"
#include "measurement/measurement_controller.h"
#include "support/api_fixture.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace measfx {

// JSON written in a test; fails the program on bad text.
QJsonObject object(const char* text);

// A module record as the catalogue passes it on; without a revision id it is not published.
QJsonObject moduleRecord(qint64 id, std::optional<qint64> revisionId,
                         const QString& code = QStringLiteral("PM-7"));
// The revision path of a module.
QString revisionPath(qint64 moduleId, qint64 revisionId);
// A fixed revision: basis "inside", nominal 120 x 60 x 200 mm, one board component (thickness
// 0.45 mm).
QJsonObject revisionJson(qint64 id = 11);
// A measurement answer with the given input hash and one fitting layout group.
QJsonObject resultJson(const QString& inputHash, bool withComponents = true);

inline const QString previewPath = QStringLiteral("/v1/material-measurements/preview");
inline const QString savePath = QStringLiteral("/v1/material-measurements");

// One controller on a fresh fake server.
struct Env {
    Env();
    ApiFixture api;
    FakeServer& server() { return *api.server; }
    std::shared_ptr<measurement::HttpMeasurementApi> client;
    std::unique_ptr<measurement::MeasurementController> ctl;

    // Runs the pending debounce now (fails the test when none is pending).
    void fireDebounce();
    // Runs the event loop until no revision loads and no measurement runs (the debounce must not
    // be pending). False on a time-out.
    bool settle(int timeoutMs = 5000);
    // Takes up module 7 with revision 11 (answered by revisionJson) and lets it measure.
    void takeUpModule(const QJsonObject& revision = revisionJson(),
                      const QString& inputHash = QStringLiteral("h1"));
    // The bodies of the preview requests so far.
    QList<QJsonObject> previewBodies() const;
};

} // namespace measfx
