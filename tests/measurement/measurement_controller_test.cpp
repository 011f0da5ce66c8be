// The measurement controller against the fake server: debounce and run counters, revisions,
// failures, the request body, materials, units, save, snapshot state and hand-off.

#include "measurement/measurement_controller.h"

#include "l10n/l10n.h"
#include "measurement_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace measurement;
using namespace measfx;

namespace {

// The exact text fullModuleBody expects, with members in a fixed order and numbers as strings. The
// typed right margin "12,5" goes as "12.5", the unreadable left margin as "0" and the empty setup
// sheets as 0.
const char* kModuleBody =
    R"({"module_revision_id":11,"mode":"production_plan","quantity":1000,"unit":"mm","dimensions_basis":"inside",)"
    R"("parameters_mm":{"width":"120","depth":"60","height":"200"},)"
    R"("materials":[{"role":"board","thickness_mm":"0.45","grain":"long"}],)"
    R"("machine_profile":{"margins_mm":{"left":"0","right":"12.5","top":"10","bottom":"10"},"bleed_mm":"3","gap_mm":"4",)"
    R"("allow_rotate":true,"setup_sheets":0,"allowance_percent":"7.5"},"waste_model":"productive_sheets_allowance"})";

// The exact text for a plain 700 by 1000 mm sheet: one rectangular outline without holes,
// geometric mode, neutral basis and no rotation.
const char* kSheetBody =
    R"({"components":[{"id":"sheet","name":"Varaq","quantity_per_product":1,"material_role":"board","grain":"any",)"
    R"("outline":{"outer":[["0","0"],["700","0"],["700","1000"],["0","1000"]],"holes":[]}}],)"
    R"("mode":"geometric","quantity":1,"unit":"mm","dimensions_basis":"neutral","materials":[{"role":"board"}],)"
    R"("machine_profile":{"margins_mm":{"left":"10","right":"10","top":"10","bottom":"10"},"bleed_mm":"3","gap_mm":"4",)"
    R"("allow_rotate":false},"waste_model":"productive_sheets_allowance"})";

// A 422 envelope with field messages. The controller keeps a field's first message, and the
// field's own name when its list is empty.
QJsonObject validationError() {
    return object(R"({"error": {"code": "VALIDATION_FAILED", "message": "Invalid",
        "fields": {"parameters_mm.width": ["Too wide", "Really"], "quantity": []}}})");
}

} // namespace

class MeasurementControllerTest : public QObject {
    Q_OBJECT

private:
    // The environment owns the controller and the fake server. destroyedWhileRequestRuns resets
    // env->ctl, after which ctl() must not be called.
    std::unique_ptr<Env> env;
    MeasurementController& ctl() { return *env->ctl; }
    FakeServer& server() { return env->server(); }

    // One more measurement after an input change, answered with `inputHash`.
    void measureAgain(const QString& inputHash) {
        // The answer is installed before the timer fires so the new preview meets it. A failed
        // settle is recorded but returns from this helper only.
        server().on("POST", previewPath, FakeResponse::data(resultJson(inputHash)));
        env->fireDebounce();
        QVERIFY(env->settle());
    }

private Q_SLOTS:
    void init() {
        // A fresh environment per test, with English so messages compare in English.
        env = std::make_unique<Env>();
        L10n::notifier().setValue(AppLang::en);
    }
    void cleanup() { env.reset(); }

    void quickEditsSendOnePreview() {
        env->takeUpModule();
        QCOMPARE(server().count("POST", previewPath), 1); // the first measurement runs at once
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        const QStringList typed{"1", "13", "130", "130.", "130.5"};
        for (const QString& text : typed) {
            // Each keystroke must emit changed exactly once, mark the state loading and stale, and
            // restart the debounce timer without sending anything.
            const int before = spy.count();
            ctl().width()->setText(text);
            QCOMPARE(spy.count(), before + 1);
            QCOMPARE(ctl().status(), MeasureStatus::loading);
            QVERIFY(ctl().stale());
            QVERIFY(ctl().debounceTimer()->isActive());
        }
        // Running pending events proves no request left while the timer was armed.
        QCoreApplication::processEvents();
        QCOMPARE(server().count("POST", previewPath), 1);
        QVERIFY(ctl().result().has_value()); // the earlier result stays visible meanwhile
        env->fireDebounce();
        QVERIFY(env->settle());
        QCOMPARE(server().count("POST", previewPath), 2);
        // The one new request carries only the last text typed.
        QCOMPARE(env->previewBodies().last()["parameters_mm"].toObject()["width"].toString(), "130.5");
        QCOMPARE(ctl().status(), MeasureStatus::ready);
        QVERIFY(!ctl().stale());
    }

    void unpublishedModuleIsNotMeasured() {
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        // A module without a revision id is refused at once with MODULE_NOT_APPROVED, without any
        // request.
        awaitTask(ctl().useModule(moduleRecord(7, std::nullopt)));
        QCOMPARE(ctl().revisionError(), std::optional<QString>("MODULE_NOT_APPROVED"));
        QCOMPARE(spy.count(), 1);
        ctl().width()->setText("100"); // nothing to measure: no notification, no timer
        QCOMPARE(spy.count(), 1);
        QVERIFY(!ctl().debounceTimer()->isActive());
        QVERIFY(server().requests().isEmpty());
    }

    // Only a 403 MODULE_NOT_APPROVED shows the code; any other status, even 500, shows the
    // server's message.
    void revisionFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not approved") << 403 << "MODULE_NOT_APPROVED"
                                      << "MODULE_NOT_APPROVED";
        QTest::newRow("other error: its message") << 404 << "NOT_FOUND"
                                                  << "Revision gone";
        QTest::newRow("server failure") << 500 << "INTERNAL"
                                        << "Revision gone";
    }
    void revisionFailures() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        server().on("GET", revisionPath(7, 11), FakeResponse::error(status, code, "Revision gone"));
        awaitTask(ctl().useModule(moduleRecord(7, 11)));
        QCOMPARE(ctl().revisionError(), std::optional<QString>(expected));
        // A failed revision clears loading, installs nothing and sends no preview.
        QVERIFY(!ctl().loadingRevision());
        QVERIFY(!ctl().revision().has_value());
        QCOMPARE(server().count("POST", previewPath), 0);
    }

    void onlyTheLatestModuleIsInstalled() {
        // The first module's revision answers 150 ms late, after the second module's.
        server().on("GET", revisionPath(7, 11), FakeResponse::data(revisionJson(11)).after(150));
        server().on("GET", revisionPath(8, 21), FakeResponse::data(revisionJson(21)));
        server().on("POST", previewPath, FakeResponse::data(resultJson("h1")));
        auto first = ctl().useModule(moduleRecord(7, 11));
        awaitTask(ctl().useModule(moduleRecord(8, 21, "PM-8")));
        awaitTask(std::move(first)); // the first answer arrives last
        QCOMPARE(ctl().revision()->id, qint64(21));
        QCOMPARE(ctl().module()->value("code").toString(), "PM-8");
        QVERIFY(env->settle());
        // No preview may have used the dropped revision 11.
        for (const QJsonObject& body : env->previewBodies())
            QCOMPARE(body["module_revision_id"].toInt(), 21);
    }

    void unpublishedModuleDropsPendingRevision() {
        server().on("GET", revisionPath(7, 11), FakeResponse::data(revisionJson(11)).after(150));
        auto first = ctl().useModule(moduleRecord(7, 11));
        // The pending revision shows as loading until the unpublished module replaces it; its late
        // answer is then ignored.
        QVERIFY(ctl().loadingRevision());
        awaitTask(ctl().useModule(moduleRecord(8, std::nullopt, "PM-8")));
        QVERIFY(!ctl().loadingRevision());
        awaitTask(std::move(first));
        QVERIFY(!ctl().revision().has_value());
        QCOMPARE(ctl().revisionError(), std::optional<QString>("MODULE_NOT_APPROVED"));
        QCOMPARE(ctl().module()->value("code").toString(), "PM-8");
        QVERIFY(!ctl().debounceTimer()->isActive());
    }

    void plainSheetWinsOverPendingRevision() {
        QJsonObject rev = revisionJson(11);
        // A "wrap" role that would appear if this revision were installed.
        rev["components"] = QJsonArray{QJsonObject{{"id", "a"}, {"material_role", "wrap"}}};
        server().on("GET", revisionPath(7, 11), FakeResponse::data(rev).after(150));
        auto first = ctl().useModule(moduleRecord(7, 11));
        // Choosing the plain sheet while the revision is pending voids its late answer.
        ctl().useSimpleSheet();
        awaitTask(std::move(first));
        QVERIFY(ctl().simpleSheet());
        QVERIFY(!ctl().revision().has_value());
        QVERIFY(!ctl().module().has_value());
        QCOMPARE(ctl().basis(), "neutral");
        QCOMPARE(ctl().roles().size(), 1);
        QCOMPARE(ctl().roles().first()->role, "board");
        // The plain sheet has one board role and only width and height.
        QCOMPARE(ctl().dimensionNames(), QStringList({"width", "height"}));
    }

    void networkFailureKeepsResultOffline() {
        env->takeUpModule();
        const QString held = ctl().result()->inputHash();
        // drop ends the exchange without an answer, which reads as a NETWORK error.
        server().on("POST", previewPath, FakeResponse::drop());
        ctl().width()->setText("130");
        env->fireDebounce();
        QVERIFY(env->settle());
        QCOMPARE(ctl().status(), MeasureStatus::error);
        QCOMPARE(ctl().error()->code(), "NETWORK");
        // A network failure keeps the last result but marks it stale and offline.
        QVERIFY(ctl().result().has_value());
        QCOMPARE(ctl().result()->inputHash(), held);
        QVERIFY(ctl().stale());
        QVERIFY(ctl().offline());

        // The next good answer clears both marks.
        ctl().width()->setText("131");
        measureAgain("h2");
        QVERIFY(!ctl().offline());
        QVERIFY(!ctl().stale());
        QVERIFY(!ctl().error().has_value());
    }

    void networkFailureWithoutResult() {
        server().on("GET", revisionPath(7, 11), FakeResponse::data(revisionJson(11)));
        server().on("POST", previewPath, FakeResponse::drop());
        ctl().useModule(moduleRecord(7, 11));
        QVERIFY(env->settle());
        QCOMPARE(ctl().status(), MeasureStatus::error);
        // With no result to keep, a network failure sets the error alone; offline and stale
        // describe only a held result.
        QVERIFY(!ctl().offline());
        QVERIFY(!ctl().stale());
    }

    void serverValidationDropsResult() {
        env->takeUpModule();
        server().on("POST", previewPath, FakeResponse::json(validationError(), 422));
        ctl().width()->setText("9999");
        env->fireDebounce();
        QVERIFY(env->settle());
        QCOMPARE(ctl().status(), MeasureStatus::error);
        QCOMPARE(ctl().error()->code(), "VALIDATION_FAILED");
        // A validation answer drops the held result, so nothing is left to be stale or offline.
        QVERIFY(!ctl().result().has_value());
        QVERIFY(!ctl().stale());
        QVERIFY(!ctl().offline());
        // The width keeps its first message, and quantity's empty list gives the field name.
        const QMap<QString, QString> expected{{"parameters_mm.width", "Too wide"}, {"quantity", "quantity"}};
        QCOMPARE(ctl().fieldErrors(), expected);
    }

    void staleAnswerIsDropped() {
        env->takeUpModule();
        server().on("POST", previewPath, FakeResponse::data(resultJson("old")).after(150));
        ctl().width()->setText("130");
        env->fireDebounce();
        // A new change while the answer is on its way: that answer no longer counts.
        ctl().width()->setText("131");
        // Waiting for the first request to reach the server makes the delayed "old" route answer
        // it before the route is replaced.
        QSignalSpy requests(&server(), &FakeServer::requestReceived);
        QVERIFY(requests.wait(2000));
        server().on("POST", previewPath, FakeResponse::data(resultJson("new")));
        env->fireDebounce();
        QVERIFY(env->settle());
        QCOMPARE(ctl().result()->inputHash(), "new");
        // Let the old answer arrive: nothing changes.
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        // Longer than the 150 ms delay, so the old answer has arrived by now.
        QTest::qWait(250);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(ctl().result()->inputHash(), "new");
    }

    void moduleDimensions() {
        env->takeUpModule();
        // An empty dimension is left out of the body.
        ctl().width()->setText("  ");
        measureAgain("h2");
        const QJsonObject params = env->previewBodies().last()["parameters_mm"].toObject();
        QCOMPARE(params, (QJsonObject{{"depth", "60"}, {"height", "200"}}));
        // A dimension that does not read stops the request and names the field.
        server().clearRequests();
        ctl().width()->setText("abc");
        env->fireDebounce();
        QVERIFY(env->settle());
        // An unreadable dimension blocks the request. The status becomes error with no error
        // object, and the held result turns stale.
        QCOMPARE(server().count("POST", previewPath), 0);
        QCOMPARE(ctl().fieldErrors(), (QMap<QString, QString>{{"width", "width"}}));
        QCOMPARE(ctl().status(), MeasureStatus::error); // a result is held
        QVERIFY(!ctl().error().has_value());
        QVERIFY(ctl().result().has_value());
        QVERIFY(ctl().stale());
        // A typed unit suffix wins.
        ctl().width()->setText("30 cm");
        measureAgain("h3");
        // "30 cm" is sent as 300 mm.
        QCOMPARE(env->previewBodies().last()["parameters_mm"].toObject()["width"].toString(), "300");
    }

    void invalidPlainSheetWithoutResult() {
        server().on("POST", previewPath, FakeResponse::data(resultJson("s1")));
        // The plain sheet starts without width and height. Firing the timer sends nothing and
        // leaves the state idle with both fields flagged.
        ctl().useSimpleSheet();
        env->fireDebounce();
        QVERIFY(env->settle());
        QCOMPARE(ctl().status(), MeasureStatus::idle);
        QCOMPARE(ctl().fieldErrors(), (QMap<QString, QString>{{"height", "height"}, {"width", "width"}}));
        QCOMPARE(server().count("POST", previewPath), 0);
        // Quantity 0 is refused even with valid sizes.
        ctl().quantity()->setText("0");
        ctl().width()->setText("700");
        ctl().height()->setText("1000");
        env->fireDebounce();
        QVERIFY(env->settle());
        QCOMPARE(ctl().fieldErrors(), (QMap<QString, QString>{{"quantity", "quantity"}}));
        ctl().quantity()->setText("1");
        env->fireDebounce();
        QVERIFY(env->settle());
        QCOMPARE(server().requestsTo(previewPath).last().body, QByteArray(kSheetBody));
    }

    void fullModuleBody() {
        env->takeUpModule();
        ctl().setMode("production_plan");
        ctl().setAllowRotate(true);
        ctl().setMaterialGrain("board", "long");
        ctl().quantity()->setText("1000");
        ctl().marginLeft()->setText("abc");
        ctl().marginRight()->setText("12,5");
        ctl().setupSheets()->setText("");
        ctl().allowance()->setText("7.5");
        measureAgain("h2");
        const QByteArray sent = server().requestsTo(previewPath).last().body;
        QCOMPARE(sent, QByteArray(kModuleBody));
        // lastBody holds the body exactly as sent.
        QCOMPARE(ctl().lastBody()->toJson(), QByteArray(kModuleBody));

        // Geometric mode sends no setup sheets and no allowance.
        ctl().setMode("anything");
        // An unknown mode falls back to geometric.
        QCOMPARE(ctl().mode(), "geometric");
        measureAgain("h3");
        const QJsonObject machine = env->previewBodies().last()["machine_profile"].toObject();
        QVERIFY(!machine.contains("setup_sheets"));
        QVERIFY(!machine.contains("allowance_percent"));
    }

    // A grammage must read as a positive number. A comma decimal is sent with a dot, and a blank
    // one is left out.
    void grammage_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: not sent; "!": field error
        QTest::newRow("zero") << "0"
                              << "!";
        QTest::newRow("word") << "abc"
                              << "!";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma") << "300,5"
                               << "300.5";
    }
    void grammage() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        env->takeUpModule();
        server().clearRequests();
        // The empty row types a space, which reads as blank, like the blank dimension in
        // moduleDimensions.
        ctl().role("board")->gsm->setText(typed.isEmpty() ? " " : typed);
        if (sent == "!") {
            env->fireDebounce();
            QVERIFY(env->settle());
            QCOMPARE(ctl().fieldErrors(), (QMap<QString, QString>{{"materials.board.gsm", "gsm"}}));
            QCOMPARE(server().count("POST", previewPath), 0);
            return;
        }
        measureAgain("h2");
        const QJsonObject board = env->previewBodies().last()["materials"].toArray().first().toObject();
        // gsm appears in the board entry only when a value was typed.
        QCOMPARE(board.contains("gsm"), !sent.isEmpty());
        if (!sent.isEmpty())
            QCOMPARE(board["gsm"].toString(), sent);
    }

    void unitSwitchConvertsWithoutMeasuring() {
        env->takeUpModule();
        ctl().width()->setText("297");
        ctl().depth()->setText("123.456");
        ctl().role("board")->sheetW->setText("700");
        ctl().role("board")->sheetH->setText("x");
        measureAgain("h2");
        server().clearRequests();
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        // A unit switch rewrites the texts with one changed signal. It neither arms the timer nor
        // marks the result stale.
        ctl().setUnit("cm");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(ctl().width()->text(), "29.7");
        // 123.456 mm shows as 12.35 cm, rounded to two decimals.
        QCOMPARE(ctl().depth()->text(), "12.35");
        QCOMPARE(ctl().role("board")->sheetW->text(), "70");
        QCOMPARE(ctl().role("board")->sheetH->text(), "x"); // stays as typed
        QVERIFY(!ctl().debounceTimer()->isActive());
        QVERIFY(!ctl().stale());
        ctl().setUnit("inch");
        // An unknown unit is ignored.
        QCOMPARE(ctl().unit(), "cm");
        ctl().setUnit("mm");
        QCOMPARE(ctl().width()->text(), "297");
        // Back in millimetres, 12.35 cm becomes 123.5, so the earlier rounding is not undone.
        QCOMPARE(ctl().depth()->text(), "123.5");
        QCOMPARE(ctl().status(), MeasureStatus::ready);
        QCoreApplication::processEvents();
        // Neither switch sent a measurement.
        QVERIFY(server().requests().isEmpty());
    }

    void revisionFillsInputs() {
        QVERIFY(ctl().roles().isEmpty()); // no roles before a module
        // Set before the module, so the revision's sizes arrive in centimetres: 120 mm shows as
        // 12.
        ctl().setUnit("cm");
        env->takeUpModule();
        QCOMPARE(ctl().width()->text(), "12");
        QCOMPARE(ctl().depth()->text(), "6");
        QCOMPARE(ctl().height()->text(), "20");
        QCOMPARE(ctl().basis(), "inside");
        QCOMPARE(ctl().role("board")->thickness->text(), "0.45");
        QVERIFY(!ctl().role("board")->gsmManual);
        // A typed thickness survives taking the module up again; typed dimensions do not.
        ctl().role("board")->thickness->setText("0.5");
        ctl().width()->setText("15");
        ctl().quantity()->setText("250");
        server().on("POST", previewPath, FakeResponse::data(resultJson("h2")));
        awaitTask(ctl().recalculate());
        QVERIFY(env->settle());
        QCOMPARE(ctl().role("board")->thickness->text(), "0.5");
        QCOMPARE(ctl().width()->text(), "12");
        // The typed quantity also survives.
        QCOMPARE(ctl().quantity()->text(), "250");
        // A basis the revision does not offer is refused.
        ctl().setBasis("neutral");
        QCOMPARE(ctl().basis(), "inside");
    }

    void catalogueMaterial() {
        // Material 5 mixes number and string sizes. Material 6 has string ids and a density, but
        // no grammage or sheet size.
        server().on("GET", "/v1/catalog", FakeResponse::data(object(R"({"materials": [
            {"id": 5, "category_id": 2, "gsm": 300, "width_mm": 700, "height_mm": "1000"},
            {"id": "6", "category_id": "3", "density": "1250.5"}], "material_categories": [{"id": 2}, {"id": 3}]})")));
        awaitTask(ctl().loadMaterials());
        QCOMPARE(ctl().materials().size(), 2);
        env->takeUpModule();
        RoleMaterial* board = ctl().role("board");

        // Choosing a material fills its grammage and sheet size without marking them manual, so
        // the body sends only the material id and thickness.
        ctl().setMaterial("board", 5);
        QCOMPARE(board->gsm->text(), "300");
        QCOMPARE(board->sheetW->text(), "700");
        QCOMPARE(board->sheetH->text(), "1000");
        QVERIFY(!board->gsmManual && !board->sheetManual);
        measureAgain("h2");
        QCOMPARE(env->previewBodies().last()["materials"].toArray().first().toObject(),
                 object(R"({"role": "board", "material_id": 5, "thickness_mm": "0.45"})"));

        // Typing over the chosen material makes the typed value win.
        board->gsm->setText("310");
        // Typing marks the grammage manual, and it is sent beside the material id.
        QVERIFY(board->gsmManual);
        measureAgain("h3");
        QCOMPARE(env->previewBodies().last()["materials"].toArray().first().toObject(),
                 object(R"({"role": "board", "material_id": 5, "gsm": "310", "thickness_mm": "0.45"})"));

        // Manual entry keeps the texts, which are then sent as typed.
        ctl().setMaterial("board", std::nullopt);
        QCOMPARE(board->gsm->text(), "310");
        measureAgain("h4");
        // Without a material, the sheet texts go out as sheet_mm.
        QCOMPARE(
            env->previewBodies().last()["materials"].toArray().first().toObject(),
            object(
                R"({"role": "board", "gsm": "310", "sheet_mm": ["700", "1000"], "thickness_mm": "0.45"})"));

        // Categories filter the choice; density stands in for a missing grammage.
        ctl().setMaterialCategory("board", QStringLiteral("3"));
        // Category "3" keeps material 6 only; a role the controller does not know gets the whole
        // list.
        QCOMPARE(ctl().materialsFor("board").size(), 1);
        QCOMPARE(ctl().materialsFor("nope").size(), 2);
        ctl().setMaterial("board", 6);
        QCOMPARE(board->gsm->text(), "1250.5");
        // A material without sheet sizes empties the sheet texts.
        QCOMPARE(board->sheetW->text(), "");
        ctl().setMaterialCategory("board", QString());
        QCOMPARE(ctl().materialsFor("board").size(), 2);
    }

    void parameterFieldsShareTheWidthInput() {
        QJsonObject rev = revisionJson(11);
        rev["dimension_mode"] = "parametric";
        rev["parameter_schema"] = object(R"({"fields": [{"name": "width"}, {"name": "length"}]})");
        env->takeUpModule(rev);
        // With a parametric schema, the schema's field names become the dimensions.
        QCOMPARE(ctl().dimensionNames(), QStringList({"width", "length"}));
        // The length shares the width input, so both send 120.
        QCOMPARE(env->previewBodies().last()["parameters_mm"].toObject(),
                 (QJsonObject{{"width", "120"}, {"length", "120"}}));
    }

    void dimensionNamesFromNominalSizes() {
        QJsonObject rev = revisionJson(11);
        rev["nominal_mm"] = object(R"({"width": 100, "depth": 0, "height": "x"})");
        env->takeUpModule(rev);
        // Only positive numeric nominal sizes name a dimension, so depth 0 and height "x" are
        // dropped.
        QCOMPARE(ctl().dimensionNames(), QStringList({"width"}));
    }

    // ---- Save ----

    void saveRefusedWithoutCurrentResult() {
        // Save needs a current result. With nothing measured, a stale result or an error, it
        // returns no id and sends no request; the stale case emits no changed either.
        server().on("POST", savePath, FakeResponse::data(resultJson("h1")));
        QCOMPARE(awaitTask(ctl().save()), std::optional<qint64>()); // nothing measured
        env->takeUpModule();
        ctl().width()->setText("130"); // stale and loading
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        QCOMPARE(awaitTask(ctl().save()), std::optional<qint64>());
        QCOMPARE(spy.count(), 0);
        server().on("POST", previewPath, FakeResponse::json(validationError(), 422));
        env->fireDebounce();
        QVERIFY(env->settle());
        QCOMPARE(awaitTask(ctl().save()), std::optional<qint64>()); // error
        QCOMPARE(server().count("POST", savePath), 0);
    }

    void secondSaveWhileSaving() {
        env->takeUpModule();
        server().on("POST", savePath,
                    FakeResponse::data(object(R"({"id": 41, "result": {"input_hash": "h1"}})")).after(100));
        auto first = ctl().save();
        // While the first save runs, a second returns no id at once and sends nothing.
        QVERIFY(ctl().saving());
        QCOMPARE(awaitTask(ctl().save()), std::optional<qint64>());
        QCOMPARE(awaitTask(std::move(first)), std::optional<qint64>(41));
        QCOMPARE(server().count("POST", savePath), 1);
    }

    void saveInstallsSnapshot() {
        env->takeUpModule();
        QJsonObject saved = resultJson("h1");
        saved["geometry_hash"] = "geo-saved";
        server().on("POST", savePath, FakeResponse::data(QJsonObject{{"id", 41}, {"result", saved}}));
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        QCOMPARE(awaitTask(ctl().save()), std::optional<qint64>(41));
        QCOMPARE(spy.count(), 2); // saving, saved
        QVERIFY(!ctl().saving());
        QCOMPARE(ctl().snapshotId(), std::optional<qint64>(41));
        QCOMPARE(ctl().result()->geometryHash(), "geo-saved"); // the saved measurement replaces the preview
        QVERIFY(ctl().snapshotCurrent());
        // The saved body is the previewed one, under its own key.
        const RecordedRequest req = server().requestsTo(savePath).first();
        QCOMPARE(req.body, server().requestsTo(previewPath).last().body);
        QCOMPARE(QString::fromLatin1(req.header("Idempotency-Key")),
                 HttpMeasurementApi::idempotencyKey(QString::fromUtf8(req.body)));
        // Saving the same inputs again sends the same key.
        awaitTask(ctl().save());
        QCOMPARE(server().requestsTo(savePath).last().header("Idempotency-Key"),
                 req.header("Idempotency-Key"));
    }

    void saveWithoutHashKeepsPreview() {
        env->takeUpModule();
        server().on("POST", savePath, FakeResponse::data(object(R"({"id": 41, "result": {"quantity": 1}})")));
        QCOMPARE(awaitTask(ctl().save()), std::optional<qint64>(41));
        QCOMPARE(ctl().result()->geometryHash(), "geo-res"); // no components: the preview stays
        // The saved input hash is the preview's h1, since the save answer carries none.
        QCOMPARE(ctl().savedInputHash(), std::optional<QString>("h1"));
        QVERIFY(ctl().snapshotCurrent());
    }

    void saveAnswerWithoutSnapshotId() {
        env->takeUpModule();
        // The answer has neither a result object nor a measurement_snapshot_id, so no snapshot is
        // recorded.
        server().on("POST", savePath, FakeResponse::data(object(R"({"id": 41, "input_hash": "h1"})")));
        QCOMPARE(awaitTask(ctl().save()), std::optional<qint64>());
        QVERIFY(!ctl().snapshotCurrent());
    }

    void snapshotFollowsInputs() {
        env->takeUpModule();
        server().on("POST", savePath,
                    FakeResponse::data(object(R"({"id": 41, "result": {"input_hash": "h1"}})")));
        awaitTask(ctl().save());
        QVERIFY(ctl().snapshotCurrent());
        ctl().width()->setText("130");
        QVERIFY(!ctl().snapshotCurrent()); // stale at once
        measureAgain("h2");
        QVERIFY(!ctl().snapshotCurrent());
        ctl().width()->setText("120");
        measureAgain("h1"); // back to the saved inputs
        QVERIFY(ctl().snapshotCurrent());
        // At the saved inputs, the hand-off carries snapshot 41.
        QCOMPARE(ctl().handoff()["measurement_snapshot_id"].toInt(), 41);
    }

    void saveFailureKeepsState() {
        env->takeUpModule();
        server().on("POST", savePath,
                    FakeResponse::data(object(R"({"id": 41, "result": {"input_hash": "h1"}})")));
        awaitTask(ctl().save());
        server().on("POST", savePath, FakeResponse::error(409, "CONFLICT", "Already saved elsewhere"));
        // A result answered again with the same hash is current, so save is allowed once more.
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        const ApiException e = expectApiError(ctl().save());
        QCOMPARE(e.code(), "CONFLICT");
        // Two changed signals: saving set, then cleared on the error. The earlier snapshot and the
        // ready state stay.
        QCOMPARE(spy.count(), 2);
        QVERIFY(!ctl().saving());
        QCOMPARE(ctl().snapshotId(), std::optional<qint64>(41));
        QCOMPARE(ctl().status(), MeasureStatus::ready);
        QVERIFY(!ctl().stale());
    }

    // Changes made while a save answer is on its way: an edited input, another module whose
    // revision never answers, or the plain sheet.
    void lateSaveAnswerIsNotInstalled_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("inputs changed") << "input";
        QTest::newRow("other module") << "module";
        QTest::newRow("plain sheet") << "sheet";
    }
    void lateSaveAnswerIsNotInstalled() {
        QFETCH(QString, change);
        env->takeUpModule();
        QJsonObject saved = resultJson("h1");
        saved["geometry_hash"] = "geo-saved";
        server().on("POST", savePath,
                    FakeResponse::data(QJsonObject{{"id", 41}, {"result", saved}}).after(150));
        server().on("GET", revisionPath(8, 21), FakeResponse::hang());
        auto saving = ctl().save();
        QVERIFY(ctl().saving());
        if (change == "input")
            ctl().width()->setText("130");
        else if (change == "module")
            ctl().useModule(moduleRecord(8, 21, "PM-8"));
        else
            ctl().useSimpleSheet();
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        // The late answer is discarded: save returns no id and nothing from it is installed.
        QCOMPARE(awaitTask(std::move(saving)), std::optional<qint64>());
        QCOMPARE(spy.count(), 1); // "saving" cleared
        QVERIFY(!ctl().saving());
        QCOMPARE(ctl().snapshotId(), std::optional<qint64>());
        QCOMPARE(ctl().savedInputHash(), std::optional<QString>());
        QVERIFY(!ctl().snapshotCurrent());
        QVERIFY(ctl().handoff()["measurement_snapshot_id"].isNull());
        // A held preview keeps its own geometry hash rather than the saved one.
        if (ctl().result())
            QCOMPARE(ctl().result()->geometryHash(), "geo-res");
    }

    void resizedEstimate() {
        QJsonObject answer = resultJson("h1");
        answer["resized"] = true;
        server().on("GET", revisionPath(7, 11), FakeResponse::data(revisionJson(11)));
        server().on("POST", previewPath, FakeResponse::data(answer));
        ctl().useModule(moduleRecord(7, 11));
        QVERIFY(env->settle());
        QVERIFY(ctl().resizedEstimate());
        ctl().width()->setText("1");
        // The resized flag clears at the first edit, before any new answer.
        QVERIFY(!ctl().resizedEstimate());
    }

    // ---- Hand-off ----

    void handoffOfModule() {
        // The hand-off reads the current texts without measuring. The blank depth goes as null,
        // the grammage as typed "300,5" and the quantity as a number, and there is no snapshot
        // before a save.
        env->takeUpModule();
        ctl().depth()->setText("");
        ctl().quantity()->setText("500");
        ctl().role("board")->gsm->setText("300,5");
        const QJsonObject h = ctl().handoff();
        QCOMPARE(h["module"].toObject()["code"].toString(), "PM-7");
        QCOMPARE(h["module_revision_id"].toInt(), 11);
        QCOMPARE(h["geometry_hash"].toString(), "geo-res");
        QVERIFY(h["measurement_snapshot_id"].isNull());
        QCOMPARE(h["input_hash"].toString(), "h1");
        QCOMPARE(h["parameters_mm"].toObject(),
                 (QJsonObject{{"width", "120"}, {"depth", QJsonValue::Null}, {"height", "200"}}));
        QCOMPARE(h["quantity"].toInt(), 500);
        const QJsonArray materials{
            QJsonObject{{"role", "board"}, {"material_id", QJsonValue::Null}, {"gsm", "300,5"}}};
        QCOMPARE(h["materials"].toArray(), materials);
    }

    void handoffWithoutResult() {
        server().on("GET", revisionPath(7, 11), FakeResponse::data(revisionJson(11)));
        server().on("POST", previewPath, FakeResponse::hang());
        awaitTask(ctl().useModule(moduleRecord(7, 11)));
        const QJsonObject h = ctl().handoff();
        // Without a result, the geometry hash comes from the revision and the input hash is null.
        QCOMPARE(h["geometry_hash"].toString(), "geo-rev");
        QVERIFY(h["input_hash"].isNull());
    }

    void handoffOfPlainSheet() {
        // A plain sheet has no module, revision or geometry hash. "70 cm" goes as "700" mm and the
        // unreadable quantity as null.
        ctl().useSimpleSheet();
        ctl().width()->setText("70 cm");
        ctl().quantity()->setText("x");
        const QJsonObject h = ctl().handoff();
        QVERIFY(h["module"].isNull());
        QVERIFY(h["module_revision_id"].isNull());
        QVERIFY(h["geometry_hash"].isNull());
        QCOMPARE(h["parameters_mm"].toObject(),
                 (QJsonObject{{"width", "700"}, {"height", QJsonValue::Null}}));
        QVERIFY(h["quantity"].isNull());
    }

    // ---- Disposal ----

    void disposedControllerIsSilent() {
        // After dispose the timer stops, edits no longer arm it, and the late answer changes
        // nothing.
        env->takeUpModule();
        server().on("POST", previewPath, FakeResponse::data(resultJson("late")).after(50));
        ctl().width()->setText("130");
        env->fireDebounce();
        QSignalSpy spy(&ctl(), &MeasurementController::changed);
        ctl().dispose();
        QVERIFY(!ctl().debounceTimer()->isActive());
        ctl().width()->setText("140");
        QVERIFY(!ctl().debounceTimer()->isActive());
        QTest::qWait(150); // the answer arrives and is dropped
        QCOMPARE(spy.count(), 0);
        QCOMPARE(ctl().result()->inputHash(), "h1");
    }

    void destroyedWhileRequestRuns() {
        env->takeUpModule();
        server().on("POST", previewPath, FakeResponse::data(resultJson("late")).after(50));
        ctl().width()->setText("130");
        env->fireDebounce();
        // The controller is destroyed while its preview is still pending.
        env->ctl.reset();
        QTest::qWait(150); // the answer arrives with nobody left to take it
        // Two previews: the first measurement and the one left running.
        QCOMPARE(server().count("POST", previewPath), 2);
    }
};

// Runs each slot with init before it and cleanup after it.
QTEST_MAIN(MeasurementControllerTest)
#include "measurement_controller_test.moc"
