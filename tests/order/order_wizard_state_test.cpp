// The order wizard's state: open-wizard count, moves between the steps and their refusals, the
// module catalogue loads and their rules, and the mirroring of the calculation into the measurement.

#include "order/order_wizard_state.h"

#include "catalog/server_module_library.h"
#include "l10n/l10n.h"
#include "order/wizard_services.h"
#include "platform/prefs.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The id is the code without its first character ("M3" gives 3). depth_mm is only present when d
// is positive, and every module is in category 5.
QJsonObject module(const QString& code, const QString& updated = "2025-01-01", double w = 200, double h = 100,
                   double d = 0, const QString& status = "approved") {
    QJsonObject m{
        {"id", code.mid(1).toInt()}, {"code", code},  {"name", "Module " + code}, {"fold_status", status},
        {"updated_at", updated},     {"width_mm", w}, {"height_mm", h},           {"category_id", 5}};
    if (d > 0)
        m.insert("depth_mm", d);
    return m;
}

// Measurement that records the quantity passed to each useModule call and counts material sets and
// loads. hasRevision follows the `revision` flag, and roleMaterial gives nullopt for a role never
// set.
class FakeMeasurement : public WizardMeasurement {
public:
    std::optional<QString> moduleCode() const override { return code; }
    bool hasRevision() const override { return revision; }
    bool hasRevisionError() const override { return false; }
    QStringList dimensionNames() const override { return names; }
    QString input(const QString& name) const override { return inputs.value(name); }
    void setInput(const QString& name, const QString& text) override { inputs[name] = text; }
    QStringList materialRoles() const override { return roles; }
    std::optional<qint64> roleMaterial(const QString& role) const override {
        return materials.contains(role) ? std::optional(materials.value(role)) : std::nullopt;
    }
    void setMaterial(const QString& role, qint64 id) override {
        materials[role] = id;
        ++materialSets;
    }
    QCoro::Task<> useModule(QJsonObject m, std::optional<qint64> quantity) override {
        code = m.value("code").toString();
        used.append(quantity);
        co_return;
    }
    void loadMaterials() override { ++materialLoads; }

    std::optional<QString> code;
    bool revision = false;
    QStringList names{"width", "depth", "height"};
    QMap<QString, QString> inputs;
    QStringList roles;
    QMap<QString, qint64> materials;
    QList<std::optional<qint64>> used;
    int materialSets = 0;
    int materialLoads = 0;
};

// `blocks` decides whether the references refuse the move off the calculation step.
class FakeReferences : public WizardReferences {
public:
    bool blocksNext() const override { return blocks; }
    bool blocks = false;
};

struct Wizard {
    // The module library is reset so each test starts from fresh process state. The wizard itself
    // is built only in start(), so a test can register routes and an initial code before it
    // exists.
    explicit Wizard(std::optional<QString> initial = std::nullopt) : initialCode(std::move(initial)) {
        ServerModuleLibrary::resetProcessState();
        api.server->on("GET", "/v1/catalog", FakeResponse::data(QJsonObject{}));
    }
    void serve(const QJsonArray& modules, const QJsonArray& categories = {}) {
        api.server->on("GET", "/v1/packaging-modules", FakeResponse::data(modules));
        api.server->on("GET", "/v1/packaging-categories", FakeResponse::data(categories));
    }
    void start() {
        state = std::make_unique<OrderWizardState>(initialCode, &measurement, nullptr, &refs);
        QObject::connect(state.get(), &OrderWizardState::toast,
                         [this](const QString& t, bool) { toasts.append(t); });
        state->start();
    }
    // Waits for loading to begin and then to end. Waiting only for the end could pass before the
    // load had started.
    void loaded() {
        QTRY_VERIFY(state->catalogLoading());
        QTRY_VERIFY(!state->catalogLoading());
    }

    ApiFixture api;
    std::optional<QString> initialCode;
    FakeMeasurement measurement;
    FakeReferences refs;
    // Declared after `measurement` and `refs`, so it is destroyed before the services it points
    // to.
    std::unique_ptr<OrderWizardState> state;
    QStringList toasts;
};

} // namespace

class OrderWizardStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openWizardsCounted();
    void initialModuleChosen_data();
    void initialModuleChosen();
    void failedLoadThenSuccess();
    void moduleLeavesCatalogue();
    void newStampReplacesRecordKeepsDims();
    void categoryFilterCleared();
    void nextFromModuleStep();
    void nextFromCalculation();
    void backAndSkip();
    void dimensionRules();
    void calcInputsMirrored();
    void catalogueLanguage();
};

void OrderWizardStateTest::openWizardsCounted() {
    ApiFixture api;
    // The count is read relative to `before`, so wizards built in other tests don't affect it.
    // Building a wizard raises it, and destroying it, by scope or reset, lowers it.
    const int before = SelfUpdater::openWizards();
    {
        OrderWizardState a(std::nullopt, nullptr, nullptr, nullptr);
        auto b = std::make_unique<OrderWizardState>(std::nullopt, nullptr, nullptr, nullptr);
        QCOMPARE(SelfUpdater::openWizards(), before + 2);
        b.reset();
        QCOMPARE(SelfUpdater::openWizards(), before + 1);
    }
    QCOMPARE(SelfUpdater::openWizards(), before);
    SelfUpdater::wizardClosed();
    QCOMPARE(SelfUpdater::openWizards(), 0);
}

void OrderWizardStateTest::initialModuleChosen_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("chosen");
    // A known initial code is chosen. An unknown code or no code falls back to M2, the first
    // approved module.
    QTest::newRow("named") << "M3"
                           << "M3";
    QTest::newRow("unknown") << "NOPE"
                             << "M2";
    QTest::newRow("none") << QString() << "M2";
}

void OrderWizardStateTest::initialModuleChosen() {
    QFETCH(QString, initial);
    QFETCH(QString, chosen);
    Wizard w(initial.isEmpty() ? std::nullopt : std::optional(initial));
    // M1 is not approved: it is never offered.
    w.serve(QJsonArray{module("M1", "x", 1, 1, 0, "draft"), module("M2"), module("M3", "x", 150, 80, 40)});
    w.start();
    // Materials are loaded once by start(), before the catalogue answer is processed.
    QVERIFY(w.measurement.materialLoads == 1);
    w.loaded();
    // Two, because the draft M1 is filtered out.
    QCOMPARE(w.state->modules().size(), 2);
    QCOMPARE(w.state->chosen()->code, chosen);
    QVERIFY(w.state->moduleAttached());
    QCOMPARE(w.measurement.code, std::optional(chosen));
    // The width text comes from the chosen module: M3 is 150 wide, M2 200.
    QCOMPARE(w.state->dimText("width"), chosen == "M3" ? "150" : "200");
    // Choosing a module does not move the wizard off the module step.
    QCOMPARE(w.state->step(), 0);
}

void OrderWizardStateTest::failedLoadThenSuccess() {
    // The first module fetch fails with 503 and the second succeeds.
    Wizard w;
    w.api.server->on("GET", "/v1/packaging-modules",
                     QList<FakeResponse>{FakeResponse::error(503, "DOWN", "down"),
                                         FakeResponse::data(QJsonArray{module("M2")})});
    w.api.server->on("GET", "/v1/packaging-categories", FakeResponse::data(QJsonArray{}));
    w.start();
    w.loaded();
    // The error is kept as its message key.
    QCOMPARE(w.state->catalogError(), std::optional<QString>("o.wiz.catalogLoadFailed"));
    QVERIFY(!w.state->chosen());
    w.state->skipToCalc();
    QCOMPARE(w.state->step(), 1);
    w.state->loadServerModules();
    w.loaded();
    QCOMPARE(w.state->catalogError(), std::nullopt);
    // The step is not reset by the later choice.
    QCOMPARE(w.state->chosen()->code, "M2"); // chosen by the later load, whatever the step
    QCOMPARE(w.state->step(), 1);
}

void OrderWizardStateTest::moduleLeavesCatalogue() {
    Wizard w;
    w.serve(QJsonArray{module("M2"), module("M3")});
    w.start();
    w.loaded();
    // The new list lacks the chosen M2, so the choice, its record and the design are cleared.
    w.state->applyCatalog({module("M3")}, {});
    QVERIFY(!w.state->chosen());
    QVERIFY(!w.state->chosenModule());
    QVERIFY(w.state->design().isEmpty());
    QVERIFY(w.state->moduleAttached()); // the flags stay as they were

    // With an order created the wizard keeps its module and its step.
    w.state->chooseModule(module("M3"));
    // Once an order exists, a catalogue without the chosen module no longer clears it.
    w.state->setHasOrder(true);
    w.state->applyCatalog({module("M4")}, {});
    QCOMPARE(w.state->chosen()->code, "M3");
}

void OrderWizardStateTest::newStampReplacesRecordKeepsDims() {
    Wizard w;
    w.serve(QJsonArray{module("M2")});
    w.start();
    w.loaded();
    // A width the user typed, to check that a newer record keeps it.
    w.state->setDimText("width", "210");
    QJsonObject newer = module("M2", "2025-02-02");
    newer["name"] = "Renamed";
    // Same code with a newer updated_at: the stored record and the shown name are replaced.
    w.state->applyCatalog({newer}, {});
    QCOMPARE(w.state->chosenModule()->value("updated_at").toString(), "2025-02-02");
    QCOMPARE(w.state->chosen()->name, "Renamed");
    QCOMPARE(w.state->dimText("width"), "210");
}

void OrderWizardStateTest::categoryFilterCleared() {
    Wizard w;
    w.serve(QJsonArray{module("M2")}, QJsonArray{QJsonObject{{"id", 5}, {"slug", "boxes"}}});
    w.start();
    w.loaded();
    // The filter survives a catalogue that still has category 5 and is cleared by one that lacks
    // it.
    w.state->setCategoryFilter("5");
    w.state->applyCatalog({module("M2")}, {QJsonObject{{"id", 5}}});
    QCOMPARE(w.state->categoryFilter(), "5");
    w.state->applyCatalog({module("M2")}, {QJsonObject{{"id", 6}}});
    QCOMPARE(w.state->categoryFilter(), QString());
}

void OrderWizardStateTest::nextFromModuleStep() {
    Wizard w;
    w.serve(QJsonArray{});
    w.start();
    w.loaded();
    w.state->skipToCalc();
    w.state->back();
    QCOMPARE(w.state->step(), 0);
    QVERIFY(w.state->moduleSkipped());
    w.state->next();
    QCOMPARE(w.toasts, QStringList{"Modul tanlang"});
    QVERIFY(!w.state->moduleSkipped()); // cleared even though the move was refused
    QCOMPARE(w.state->step(), 0);

    w.state->useSaved(module("M2"));
    w.state->setDimText("height", "abc");
    w.state->next();
    // The height "abc" is not a valid size, so the move is refused with this toast.
    QCOMPARE(w.toasts.last(), "Avval modul o\u2018lchamini to\u2018g\u2018ri kiriting");
    QCOMPARE(w.state->step(), 0);
    w.state->setDimText("height", "90");
    w.state->next();
    QCOMPARE(w.state->step(), 1);
    QVERIFY(w.state->moduleAttached());
}

// Moves off the calculation step are refused first by the references and then by an incomplete or
// unpriced draft.
void OrderWizardStateTest::nextFromCalculation() {
    Wizard w;
    w.serve(QJsonArray{module("M2")});
    w.api.server->on("GET", "/v1/catalog",
                     FakeResponse::data(QJsonDocument::fromJson(R"({"product_types": [{"id": 1}],
                       "materials": [{"id": 4, "width_mm": 700, "height_mm": 1000}]})")
                                            .object()));
    w.api.server->on("POST", "/v1/calculations/preview",
                     FakeResponse::data(QJsonObject{{"sell_total", 100}}));
    w.start();
    w.loaded();
    w.state->skipToCalc();
    NewOrderViewState* form = w.state->form();
    QTRY_VERIFY(!form->catalogLoading());
    w.refs.blocks = true;
    w.state->next();
    QCOMPARE(w.toasts.last(), "ref.requiredHint");
    w.refs.blocks = false;
    w.state->next();
    QCOMPARE(w.toasts.last(), "Avval hisoblash: nom, material va soni to'ldirilsin, narx chiqsin");

    form->edit(NewOrderViewState::Field::name, "Cards");
    form->chooseMaterial(4);
    form->flushPriceTimers();
    // next() while the price is still being fetched leaves the wizard on step 1; it moves only
    // after the preview arrives.
    QVERIFY(form->pricingPending()); // the request is on its way
    w.state->next();
    QCOMPARE(w.state->step(), 1);
    QTRY_VERIFY(form->preview().has_value());
    QVERIFY(!form->pricingPending());
    w.state->next();
    QCOMPARE(w.state->step(), 2);
    // The draft taken at the move to step 2 carries the form's name.
    QCOMPARE(w.state->takenDraft()->value("name").toString(), "Cards");
}

void OrderWizardStateTest::backAndSkip() {
    Wizard w;
    w.serve(QJsonArray{module("M2")});
    w.start();
    w.loaded();
    w.state->skipToCalc();
    QVERIFY(w.state->moduleSkipped());
    QVERIFY(!w.state->moduleAttached());
    // back() is refused while submitting or once an order exists.
    w.state->setSubmitting(true);
    w.state->back();
    QCOMPARE(w.state->step(), 1);
    w.state->setSubmitting(false);
    w.state->setHasOrder(true);
    w.state->back();
    QCOMPARE(w.state->step(), 1);
    w.state->setHasOrder(false);
    w.state->back();
    QCOMPARE(w.state->step(), 0);

    // The form's reset detaches the module.
    w.state->chooseModule(module("M2"));
    QVERIFY(w.state->moduleAttached());
    // Resetting the form marks the module as skipped and clears the attached module.
    w.state->form()->resetPage();
    QVERIFY(w.state->moduleSkipped());
    QVERIFY(!w.state->attached());
}

void OrderWizardStateTest::dimensionRules() {
    Wizard w;
    w.serve(QJsonArray{});
    w.start();
    w.loaded();
    // A module with height 0 has only width and depth as dimensions.
    w.state->useSaved(module("M7", "x", 200, 0, 80));
    QCOMPARE(w.state->moduleDimNames(), (QStringList{"width", "depth"}));
    QCOMPARE(w.state->dimText("depth"), "80");
    QVERIFY(w.state->moduleDimsValid());
    QVERIFY(!w.state->moduleDimsChanged());
    // 200.004 still counts as unchanged but 200.01 as changed, so the tolerance lies between 0.004
    // and 0.01.
    w.state->setDimText("width", "200.004");
    QVERIFY(!w.state->moduleDimsChanged());
    w.state->setDimText("width", "200.01");
    QVERIFY(w.state->moduleDimsChanged());
    QVERIFY(w.state->dimensionsEdited());
    w.state->resetModuleDims();
    QCOMPARE(w.state->dimText("width"), "200");
    QVERIFY(!w.state->dimensionsEdited());
    // Zero is rejected with the "enter the size" message and makes the dimensions invalid.
    w.state->setDimText("depth", "0");
    QCOMPARE(w.state->moduleDimError("depth"), std::optional<QString>("O\u2018lchamni kiriting"));
    QVERIFY(!w.state->moduleDimsValid());

    w.state->attachModule();
    // Edited after attachModule(), and the attached record reflects it, with the comma accepted as
    // a decimal point (80.5).
    w.state->setDimText("depth", "80,5");
    const std::optional<AttachedModule> a = w.state->attached();
    QCOMPARE(a->code, "M7");
    QCOMPARE(a->sizes.value("depth"), 80.5);
    QCOMPARE(a->width, std::optional<double>(200));
    QCOMPARE(a->height, std::optional<double>(80)); // no height: the depth stands in
    QVERIFY(a->netLoading);
}

void OrderWizardStateTest::calcInputsMirrored() {
    Wizard w;
    w.serve(QJsonArray{module("M2", "x", 200, 100, 60)});
    w.start();
    w.loaded();
    w.measurement.revision = true;
    w.measurement.roles = {"board", "liner"};
    w.measurement.materials = {{"board", 1}};

    // Width 0: only the quantity and the material follow.
    w.state->onCalcInputs(CalcInputs{0, 50, std::nullopt, 9, 300});
    QCOMPARE(w.measurement.inputs.value("quantity"), "300");
    // The board role goes from 1 to 9.
    QCOMPARE(w.measurement.materials.value("board"), 9);
    QVERIFY(!w.measurement.inputs.contains("width"));

    w.state->onCalcInputs(CalcInputs{210.5, 120, 70, 9, 300});
    // The second call brings the same material 9, so setMaterial is not called again.
    QCOMPARE(w.measurement.materialSets, 1); // the same material is not set again
    // The depth from the calculation also updates the wizard's own dimension text.
    QCOMPARE(w.state->dimText("depth"), "70");
    QCOMPARE(w.measurement.inputs.value("width"), "210.5");
    QCOMPARE(w.measurement.inputs.value("height"), "120");
    QCOMPARE(w.measurement.inputs.value("depth"), "70");

    // Another module in the measurement: nothing is mirrored.
    w.measurement.code = "OTHER";
    w.state->onCalcInputs(CalcInputs{300, 120, 70, 9, 5});
    // The quantity 5 was not mirrored, so it stays 300.
    QCOMPARE(w.measurement.inputs.value("quantity"), "300");
}

void OrderWizardStateTest::catalogueLanguage() {
    Wizard w;
    w.serve(QJsonArray{module("M2")});
    L10n::setLang(AppLang::en);
    w.start();
    // With no saved choice, the catalogue language follows the app language.
    QCOMPARE(w.state->catalogLanguage(), "en");
    w.state->setCatalogLanguage("ru");
    QCOMPARE(w.state->catalogLanguage(), "ru");
    // The choice is saved in Prefs under module_catalog_language.
    QCOMPARE(Prefs::instance().string("module_catalog_language"), std::optional<QString>("ru"));
    // An unknown code keeps the choice for this wizard and tells the manager in its language.
    w.state->setCatalogLanguage("de");
    QCOMPARE(w.toasts.last(), "Til sozlamasi saqlanmadi");
    // Puts the app back in Uzbek, the language the toasts in the other tests are written in.
    L10n::setLang(AppLang::uz);
}

QTEST_GUILESS_MAIN(OrderWizardStateTest)
#include "order_wizard_state_test.moc"
