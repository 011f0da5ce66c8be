// The calculation form's state: price catalogue, module prefill, inputs record, sheet split and
// layout with background nesting, extras, profit, the draft and the reset.

#include "order/new_order_state.h"

#include "l10n/l10n.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Field = NewOrderViewState::Field;

// The catalogue mixes member kinds on purpose. Product type 8 has no name. Material 2 gives its
// sheet size as text, and material 3 has a zero width. The finishings have calc_kind absent,
// "area" and empty. Only "lam" has a by_format price.
QJsonObject catalogJson() {
    return QJsonDocument::fromJson(R"({
      "product_types": [{"id": 7, "name": {"uz": "Vizitka", "en": "Card"}}, {"id": 8}],
      "materials": [
        {"id": 1, "category_id": 10, "width_mm": 720, "height_mm": 1020, "density": 300,
         "name": {"en": "Coated 300", "uz": "Borli 300"}},
        {"id": 2, "category_id": 11, "width_mm": "700", "height_mm": "1000", "name": "Kraft"},
        {"id": 3, "category_id": 11, "width_mm": 0, "height_mm": 1000, "name": "Broken"}
      ],
      "material_categories": [{"id": 10, "name": "Paper"}, {"id": 11, "name": "Card"}],
      "finishings": [{"code": "lam", "name": "Lamination"}, {"code": "uv", "name": "UV", "calc_kind": "area"},
                     {"code": "fold", "name": "Fold", "calc_kind": ""}],
      "prices": {"by_format": {"lam": {"a3_flat": 100}}}
    })")
        .object();
}

// boxModule has width, depth and height dimensions and a nominal width and height, but no typed
// sizes. Tests that need typed sizes set m.sizes themselves.
AttachedModule boxModule() {
    AttachedModule m;
    m.code = QStringLiteral("BX-1");
    m.name = QStringLiteral("Box");
    m.dims = {ModuleDim{"width", 120, 20, 400, QStringLiteral("length"), std::nullopt},
              ModuleDim{"depth", 40, std::nullopt, std::nullopt, QStringLiteral("width"), std::nullopt},
              ModuleDim{"height", 60, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    m.width = 120;
    m.height = 60;
    return m;
}

// The catalogue answer is registered when the Form is built, because start() fetches /v1/catalog.
// Members are destroyed in reverse order, so state goes before api.
struct Form {
    explicit Form(const QJsonValue& catalog = catalogJson()) {
        api.server->on("GET", "/v1/catalog", FakeResponse::data(catalog));
    }
    void start(std::optional<AttachedModule> m = std::nullopt) {
        // The hooks are set before start() so that inputs handed over during start are recorded
        // too. detached counts calls of the detach hook.
        state->setOnInputs([this](const CalcInputs& in) { inputs.append(in); });
        state->setOnDetach([this] { ++detached; });
        state->start(std::move(m));
    }
    void loaded() { QTRY_VERIFY(!state->catalogLoading()); }
    // Lets the zero-delay work after a change run.
    static void settle() {
        // Several rounds are run so that zero-delay work queued by earlier zero-delay work also
        // gets to run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    ApiFixture api;
    std::unique_ptr<NewOrderViewState> state = std::make_unique<NewOrderViewState>();
    QList<CalcInputs> inputs;
    int detached = 0;
};

} // namespace

class NewOrderStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogueLoads();
    void catalogueFailures_data();
    void catalogueFailures();
    void prefillTypedSizesOnce();
    void prefillNominalSizesAfterFrame();
    void flatModuleWithDepth();
    void inputsRecordWithoutModule();
    void sectionChoiceKeepsOrDropsMaterial();
    void partsAndCountPerSheet();
    void manualCut();
    void nestingKeepsOnlyTheCurrentKey();
    void nestedResultReusedAfterToggle();
    void modulePendingHoldsCount();
    void extrasAndAgreedPrices();
    void extraFinishingOptions();
    void draftTotals_data();
    void draftTotals();
    void draftNeedsNameAndPrice();
    void summaryLine();
    void resetWithAndWithoutModule();
    void summaryTotalsAndTexts();
};

// The first product type in the catalogue becomes the chosen one (7). Material 3, with its zero
// width, is still listed, so there are three materials.
void NewOrderStateTest::catalogueLoads() {
    Form f;
    f.start();
    QVERIFY(f.state->catalogLoading());
    f.loaded();
    QCOMPARE(f.state->catalogError(), std::nullopt);
    QCOMPARE(f.state->productTypeId(), std::optional<qint64>(7));
    QCOMPARE(f.state->materials().size(), 3);
    QCOMPARE(f.state->byFormatPrices().value("lam").toObject().value("a3_flat").toInt(), 100);
    QCOMPARE(f.api.server->count("GET", "/v1/catalog"), 1);

    // A later catalogue keeps a product type already set; missing members read as empty.
    f.state->applyCatalog(QJsonObject{{"product_types", QJsonArray{QJsonObject{{"id", 9}}}}, {"prices", 5}});
    // The product type stays 7 even though the new catalogue offers only 9.
    QCOMPARE(f.state->productTypeId(), std::optional<qint64>(7));
    // "prices" is a number here, not an object, so there are no by-format prices. The missing
    // "materials" member empties the list.
    QVERIFY(f.state->byFormatPrices().isEmpty());
    QVERIFY(f.state->materials().isEmpty());
}

// Only the 422 row shows the server's message. 500 shows a fixed text in its place, and a 200
// answer with a non-object body shows another. 401 calls the unauthorised hook and sets no error.
void NewOrderStateTest::catalogueFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<bool>("staysLoading");
    QTest::addColumn<QString>("error");
    QTest::newRow("server message") << 422 << QJsonValue() << false << "Server says no";
    QTest::newRow("session ended") << 401 << QJsonValue() << true << QString();
    QTest::newRow("server failure") << 500 << QJsonValue() << false << "Server bilan aloqa yo'q";
    QTest::newRow("not an object") << 200 << QJsonValue(QJsonArray{1, 2}) << false
                                   << "Serverdan kutilmagan javob keldi";
}

void NewOrderStateTest::catalogueFailures() {
    QFETCH(int, status);
    QFETCH(QJsonValue, body);
    QFETCH(bool, staysLoading);
    QFETCH(QString, error);
    ApiFixture api;
    int hook = 0;
    Api::instance().setOnUnauthorized([&] { ++hook; });
    api.server->on("GET", "/v1/catalog",
                   status == 200 ? FakeResponse::data(body)
                                 : FakeResponse::error(status, "X", "Server says no"));
    NewOrderViewState state;
    state.start(std::nullopt);
    QTRY_COMPARE(api.server->count("GET", "/v1/catalog"), 1);
    if (staysLoading) {
        QTRY_COMPARE(hook, 1);
        // Letting queued work run shows that the 401 path leaves catalogLoading() set for good,
        // not just for a moment.
        Form::settle();
        QVERIFY(state.catalogLoading());
        QVERIFY(!state.catalogError());
    } else {
        QTRY_VERIFY(!state.catalogLoading());
        QCOMPARE(state.catalogError().value_or(QString()), error);
    }
}

void NewOrderStateTest::prefillTypedSizesOnce() {
    Form f;
    AttachedModule m = boxModule();
    m.sizes = {{"width", 120}, {"depth", 40}, {"height", 60}};
    f.start(m);
    // Typed sizes are written during start(), before the catalogue has loaded.
    QCOMPARE(f.state->text(Field::width), "120");
    QCOMPARE(f.state->text(Field::depth), "40");
    QCOMPARE(f.state->text(Field::height), "60");
    f.loaded();
    f.state->edit(Field::width, "125");
    // The wizard rebuilds with an equal module (a new value, a new object): nothing is written again.
    f.state->setAttached(m);
    Form::settle();
    QCOMPARE(f.state->text(Field::width), "125");
    // Changed typed sizes are a new prefill, applied after the current change.
    m.sizes["width"] = 130;
    f.state->setAttached(m);
    // The changed width waits for queued work, so the text stays 125 until settle() runs.
    QCOMPARE(f.state->text(Field::width), "125");
    Form::settle();
    QCOMPARE(f.state->text(Field::width), "130");
}

void NewOrderStateTest::prefillNominalSizesAfterFrame() {
    Form f;
    f.start();
    f.loaded();
    AttachedModule m = boxModule();
    m.width = 90.5;
    m.height = 60;
    m.dims[1].nominal = 30;
    const int before = f.inputs.size();
    // Without typed sizes, the prefill takes width and height from the module's width and height,
    // and depth from the nominal of the depth dimension (30).
    f.state->setAttached(m);
    QCOMPARE(f.state->text(Field::width), "90"); // not while the change is being shown
    Form::settle();
    QCOMPARE(f.state->text(Field::width), "90.5");
    QCOMPARE(f.state->text(Field::height), "60");
    QCOMPARE(f.state->text(Field::depth), "30");
    // Every applied prefill ends with a price scheduling, which hands the wizard the inputs.
    QVERIFY(f.inputs.size() > before);
    // The last inputs record carries the prefilled 90.5 and depth 30, which shows that the prefill
    // led to a new record.
    QCOMPARE(f.inputs.last().width, 90.5);
    QCOMPARE(f.inputs.last().depth, std::optional<double>(30));

    // A module without a height is not prefilled.
    AttachedModule bare = boxModule();
    bare.code = "OTHER";
    bare.height.reset();
    f.state->edit(Field::width, "77");
    // bare has a new code, so it is a different module, but without a height its sizes are not
    // written over the user's 77.
    f.state->setAttached(bare);
    Form::settle();
    QCOMPARE(f.state->text(Field::width), "77");
}

// A module with width and depth but no height puts depth into the height field. inputsRecord then
// reports 80 both as height and as depth.
void NewOrderStateTest::flatModuleWithDepth() {
    Form f;
    AttachedModule m;
    m.code = "FL";
    m.dims = {ModuleDim{"width", 200, {}, {}, {}, {}}, ModuleDim{"depth", 80, {}, {}, {}, {}}};
    f.start(m);
    QCOMPARE(f.state->dimNames(), (QStringList{"width", "depth"}));
    QCOMPARE(f.state->dimField("depth"), Field::height);
    f.state->edit(Field::height, "80");
    const CalcInputs in = f.state->inputsRecord();
    QCOMPARE(in.height, 80.0);
    QCOMPARE(in.depth, std::optional<double>(80));
    // A box module orders its names by side and keeps depth in its own input.
    Form g;
    g.start(boxModule());
    QCOMPARE(g.state->dimNames(), (QStringList{"width", "depth", "height"}));
    QCOMPARE(g.state->dimField("depth"), Field::depth);
}

void NewOrderStateTest::inputsRecordWithoutModule() {
    Form f;
    f.start();
    const CalcInputs in = f.state->inputsRecord();
    // With no module, the record holds the form defaults: 90 × 50 mm, 1000 pieces, no material and
    // no depth.
    QCOMPARE(in.width, 90.0);
    QCOMPARE(in.height, 50.0);
    QCOMPARE(in.quantity, 1000);
    QCOMPARE(in.materialId, std::nullopt);
    QCOMPARE(in.depth, std::nullopt);
    QCOMPARE(f.state->dimNames(), (QStringList{"width", "height"}));
}

// Category 10 holds material 1, so choosing it keeps the material. Category 11 does not hold it,
// so the material is dropped and pricing no longer waits.
void NewOrderStateTest::sectionChoiceKeepsOrDropsMaterial() {
    Form f;
    f.start();
    f.loaded();
    f.state->chooseMaterial(1);
    QVERIFY(f.state->pricingPending());
    f.state->chooseCategory(10);
    QCOMPARE(f.state->materialId(), std::optional<qint64>(1));
    QVERIFY(f.state->pricingPending());
    f.state->chooseCategory(11);
    QCOMPARE(f.state->materialId(), std::nullopt);
    QCOMPARE(f.state->categoryId(), std::optional<qint64>(11));
    // Without a material the price inputs are not ready: nothing waits to be sent.
    QVERIFY(!f.state->pricingPending());
}

void NewOrderStateTest::partsAndCountPerSheet() {
    Form f;
    f.start();
    f.loaded();
    QCOMPARE(f.state->subSheetSize(), std::nullopt);
    QCOMPARE(f.state->layoutPerSheet(), std::nullopt);
    f.state->chooseMaterial(1);
    f.state->setDivision(6);
    // Material 1 is 720 × 1020, and six parts use the first preset, 3×2: 720 / 3 = 240 and 1020 /
    // 2 = 510.
    QCOMPARE(f.state->subSheetSize(), std::optional<QSizeF>(QSizeF(240, 510)));
    QCOMPARE(f.state->divPieces(), 6);
    // 100 x 250 with no gap: two by two upright on a 240 x 510 part; turned, none fits.
    f.state->edit(Field::width, "100");
    f.state->edit(Field::height, "250");
    f.state->edit(Field::gap, "0");
    QCOMPARE(f.state->plainLayout()->count(), 4);
    // 4 per part × 6 parts = 24 per sheet.
    QCOMPARE(f.state->layoutPerSheet(), std::optional<int>(24));

    f.state->setGridIndex(5); // 6 parts: 3x2, 2x3, 6x1, 1x6; index 5 wraps to 2x3
    QCOMPARE(f.state->gridPreset(), (GridPreset{2, 3}));
    // Changing the division resets the grid index to 0. For four parts that gives 2×2.
    f.state->setDivision(4);
    QCOMPARE(f.state->gridIndex(), 0);
    QCOMPARE(f.state->gridPreset(), (GridPreset{2, 2}));

    // A material whose sheet is not positive gives no part.
    f.state->chooseMaterial(3);
    QCOMPARE(f.state->subSheetSize(), std::nullopt);
    // A sheet size sent as text reads as the number.
    f.state->chooseMaterial(2);
    // Material 2's text sizes, 700 × 1000, split 2×2, give 350 × 500.
    QCOMPARE(f.state->subSheetSize(), std::optional<QSizeF>(QSizeF(350, 500)));
}

// A manual cut is entered in centimetres and multiplied by ten: 45,5 × 32 becomes 455 × 320 mm,
// which counts as one piece. A zero or empty side falls back to the whole 720 × 1020 sheet, not to
// the 2×2 part.
void NewOrderStateTest::manualCut() {
    Form f;
    f.start();
    f.loaded();
    f.state->chooseMaterial(1);
    f.state->setDivision(4);
    f.state->setManualCut(true);
    f.state->edit(Field::cutWidth, "45,5");
    f.state->edit(Field::cutHeight, "32");
    QCOMPARE(f.state->subSheetSize(), std::optional<QSizeF>(QSizeF(455, 320)));
    QCOMPARE(f.state->divPieces(), 1);
    f.state->edit(Field::cutHeight, "0");
    QCOMPARE(f.state->subSheetSize(), std::optional<QSizeF>(QSizeF(720, 1020)));
    f.state->edit(Field::cutHeight, "");
    QCOMPARE(f.state->subSheetSize(), std::optional<QSizeF>(QSizeF(720, 1020)));
    f.state->setManualCut(false);
    QCOMPARE(f.state->divPieces(), 4); // the division survived
}

void NewOrderStateTest::nestingKeepsOnlyTheCurrentKey() {
    Form f;
    f.start();
    f.loaded();
    f.state->chooseMaterial(1);
    // Turning optimisation on starts a nesting run at once, under the current key.
    f.state->setOptimize(true);
    const std::optional<QString> first = f.state->nestKeyNow();
    QCOMPARE(f.state->nestRunningKey(), first);
    QVERIFY(f.state->layoutPending());
    // New inputs start a run for the new key; the first run's answer must not be taken.
    f.state->edit(Field::width, "95");
    const std::optional<QString> second = f.state->nestKeyNow();
    QVERIFY(second != first);
    QCOMPARE(f.state->nestRunningKey(), second);
    // This waits for the second run to finish. The stored key must then be the second one, so the
    // first run's answer was not kept.
    QTRY_VERIFY(!f.state->nestRunningKey());
    QCOMPARE(f.state->nestKey(), second);
    QVERIFY(!f.state->layoutPending());
    // A rectangle nested places no more than the imposition: the plain layout stays in force.
    QVERIFY(f.state->nestResult()->count() <= f.state->plainLayout()->count());
    QCOMPARE(f.state->optimizedLayout(), std::nullopt);
    QCOMPARE(f.state->layoutNow(), f.state->plainLayout());
}

void NewOrderStateTest::nestedResultReusedAfterToggle() {
    Form f;
    f.start();
    f.loaded();
    f.state->chooseMaterial(1);
    f.state->setOptimize(true);
    QTRY_VERIFY(f.state->nestKey().has_value());
    const std::optional<QString> key = f.state->nestKey();
    // Turning optimisation off keeps the stored result and leaves no run going.
    f.state->setOptimize(false);
    QVERIFY(!f.state->nestBusy());
    f.state->setOptimize(true);
    QCOMPARE(f.state->nestRunningKey(), std::nullopt); // no second run for a stored key
    QCOMPARE(f.state->nestKey(), key);
}

void NewOrderStateTest::modulePendingHoldsCount() {
    Form f;
    AttachedModule m = boxModule();
    m.netLoading = true;
    f.start(m);
    f.loaded();
    f.state->chooseMaterial(1);
    // An attached module turns optimisation on. While its net is still loading, there is no
    // per-sheet count and the layout stays pending.
    QVERIFY(f.state->optimize()); // a module switches optimisation on
    QVERIFY(f.state->layoutPending());
    QCOMPARE(f.state->layoutPerSheet(), std::nullopt);

    // A new net instance clears the stored result; an equal instance does not.
    m.netLoading = false;
    m.net = std::make_shared<const NestShape>(NestShape::rect(100, 80));
    f.state->setAttached(m);
    QTRY_VERIFY(f.state->nestKey().has_value());
    AttachedModule same = m;
    f.state->setAttached(same);
    // A copy shares the same net pointer, so the stored result still matches.
    QVERIFY(f.state->nestKey().has_value());
    m.net = std::make_shared<const NestShape>(NestShape::rect(100, 80));
    f.state->setAttached(m);
    // A new NestShape instance with the same 100 × 80 rectangle still makes the stored key out of
    // date, so nets are told apart by instance.
    QVERIFY(f.state->nestKey() != f.state->nestKeyNow());
    // With a net attached, the layout body carries "piece_mm".
    QVERIFY(f.state->layoutBody().contains("piece_mm"));
}

void NewOrderStateTest::extrasAndAgreedPrices() {
    Form f;
    f.start();
    f.loaded();
    f.state->toggleFinishing("uv", true);
    f.state->applyExtraResult("Delivery", "1500", "extra");
    f.state->applyExtraResult("", "700", "extra");
    f.state->applyExtraResult("Box", "abc", "extra");
    // All three rows are kept, including the one without a name and the one whose amount is "abc".
    QCOMPARE(f.state->extraRows().size(), 3);
    // Only named rows with a positive amount are sent.
    QCOMPARE(f.state->extraItems(), (QJsonArray{QJsonObject{{"name", "Delivery"}, {"amount", 1500}}}));
    QCOMPARE(f.state->extrasSum(), 1500.0);

    // A "fin:" target both sets an agreed price and selects that finishing, adding it after uv. A
    // second result for lam replaces the price instead of adding another.
    f.state->applyExtraResult("", "200", "fin:lam");
    f.state->applyExtraResult("", "300", "fin:lam");
    QCOMPARE(f.state->selectedFinishing(), (QStringList{"uv", "lam"}));
    QCOMPARE(f.state->agreedPrices().size(), 1);
    QCOMPARE(f.state->agreedPrices().first().second, 300.0);
    // Pricing uv, which is already selected, keeps its place in the list.
    f.state->applyExtraResult("", "400", "fin:uv");
    QCOMPARE(f.state->selectedFinishing(), (QStringList{"uv", "lam"})); // not moved
    QCOMPARE(f.state->layoutBody().value("finishing_prices").toObject(),
             (QJsonObject{{"lam", 300}, {"uv", 400}}));
    // An agreed price of a finishing no longer chosen is dropped.
    f.state->toggleFinishing("lam", false);
    QCOMPARE(f.state->layoutBody().value("finishing_prices").toObject(), (QJsonObject{{"uv", 400}}));

    // Removing row 0 drops Delivery, so the unnamed 700 row moves to the front.
    f.state->removeExtra(0);
    QCOMPARE(f.state->extraRows().first().amount, "700");

    // extraAmount takes a comma as a thousands separator and drops blanks. So "1,5" reads as 15
    // and "1,500" as 1500, while a dot is a decimal point.
    QCOMPARE(extraAmount("1,500"), std::optional<double>(1500));
    QCOMPARE(extraAmount("1 500"), std::optional<double>(1500));
    QCOMPARE(extraAmount("1,5"), std::optional<double>(15));
    QCOMPARE(extraAmount("12.5"), std::optional<double>(12.5));
    QCOMPARE(extraAmount("abc"), std::nullopt);
    // With both flags false, a name that is not blank and a positive amount are needed. With the
    // first flag set, an empty name passes. With the second flag set, a finishing code is
    // required, and the amount accepts a comma.
    QVERIFY(!extraDialogValid(false, false, std::nullopt, "Delivery", "0"));
    QVERIFY(!extraDialogValid(false, false, std::nullopt, "Delivery", "-5"));
    QVERIFY(!extraDialogValid(false, false, std::nullopt, "  ", "100"));
    QVERIFY(extraDialogValid(true, false, std::nullopt, "", "100"));
    QVERIFY(!extraDialogValid(false, true, std::nullopt, "", "100"));
    QVERIFY(extraDialogValid(false, true, QString("lam"), "", "1,500"));
}

void NewOrderStateTest::extraFinishingOptions() {
    Form f;
    f.start();
    f.loaded();
    const auto options = f.state->extraFinishingOptions();
    // Finishings with calc_kind "area" are left out. An absent or empty calc_kind stays, and
    // catalogue order is kept.
    QCOMPARE(options.size(), 2); // "uv" is priced by the server
    QCOMPARE(options[0].first, "lam");
    QCOMPARE(options[1].first, "fold");
}

void NewOrderStateTest::draftTotals_data() {
    QTest::addColumn<QString>("pct");
    QTest::addColumn<double>("fixed");
    QTest::addColumn<double>("profitPct");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("unit");
    // The preview's 1,250,000 includes the 50,000 extra, so the base is 1,200,000. A 10% profit
    // adds 120,000, giving 1,370,000 in total, or 1,370 for each of 1000 pieces.
    QTest::newRow("percent") << "10" << 0.0 << 10.0 << qint64(1370000) << qint64(1370);
    // A fixed profit of 100,000 makes the total 1,350,000 and sets the percent to 100,000 /
    // 1,200,000, which is 8.33.
    QTest::newRow("fixed profit") << "10" << 100000.0 << 8.33 << qint64(1350000) << qint64(1350);
    QTest::newRow("comma percent") << "12,5" << 0.0 << 12.5 << qint64(1400000) << qint64(1400);
    // The percent is capped at 100, so 1,200,000 of profit gives 2,450,000. Letters give 0, which
    // leaves 1,250,000.
    QTest::newRow("over 100") << "150" << 0.0 << 100.0 << qint64(2450000) << qint64(2450);
    QTest::newRow("letters") << "x" << 0.0 << 0.0 << qint64(1250000) << qint64(1250);
}

void NewOrderStateTest::draftTotals() {
    QFETCH(QString, pct);
    QFETCH(double, fixed);
    QFETCH(double, profitPct);
    QFETCH(qint64, total);
    QFETCH(qint64, unit);
    Form f;
    f.api.server->on("POST", "/v1/calculations/preview",
                     FakeResponse::data(QJsonObject{{"sell_total", "1250000"}, {"cost_total", 900000.5}}));
    f.start();
    f.loaded();
    f.state->edit(Field::name, "Cards");
    f.state->chooseMaterial(1);
    f.state->applyExtraResult("Delivery", "50000", "extra");
    Form::settle();
    // Prices are scheduled by timers. Letting queued work run and then flushing sends the preview
    // at once.
    f.state->flushPriceTimers();
    QTRY_VERIFY(f.state->preview().has_value());
    f.state->setProfitPercentText(pct);
    if (fixed > 0)
        f.state->applyExtraResult("", QString::number(fixed), "profit");
    const QJsonObject d = *f.state->wizardDraft();
    QCOMPARE(d.value("profit_pct").toDouble(), profitPct);
    QCOMPARE(d.value("total").toInteger(), total);
    QCOMPARE(d.value("unit").toInteger(), unit);
    QCOMPARE(d.value("cost").toDouble(), 900000.5);
    QCOMPARE(d.value("calc_quantity").toInteger(), 1000);
    // due_date is present in the draft, set to null, rather than left out.
    QVERIFY(d.contains("due_date") && d.value("due_date").isNull());
    QCOMPARE(d.value("layout_optimized").toBool(), false);
    // The material name in the draft is material 1's "uz" name.
    QCOMPARE(d.value("material_name").toString(), "Borli 300");
    if (fixed > 0)
        QCOMPARE(f.state->text(Field::profitPct), "8.33");
}

void NewOrderStateTest::draftNeedsNameAndPrice() {
    Form f;
    f.api.server->on("POST", "/v1/calculations/preview", FakeResponse::data(QJsonObject{{"sell_total", 10}}));
    f.start();
    f.loaded();
    f.state->chooseMaterial(1);
    f.state->flushPriceTimers();
    QTRY_VERIFY(f.state->preview().has_value());
    // A name of blanks counts as no name, so there is no draft.
    f.state->edit(Field::name, "   ");
    QCOMPARE(f.state->wizardDraft(), std::nullopt);
    f.state->edit(Field::name, "Cards");
    QVERIFY(f.state->wizardDraft().has_value());
    // The name does not re-price; any priced input does, and the draft is gone until the answer.
    QVERIFY(f.state->preview().has_value());
    // Quantity is priced, so editing it clears the preview. The draft is gone until the new answer
    // arrives.
    f.state->edit(Field::qty, "2000");
    QCOMPARE(f.state->wizardDraft(), std::nullopt);
    QVERIFY(f.state->pricingPending());
}

void NewOrderStateTest::summaryLine() {
    L10n::setLang(AppLang::en);
    Form f;
    f.start();
    f.loaded();
    f.state->toggleFinishing("lam", true);
    // 1000 is shown with a group separator, and each selected finishing adds to the count.
    QCOMPARE(f.state->summaryLine(1000, QString("Coated 300")),
             "1,000 pcs · Coated 300 · Print 4+0 · Finishing: 1");
    f.state->toggleFinishing("bosma_uv", true);
    // Marking bosma_uv as two-sided changes the print to 4+4. That finishing also counts as the
    // second one.
    f.state->setFinishingSides("bosma_uv", true);
    QCOMPARE(f.state->summaryLine(5, std::nullopt), "5 pcs · Print 4+4 · Finishing: 2");
    // money rounds to whole sums: 1,234,567.5 becomes "1,234,568 UZS".
    QCOMPARE(NewOrderViewState::money(1234567.5), "1,234,568 UZS");
    QCOMPARE(NewOrderViewState::cm(455), "45.5");
    QCOMPARE(NewOrderViewState::cm(320), "32");
    // The language is set back to Uzbek so that later tests do not read English texts.
    L10n::setLang(AppLang::uz);
}

void NewOrderStateTest::resetWithAndWithoutModule() {
    Form f;
    f.start();
    f.loaded();
    f.state->edit(Field::width, "10");
    f.state->edit(Field::qty, "5");
    f.state->edit(Field::name, "Keep");
    f.state->edit(Field::gap, "4");
    f.state->chooseMaterial(1);
    f.state->setDivision(4);
    f.state->applyExtraResult("A", "10", "extra");
    // Resetting restores the default sizes, quantity, material, division and extras, but keeps the
    // name and the gap. It calls the detach hook once.
    f.state->resetPage();
    QCOMPARE(f.state->text(Field::width), "90");
    QCOMPARE(f.state->text(Field::height), "50");
    QCOMPARE(f.state->text(Field::qty), "1000");
    QCOMPARE(f.state->text(Field::name), "Keep");
    QCOMPARE(f.state->text(Field::gap), "4");
    QCOMPARE(f.state->materialId(), std::nullopt);
    QCOMPARE(f.state->division(), 0);
    QVERIFY(f.state->extraRows().isEmpty());
    QCOMPARE(f.detached, 1);

    Form g;
    AttachedModule m = boxModule();
    m.sizes = {{"width", 120}, {"depth", 40}, {"height", 60}};
    g.start(m);
    g.loaded();
    g.state->edit(Field::qty, "5");
    // With a module, the reset brings back the module's typed sizes, not 90 × 50, and still calls
    // the detach hook once.
    g.state->resetPage();
    QCOMPARE(g.state->text(Field::width), "120");
    QCOMPARE(g.state->text(Field::depth), "40");
    QCOMPARE(g.state->text(Field::qty), "1000");
    QCOMPARE(g.detached, 1);
}

void NewOrderStateTest::summaryTotalsAndTexts() {
    L10n::setLang(AppLang::en);
    Form f;
    f.api.server->on("POST", "/v1/calculations/preview",
                     FakeResponse::data(QJsonObject{{"sell_total", 1250000}}));
    f.start();
    f.loaded();
    // Before any preview, the totals are zero.
    QCOMPARE(f.state->totals().total, 0.0); // no preview yet
    f.state->chooseMaterial(1);
    f.state->applyExtraResult("Delivery", "50000", "extra");
    Form::settle();
    f.state->flushPriceTimers();
    QTRY_VERIFY(f.state->preview().has_value());
    f.state->setProfitPercentText("10");
    PriceTotals t = f.state->totals();
    // The base is the preview total minus the 50,000 extra.
    QCOMPARE(t.base, 1200000.0);
    QCOMPARE(t.profit, 120000.0);
    QCOMPARE(t.total, 1370000.0);
    QCOMPARE(t.perPiece, 1370.0);
    f.state->applyExtraResult("", "2000000", "profit");
    t = f.state->totals();
    // A fixed profit of 2,000,000 on a 1,200,000 base is 166.67%. The form's percent text is
    // written from it.
    QCOMPARE(fmtPct(t.pct), "166.67");
    QCOMPARE(f.state->text(Field::profitPct), "166.67");
    // Typing returns to the percent rule.
    f.state->setProfitPercentText("0");
    // A percent of 0 gives 1,200,000 + 50,000 = 1,250,000.
    QCOMPARE(f.state->totals().total, 1250000.0);

    // 305.25 mm is shown as 30.5 cm and 210 as 21 cm. The millimetre pair uses the one-decimal
    // scheme form, and the area is 641 cm².
    QCOMPARE(moduleNetText(305.25, 210), "Dieline (die): 30.5 × 21 cm (305.3×210 mm) · 641 cm²");
    QCOMPARE(f.state->sizeText(), "90×50 mm");
    // The title starts with the product type's English name, "Card".
    QCOMPARE(f.state->summaryTitle(), "Card · 90×50 mm");
    Form g;
    AttachedModule m = boxModule();
    m.sizes = {{"width", 120}, {"depth", 40.5}, {"height", 60}};
    g.start(m);
    // With a module, the size text lists all three typed sizes, including the decimal 40.5.
    QCOMPARE(g.state->sizeText(), "120×40.5×60 mm");
    QCOMPARE(g.state->summaryTitle(), "Box · 120×40.5×60 mm");
    L10n::setLang(AppLang::uz);
}

QTEST_GUILESS_MAIN(NewOrderStateTest)
#include "new_order_state_test.moc"
