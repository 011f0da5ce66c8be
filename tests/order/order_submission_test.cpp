// Order submission: the handoff's retries, the request bodies, the measurement match, and the
// wizard's submission against the fake server (one order per wizard, files once, unknown outcome).

#include "order/order_submission.h"

#include "catalog/server_module_library.h"
#include "l10n/l10n.h"
#include "order/order_wizard_state.h"
#include "order/wizard_services.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Malformed JSON gives an empty object, because a null QJsonDocument yields an empty object, so a
// bad literal fails as a comparison mismatch rather than a crash.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// Confirmation step with scripted answers: commitCustomer counts its calls and copies `customer`
// into `committed`, so resetting `customer` makes the commit yield nothing. confirmOrder keeps
// every order body it is shown, and confirmed() reports the latest answer.
class FakeConfirmation : public WizardConfirmation {
public:
    bool isReady() const override { return true; }
    bool confirmed() const override { return confirmedFlag; }
    QCoro::Task<std::optional<qint64>> commitCustomer() override {
        ++commits;
        committed = customer;
        co_return customer;
    }
    QCoro::Task<bool> confirmOrder(QJsonObject order) override {
        confirmedOrders.append(order);
        confirmedFlag = confirmAnswer;
        co_return confirmAnswer;
    }
    std::optional<qint64> committedCustomerId() const override { return committed; }
    std::optional<QDate> dueDate() const override { return due; }
    QString paymentType() const override { return QStringLiteral("cash"); }
    QJsonObject rushBody() const override { return QJsonObject{{"is_rush", false}}; }

    // The end-to-end tests expect this id as the order's customer_id; customerRefusedSendsNothing
    // resets it to model a refused customer.
    std::optional<qint64> customer = 41;
    std::optional<qint64> committed;
    std::optional<QDate> due;
    // Flipped by confirmationRefusedRepeatsOnlyIt to make confirmOrder refuse once and then
    // accept.
    bool confirmAnswer = true;
    bool confirmedFlag = false;
    int commits = 0;
    QList<QJsonObject> confirmedOrders;
};

// Measurement whose inputs live in a plain map. hasRevision becomes true once useModule has set a
// code. The revision id 5 and the snapshot id 88 that save returns are the values moduleEndToEnd
// expects in the order item.
class FakeMeasurement : public WizardMeasurement {
public:
    std::optional<QString> moduleCode() const override { return code; }
    bool hasRevision() const override { return code.has_value(); }
    bool hasRevisionError() const override { return false; }
    QStringList dimensionNames() const override { return {"width", "depth", "height"}; }
    QString input(const QString& name) const override { return inputs.value(name); }
    void setInput(const QString& name, const QString& text) override { inputs[name] = text; }
    QStringList materialRoles() const override { return {}; }
    std::optional<qint64> roleMaterial(const QString&) const override { return std::nullopt; }
    void setMaterial(const QString&, qint64) override {}
    QCoro::Task<> useModule(QJsonObject m, std::optional<qint64>) override {
        code = m.value("code").toString();
        co_return;
    }
    void loadMaterials() override {}
    QString mode() const override { return modeText; }
    void setMode(const QString& m) override { modeText = m; }
    bool hasResult() const override { return true; }
    // QString::toLongLong gives 0 for a missing or non-numeric "quantity", so this returns 0
    // there, not nullopt.
    std::optional<qint64> resultQuantity() const override { return inputs.value("quantity").toLongLong(); }
    std::optional<qint64> revisionId() const override { return 5; }
    // Passes the three inputs through as their raw text, not as numbers.
    QJsonObject handoffParameters() const override {
        return QJsonObject{{"width", inputs.value("width")},
                           {"depth", inputs.value("depth")},
                           {"height", inputs.value("height")}};
    }
    // Counts saves so a test can check that submission takes one snapshot.
    QCoro::Task<std::optional<qint64>> save() override {
        ++saves;
        co_return 88;
    }
    std::optional<QString> code;
    QMap<QString, QString> inputs;
    // Starts as "geometric"; moduleEndToEnd checks that submission switched it to
    // "production_plan".
    QString modeText = "geometric";
    int saves = 0;
};

struct Submission {
    // The module library is reset first so that no module state from an earlier test in the same
    // process reaches this wizard. The routes give one product type, material 4 (the one
    // toConfirmation picks), empty module and category lists, a priced preview and a saved
    // calculation with id 77.
    explicit Submission(WizardMeasurement* measurement = nullptr) {
        ServerModuleLibrary::resetProcessState();
        api.server->on("GET", "/v1/catalog", FakeResponse::data(parse(R"({"product_types": [{"id": 1}],
                         "materials": [{"id": 4, "width_mm": 700, "height_mm": 1000, "name": "Board"}]})")));
        api.server->on("GET", "/v1/packaging-modules", FakeResponse::data(QJsonArray{}));
        api.server->on("GET", "/v1/packaging-categories", FakeResponse::data(QJsonArray{}));
        // cost_total is text here; skippedModuleEndToEnd checks that it reaches the order as the
        // number 350000.5.
        api.server->on("POST", "/v1/calculations/preview",
                       FakeResponse::data(QJsonObject{{"sell_total", 500000}, {"cost_total", "350000.5"}}));
        api.server->on("POST", "/v1/calculations", FakeResponse::data(QJsonObject{{"calculation_id", 77}}));
        // No initial module code and no references service. The wizard keeps a pointer to
        // `confirmation`, which is declared before `state` and so outlives it.
        state = std::make_unique<OrderWizardState>(std::nullopt, measurement, &confirmation, nullptr);
        // Signals are connected before start() so nothing emitted while starting is missed.
        QObject::connect(state.get(), &OrderWizardState::toast,
                         [this](const QString& t, bool) { toasts.append(t); });
        QObject::connect(state.get(), &OrderWizardState::orderCreated, [this] { ++created; });
        QObject::connect(state.get(), &OrderWizardState::retryConfirmationNeeded,
                         [this] { ++askedToConfirm; });
        state->start();
    }
    // Skips the module, fills the form and takes the draft to the confirmation step.
    void toConfirmation() {
        state->skipToCalc();
        NewOrderViewState* form = state->form();
        QTRY_VERIFY(!form->catalogLoading());
        form->edit(NewOrderViewState::Field::name, "Labels");
        form->chooseMaterial(4);
        form->flushPriceTimers();
        // QTRY_VERIFY runs the event loop until the preview answer arrives. Without a price,
        // next() refuses to leave the calculation step, as nextFromCalculation shows.
        QTRY_VERIFY(form->preview().has_value());
        state->next();
        // Step 2 is the confirmation step that submitTask works from.
        QCOMPARE(state->step(), 2);
    }
    // awaitTask drives the coroutine to its end. retry=true stands for the explicit second
    // confirmation that lostAnswerNeedsSecondConfirmation needs after an unknown order outcome.
    void submit(bool retry = false) { awaitTask(state->submitTask(retry)); }
    // Writes a file whose content is its own name and returns the full path. The uploads are
    // expected to carry only the base name.
    QString file(const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(name.toUtf8());
        return path;
    }

    // Members are destroyed in reverse order, so `state` goes before `confirmation`, `dir` and
    // `api`, which it or its requests use.
    ApiFixture api;
    QTemporaryDir dir;
    FakeConfirmation confirmation;
    std::unique_ptr<OrderWizardState> state;
    QStringList toasts;
    int created = 0;
    int askedToConfirm = 0;
};

} // namespace

class OrderSubmissionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handoffKeepsProgress();
    void calculationBodyMembers();
    void orderBodyMembers();
    void measurementMatch_data();
    void measurementMatch();
    void fileNames();
    void skippedModuleEndToEnd();
    void moduleEndToEnd();
    void customerRefusedSendsNothing();
    void attachRetryResumes();
    void missingOrderIdNeverCreatesAgain();
    void lostAnswerNeedsSecondConfirmation();
    void confirmationRefusedRepeatsOnlyIt();
};

// The handoff remembers a created order across failures. The first submit creates order 5, then
// the attach throws. The exception escapes, but the order is kept and running() is false. The
// second submit skips create (creates stays 1) and attaches again (attaches 2). The third submit
// calls neither, because the attach is already done.
void OrderSubmissionTest::handoffKeepsProgress() {
    CatalogOrderHandoff handoff;
    int creates = 0;
    int attaches = 0;
    bool failAttach = true;
    auto create = [&]() -> QCoro::Task<QJsonObject> {
        ++creates;
        co_return QJsonObject{{"id", 5}};
    };
    auto attach = [&](QJsonObject) -> QCoro::Task<> {
        ++attaches;
        if (failAttach)
            throw std::runtime_error("upload failed");
        co_return;
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(handoff.submit(attach, create)));
    QVERIFY(handoff.order().has_value());
    QVERIFY(!handoff.attachDone());
    QVERIFY(!handoff.running());
    failAttach = false;
    QCOMPARE(awaitTask(handoff.submit(attach, create)).value("id").toInt(), 5);
    QCOMPARE(creates, 1);
    QCOMPARE(attaches, 2);
    awaitTask(handoff.submit(attach, create));
    QCOMPARE(attaches, 2); // attached once done
}

void OrderSubmissionTest::calculationBodyMembers() {
    // Traced through calculationBody: calc_quantity is renamed to quantity. A null braq becomes
    // braq_qty 0, and the null piece_mm is dropped. die_cut "none" is added. Every other member,
    // height 50.5 included, passes through unchanged.
    const QJsonObject body = calculationBody(parse(R"({"product_type_id": 1, "material_id": 4, "width_mm": 90,
        "height_mm": 50.5, "calc_quantity": 1100, "braq": null, "colors_front": 4, "colors_back": 0,
        "finishing": ["lam"], "per_sheet": 24, "piece_mm": null, "divisions": 4, "ctp": 0, "print": false})"));
    QCOMPARE(body, parse(R"({"product_type_id": 1, "material_id": 4, "width_mm": 90, "height_mm": 50.5,
        "quantity": 1100, "braq_qty": 0, "colors_front": 4, "colors_back": 0, "finishing": ["lam"],
        "die_cut": "none", "per_sheet": 24, "divisions": 4, "ctp": 0, "print": false})"));
}

void OrderSubmissionTest::orderBodyMembers() {
    const QJsonObject draft =
        parse(R"({"product_type_id": 1, "name": "Labels", "width_mm": 90, "height_mm": 50,
        "quantity": 1000, "braq": 20, "material_id": 4, "finishing": [], "colors_front": 4, "colors_back": 0,
        "unit": 500, "total": 500000, "cost": "350000.5"})");
    // In order: customer id, payment type, rush members, draft token and due date. The expected
    // body shows the rush members merged into the top level (is_rush false).
    OrderTerms terms{41, "cash", QJsonObject{{"is_rush", false}}, QString("tok"), QString("2025-03-01")};
    // The arguments after the terms are the module record, the depth 60, the calculation id 77 and
    // the revision ids. The module name prefixes the item name ("Tray — Labels"), and the two
    // revision ids are copied into the item.
    const QJsonObject withModule =
        orderBody(draft, terms, QJsonObject{{"id", 9}, {"name", "Tray"}}, 60, 77,
                  QJsonObject{{"module_revision_id", 3}, {"measurement_snapshot_id", 8}});
    // Draft names map to item names: braq 20 to defect_limit_qty, unit to unit_price, total to
    // total_price. The cost text "350000.5" becomes the number cost_price.
    QCOMPARE(withModule, parse(R"({"customer_id": 41, "payment_type": "cash", "is_rush": false,
        "reference_draft_token": "tok", "due_date": "2025-03-01", "items": [{"product_type_id": 1,
        "name": "Tray — Labels", "packaging_module_id": 9, "width_mm": 90, "height_mm": 50, "depth_mm": 60,
        "quantity": 1000, "defect_limit_qty": 20, "material_id": 4, "finishing": [], "colors_front": 4,
        "colors_back": 0, "unit_price": 500, "total_price": 500000, "cost_price": 350000.5, "calculation_id": 77,
        "module_revision_id": 3, "measurement_snapshot_id": 8}]})"));

    // Second case: a zero braq leaves out defect_limit_qty, and a non-numeric cost gives
    // cost_price 0. With an empty module, the item has no packaging_module_id and no name prefix,
    // and the depth argument of 60 is not used: depth_mm is null.
    QJsonObject noBraq = draft;
    noBraq.insert("braq", 0);
    noBraq.insert("cost", "n/a");
    const QJsonObject item = orderBody(noBraq, OrderTerms{41, "transfer", {}, {}, {}}, {}, 60, 77, {})
                                 .value("items")
                                 .toArray()
                                 .at(0)
                                 .toObject();
    QVERIFY(!item.contains("defect_limit_qty"));
    QVERIFY(!item.contains("packaging_module_id"));
    QVERIFY(item.value("depth_mm").isNull());
    QCOMPARE(item.value("name").toString(), "Labels");
    QCOMPARE(item.value("cost_price").toDouble(), 0.0);
}

void OrderSubmissionTest::measurementMatch_data() {
    // params are the measurement's parameters, names its dimension names, and depth the module
    // depth, where a negative value means none. The draft compared against is 120 wide and 60
    // high.
    QTest::addColumn<QString>("params");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<double>("depth");
    QTest::addColumn<bool>("matches");
    const QStringList all{"width", "depth", "height"};
    // 120.0004 as text matches but 120.0006 does not, so the width tolerance lies between 0.0004
    // and 0.0006, and text values are read as numbers.
    QTest::newRow("within tolerance")
        << R"({"width": "120.0004", "height": 60, "depth": 40})" << all << 40.0 << true;
    QTest::newRow("outside tolerance")
        << R"({"width": 120.0006, "height": 60, "depth": 40})" << all << 40.0 << false;
    QTest::newRow("height differs") << R"({"width": 120, "height": 61, "depth": 40})" << all << 40.0 << false;
    // Without a height dimension and without a module depth, the measured depth 60 is compared
    // with the draft height 60.
    QTest::newRow("depth against draft height")
        << R"({"width": 120, "depth": 60})" << QStringList{"width", "depth"} << -1.0 << true;
    // With height among the names and no module depth, the measured depth of 1 is not checked, so
    // the row still matches on width 120 and height 60.
    QTest::newRow("depth check skipped")
        << R"({"width": 120, "height": 60, "depth": 1})" << all << -1.0 << true;
}

void OrderSubmissionTest::measurementMatch() {
    QFETCH(QString, params);
    QFETCH(QStringList, names);
    QFETCH(double, depth);
    QFETCH(bool, matches);
    const QJsonObject draft = parse(R"({"width_mm": 120, "height_mm": 60, "quantity": 1000})");
    const QJsonObject p = QJsonDocument::fromJson(params.toUtf8()).object();
    const std::optional<double> d = depth < 0 ? std::nullopt : std::optional(depth);
    QCOMPARE(measurementMatchesDraft(d, draft, 1000, names, p), matches);
    // Whatever the row, an unknown quantity or one that differs from the draft's 1000 (here 999)
    // never matches.
    QVERIFY(!measurementMatchesDraft(d, draft, std::nullopt, names, p));
    QVERIFY(!measurementMatchesDraft(d, draft, 999, names, p));
}

void OrderSubmissionTest::fileNames() {
    // Both backslash and slash separators are stripped; a bare name comes back unchanged.
    QCOMPARE(uploadFileName("C:\\Users\\a\\logo.png"), "logo.png");
    QCOMPARE(uploadFileName("/tmp/x/logo.png"), "logo.png");
    QCOMPARE(uploadFileName("logo.png"), "logo.png");
}

// Skipped-module path from confirmation to files. One order POST carries an Idempotency-Key, and
// each attached file is a separate POST in the order given. The note goes out trimmed as each
// file's comment, the category is "artwork", and the toast names the server's order number.
void OrderSubmissionTest::skippedModuleEndToEnd() {
    Submission s;
    s.api.server->on("POST", "/v1/orders", FakeResponse::data(QJsonObject{{"id", 501}, {"number", "A-501"}}));
    s.api.server->on("POST", "/v1/orders/501/files", FakeResponse::data(QJsonObject{}));
    s.toConfirmation();
    s.state->setAttachedFiles({s.file("a.pdf"), s.file("b.png")});
    s.state->setNote("  Blue logo  ");
    // Set after reaching step 2; the body still carries it, so the due date is read at submit
    // time.
    s.confirmation.due = QDate(2025, 3, 1);
    s.submit();
    QCOMPARE(s.created, 1);
    QCOMPARE(s.api.server->count("POST", "/v1/orders"), 1);
    const RecordedRequest order = s.api.server->requestsTo("/v1/orders").first();
    QVERIFY(!order.header("Idempotency-Key").isEmpty());
    const QJsonObject body = order.json().toObject();
    QCOMPARE(body.value("customer_id").toInt(), 41);
    QCOMPARE(body.value("due_date").toString(), "2025-03-01");
    const QJsonObject item = body.value("items").toArray().at(0).toObject();
    QCOMPARE(item.value("name").toString(), "Labels");
    QCOMPARE(item.value("calculation_id").toInt(), 77);
    QCOMPARE(item.value("cost_price").toDouble(), 350000.5); // a numeric text reaches the order as its number
    QVERIFY(item.value("depth_mm").isNull());
    QVERIFY(!item.contains("module_revision_id"));
    const QList<RecordedRequest> files = s.api.server->requestsTo("/v1/orders/501/files");
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].part("file")->fileName, "a.pdf");
    QCOMPARE(files[1].part("file")->fileName, "b.png");
    QCOMPARE(files[0].part("comment")->data, "Blue logo");
    QCOMPARE(files[0].part("category")->data, "artwork");
    QCOMPARE(s.toasts.last(), l10n::tr("o.wiz.confirmedSent", {{"number", "A-501"}}));
    QVERIFY(s.state->attachDone());
    QVERIFY(!s.state->submitting());
}

// Module path. The single approved module is chosen automatically, and its width of 200 flows into
// the form and the calculation body. Its depth of 60 and name reach the order item, with revision
// 5 and snapshot 88 from the fake. Submission puts the measurement in "production_plan" mode and
// saves it once.
void OrderSubmissionTest::moduleEndToEnd() {
    FakeMeasurement measurement;
    ApiFixture* api = nullptr;
    Submission s(&measurement);
    api = &s.api;
    // Registered after the fixture's start() has already loaded an empty list, so
    // loadServerModules() is needed to fetch it.
    api->server->on("GET", "/v1/packaging-modules",
                    FakeResponse::data(QJsonArray{QJsonObject{{"id", 2},
                                                              {"code", "M2"},
                                                              {"name", "Tray"},
                                                              {"fold_status", "approved"},
                                                              {"width_mm", 200},
                                                              {"height_mm", 100},
                                                              {"depth_mm", 60}}}));
    api->server->on("POST", "/v1/orders", FakeResponse::data(QJsonObject{{"id", 600}, {"number", "B-600"}}));
    api->server->on("POST", "/v1/orders/600/files", FakeResponse::data(QJsonObject{}));
    s.state->loadServerModules();
    QTRY_VERIFY(s.state->chosen().has_value());
    s.state->next();
    QCOMPARE(s.state->step(), 1);
    NewOrderViewState* form = s.state->form();
    QTRY_VERIFY(!form->catalogLoading());
    QTRY_COMPARE(form->text(NewOrderViewState::Field::width), "200");
    form->edit(NewOrderViewState::Field::name, "Labels");
    form->chooseMaterial(4);
    form->flushPriceTimers();
    QTRY_VERIFY(form->preview().has_value());
    s.state->next();
    QCOMPARE(s.state->step(), 2);
    s.state->setAttachedFiles({s.file("art.pdf")});
    s.submit();
    QCOMPARE(s.created, 1);
    QCOMPARE(api->server->count("POST", "/v1/orders"), 1);
    QCOMPARE(api->server->count("POST", "/v1/calculations"), 1);
    const QJsonObject calc = api->server->requestsTo("/v1/calculations").first().json().toObject();
    QCOMPARE(calc.value("width_mm").toInt(), 200);
    QCOMPARE(calc.value("material_id").toInt(), 4);
    const QJsonObject item = api->server->requestsTo("/v1/orders")
                                 .first()
                                 .json()
                                 .toObject()
                                 .value("items")
                                 .toArray()
                                 .at(0)
                                 .toObject();
    QCOMPARE(item.value("name").toString(), "Tray — Labels");
    QCOMPARE(item.value("packaging_module_id").toInt(), 2);
    QCOMPARE(item.value("depth_mm").toInt(), 60);
    QCOMPARE(item.value("module_revision_id").toInt(), 5);
    QCOMPARE(item.value("measurement_snapshot_id").toInt(), 88);
    QCOMPARE(measurement.modeText, "production_plan");
    QCOMPARE(measurement.saves, 1);
    QCOMPARE(api->server->requestsTo("/v1/orders/600/files").size(), 1);
}

// Once commitCustomer yields no id, submission stops before the calculation is saved or the order
// created, and the submitting flag is cleared again.
void OrderSubmissionTest::customerRefusedSendsNothing() {
    Submission s;
    s.toConfirmation();
    s.confirmation.customer.reset();
    s.submit();
    QCOMPARE(s.api.server->count("POST", "/v1/calculations"), 0);
    QCOMPARE(s.api.server->count("POST", "/v1/orders"), 0);
    QVERIFY(!s.state->submitting());
}

void OrderSubmissionTest::attachRetryResumes() {
    Submission s;
    s.api.server->on("POST", "/v1/orders", FakeResponse::data(QJsonObject{{"id", 9}}));
    s.api.server->on("POST", "/v1/orders/9/files",
                     QList<FakeResponse>{FakeResponse::data(QJsonObject{}),
                                         FakeResponse::error(422, "BIG", "Too large"),
                                         FakeResponse::data(QJsonObject{})});
    s.toConfirmation();
    s.state->setAttachedFiles({s.file("1.pdf"), s.file("2.pdf"), s.file("3.pdf")});
    s.submit();
    QCOMPARE(s.toasts.last(), "Too large");
    QVERIFY(s.state->hasOrder());
    QVERIFY(!s.state->attachDone());
    QCOMPARE(s.created, 0);
    s.submit();
    QCOMPARE(s.api.server->count("POST", "/v1/orders"), 1);
    QCOMPARE(s.api.server->count("POST", "/v1/calculations"), 1);
    const QList<RecordedRequest> files = s.api.server->requestsTo("/v1/orders/9/files");
    QCOMPARE(files.size(), 4); // 1, 2 (refused), 2, 3: the first file is not posted twice
    QCOMPARE(files[2].part("file")->fileName, "2.pdf");
    QCOMPARE(files[3].part("file")->fileName, "3.pdf");
    QCOMPARE(s.created, 1);
}

// An answer without an id leaves the wizard unable to attach files or report success. A second
// submit shows the missing-id toast again instead of posting the order a second time.
void OrderSubmissionTest::missingOrderIdNeverCreatesAgain() {
    Submission s;
    s.api.server->on("POST", "/v1/orders", FakeResponse::data(QJsonObject{{"number", "X"}}));
    s.toConfirmation();
    s.submit();
    s.submit();
    QCOMPARE(s.toasts.last(), l10n::tr("o.wiz.noOrderId"));
    QCOMPARE(s.api.server->count("POST", "/v1/orders"), 1);
    QCOMPARE(s.created, 0);
}

// The first two order POSTs lose their answers, so the outcome is unknown and no order is held.
// The third answers with id 12.
void OrderSubmissionTest::lostAnswerNeedsSecondConfirmation() {
    Submission s;
    s.api.server->on("POST", "/v1/orders",
                     QList<FakeResponse>{FakeResponse::drop(), FakeResponse::drop(),
                                         FakeResponse::data(QJsonObject{{"id", 12}})});
    s.toConfirmation();
    s.submit();
    QVERIFY(s.state->orderStateUnknown());
    QCOMPARE(s.toasts.last(), l10n::tr("o.wiz.orderUnknown"));
    QVERIFY(!s.state->hasOrder());
    // A plain press only asks; nothing is sent.
    const int sent = s.api.server->count("POST", "/v1/orders"); // the HTTP client may resend once itself
    // With the outcome unknown, a plain submit only emits retryConfirmationNeeded.
    s.submit();
    QCOMPARE(s.askedToConfirm, 1);
    QCOMPARE(s.api.server->count("POST", "/v1/orders"), sent);
    // The explicit second confirmation creates, with the same idempotency key.
    s.submit(true);
    QCOMPARE(s.api.server->count("POST", "/v1/orders"), sent + 1);
    const QList<RecordedRequest> orders = s.api.server->requestsTo("/v1/orders");
    QVERIFY(!orders.first().header("Idempotency-Key").isEmpty());
    // The same key on the first and last POSTs lets the server recognise the repeat as the same
    // order.
    QCOMPARE(orders.first().header("Idempotency-Key"), orders.last().header("Idempotency-Key"));
    QCOMPARE(s.created, 1);
    QVERIFY(!s.state->orderStateUnknown());
}

// A refused confirmation still finishes the file stage (no files here), so attachDone() is true
// but no order is reported. The next submit commits the customer and asks for confirmation again,
// two of each, yet posts no second order or calculation.
void OrderSubmissionTest::confirmationRefusedRepeatsOnlyIt() {
    Submission s;
    s.api.server->on("POST", "/v1/orders", FakeResponse::data(QJsonObject{{"id", 3}}));
    s.toConfirmation();
    s.confirmation.confirmAnswer = false;
    s.submit();
    QCOMPARE(s.created, 0);
    QVERIFY(s.state->attachDone());
    s.confirmation.confirmAnswer = true;
    s.submit();
    QCOMPARE(s.created, 1);
    QCOMPARE(s.confirmation.confirmedOrders.size(), 2);
    QCOMPARE(s.confirmation.commits, 2);
    QCOMPARE(s.api.server->count("POST", "/v1/orders"), 1);
    QCOMPARE(s.api.server->count("POST", "/v1/calculations"), 1);
}

QTEST_GUILESS_MAIN(OrderSubmissionTest)
#include "order_submission_test.moc"
