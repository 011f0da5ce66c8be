// Fitted dielines: reading the answer, the request key, the debounce, the cache and late answers.

#include "order/module_fit.h"

#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// An unparsable text gives an empty object, because QJsonDocument::fromJson returns a null
// document whose object() is empty.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class ModuleFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAnswer();
    void strictMembers_data();
    void strictMembers();
    void fallbackToNominal();
    void keys();
    void debounceCacheAndRetry();
    void lateAnswersAndClear();
};

// fromJson is lenient inside arrays. Items of the wrong kind are dropped, short points read as the
// origin, and numbers given as text are read where the test shows it.
void ModuleFitTest::readsAnswer() {
    const ModuleFit fit = ModuleFit::fromJson(parse(R"({
      "dieline": {
        "parts": [{"bbox": {"w": "300", "h": 200},
                   "cut": [[[0, 0], [10, 0], [5]], [[1, 1]], "x"],
                   "panels": [{"label": "A", "center": [5, 6], "step": 2.7}, {"center": [1]}, 3],
                   "dimensions": {"x": [0, "100", 300], "y": [0, 200]}}, "skip"],
        "flat_mm": {"w": 300, "h": 200},
        "assembled": {"l": 100, "w": "40", "h": 60},
        "accuracy": "estimated",
        "size_source": "requested",
        "warnings": ["  ", "Check folds", 5],
        "metrics": {"net_area_m2": 0.06}
      },
      "requested_mm": {"width": 150, "depth": "x"},
      "nominal_mm": {"width": 140},
      "fold_spec": {"schema": "velpora.fold3d/1"}
    })"));
    // The "skip" string in "parts" is not an object and is dropped, so one part remains.
    QCOMPARE(fit.parts.size(), 1);
    const FitPart& p = fit.parts[0];
    QCOMPARE(p.width, 300.0);
    // Of the three cut entries, the one-point polyline and the "x" string are dropped.
    QCOMPARE(p.cut.size(), 1);
    // The point [5] has fewer than two coordinates and reads as (0, 0).
    QCOMPARE(p.cut[0], (FitPolyline{{0, 0}, {10, 0}, {0, 0}}));
    // The bare number 3 is not a panel and is dropped. The panel whose centre is [1] stays, with
    // its centre at (0, 0).
    QCOMPARE(p.panels.size(), 2);
    // A step of 2.7 is truncated to 2, not rounded to 3.
    QCOMPARE(p.panels[0].step, std::optional<int>(2));
    QCOMPARE(p.panels[1].center, QPointF(0, 0));
    // The text "100" among the x stops is read as a number.
    QCOMPARE(p.xStops, (QList<double>{0, 100, 300}));
    QCOMPARE(fit.assembled.l, std::optional<double>(100));
    // An assembled size given as text ("40") is left empty, unlike the bbox width "300" above.
    QCOMPARE(fit.assembled.w, std::nullopt);
    QVERIFY(fit.estimated);
    // Blank warnings and non-strings are dropped.
    QCOMPARE(fit.warnings, QStringList{"Check folds"});
    QCOMPARE(fit.netArea, std::optional<double>(0.06));
    // A requested size that is not a number ("x" for depth) is left out of the map.
    QCOMPARE(fit.requestedMm, (QMap<QString, double>{{"width", 150}}));
    QVERIFY(fit.foldSpecification.has_value());
    QVERIFY(fit.hasDrawing());

    // An empty answer gives no drawing, a flat width of 0 and a size source of "nominal".
    const ModuleFit empty = ModuleFit::fromJson(QJsonObject{});
    QVERIFY(!empty.hasDrawing());
    QCOMPARE(empty.flatWidth, 0.0);
    QCOMPARE(empty.sizeSource, "nominal");
}

// Each row puts a wrong container type where a list or an object is required, or a text step.
// Unlike a wrong item inside an array, these throw FitFormatError instead of being skipped.
void ModuleFitTest::strictMembers_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("parts") << R"({"dieline": {"parts": {}}})";
    QTest::newRow("flat") << R"({"dieline": {"flat_mm": [1, 2]}})";
    QTest::newRow("step as text") << R"({"dieline": {"parts": [{"panels": [{"step": "2"}]}]}})";
    QTest::newRow("bbox") << R"({"dieline": {"parts": [{"bbox": 5}]}})";
    QTest::newRow("warnings") << R"({"dieline": {"warnings": "x"}})";
    QTest::newRow("dimension stops") << R"({"dieline": {"parts": [{"dimensions": {"x": 1}}]}})";
}

void ModuleFitTest::strictMembers() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(FitFormatError,
                             ModuleFit::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
}

// With the default source, a width off by 0.0004 does not count as a fallback, but one off by 1 mm
// does. Depth 80 has no nominal partner and does not count. Once the source is "requested", there
// is no fallback at all.
void ModuleFitTest::fallbackToNominal() {
    ModuleFit fit;
    fit.requestedMm = {{"width", 150}, {"depth", 80}};
    fit.nominalMm = {{"width", 150.0004}};
    QVERIFY(!fit.fellBackToNominal());
    fit.nominalMm["width"] = 149;
    QVERIFY(fit.fellBackToNominal());
    fit.sizeSource = "requested";
    QVERIFY(!fit.fellBackToNominal());
}

// The key is the id, "@", the stamp, "|", and then the sizes sorted by name as rounded hundredths.
// 80.5 gives 8050, 80.504 gives 8050, 80.51 gives 8051. A null stamp leaves an empty place, and a
// numeric stamp prints as its number.
void ModuleFitTest::keys() {
    QCOMPARE(
        ModuleFitController::keyOf(12, QJsonValue("2024-05-01T10:00:00Z"), {{"width", 150}, {"depth", 80.5}}),
        "12@2024-05-01T10:00:00Z|depth=8050,width=15000");
    QCOMPARE(ModuleFitController::keyOf(12, QJsonValue(), {{"depth", 80.504}}), "12@|depth=8050");
    QCOMPARE(ModuleFitController::keyOf(12, QJsonValue(), {{"depth", 80.51}}), "12@|depth=8051");
    QCOMPARE(ModuleFitController::keyOf(3, QJsonValue(7), {}), "3@7|");
}

void ModuleFitTest::debounceCacheAndRetry() {
    ApiFixture api;
    // The three answers are served in order, one per request. Each answer is tied to whichever
    // request reaches the server at that point.
    api.server->on(
        "GET", "/v1/packaging-modules/12/dieline",
        QList<FakeResponse>{FakeResponse::data(parse(R"({"dieline": {"flat_mm": {"w": 150, "h": 90}}})")),
                            FakeResponse::error(422, "BAD", "Too big"),
                            FakeResponse::data(parse(R"({"dieline": {"flat_mm": {"w": 160, "h": 90}}})"))});
    ModuleFitController c;
    QSignalSpy changed(&c, &ModuleFitController::changed);
    c.request(12, QJsonValue("s"), {{"width", 150}});
    // loading() is already true straight after request(), before anything has been sent.
    QVERIFY(c.loading());
    // This second request replaces the pending 150 before flush(), so the two wishes merge into
    // one send.
    c.request(12, QJsonValue("s"), {{"width", 1505}});
    c.flush();
    // Only the last wish goes out.
    QTRY_VERIFY(c.current());
    QCOMPARE(api.server->count("GET", "/v1/packaging-modules/12/dieline"), 1);
    QCOMPARE(api.server->requests().last().query.value("width"), "1505");
    // The single request that went out, for 1505, got the first queued answer, so the flat width
    // is 150.
    QCOMPARE(c.fit()->flatWidth, 150.0);

    c.request(12, QJsonValue("s"), {{"width", 150}});
    c.flush();
    QTRY_VERIFY(c.error().has_value());
    QCOMPARE(*c.error(), "Too big");
    QVERIFY(!c.loading());
    // The 422 answer gives the server's message as error() and clears loading().
    QCOMPARE(c.fit()->flatWidth, 150.0); // the older drawing stays on show
    // The same wish again does nothing; retry asks at once.
    const int before = changed.count();
    c.request(12, QJsonValue("s"), {{"width", 150}});
    QCOMPARE(changed.count(), before);
    // retry() goes out at once, with no flush(), and takes the third queued answer.
    c.retry(12, QJsonValue("s"), {{"width", 150}});
    QTRY_VERIFY(c.current());
    QCOMPARE(c.fit()->flatWidth, 160.0);
    QCOMPARE(api.server->count("GET", "/v1/packaging-modules/12/dieline"), 3);

    // Back to an earlier size: from the cache, with no request.
    c.request(12, QJsonValue("s"), {{"width", 1505}});
    // 1505 already has a cached answer, so current() is true at once, and the server count stays
    // at 3.
    QVERIFY(c.current());
    QCOMPARE(c.fit()->flatWidth, 150.0);
    QCOMPARE(api.server->count("GET", "/v1/packaging-modules/12/dieline"), 3);
}

void ModuleFitTest::lateAnswersAndClear() {
    ApiFixture api;
    api.server->on("GET", "/v1/packaging-modules/5/dieline",
                   FakeResponse::data(parse(R"({"dieline": {"flat_mm": {"w": 1, "h": 1}}})")).after(150));
    ModuleFitController c;
    // No flush() is called, yet the server sees this request, as the count of 1 below shows.
    c.request(5, QJsonValue(), {{"width", 10}}, true);
    QVERIFY(c.loading());
    // clear() runs while the 150 ms delayed answer is still on its way. The spy is connected only
    // after it.
    c.clear();
    QSignalSpy changed(&c, &ModuleFitController::changed);
    // The answer arrives, is cached and announced nowhere.
    QTRY_VERIFY(c.cached(ModuleFitController::keyOf(5, QJsonValue(), {{"width", 10}})));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!c.fit());
    c.request(5, QJsonValue(), {{"width", 10}});
    QVERIFY(c.current()); // from the cache
    QCOMPARE(api.server->count("GET", "/v1/packaging-modules/5/dieline"), 1);

    // A controller that has ended takes no answer.
    auto* ended = new ModuleFitController;
    // The second request for width 11 is still in flight when the controller is deleted.
    ended->request(5, QJsonValue(), {{"width", 11}}, true);
    delete ended;
    // Waiting until the server has counted the second request gives its delayed answer time to
    // come in after the controller is gone.
    QTRY_COMPARE(api.server->count("GET", "/v1/packaging-modules/5/dieline"), 2);
}

QTEST_GUILESS_MAIN(ModuleFitTest)
#include "module_fit_test.moc"
